// Pictures: the executable's resources and decoding through the system's OLE
// picture, which reads bitmaps and JPEG alike.
#include "toolkit/Toolkit.h"

#include <oleacc.h>
#include <olectl.h>

#include <cstring>

#include "support/Errors.h"
#include "support/Win32.h"

namespace {

// An OLE picture owns its bitmap; the control keeps a copy of its own.
HBITMAP CopyPictureBitmap(IPicture& picture) {
  // Any failure, or a picture that is not a bitmap (such as an icon or a metafile), gives null,
  // which LoadFromBytes turns into its "no bitmap" error.
  SHORT type = PICTYPE_NONE;
  OLE_HANDLE handle = 0;
  if (FAILED(picture.get_Type(&type)) || type != PICTYPE_BITMAP ||
      FAILED(picture.get_Handle(&handle))) {
    return nullptr;
  }
  // GDI handles are 32-bit values, sign-extended on 64-bit Windows.
  const auto bitmap = static_cast<HBITMAP>(LongToHandle(static_cast<LONG>(handle)));
  // The copy is a DIB section that the caller owns, so it outlives the picture, which
  // LoadFromBytes releases when it returns.
  return static_cast<HBITMAP>(CopyImage(bitmap, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

// The stream owns the memory from the moment it exists.
void OpenMemoryStream(std::string_view bytes, win::TComPtr<IStream>& stream) {
  // CreateStreamOnHGlobal expects movable memory, so the bytes are copied in through a lock rather
  // than written to a fixed pointer.
  const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!memory) throw Exception(u"Out of memory");
  std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
  GlobalUnlock(memory);
  // TRUE hands the memory to the stream, which frees it on its last release; the memory is freed
  // here only when no stream was made.
  const HRESULT result =
      CreateStreamOnHGlobal(memory, TRUE, reinterpret_cast<IStream**>(stream.PutVoid()));
  if (FAILED(result)) {
    GlobalFree(memory);
    throw EOleError(u"Cannot open the picture", result);
  }
}

}  // namespace

// The view points into the loaded executable image, so it stays valid for the life of the process
// and there is nothing to copy or free.
std::string_view ResourceBytes(const std::u16string& name, const wchar_t* type) {
  const HMODULE module = GetModuleHandleW(nullptr);
  const HRSRC resource = FindResourceW(module, win::Wide(name), type);
  const HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  // A failure at any of the three steps ends here, e.g. "Resource NO_SUCH_PICTURE not found".
  if (!bytes) throw Exception(u"Resource " + name + u" not found");
  return {static_cast<const char*>(bytes), SizeofResource(module, resource)};
}

TImage::TImage(TControl& parent, std::u16string_view name, const TBounds& bounds)
    : TControl(&parent, name, bounds, {L"TImage", 0, 0, cfDecoration, ROLE_SYSTEM_GRAPHIC}) {}

void TImage::LoadFromBytes(std::string_view bytes) {
  win::TComPtr<IStream> stream;
  OpenMemoryStream(bytes, stream);
  win::TComPtr<IPicture> picture;
  const HRESULT result = OleLoadPicture(stream.Get(), static_cast<LONG>(bytes.size()), FALSE,
                                        IID_IPicture, picture.PutVoid());
  // A throw here or below leaves fBitmap and fPictureSize as they were, so a failed load keeps the
  // previous picture.
  if (FAILED(result)) throw EOleError(u"The picture cannot be read", result);
  const HBITMAP bitmap = CopyPictureBitmap(*picture.Get());
  if (!bitmap) throw Exception(u"The picture is no bitmap");
  fBitmap.Reset(bitmap);
  BITMAP info{};
  GetObjectW(bitmap, sizeof info, &info);
  fPictureSize = {info.bmWidth, info.bmHeight};
  InvalidateRect(Handle(), nullptr, TRUE);
}

void TImage::LoadFromResource(const std::u16string& name) {
  LoadFromBytes(ResourceBytes(name, RT_RCDATA));
}

void TImage::SetCenter(bool center) {
  fCenter = center;
  InvalidateRect(Handle(), nullptr, TRUE);
}

LRESULT TImage::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      // PaintClientArea fills the whole client area with the background, so the separate erase is
      // skipped.
      return 1;
    case WM_PAINT:
      return PaintClientArea([this](HDC dc, const RECT& area) {
        if (!fBitmap) return;
        // E.g. a 2 x 2 picture in a 10 x 10 control: (10 - 2) / 2 = 4, so it covers pixels 4 and
        // 5. A picture larger than the area gets a negative offset and is clipped on both sides.
        const int left = fCenter ? (area.right - fPictureSize.cx) / 2 : 0;
        const int top = fCenter ? (area.bottom - fPictureSize.cy) / 2 : 0;
        const HDC source = CreateCompatibleDC(dc);
        // The old object is put back before DeleteDC so the bitmap is not left selected into a
        // deleted DC.
        const HGDIOBJ old = SelectObject(source, fBitmap.Get());
        BitBlt(dc, left, top, fPictureSize.cx, fPictureSize.cy, source, 0, 0, SRCCOPY);
        SelectObject(source, old);
        DeleteDC(source);
      });
  }
  return TControl::WndProc(message, wParam, lParam);
}

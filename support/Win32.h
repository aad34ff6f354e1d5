// The helpers of every Windows source: text at the Win32 boundary, owners of
// handles and COM references and the system's error texts; for now also the
// folders written without following links.
#pragma once

#include <windows.h>

#include <list>
#include <string>
#include <string_view>
#include <utility>

namespace win {

// wchar_t is UTF-16 on Windows: the text passes as it is.
inline const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
inline wchar_t* Wide(char16_t* text) { return reinterpret_cast<wchar_t*>(text); }
inline const wchar_t* Wide(const std::u16string& text) { return Wide(text.c_str()); }

inline std::u16string FromWide(const wchar_t* text) {
  return reinterpret_cast<const char16_t*>(text);
}
inline std::u16string FromWide(const wchar_t* text, std::size_t length) {
  return {reinterpret_cast<const char16_t*>(text), length};
}

// Owns a handle and closes it with Close when it goes; moving hands it on.
template <class Handle, auto Close>
class TOwned {
 public:
  TOwned() = default;
  explicit TOwned(Handle handle) : fHandle(handle) {}
  TOwned(TOwned&& other) noexcept : fHandle(std::exchange(other.fHandle, nullptr)) {}
  TOwned& operator=(TOwned&& other) noexcept {
    Reset(std::exchange(other.fHandle, nullptr));
    return *this;
  }
  ~TOwned() { Reset(); }

  Handle Get() const noexcept { return fHandle; }
  // The address for a routine that opens the handle; the owner must be empty.
  Handle* Put() noexcept { return &fHandle; }
  explicit operator bool() const noexcept { return fHandle != nullptr; }
  // Closes the handle held, if any, and takes another one.
  void Reset(Handle handle = nullptr) {
    if (fHandle) Close(fHandle);
    fHandle = handle;
  }

 private:
  Handle fHandle = nullptr;
};

using TKernelHandle = TOwned<HANDLE, &CloseHandle>;

// Holds one COM reference; moving hands it on.
template <class Interface>
class TComPtr {
 public:
  TComPtr() = default;
  TComPtr(TComPtr&& other) noexcept : fPtr(std::exchange(other.fPtr, nullptr)) {}
  TComPtr& operator=(TComPtr&& other) noexcept {
    Interface* const taken = std::exchange(other.fPtr, nullptr);
    if (fPtr) fPtr->Release();
    fPtr = taken;
    return *this;
  }
  ~TComPtr() {
    if (fPtr) fPtr->Release();
  }

  Interface* operator->() const noexcept { return fPtr; }
  Interface* Get() const noexcept { return fPtr; }
  // The address for a routine that hands out a reference; must be empty.
  void** PutVoid() noexcept { return reinterpret_cast<void**>(&fPtr); }

 private:
  Interface* fPtr = nullptr;
};

// The system's text for an error code, trimmed of trailing blanks, line
// breaks and full stops; empty when the system has none.
std::u16string SysErrorMessage(DWORD code);

// A file, not a directory, is there.
inline bool FileExists(const std::u16string& path) {
  const DWORD attributes = GetFileAttributesW(Wide(path));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The reason given when a link stands where a file or folder is made.
inline constexpr char16_t kLinkInTheWay[] = u"A link or junction is in the way";

// The folders from base down to base + relative (a relative folder path,
// empty or ending in "\"), each opened in turn without following a link and
// held open without delete sharing, so that none can be renamed, removed or
// replaced by a link while the chain lives. base itself is followed. Missing
// folders below base are made when create is set. Raises EFileError with
// "Cannot create file \"%s\". <reason>" when a folder below base is a link,
// junction or other reparse point, or cannot be opened.
class TFolderChain {
 public:
  TFolderChain(const std::u16string& base, const std::u16string& relative, bool create);
  TFolderChain(const TFolderChain&) = delete;
  TFolderChain& operator=(const TFolderChain&) = delete;

  // base + relative, as given.
  const std::u16string& Path() const noexcept { return fPath; }
  // Whether handle, opened on Path() + name with FILE_FLAG_OPEN_REPARSE_POINT,
  // is a file of that name itself: no reparse point, one link only, and, where
  // the system can tell, the path that the handle reached is the chain's own.
  bool Holds(HANDLE handle, const std::u16string& name) const;
  // The same for a folder of that name.
  bool HoldsFolder(HANDLE handle, const std::u16string& name) const;

 private:
  bool Reached(HANDLE handle, const std::u16string& name, bool folder) const;

  std::u16string fPath;
  std::u16string fPathSoFar;  // the last folder opened
  std::u16string fFinalPath;  // of the last folder, where the system can tell
  std::list<TKernelHandle> fFolders;
};

// Marks an open file or empty folder to go when its handle is closed: by the
// handle, not by a name that a link may have taken meanwhile. The handle needs
// delete access. False on failure, and where the system cannot (before Vista)
// with the error ERROR_NOT_SUPPORTED.
bool DeleteWhenClosed(HANDLE handle);

// The path that an open handle reached, links resolved ("\\?\C:\..."); empty
// where the system cannot tell (before Vista).
std::u16string FinalPath(HANDLE handle);

}  // namespace win

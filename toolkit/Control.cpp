// The control base: its window, the hand-back of parent notifications,
// geometry with alignment, tab order, font and colour.
#include "toolkit/Toolkit.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "support/Errors.h"
#include "support/Text.h"
#include "support/Win32.h"

namespace {

// Window property that holds the owning TControl pointer. FromHandle reads it, and WM_NCDESTROY
// removes it, so a window that is being torn down no longer maps to an object.
constexpr wchar_t kObjectProperty[] = L"ToolkitControl";

// Our own window classes leave everything to the control's WndProc. The
// system knows which are registered already.
void RegisterOwnClass(const wchar_t* name) {
  // GetClassInfoExW finds a class this module already registered, so a second control of the same
  // class registers nothing. The icons the application holds at that first registration stay with
  // the class.
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW existing{sizeof existing};
  if (GetClassInfoExW(instance, name, &existing)) return;
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  // DefWindowProcW handles only the messages sent while CreateWindowExW runs. The constructor then
  // subclasses the window onto ControlProc.
  cls.lpfnWndProc = DefWindowProcW;
  cls.hInstance = instance;
  cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  cls.lpszClassName = name;
  cls.hIcon = Application().Icon();
  cls.hIconSm = Application().SmallIcon();
  RegisterClassExW(&cls);
}

// Class names compare without case, as the system matches them. These classes already exist from
// the system or comctl32, so RegisterOwnClass must skip them.
bool IsSystemClass(const wchar_t* name) {
  for (const wchar_t* system : {L"STATIC", L"BUTTON", L"EDIT", PROGRESS_CLASSW}) {
    if (lstrcmpiW(name, system) == 0) return true;
  }
  return false;
}

// Fonts live as long as the program; few distinct ones are ever asked for.
HFONT FontHandle(const TFont& font) {
  struct TEntry {
    TFont font;
    win::TOwned<HFONT, &DeleteObject> handle;
  };
  // Entries match on name, size and bold. Their handles are deleted only when the static vector is
  // destroyed at exit, so a returned HFONT stays valid for the whole run.
  static std::vector<TEntry> cache;
  for (const TEntry& entry : cache) {
    if (entry.font.name == font.name && entry.font.size == font.size &&
        entry.font.bold == font.bold) {
      return entry.handle.Get();
    }
  }
  // Points at 96 dots per inch, as the layout's pixel sizes are: at a larger
  // system setting the text would outgrow its fixed boxes.
  LOGFONTW log{};
  // Example: 9 points gives MulDiv(9, 96, 72) = 12. The negative sign asks for a character height
  // of 12 pixels rather than a cell height.
  log.lfHeight = -MulDiv(font.size, 96, 72);
  log.lfWeight = font.bold ? FW_BOLD : FW_NORMAL;
  log.lfCharSet = DEFAULT_CHARSET;
  log.lfQuality = DEFAULT_QUALITY;
  // lstrcpynW cuts a longer face name to LF_FACESIZE - 1 characters plus the terminating null.
  lstrcpynW(log.lfFaceName, win::Wide(font.name), LF_FACESIZE);
  cache.push_back({font, win::TOwned<HFONT, &DeleteObject>(CreateFontIndirectW(&log))});
  return cache.back().handle.Get();
}

}  // namespace

// The designer name as a global atom in a window property, so that other
// processes can read it.
class TControl::TNameTag {
 public:
  // The atom is stored as the property's HANDLE value, so another process can read it and pass it
  // to GlobalGetAtomName.
  TNameTag(HWND window, std::u16string property, const std::u16string& name)
      : fProperty(std::move(property)), fAtom(GlobalAddAtomW(win::Wide(name))) {
    SetPropW(window, win::Wide(fProperty), reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(fAtom)));
  }
  TNameTag(const TNameTag&) = delete;
  TNameTag& operator=(const TNameTag&) = delete;
  // Runs after the window is gone. ~TControl destroys the window in its body, and WM_NCDESTROY has
  // already called Remove before this member is destroyed.
  ~TNameTag() {
    if (fAtom != 0) GlobalDeleteAtom(fAtom);
  }
  void Remove(HWND window) const { RemovePropW(window, win::Wide(fProperty)); }

 private:
  std::u16string fProperty;
  ATOM fAtom;
};

TControl::TControl(TControl* parent, std::u16string_view name, const TBounds& bounds,
                   const TWindowClass& cls, HWND owner)
    : fName(name),
      fParent(parent),
      fFlags(cls.flags),
      fAccessible{nullptr, cls.accessibleRole, (cls.flags & cfDecoration) != 0} {
  if (!IsSystemClass(cls.name)) RegisterOwnClass(cls.name);
  const DWORD style = cls.style | (parent ? WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE : 0);
  fHandle = CreateWindowExW(cls.exStyle, cls.name, L"", style, bounds.left, bounds.top,
                            bounds.width, bounds.height, parent ? parent->fHandle : owner, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  if (!fHandle) {
    throw Exception(u"Cannot create the window of " + fName + u" (error " +
                    IntToStr(GetLastError()) + u")");
  }
  // The pointer is set before subclassing. Without it, ControlProc would send every message to
  // DefWindowProcW and bypass the system class's own procedure.
  SetPropW(fHandle, kObjectProperty, this);
  if (const std::u16string& property = Application().NameProperty(); !property.empty()) {
    // A name tag exists only when the application has been given a property name.
    fNameTag = std::make_unique<TNameTag>(fHandle, property, fName);
  }
  fDefaultProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(fHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlProc)));
  // The parent learns of the child only after creation succeeded, so a throw leaves the parent's
  // list untouched.
  if (parent) parent->fChildren.push_back(this);
  // AdjustSize is virtual. Called here from the base constructor, it runs TControl's empty
  // version, so derived classes must size themselves in their own constructors.
  SetFont(TFont{});
}

TControl::~TControl() {
  if (fParent) fParent->Detach(*this);
  // Children are only unlinked here. DestroyWindow takes their windows too, and each child's
  // WM_NCDESTROY clears its fHandle, so their destructors destroy nothing twice.
  for (TControl* child : fChildren) child->fParent = nullptr;
  if (fHandle) DestroyWindow(fHandle);
}

TControl* TControl::FromHandle(HWND handle) {
  return static_cast<TControl*>(GetPropW(handle, kObjectProperty));
}

LRESULT CALLBACK TControl::ControlProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  TControl* control = FromHandle(handle);
  if (!control) return DefWindowProcW(handle, message, wParam, lParam);
  // An error must not unwind through the system's code: it is shown here and
  // the message counts as handled.
  try {
    return control->WndProc(message, wParam, lParam);
  } catch (...) {
    ShowException();
    return 0;
  }
}

// Calls whatever procedure the subclassing replaced: the system class's, or DefWindowProcW for the
// toolkit's own classes.
LRESULT TControl::DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcW(fDefaultProc, fHandle, message, wParam, lParam);
}

LRESULT TControl::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // Controls report to their parent. The notification code in the high word is handed back to
      // the child that sent it. An lParam of 0 (menu or accelerator) falls through.
      if (TControl* child = lParam ? FromHandle(reinterpret_cast<HWND>(lParam)) : nullptr) {
        child->Notify(HIWORD(wParam));
        return 0;
      }
      break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
      if (TControl* child = FromHandle(reinterpret_cast<HWND>(lParam))) {
        // A null brush from the child leaves colouring to the default procedure.
        if (HBRUSH brush = child->ControlColor(reinterpret_cast<HDC>(wParam))) {
          return reinterpret_cast<LRESULT>(brush);
        }
      }
      break;
    case WM_ERASEBKGND:
      if ((fFlags & cfFillsBackground) != 0) {
        RECT area;
        GetClientRect(fHandle, &area);
        FillRect(reinterpret_cast<HDC>(wParam), &area, BackgroundBrush());
        return 1;
      }
      break;
    case WM_SIZE:
      // Realign runs before DefaultProc, so aligned children follow every resize of this window.
      Realign();
      break;
    case WM_GETOBJECT:
      if (const LRESULT answer = AnswerGetObject(fHandle, wParam, lParam, fAccessible)) {
        return answer;
      }
      break;
    // A multi-line edit takes its parent for the dialog: Tab moves the focus
    // on the form, and Escape must not close a panel.
    case WM_NEXTDLGCTL:
      if (fParent) return SendMessageW(GetAncestor(fHandle, GA_ROOT), message, wParam, lParam);
      break;
    case WM_CLOSE:
      // Swallowed for children only. A top-level window still closes.
      if (fParent) return 0;
      break;
    case WM_NCDESTROY: {
      // The default procedure runs first. Only then are the tag and pointer dropped and fHandle
      // cleared, after which Text, Visible and the destructor see no window.
      const LRESULT result = DefaultProc(message, wParam, lParam);
      if (fNameTag) fNameTag->Remove(fHandle);
      RemovePropW(fHandle, kObjectProperty);
      fHandle = nullptr;
      return result;
    }
  }
  return DefaultProc(message, wParam, lParam);
}

void TControl::Notify(WORD /*code*/) {}

HBRUSH TControl::ControlColor(HDC dc) {
  // A transparent control draws its text over whatever brush its ancestors supply.
  if ((fFlags & cfTransparent) == 0) return nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  return BackgroundBrush();
}

void TControl::AdjustSize() {}

void TControl::SetParent(TControl& parent) {
  TControl* old = fParent;
  if (old == &parent) return;
  if (old) old->Detach(*this);
  fParent = &parent;
  // Order matters: the control leaves the old parent's list, joins the new one, moves its window,
  // and then both parents realign.
  parent.fChildren.push_back(this);
  ::SetParent(fHandle, parent.fHandle);
  if (old) old->Realign();
  parent.Realign();
  InvalidateRect(fHandle, nullptr, TRUE);
}

void TControl::Detach(TControl& child) { std::erase(fChildren, &child); }

std::u16string TControl::Text() const {
  if (!fHandle) return {};
  const int length = GetWindowTextLengthW(fHandle);
  // Room for the terminating null. The result is cut to the count actually copied, since the
  // reported length may exceed it; "OK" gives a buffer of 3 and a copied count of 2.
  std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
  const int copied = GetWindowTextW(fHandle, win::Wide(text.data()), length + 1);
  text.resize(static_cast<std::size_t>(copied));
  return text;
}

void TControl::SetText(const std::u16string& text) {
  // Equal text is not set again, which spares an edit's change notification and a resize.
  if (!fHandle || Text() == text) return;
  SetWindowTextW(fHandle, win::Wide(text));
  AdjustSize();
}

bool TControl::Visible() const {
  // Reads only this window's WS_VISIBLE style, so a control inside a hidden form still counts as
  // visible.
  return fHandle && (GetWindowLongW(fHandle, GWL_STYLE) & WS_VISIBLE) != 0;
}

bool TControl::HasFocus() const {
  const HWND focus = GetFocus();
  return focus && (focus == fHandle || IsChild(fHandle, focus));
}

// A control that can no longer take the focus must not keep it, or no key
// would work: it passes to the next control in the tab order.
void TControl::PassFocusOn() {
  const HWND form = GetAncestor(fHandle, GA_ROOT);
  // The search starts from this control, so focus goes to the next tab stop after it. A root
  // window has nowhere to pass it.
  if (form != fHandle) SetFocus(GetNextDlgTabItem(form, fHandle, FALSE));
}

void TControl::SetVisible(bool visible) {
  if (!fHandle || Visible() == visible) return;
  // The focus is checked before hiding, because afterwards the hidden control may no longer hold
  // it.
  const bool losesFocus = !visible && HasFocus();
  ShowWindow(fHandle, visible ? SW_SHOWNA : SW_HIDE);
  if (fAlign != alNone && fParent) fParent->Realign();
  if (losesFocus) PassFocusOn();
}

bool TControl::Enabled() const { return fHandle && IsWindowEnabled(fHandle); }

void TControl::SetEnabled(bool enabled) {
  if (!fHandle || Enabled() == enabled) return;
  const bool losesFocus = !enabled && HasFocus();
  EnableWindow(fHandle, enabled);
  if (losesFocus) PassFocusOn();
}

TBounds TControl::Bounds() const {
  RECT rect{};
  GetWindowRect(fHandle, &rect);
  // GetWindowRect gives screen coordinates. Mapping both corners into the parent's client area
  // gives child bounds relative to the parent; a top-level window keeps screen coordinates.
  if (fParent) MapWindowPoints(nullptr, fParent->fHandle, reinterpret_cast<POINT*>(&rect), 2);
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

void TControl::Place(const TBounds& bounds) {
  // Unchanged bounds send no SetWindowPos, and therefore no WM_SIZE and no Realign.
  if (Bounds() == bounds) return;
  SetWindowPos(fHandle, nullptr, bounds.left, bounds.top, bounds.width, bounds.height,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void TControl::SetBounds(const TBounds& bounds) {
  // Realign uses Place and not SetBounds. Otherwise each placed child would realign its parent
  // again.
  Place(bounds);
  if (fAlign != alNone && fParent) fParent->Realign();
}

void TControl::SetSize(int width, int height) {
  const TBounds bounds = Bounds();
  SetBounds({bounds.left, bounds.top, width, height});
}

void TControl::SetAlign(TAlign align) {
  if (fAlign == align) return;
  fAlign = align;
  if (fParent) fParent->Realign();
}

void TControl::Realign() {
  if (!fHandle) return;
  RECT area;
  GetClientRect(fHandle, &area);
  // All top-aligned children go first, then left, then right, each group in child order. Example:
  // a 400×300 area with a top child 30 high, a left child 100 wide and a right child 80 wide gives
  // (0,0,400,30), (0,30,100,270) and (320,30,80,270).
  for (const TAlign align : {alTop, alLeft, alRight}) {
    for (TControl* child : fChildren) {
      if (child->fAlign != align || !child->Visible()) continue;
      TBounds bounds = child->Bounds();
      if (align == alTop) {
        bounds = {area.left, area.top, area.right - area.left, bounds.height};
        area.top += bounds.height;
      } else if (align == alLeft) {
        bounds = {area.left, area.top, bounds.width, area.bottom - area.top};
        area.left += bounds.width;
      } else {
        bounds = {area.right - bounds.width, area.top, bounds.width, area.bottom - area.top};
        area.right -= bounds.width;
      }
      child->Place(bounds);
    }
  }
}

void TControl::SetTabOrder(int order) {
  fTabOrder = order;
  if (fParent) fParent->ArrangeTabOrder();
}

// The Tab key follows the z-order of the siblings: by tab order, those
// without one last, equals as they came. Each goes in after its equals; a
// form has few controls.
void TControl::ArrangeTabOrder() {
  // A negative tab order sorts as INT_MAX, that is last. upper_bound puts each child after its
  // equals, so orders 2, -1, 0, 2 come out 0, 2, 2, -1, with the two 2s in their original order.
  const auto key = [](const TControl* c) { return c->fTabOrder < 0 ? INT_MAX : c->fTabOrder; };
  std::vector<TControl*> ordered;
  for (TControl* child : fChildren) {
    const auto after = std::upper_bound(ordered.begin(), ordered.end(), key(child),
                                        [&](int k, const TControl* c) { return k < key(c); });
    ordered.insert(after, child);
  }
  // The first goes to the top of the z-order and each next one right after the previous.
  HWND previous = HWND_TOP;
  for (const TControl* child : ordered) {
    SetWindowPos(child->fHandle, previous, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    previous = child->fHandle;
  }
}

void TControl::SetFont(const TFont& font) {
  // The handle is shared from the cache and not owned by the control.
  fFont = FontHandle(font);
  SendMessageW(fHandle, WM_SETFONT, reinterpret_cast<WPARAM>(fFont), TRUE);
  AdjustSize();
}

void TControl::SetColor(TColor color) {
  fHasColor = true;
  fColor = color;
  // A colour with the kSystemColor bit gets no brush of its own. Its low byte is the system colour
  // index that BackgroundBrush passes to GetSysColorBrush.
  fOwnBrush.Reset((color & kSystemColor) != 0 ? nullptr : CreateSolidBrush(color));
  InvalidateRect(fHandle, nullptr, TRUE);
}

LRESULT TControl::PaintClientArea(const std::function<void(HDC dc, const RECT& area)>& draw) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(fHandle, &paint);
  RECT area;
  GetClientRect(fHandle, &area);
  // The whole client area is filled first, so the draw callback only paints over a clean
  // background.
  FillRect(dc, &area, BackgroundBrush());
  draw(dc, area);
  EndPaint(fHandle, &paint);
  return 0;
}

void TControl::SetAccessibleNameFrom(const TControl& source) {
  // The source's window handle is taken at call time.
  fAccessible.nameFrom = source.fHandle;
}

void TControl::SetAccessibleRole(long role) { fAccessible.role = role; }

void TControl::Announce() const {
  // Raises an alert event on this control's client object, for screen readers to announce.
  NotifyWinEvent(EVENT_SYSTEM_ALERT, fHandle, OBJID_CLIENT, CHILDID_SELF);
}

HBRUSH TControl::BackgroundBrush() const {
  if (fHasColor) {
    return fOwnBrush ? fOwnBrush.Get() : GetSysColorBrush(static_cast<int>(fColor & 0xFF));
  }
  // A control without its own colour takes its parent's brush, up to the root, which falls back to
  // the button face.
  return fParent ? fParent->BackgroundBrush() : GetSysColorBrush(COLOR_BTNFACE);
}

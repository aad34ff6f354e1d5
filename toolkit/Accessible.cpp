#include "toolkit/Accessible.h"

#include <oleacc.h>

#include <new>
#include <utility>

#include "support/Dll.h"

namespace {

// oleacc is no KnownDLL: it comes from the system directory, once, and may be
// missing on an old or stripped system.
struct TOleacc {
  decltype(CreateStdAccessibleObject)* createStandard = nullptr;
  decltype(LresultFromObject)* resultFromObject = nullptr;
};

const TOleacc& Oleacc() {
  static const TOleacc oleacc = [] {
    const HMODULE module = win::LoadSystemLibrary(L"oleacc.dll");
    return TOleacc{
        win::ProcAddress<decltype(CreateStdAccessibleObject)>(module, "CreateStdAccessibleObject"),
        win::ProcAddress<decltype(LresultFromObject)>(module, "LresultFromObject")};
  }();
  return oleacc;
}

// Names are a few words: a header, a group box's caption.
constexpr int kLongestName = 256;

bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// The system's own object for a window, told the facts: the name, role and
// state of the object itself are ours, everything else (its children, its
// place, its actions) the system's, which knows the control best.
class TToldAccessible final : public IAccessible {
 public:
  TToldAccessible(win::TComPtr<IAccessible>&& inner, const TAccessibleFacts& facts)
      : fInner(std::move(inner)), fFacts(facts) {}
  TToldAccessible(const TToldAccessible&) = delete;
  TToldAccessible& operator=(const TToldAccessible&) = delete;

  // IUnknown. Interfaces other than ours, such as IEnumVARIANT or
  // IOleWindow, are the system object's, which keeps itself alive for them.
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid != __uuidof(IUnknown) && iid != __uuidof(IDispatch) && iid != __uuidof(IAccessible)) {
      return fInner->QueryInterface(iid, object);
    }
    *object = static_cast<IAccessible*>(this);
    AddRef();
    return S_OK;
  }
  // Readers may call from another thread through COM's marshalling.
  STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&fReferences); }
  STDMETHODIMP_(ULONG) Release() override {
    const LONG left = InterlockedDecrement(&fReferences);
    if (left == 0) delete this;
    return left;
  }

  // IDispatch: described by the system's object, but invoked on this one, so
  // that callers by name hear the same answers as callers by the table.
  STDMETHODIMP GetTypeInfoCount(UINT* count) override { return fInner->GetTypeInfoCount(count); }
  STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
    return fInner->GetTypeInfo(index, locale, info);
  }
  STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                             DISPID* ids) override {
    return fInner->GetIDsOfNames(iid, names, count, locale, ids);
  }
  STDMETHODIMP Invoke(DISPID member, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
                      VARIANT* result, EXCEPINFO* exception, UINT* wrongArgument) override {
    win::TComPtr<ITypeInfo> info;
    if (FAILED(fInner->GetTypeInfo(0, locale, reinterpret_cast<ITypeInfo**>(info.PutVoid()))) ||
        !info.Get()) {
      return fInner->Invoke(member, iid, locale, flags, parameters, result, exception,
                            wrongArgument);
    }
    return info->Invoke(static_cast<IAccessible*>(this), member, flags, parameters, result,
                        exception, wrongArgument);
  }

  // What the facts tell.
  STDMETHODIMP get_accName(VARIANT child, BSTR* name) override {
    if (!IsSelf(child) || !fFacts.nameFrom || !name) return fInner->get_accName(child, name);
    wchar_t text[kLongestName];
    text[0] = L'\0';  // also when the window has gone
    GetWindowTextW(fFacts.nameFrom, text, kLongestName);
    *name = SysAllocString(text);
    return *name ? S_OK : E_OUTOFMEMORY;
  }
  STDMETHODIMP get_accRole(VARIANT child, VARIANT* role) override {
    if (!IsSelf(child) || fFacts.role == 0 || !role) return fInner->get_accRole(child, role);
    role->vt = VT_I4;
    role->lVal = fFacts.role;
    return S_OK;
  }
  // Decoration reads as not shown, which readers pass over; also where the
  // system knows no state of the object.
  STDMETHODIMP get_accState(VARIANT child, VARIANT* state) override {
    HRESULT result = fInner->get_accState(child, state);
    if (!IsSelf(child) || !fFacts.decoration || !state) return result;
    if (FAILED(result) || state->vt != VT_I4) {
      state->vt = VT_I4;
      state->lVal = 0;
      result = S_OK;
    }
    state->lVal |= STATE_SYSTEM_INVISIBLE;
    return result;
  }

  // The system's answers.
  STDMETHODIMP get_accParent(IDispatch** parent) override { return fInner->get_accParent(parent); }
  STDMETHODIMP get_accChildCount(long* count) override { return fInner->get_accChildCount(count); }
  STDMETHODIMP get_accChild(VARIANT child, IDispatch** object) override {
    return fInner->get_accChild(child, object);
  }
  STDMETHODIMP get_accValue(VARIANT child, BSTR* value) override {
    return fInner->get_accValue(child, value);
  }
  STDMETHODIMP get_accDescription(VARIANT child, BSTR* description) override {
    return fInner->get_accDescription(child, description);
  }
  STDMETHODIMP get_accHelp(VARIANT child, BSTR* help) override {
    return fInner->get_accHelp(child, help);
  }
  STDMETHODIMP get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
    return fInner->get_accHelpTopic(file, child, topic);
  }
  STDMETHODIMP get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
    return fInner->get_accKeyboardShortcut(child, shortcut);
  }
  STDMETHODIMP get_accFocus(VARIANT* child) override { return fInner->get_accFocus(child); }
  STDMETHODIMP get_accSelection(VARIANT* children) override {
    return fInner->get_accSelection(children);
  }
  STDMETHODIMP get_accDefaultAction(VARIANT child, BSTR* action) override {
    return fInner->get_accDefaultAction(child, action);
  }
  STDMETHODIMP accSelect(long flags, VARIANT child) override {
    return fInner->accSelect(flags, child);
  }
  STDMETHODIMP accLocation(long* left, long* top, long* width, long* height,
                           VARIANT child) override {
    return fInner->accLocation(left, top, width, height, child);
  }
  STDMETHODIMP accNavigate(long direction, VARIANT start, VARIANT* end) override {
    return fInner->accNavigate(direction, start, end);
  }
  STDMETHODIMP accHitTest(long left, long top, VARIANT* child) override {
    return fInner->accHitTest(left, top, child);
  }
  STDMETHODIMP accDoDefaultAction(VARIANT child) override {
    return fInner->accDoDefaultAction(child);
  }
  STDMETHODIMP put_accName(VARIANT child, BSTR name) override {
    return fInner->put_accName(child, name);
  }
  STDMETHODIMP put_accValue(VARIANT child, BSTR value) override {
    return fInner->put_accValue(child, value);
  }

 private:
  ~TToldAccessible() = default;  // through Release only

  win::TComPtr<IAccessible> fInner;  // the system's
  const TAccessibleFacts fFacts;
  LONG fReferences = 1;
};

}  // namespace

LRESULT AnswerGetObject(HWND window, WPARAM flags, LPARAM objectId, const TAccessibleFacts& facts) {
  // The object id comes as a 32-bit value, also in a 64-bit lParam.
  const auto id = static_cast<LONG>(static_cast<DWORD>(objectId));
  if (id != OBJID_CLIENT && id != OBJID_WINDOW) return 0;
  if (!facts.nameFrom && facts.role == 0 && !facts.decoration) return 0;
  const TOleacc& oleacc = Oleacc();
  if (!oleacc.createStandard || !oleacc.resultFromObject) return 0;
  win::TComPtr<IAccessible> inner;
  if (FAILED(oleacc.createStandard(window, id, __uuidof(IAccessible), inner.PutVoid())) ||
      !inner.Get()) {
    return 0;
  }
  TAccessibleFacts told = facts;
  // The window's object keeps its role: a window.
  if (id == OBJID_WINDOW) told.role = 0;
  auto* const object = new (std::nothrow) TToldAccessible(std::move(inner), told);
  if (!object) return 0;
  const LRESULT result = oleacc.resultFromObject(__uuidof(IAccessible), flags, object);
  object->Release();
  return result > 0 ? result : 0;
}

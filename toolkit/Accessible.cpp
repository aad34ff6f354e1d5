#include "toolkit/Accessible.h"

#include <oleacc.h>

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

bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// The system's object, with the facts told instead of its guesses about the
// object itself; everything else, and its children, as the system has them.
class TAccessible final : public IAccessible {
 public:
  TAccessible(IAccessible* inner, const TAccessibleFacts& facts, bool client)
      : fInner(inner), fFacts(facts), fClient(client) {}
  TAccessible(const TAccessible&) = delete;
  TAccessible& operator=(const TAccessible&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid != IID_IUnknown && iid != IID_IDispatch && iid != __uuidof(IAccessible)) {
      return fInner->QueryInterface(iid, object);
    }
    *object = static_cast<IAccessible*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++fReferences; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --fReferences;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    return fInner->GetTypeInfoCount(count);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
    return fInner->GetTypeInfo(index, locale, info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                          DISPID* ids) override {
    return fInner->GetIDsOfNames(iid, names, count, locale, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
                                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* error,
                                   UINT* argument) override {
    return fInner->Invoke(id, iid, locale, flags, params, result, error, argument);
  }

  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (!IsSelf(child) || fFacts.name.empty()) return fInner->get_accName(child, name);
    if (!name) return E_POINTER;
    *name = SysAllocStringLen(win::Wide(fFacts.name), static_cast<UINT>(fFacts.name.size()));
    return *name ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    if (!IsSelf(child) || !fClient || fFacts.role == 0) return fInner->get_accRole(child, role);
    if (!role) return E_POINTER;
    role->vt = VT_I4;
    role->lVal = fFacts.role;
    return S_OK;
  }
  // Decoration reads as not shown, which readers pass over; also where the
  // system knows no state of the object.
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    if (!IsSelf(child) || !fFacts.decoration) return fInner->get_accState(child, state);
    if (!state) return E_POINTER;
    VARIANT own{};
    const bool known = SUCCEEDED(fInner->get_accState(child, &own)) && own.vt == VT_I4;
    state->vt = VT_I4;
    state->lVal = (known ? own.lVal : 0) | STATE_SYSTEM_INVISIBLE;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    return fInner->get_accParent(parent);
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
    return fInner->get_accChildCount(count);
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
    return fInner->get_accChild(child, object);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    return fInner->get_accValue(child, value);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
    return fInner->get_accDescription(child, text);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
    return fInner->get_accHelp(child, help);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
    return fInner->get_accHelpTopic(file, child, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* keys) override {
    return fInner->get_accKeyboardShortcut(child, keys);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override {
    return fInner->get_accFocus(child);
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
    return fInner->get_accSelection(children);
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    return fInner->get_accDefaultAction(child, action);
  }
  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
    return fInner->accSelect(flags, child);
  }
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                        VARIANT child) override {
    return fInner->accLocation(left, top, width, height, child);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
    return fInner->accNavigate(direction, start, end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override {
    return fInner->accHitTest(x, y, child);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    return fInner->accDoDefaultAction(child);
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
    return fInner->put_accName(child, name);
  }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
    return fInner->put_accValue(child, value);
  }

 private:
  ~TAccessible() { fInner->Release(); }

  IAccessible* fInner;  // owned: one reference
  TAccessibleFacts fFacts;
  bool fClient;  // the client area's object; the window's keeps its role
  ULONG fReferences = 1;
};

}  // namespace

LRESULT AnswerGetObject(HWND window, WPARAM flags, LPARAM objectId, const TAccessibleFacts& facts) {
  // The object id comes as a 32-bit value, also in a 64-bit lParam.
  const auto id = static_cast<LONG>(static_cast<DWORD>(objectId));
  if (id != OBJID_CLIENT && id != OBJID_WINDOW) return 0;
  if (facts.name.empty() && facts.role == 0 && !facts.decoration) return 0;
  const TOleacc& oleacc = Oleacc();
  if (!oleacc.createStandard || !oleacc.resultFromObject) return 0;
  IAccessible* inner = nullptr;
  if (FAILED(oleacc.createStandard(window, id, __uuidof(IAccessible),
                                   reinterpret_cast<void**>(&inner))) ||
      !inner) {
    return 0;
  }
  auto* const object = new TAccessible(inner, facts, id == OBJID_CLIENT);
  const LRESULT result = oleacc.resultFromObject(__uuidof(IAccessible), flags, object);
  object->Release();
  return result > 0 ? result : 0;
}

#include "toolkit/Accessible.h"

#include <oleacc.h>

#include <new>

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

// The system's own object, told the facts: its table of methods is replaced by
// a copy in which the name, role, state and release are ours. They answer
// for the object itself and pass everything else, its children included, to
// the system's methods. A wrapping object of our own would have to pass on
// every one of the thirty methods, which the setup's size cannot afford.
// The copy goes with the object's last release through this interface; one
// through another of its interfaces leaves it behind, a few hundred bytes.
struct TToldObject {
  static constexpr int kMethods = 28;  // IUnknown 3, IDispatch 4, IAccessible 21
  enum TMethod { tmRelease = 2, tmName = 10, tmRole = 13, tmState = 14 };

  const void* methods[kMethods];  // first: the object's table points here
  const void* const* original;
  TAccessibleFacts facts;

  static TToldObject& Of(IAccessible* object) { return **reinterpret_cast<TToldObject**>(object); }
  template <class Method>
  static Method* Original(IAccessible* object, TMethod method) {
    return reinterpret_cast<Method*>(Of(object).original[method]);
  }

  static ULONG STDMETHODCALLTYPE Release(IAccessible* self) {
    TToldObject* const told = &Of(self);
    const ULONG left = Original<decltype(Release)>(self, tmRelease)(self);
    if (left == 0) delete told;
    return left;
  }
  static HRESULT STDMETHODCALLTYPE Name(IAccessible* self, VARIANT child, BSTR* name) {
    const HWND from = Of(self).facts.nameFrom;
    if (!IsSelf(child) || !from || !name) {
      return Original<decltype(Name)>(self, tmName)(self, child, name);
    }
    wchar_t text[kLongestName];
    text[0] = L'\0';  // also when the window has gone
    GetWindowTextW(from, text, kLongestName);
    *name = SysAllocString(text);
    return *name ? S_OK : E_OUTOFMEMORY;
  }
  static HRESULT STDMETHODCALLTYPE Role(IAccessible* self, VARIANT child, VARIANT* role) {
    const long told = Of(self).facts.role;
    if (!IsSelf(child) || told == 0 || !role) {
      return Original<decltype(Role)>(self, tmRole)(self, child, role);
    }
    role->vt = VT_I4;
    role->lVal = told;
    return S_OK;
  }
  // Decoration reads as not shown, which readers pass over; also where the
  // system knows no state of the object.
  static HRESULT STDMETHODCALLTYPE State(IAccessible* self, VARIANT child, VARIANT* state) {
    HRESULT result = Original<decltype(State)>(self, tmState)(self, child, state);
    if (!IsSelf(child) || !Of(self).facts.decoration || !state) return result;
    if (FAILED(result) || state->vt != VT_I4) {
      state->vt = VT_I4;
      state->lVal = 0;
      result = S_OK;
    }
    state->lVal |= STATE_SYSTEM_INVISIBLE;
    return result;
  }

  // Takes the object over; false, and nothing changed, when memory is short.
  static bool Tell(IAccessible* object, const TAccessibleFacts& facts, bool client) {
    auto* const told = new (std::nothrow) TToldObject;
    if (!told) return false;
    auto** const table = reinterpret_cast<const void* const**>(object);
    told->original = *table;
    for (int method = 0; method < kMethods; ++method)
      told->methods[method] = told->original[method];
    told->methods[tmRelease] = reinterpret_cast<const void*>(&Release);
    told->methods[tmName] = reinterpret_cast<const void*>(&Name);
    told->methods[tmRole] = reinterpret_cast<const void*>(&Role);
    told->methods[tmState] = reinterpret_cast<const void*>(&State);
    told->facts = facts;
    // The window's object keeps its role: a window.
    if (!client) told->facts.role = 0;
    *table = told->methods;
    return true;
  }
};

}  // namespace

LRESULT AnswerGetObject(HWND window, WPARAM flags, LPARAM objectId, const TAccessibleFacts& facts) {
  // The object id comes as a 32-bit value, also in a 64-bit lParam.
  const auto id = static_cast<LONG>(static_cast<DWORD>(objectId));
  if (id != OBJID_CLIENT && id != OBJID_WINDOW) return 0;
  if (!facts.nameFrom && facts.role == 0 && !facts.decoration) return 0;
  const TOleacc& oleacc = Oleacc();
  if (!oleacc.createStandard || !oleacc.resultFromObject) return 0;
  IAccessible* inner = nullptr;  // the system's
  if (FAILED(oleacc.createStandard(window, id, __uuidof(IAccessible),
                                   reinterpret_cast<void**>(&inner))) ||
      !inner) {
    return 0;
  }
  if (!TToldObject::Tell(inner, facts, id == OBJID_CLIENT)) {
    inner->Release();
    return 0;
  }
  const LRESULT result = oleacc.resultFromObject(__uuidof(IAccessible), flags, inner);
  inner->Release();
  return result > 0 ? result : 0;
}

// Where the programs load DLLs from.
#include "support/Dll.h"

#include "support/System.h"
#include "support/Win32.h"

namespace {

bool olderWindows = false;

// The DLLs that Windows' own DLLs load by name, on first use, while the
// programs run (as WINEDEBUG=+loaddll lists them). Without
// SetDefaultDllDirectories that search starts in the program's folder. Those
// that others import come before them: the imports of a DLL loaded by its
// path are looked for by name.
constexpr const wchar_t* kLoadedByName[] = {L"uxtheme.dll",       L"msimg32.dll",  L"mpr.dll",
                                            L"propsys.dll",       L"actxprxy.dll", L"wininet.dll",
                                            L"windowscodecs.dll", L"comctl32.dll"};

}  // namespace

HMODULE win::LoadSystemLibrary(const wchar_t* name) {
  // By full path, and what it imports from its own folder first: Wine
  // resolves the imports of a DLL that a program loads by the unrestricted
  // search. The path skips a manifest's side-by-side redirection, which the
  // programs' manifests do not ask for.
  return LoadLibraryExW(Wide(GetSystemDir() + FromWide(name)), nullptr,
                        LOAD_WITH_ALTERED_SEARCH_PATH);
}

FARPROC win::NewerProcAddress(const wchar_t* module, const char* name) {
  if (olderWindows) return nullptr;
  const HMODULE loaded = GetModuleHandleW(module);
  return loaded ? GetProcAddress(loaded, name) : nullptr;
}

void win::PlayOlderWindows() { olderWindows = true; }

void win::RestrictDllSearch() {
  using TSetDefault = BOOL WINAPI(DWORD);
  auto* const setDefault = NewerFunction<TSetDefault>(L"kernel32.dll", "SetDefaultDllDirectories");
  if (setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
  // XP from its first service pack on has it.
  using TSetDllDirectory = BOOL WINAPI(LPCWSTR);
  if (auto* const setDllDirectory =
          ProcAddress<TSetDllDirectory>(GetModuleHandleW(L"kernel32.dll"), "SetDllDirectoryW")) {
    setDllDirectory(L"");
  }
  // The program's own folder stays first in the search: the DLLs that the
  // system loads by name are loaded from the system directory first, where a
  // later load by name finds them loaded.
  for (const wchar_t* name : kLoadedByName) LoadSystemLibrary(name);
}

// Where the programs load DLLs from.
#include "support/Dll.h"

#include "support/System.h"
#include "support/Win32.h"

namespace {

bool olderWindows = false;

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
  // XP from its second service pack on has it.
  using TSetDllDirectory = BOOL WINAPI(LPCWSTR);
  if (auto* const setDllDirectory =
          ProcAddress<TSetDllDirectory>(GetModuleHandleW(L"kernel32.dll"), "SetDllDirectoryW")) {
    setDllDirectory(L"");
  }
}

// Where the programs load DLLs from.
#include "support/Win32.h"

#include "support/System.h"

HMODULE win::LoadSystemLibrary(const wchar_t* name) {
  // By full path, and what it imports from its own folder first: Wine
  // resolves the imports of a DLL that a program loads by the unrestricted
  // search. The path skips a manifest's side-by-side redirection, which the
  // programs' manifests do not ask for.
  return LoadLibraryExW(Wide(GetSystemDir() + FromWide(name)), nullptr,
                        LOAD_WITH_ALTERED_SEARCH_PATH);
}

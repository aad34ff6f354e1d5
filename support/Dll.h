// Where the programs load DLLs from, and the functions that they look up at
// run time: those of DLLs that are not KnownDLLs, and those that older
// Windows lacks.
#pragma once

#include <windows.h>

namespace win {

// A DLL that is not one of the KnownDLLs, from the system directory by its
// full path, with its own imports looked for there first; null when it
// cannot be loaded. It stays loaded for the rest of the process.
HMODULE LoadSystemLibrary(const wchar_t* name);

// A function of a loaded module with its declared type, null when the module
// or the function is missing: for what a shipped program may not import.
template <class Function>
Function* ProcAddress(HMODULE module, const char* name) {
  if (!module) return nullptr;
  // Through the generic function type, which converts to any other.
  return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// The one lookup of a function of a loaded system module (kernel32) that an
// older Windows than the programs support lacks; null where it is missing.
// Every caller has a fallback for null. A program built as an older system
// (PlayOlderWindows) finds every such function missing, so that the
// fallbacks run under a system that has them all.
FARPROC NewerProcAddress(const wchar_t* module, const char* name);

template <class Function>
Function* NewerFunction(const wchar_t* module, const char* name) {
  return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(NewerProcAddress(module, name)));
}

// From now on NewerFunction finds nothing, as on Windows XP. Only test builds
// call it, before their first line runs (support/testing/OlderWindows.cpp).
void PlayOlderWindows();

// Restricts the DLL search of the whole process to the system directory: the
// setup and the uninstaller run elevated from folders that others can write,
// where a DLL of a known name would otherwise be loaded. Each program calls
// it first. Without SetDefaultDllDirectories (XP, Vista, 7 without its
// update) the current directory is taken out of the search instead; the
// program's own folder stays in it there, so DLLs that are not KnownDLLs are
// loaded through LoadSystemLibrary only, and those that the system's DLLs
// load by name are loaded so before.
void RestrictDllSearch();

}  // namespace win

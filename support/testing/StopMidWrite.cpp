// Linked into a test build of a program (tessera_stop_mid_write): before the
// program's first line, its import of WriteFile is redirected to a writer
// that counts the bytes written to the file under test and, at the count
// that the test asked for, ends the process at once: no destructor, no
// cleanup, as a power cut or Task Manager would.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>
#include <type_traits>

#include "support/Dll.h"
#include "support/testing/StopMidWrite.h"

namespace {

using TWriteFile = decltype(&WriteFile);
// GetFinalPathNameByHandleW, which the headers of the oldest systems lack.
using TFinalPathName = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
constexpr DWORD kNormalizedName = 0;
constexpr DWORD kLongestPath = 1024;

TWriteFile realWriteFile = nullptr;
TFinalPathName finalPathName = nullptr;
std::wstring stopFile;  // "\\" and the end of the path, when set
unsigned long long stopAfter = 0;
unsigned long long written = 0;

bool EndsWithNoCase(const std::wstring& text, const std::wstring& end) {
  if (text.size() < end.size()) return false;
  const wchar_t* tail = text.c_str() + (text.size() - end.size());
  for (std::size_t i = 0; i < end.size(); ++i) {
    if (std::towlower(tail[i]) != std::towlower(end[i])) return false;
  }
  return true;
}

bool IsFileUnderTest(HANDLE file) {
  wchar_t path[kLongestPath];
  const DWORD length = finalPathName(file, path, kLongestPath, kNormalizedName);
  return length > 0 && length < kLongestPath && EndsWithNoCase(path, stopFile);
}

BOOL WINAPI CountingWriteFile(HANDLE file, LPCVOID buffer, DWORD size, LPDWORD done,
                              LPOVERLAPPED overlapped) {
  if (!IsFileUnderTest(file)) return realWriteFile(file, buffer, size, done, overlapped);
  const unsigned long long room = stopAfter - written;
  if (size < room) {
    const BOOL result = realWriteFile(file, buffer, size, done, overlapped);
    if (result && done) written += *done;
    return result;
  }
  DWORD last = 0;
  realWriteFile(file, buffer, static_cast<DWORD>(room), &last, nullptr);
  TerminateProcess(GetCurrentProcess(), testing_windows::kStoppedExitCode);
  return FALSE;  // not reached: TerminateProcess of itself does not return
}

std::wstring Variable(const wchar_t* name) {
  wchar_t value[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::wstring(value, length) : std::wstring();
}

// The import address table entry of kernel32's WriteFile in the program.
ULONG_PTR* WriteFileImport() {
  auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  auto* module = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
  for (; module->Name != 0; ++module) {
    if (_stricmp(reinterpret_cast<const char*>(base + module->Name), "kernel32.dll") != 0) continue;
    auto* name = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->OriginalFirstThunk);
    auto* address = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk);
    for (; name->u1.AddressOfData != 0; ++name, ++address) {
      if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal)) continue;
      const auto* byName =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + name->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), "WriteFile") == 0)
        return reinterpret_cast<ULONG_PTR*>(&address->u1.Function);
    }
  }
  return nullptr;
}

// Without the test's request, or when the program imports no WriteFile, the
// program runs as built; a request that cannot be honoured ends it, so that
// the test does not take a complete run for a stopped one.
bool Redirect() {
  const std::wstring file = Variable(testing_windows::kStopFileVariable);
  const std::wstring count = Variable(testing_windows::kStopCountVariable);
  if (file.empty() || count.empty()) return false;
  stopFile = L"\\" + file;
  stopAfter = std::wcstoull(count.c_str(), nullptr, 10);
  finalPathName = win::ProcAddress<std::remove_pointer_t<TFinalPathName>>(
      GetModuleHandleW(L"kernel32.dll"), "GetFinalPathNameByHandleW");
  ULONG_PTR* entry = WriteFileImport();
  DWORD protection = 0;
  if (entry == nullptr || finalPathName == nullptr ||
      !VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &protection)) {
    ExitProcess(1);
  }
  realWriteFile = reinterpret_cast<TWriteFile>(*entry);
  *entry = reinterpret_cast<ULONG_PTR>(&CountingWriteFile);
  VirtualProtect(entry, sizeof *entry, protection, &protection);
  return true;
}

[[maybe_unused]] const bool redirected = Redirect();

}  // namespace

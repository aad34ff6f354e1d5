/*
 * Reaches the machine that Wine runs on from the Windows tests. RunUnix starts a program there and
 * does not wait for it. UnixPath turns a Windows path into that machine's path through Wine's own
 * kernel32 export, and throws where that export is absent.
 */
#include "support/testing/UnixSide.h"

#include <windows.h>

#include "support/Dll.h"
#include "support/Errors.h"
#include "support/Text.h"
#include "support/Win32.h"

namespace testing_windows {

void RunUnix(const std::vector<std::string>& arguments) {
  std::u16string command;
  // Each argument is put in double quotes and followed by a space, so an argument with spaces
  // stays one.
  for (const std::string& argument : arguments) command += u"\"" + Utf8ToUtf16(argument) + u"\" ";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, win::Wide(command.data()), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    throw Exception(u"Cannot run " + command);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

std::string UnixPath(const std::u16string& path) {
  using TUnixName = char* CDECL(const wchar_t*);
  auto* const unixName =
      win::ProcAddress<TUnixName>(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
  char* name = unixName ? unixName(win::Wide(path)) : nullptr;
  if (!name) throw Exception(u"No Unix path for " + path);
  std::string result = name;
  HeapFree(GetProcessHeap(), 0, name);
  return result;
}

}  // namespace testing_windows

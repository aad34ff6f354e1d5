// Runs stpack as the separate program it is, with its standard streams
// redirected to files, and collects what it wrote.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <stdlib.h>  // _wpgmptr, _pgmptr
#include <windows.h>
#else
#include <sys/wait.h>
#endif

#include "package/PackageTesting.h"
#include "support/Text.h"

namespace stpacktesting {

namespace fs = std::filesystem;

struct TRun {
  int code = -1;  // the exit code; -1 when the tool did not end by itself
  std::string out;
  std::string err;  // without CR: standard error is a text stream on Windows
};

#ifdef _WIN32
// Beside this test program, where the build puts it.
inline fs::path ToolPath() {
  // The C runtime may fill in only the form that matches the program's main.
  const fs::path self = _wpgmptr && *_wpgmptr ? fs::path(_wpgmptr) : fs::path(AnsiToUtf16(_pgmptr));
  return self.parent_path() / L"stpack.exe";
}

// One word as the C runtime splits a command line.
inline std::wstring Quoted(const std::wstring& word) {
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

inline std::wstring Wide(const std::string& utf8) {
  const std::u16string text = Utf8ToUtf16(utf8);
  return std::wstring(text.begin(), text.end());
}

// A handle of the file that one of the tool's standard streams goes to or
// comes from, which the tool inherits; closed when it goes.
class TStreamFile {
 public:
  TStreamFile(const fs::path& path, bool output) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    fHandle = CreateFileW(path.c_str(), output ? GENERIC_WRITE : GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                          output ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  ~TStreamFile() {
    if (fHandle != INVALID_HANDLE_VALUE) CloseHandle(fHandle);
  }
  TStreamFile(const TStreamFile&) = delete;
  TStreamFile& operator=(const TStreamFile&) = delete;
  HANDLE Get() const { return fHandle; }

 private:
  HANDLE fHandle;
};

// Started directly, not through the command processor, whose start under
// Wine now and then fails to recognise a well-formed command line.
inline int RunCommand(const std::vector<std::string>& args, const fs::path& in, const fs::path& out,
                      const fs::path& err, std::string& why) {
  std::wstring line = Quoted(ToolPath().wstring());
  for (const std::string& arg : args) line += L" " + Quoted(Wide(arg));
  const TStreamFile input(in, false), output(out, true), errors(err, true);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.Get();
  startup.hStdOutput = output.Get();
  startup.hStdError = errors.Get();
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(ToolPath().c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    why = "CreateProcessW failed with error " + std::to_string(GetLastError());
    return -1;
  }
  CloseHandle(process.hThread);
  DWORD code = 0;
  if (WaitForSingleObject(process.hProcess, INFINITE) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(process.hProcess, &code)) {
    why = "the tool's end was not seen";
    code = static_cast<DWORD>(-1);
  }
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}
#else
// One word for the shell: in single quotes, each ' as '\''.
inline std::string Quoted(const std::string& word) {
  std::string out = "'";
  for (const char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline int RunCommand(const std::vector<std::string>& args, const fs::path& in, const fs::path& out,
                      const fs::path& err, std::string& why) {
  std::string line = Quoted(STPACK_EXE);
  for (const std::string& arg : args) line += " " + Quoted(arg);
  line +=
      " < " + Quoted(in.string()) + " > " + Quoted(out.string()) + " 2> " + Quoted(err.string());
  errno = 0;
  const int status = std::system(line.c_str());
  if (status != -1 && WIFEXITED(status)) return WEXITSTATUS(status);
  why = std::strerror(errno);
  return -1;
}
#endif

// Runs stpack with the arguments (UTF-8) and the bytes of input as its
// standard input.
inline TRun Stpack(const std::vector<std::string>& args, const std::string& input = {}) {
  const packagetesting::TTempDir streams;
  const fs::path in = streams.Path() / "in";
  const fs::path out = streams.Path() / "out";
  const fs::path err = streams.Path() / "err";
  packagetesting::WriteBytes(in, input);
  TRun run;
  std::string why;
  run.code = RunCommand(args, in, out, err, why);
  const std::optional<std::string> errBytes = packagetesting::ReadBytes(err);
  run.out = packagetesting::ReadBytes(out).value_or("");
  run.err = errBytes.value_or("");
  std::erase(run.err, '\r');
  if (run.code == -1) {
    // The tool did not start, or ended without an exit code of its own: the
    // failure says which, with the system's reason.
    run.err += "[no exit code: " + why +
               (errBytes ? "; the tool's streams were opened]" : "; no streams were opened]");
  }
  return run;
}

}  // namespace stpacktesting

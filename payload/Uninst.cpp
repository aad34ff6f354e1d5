// The demo uninstaller: removes what the setup installed (the payload files,
// the folders that held them when they are left empty, the Tessera shortcuts
// and the uninstall entry).
//
// A program cannot delete its own file while it runs, so Uninst.exe copies
// itself into a new folder of its own in the temporary folder, starts the copy
// on the installation folder and ends; the copy does the work and is deleted
// with its folder at the next restart.
//
// Usage: Uninst.exe [/S]     /S removes without asking.
#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "package/FileAccess.h"
#include "payload/Product.h"
#include "support/Dll.h"
#include "support/Errors.h"
#include "support/Path.h"
#include "support/Shell.h"
#include "support/System.h"
#include "support/Text.h"
#include "support/Win32.h"

namespace {

struct InstalledFile {
  const wchar_t* path;  // relative to the installation folder, or the system directory
  bool inSystemDir;
};

// Generated from the payload at build time.
constexpr InstalledFile kInstalledFiles[] = {
#include "payload_files.inc"
};

constexpr wchar_t kCaption[] = L"Brindle Tessera";
constexpr char16_t kWorkerArg[] = u"/from";
constexpr char16_t kWorkerName[] = u"TesseraUninst.exe";
// A file held by a program that is ending is tried again for about 5 s.
constexpr int kDeleteAttempts = 50;
constexpr DWORD kDeleteRetryPause = 100;

std::u16string ModulePath() {
  std::u16string path(MAX_PATH, u'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, reinterpret_cast<wchar_t*>(path.data()),
                                       static_cast<DWORD>(path.size()));
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// Removes relative below the tree, never what a link of that name points at,
// retrying briefly while the process that started us still runs from the
// file (the file of a running program is denied) or holds it.
fileaccess::TRemoveResult DeleteBelow(fileaccess::TFolderTree& tree,
                                      const std::u16string& relative) {
  for (int attempt = 1;; ++attempt) {
    const fileaccess::TRemoveResult result = tree.Delete(relative);
    const bool held =
        result.outcome == fileaccess::TRemoval::rmFailed &&
        (result.error == ERROR_ACCESS_DENIED || result.error == ERROR_SHARING_VIOLATION);
    if (!held || attempt == kDeleteAttempts) return result;
    Sleep(kDeleteRetryPause);
  }
}

// Removes the folders of a file's path below the tree, deepest first, as long
// as they are empty.
void RemoveEmptyFolders(fileaccess::TFolderTree& tree, std::u16string relative) {
  for (auto slash = relative.find_last_of(u'\\'); slash != std::u16string::npos;
       slash = relative.find_last_of(u'\\')) {
    relative.resize(slash);
    if (tree.RemoveFolder(relative).outcome != fileaccess::TRemoval::rmRemoved) return;
  }
}

// The links that the setup makes, where the setup makes them.
void RemoveShortcuts() {
  for (const TFolderKind kind : {fkDesktop, fkQuickLaunch}) {
    try {
      const std::u16string folder = GetShellFolder(kind);
      if (!folder.empty()) DeleteFileW(win::Wide(ShortcutFile(folder)));
    } catch (const Exception&) {
      // A shell folder value that cannot be read: there is no link to remove.
    }
  }
}

// The installation folder is the one that the setup was given, and is
// followed; below it and in the system directory no link is.
void Uninstall(const std::u16string& installDir) {
  {
    const std::u16string sysDir = GetSystemDir();
    fileaccess::TFolderTree install(installDir);
    fileaccess::TFolderTree system(sysDir);
    for (const InstalledFile& file : kInstalledFiles) {
      if (file.inSystemDir && sysDir.empty()) continue;
      const std::u16string relative = win::FromWide(file.path);
      DeleteBelow(file.inSystemDir ? system : install, relative);
      if (!file.inSystemDir) RemoveEmptyFolders(install, relative);
    }
  }
  // Once the trees no longer hold it.
  RemoveDirectoryW(win::Wide(installDir));
  RemoveShortcuts();
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, win::Wide(kUninstallKey));
}

// The whole file from its current position.
std::string ReadAll(HANDLE file) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) return {};
  std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
  DWORD read = 0;
  if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) return {};
  bytes.resize(read);
  return bytes;
}

std::string ReadAll(const std::u16string& path) {
  const HANDLE handle = CreateFileW(win::Wide(path), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  const win::TKernelHandle file(handle);
  return ReadAll(handle);
}

// A folder of our own in the temporary folder, made new (relative to temp,
// ending in "\\"); empty when none can be made.
std::u16string NewPrivateFolder(const std::u16string& temp) {
  for (DWORD attempt = 0; attempt < 100; ++attempt) {
    const std::u16string name = u"TesseraUninst-" + IntToStr(GetCurrentProcessId()) + u"-" +
                                IntToStr(static_cast<int>((GetTickCount() + attempt) & 0xFFFFFF));
    if (CreateDirectoryW(win::Wide(temp + name), nullptr)) return name + u"\\";
    if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
  }
  return {};
}

// Copies this program into a new folder of its own in the temporary folder
// and starts the copy on our folder. The copy runs elevated: from its first
// byte to its start nobody may swap it. It is written through a handle that
// others may only read, then opened again for reading only (a program that
// another handle may write cannot start), checked to be the very bytes
// written, and held so until the copy has started.
int StartWorker() {
  wchar_t tempPath[MAX_PATH];
  if (!GetTempPathW(MAX_PATH, tempPath)) return 1;
  const std::u16string temp = win::FromWide(tempPath);
  const std::u16string folder = NewPrivateFolder(temp);
  if (folder.empty()) return 1;
  try {
    fileaccess::TFolderTree folders(temp);
    const std::u16string relative = folder + kWorkerName;
    const std::u16string worker = temp + relative;
    const std::string bytes = ReadAll(ModulePath());
    if (bytes.empty()) return 1;
    folders.MakeFile(relative)->Write(bytes.data(), bytes.size());
    const auto held = folders.OpenRead(relative);
    std::string back(bytes.size(), '\0');
    if (held->Size() != static_cast<std::int64_t>(bytes.size())) return 1;
    held->ReadAt(0, back.data(), back.size());
    if (back != bytes) return 1;
    // No trailing backslash inside the quotes: it would escape the closing one.
    std::u16string installDir = ExtractFilePath(ModulePath());
    installDir.pop_back();
    std::u16string commandLine = u"\"" + worker + u"\" " + kWorkerArg + u" \"" + installDir + u"\"";
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    // Started in the temporary folder: a folder that is some process's current
    // directory cannot be removed.
    if (!CreateProcessW(win::Wide(worker), reinterpret_cast<wchar_t*>(commandLine.data()), nullptr,
                        nullptr, FALSE, 0, nullptr, tempPath, &si, &pi)) {
      return 1;
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return 0;
  } catch (const Exception&) {
    return 1;
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  win::RestrictDllSearch();
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::u16string> args;
  for (int i = 1; i < argc; ++i) args.push_back(win::FromWide(argv[i]));
  LocalFree(argv);

  bool silent = false;
  std::u16string installDir;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == u"/S" || args[i] == u"/s") {
      silent = true;
    } else if (args[i] == kWorkerArg && i + 1 < args.size()) {
      installDir = WithTrailingSeparator(args[++i]);
    }
  }

  if (installDir.empty()) {
    if (!silent && MessageBoxW(nullptr, L"Remove Brindle Tessera and all of its components?",
                               kCaption, MB_YESNO | MB_ICONQUESTION) != IDYES) {
      return 0;
    }
    return StartWorker();
  }

  Uninstall(installDir);
  const std::u16string self = ModulePath();
  MoveFileExW(win::Wide(self), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  MoveFileExW(win::Wide(ExtractFilePath(self)), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  return 0;
}

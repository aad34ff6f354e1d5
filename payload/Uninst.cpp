// The demo uninstaller: removes one installation of Tessera, the one in its
// own folder, and nothing that is not that installation's own: the files that
// the setup put into that folder, the folders that held them when they are
// left empty, and the Tessera shortcuts and the uninstall entry where they
// point at that folder. Files in the system directory stay: the setup keeps
// one that was there before, and another product may use the copy it wrote.
//
// A program cannot delete its own file while it runs, so Uninst.exe copies
// itself into a new folder of its own in the temporary folder, starts the copy
// on the installation folder and ends; the copy does the work and is deleted
// with its folder at the next restart. Both look before anything is changed
// whether Tessera runs and whether the folder is an installation of Tessera:
// the copy may be started on any folder.
//
// Usage: Uninst.exe [/S]     /S removes without asking and shows nothing.
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "payload/Product.h"
#include "support/Errors.h"
#include "support/Registry.h"
#include "support/Shell.h"
#include "support/System.h"
#include "support/Text.h"
#include "support/Win32.h"

namespace {

// The files of the payload below the installation folder, generated from it
// at build time. The two programs are not among them: they go last.
// (A list, not an array: a payload may have none.)
constexpr std::initializer_list<const wchar_t*> kPayloadFiles = {
#include "payload_files.inc"
};

// Everything that the user reads.
constexpr char16_t kCaption[] = u"Brindle Tessera";
constexpr char16_t kConfirm[] = u"Remove Brindle Tessera and all of its components?";
constexpr char16_t kRemoved[] = u"Brindle Tessera was removed.";
constexpr char16_t kNotInstalled[] = u"Brindle Tessera is not installed in this folder:";
constexpr char16_t kNothingRemoved[] = u"Nothing was removed.";
constexpr char16_t kFilesLeft[] =
    u"Brindle Tessera was not removed completely. "
    u"These files are in use or cannot be deleted:";
constexpr char16_t kRunAgain[] =
    u"Close the programs that use them, then run the uninstaller again.";
constexpr char16_t kCannotStart[] = u"The uninstaller cannot start. Nothing was removed.";

constexpr char16_t kWorkerArg[] = u"/from";
constexpr char16_t kWorkerName[] = u"TesseraUninst.exe";

constexpr int kExitDone = 0;
constexpr int kExitNotDone = 1;

// How long a file that is in use is tried again: the program that started
// the copy ends at once, another one may need a moment.
constexpr int kDeleteAttempts = 50;
constexpr DWORD kDeleteRetryPause = 100;

// The text that a system call writes into a buffer of the size given: the
// call returns the length written or, when the buffer is too small, the size
// that it needs or the size given; 0 on failure, which gives the empty text.
template <class Call>
std::u16string QueryText(Call call) {
  std::u16string text(MAX_PATH, u'\0');
  for (;;) {
    const DWORD n = call(win::Wide(text.data()), static_cast<DWORD>(text.size()));
    if (n < text.size()) {
      text.resize(n);
      return text;
    }
    text.resize(std::max<std::size_t>(n, text.size() * 2));
  }
}

std::u16string ModulePath() {
  return QueryText(
      [](wchar_t* buffer, DWORD size) { return GetModuleFileNameW(nullptr, buffer, size); });
}

std::u16string FullPath(const std::u16string& path) {
  return QueryText([&](wchar_t* buffer, DWORD size) {
    return GetFullPathNameW(win::Wide(path), size, buffer, nullptr);
  });
}

std::u16string FolderOf(const std::u16string& path) {
  const auto slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

// A path in the form in which two names of one file are equal: full, with
// long names where the file is there, and upper case as the file system
// compares names.
std::u16string PathKey(const std::u16string& path) {
  const std::u16string full = FullPath(path);
  if (full.empty()) return path;
  const std::u16string longer = QueryText(
      [&](wchar_t* buffer, DWORD size) { return GetLongPathNameW(win::Wide(full), buffer, size); });
  std::u16string key = longer.empty() ? full : longer;
  CharUpperBuffW(win::Wide(key.data()), static_cast<DWORD>(key.size()));
  return key;
}

bool SamePath(const std::u16string& a, const std::u16string& b) {
  return !a.empty() && !b.empty() && PathKey(a) == PathKey(b);
}

// The program that a command line starts: its quoted start, or else the
// whole text.
std::u16string CommandProgram(const std::u16string& command) {
  const std::size_t start = command.find_first_not_of(u' ');
  if (start == std::u16string::npos) return {};
  if (command[start] != u'"')
    return command.substr(start, command.find_last_not_of(u' ') - start + 1);
  const std::size_t end = command.find(u'"', start + 1);
  return command.substr(start + 1, end == std::u16string::npos ? end : end - start - 1);
}

// Whether the uninstall entry is the one of the installation in folder.
bool EntryNamesFolder(const std::u16string& folder) {
  try {
    return SamePath(
        CommandProgram(ReadRegString(rrLocalMachine, kUninstallKey, kUninstallCommandValue)),
        folder + kUninstallerFile);
  } catch (const Exception&) {
    return false;  // a value of another type names nothing
  }
}

// A file that is there under its own name: not a folder, not a link.
bool PlainFileExists(const std::u16string& path) {
  const DWORD attributes = GetFileAttributesW(win::Wide(path));
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

// The evidence that folder holds an installation of Tessera: the uninstall
// entry names it, or it holds both programs that the setup puts there. A
// stray copy of the uninstaller has neither.
bool IsInstallation(const std::u16string& folder) {
  return EntryNamesFolder(folder) ||
         (PlainFileExists(folder + kProgramFile) && PlainFileExists(folder + kUninstallerFile));
}

// Why nothing may be changed in folder; empty when nothing stands in the way.
std::u16string Obstacle(const std::u16string& folder) {
  if (FindWindowW(win::Wide(kMainWindowClass), win::Wide(kMainWindowTitle))) {
    return kTesseraRunning;
  }
  if (!IsInstallation(folder)) {
    return std::u16string(kNotInstalled) + u"\n\n" + folder + u"\n\n" + kNothingRemoved;
  }
  return {};
}

void Tell(const std::u16string& text, UINT flags) {
  MessageBoxW(nullptr, win::Wide(text), win::Wide(kCaption), flags);
}

// The user is told why nothing was done unless the run is silent.
int Refuse(const std::u16string& reason, bool silent) {
  // The running-instance text keeps the manners of the setup's box: no icon.
  if (!silent) Tell(reason, reason == kTesseraRunning ? MB_OK : MB_OK | MB_ICONWARNING);
  return kExitNotDone;
}

// What became of a file that was to be deleted.
enum TDeleteResult {
  drRemoved,
  drNotThere,
  drRefused,  // a link or a file with other names stands there: not ours
  drFailed,   // ours, and still there: in use, or access denied
};

bool InUse(DWORD error) { return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION; }

// Deletes name in the chain's last folder, never what a link of that name
// points at, trying again for a while while it is in use.
TDeleteResult DeleteFileIn(const win::TFolderChain& folders, const std::u16string& name) {
  const std::u16string path = folders.Path() + name;
  DWORD error = 0;
  for (int attempt = 0; attempt < kDeleteAttempts; ++attempt) {
    if (attempt > 0) Sleep(kDeleteRetryPause);
    const HANDLE handle =
        CreateFileW(win::Wide(path), DELETE | FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return drNotThere;
    } else {
      const win::TKernelHandle file(handle);
      if (!folders.Holds(handle, name)) return drRefused;
      if (win::DeleteWhenClosed(handle)) return drRemoved;
      error = GetLastError();
    }
    if (error == ERROR_NOT_SUPPORTED) break;
    if (!InUse(error)) return drFailed;
  }
  // Before Vista: by name, which there has no symbolic links to files.
  return error == ERROR_NOT_SUPPORTED && DeleteFileW(win::Wide(path)) ? drRemoved : drFailed;
}

// Deletes base + relative unless a folder on the way below base is a link.
TDeleteResult DeleteBelow(const std::u16string& base, const std::u16string& relative) {
  const std::size_t nameStart = relative.find_last_of(u'\\') + 1;
  try {
    const win::TFolderChain folders(base, relative.substr(0, nameStart), false);
    return DeleteFileIn(folders, relative.substr(nameStart));
  } catch (const Exception&) {
    // A folder on the way is missing or a link: no file of ours is there.
    return drNotThere;
  }
}

// Removes the empty folder name in parent's last folder, unless it is a link.
bool RemoveFolderIn(const win::TFolderChain& parent, const std::u16string& name) {
  const std::u16string path = parent.Path() + name;
  DWORD error = 0;
  {
    const HANDLE handle =
        CreateFileW(win::Wide(path), DELETE | FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const win::TKernelHandle folder(handle);
    if (!parent.HoldsFolder(handle, name)) return false;
    if (win::DeleteWhenClosed(handle)) return true;
    error = GetLastError();
  }
  return error == ERROR_NOT_SUPPORTED && RemoveDirectoryW(win::Wide(path));
}

// Removes the folders of a file's path below base, deepest first, as long as
// they are empty.
void RemoveEmptyFolders(const std::u16string& base, std::u16string relative) {
  for (auto slash = relative.find_last_of(u'\\'); slash != std::u16string::npos;
       slash = relative.find_last_of(u'\\')) {
    relative.resize(slash);
    const std::size_t nameStart = relative.find_last_of(u'\\') + 1;
    try {
      const win::TFolderChain parent(base, relative.substr(0, nameStart), false);
      if (!RemoveFolderIn(parent, relative.substr(nameStart))) return;
    } catch (const Exception&) {
      return;
    }
  }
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

// Deletes the shortcut file when it points at program; false when it does
// and stays. It is held from its reading to its deletion, so that nobody can
// change it in between; a link of that name is not a shortcut of ours, and
// one that cannot be read cannot be judged.
bool RemoveShortcutTo(const std::u16string& linkFile, const std::u16string& program) {
  bool byName = false;
  {
    const HANDLE handle =
        CreateFileW(win::Wide(linkFile), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr,
                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return true;
    const win::TKernelHandle held(handle);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        !SamePath(ShortcutTarget(ReadAll(handle)), program)) {
      return true;
    }
    if (win::DeleteWhenClosed(handle)) return true;
    byName = GetLastError() == ERROR_NOT_SUPPORTED;
  }
  // Before Vista.
  return byName && DeleteFileW(win::Wide(linkFile));
}

// The shortcuts that the setup makes, where it makes them; adds those of
// program that stay to left.
void RemoveShortcuts(const std::u16string& program, std::vector<std::u16string>& left) {
  for (const TFolderKind kind : {fkDesktop, fkQuickLaunch}) {
    try {
      const std::u16string folder = GetShellFolder(kind);
      if (folder.empty()) continue;
      const std::u16string linkFile = ShortcutFile(folder);
      if (!RemoveShortcutTo(linkFile, program)) left.push_back(linkFile);
    } catch (const Exception&) {
      // A shell folder value that cannot be read: there is no link to remove.
    }
  }
}

// Removes the installation in folder (ending in "\"); gives the files that
// are left. The programs, the shortcuts and the uninstall entry mark the
// installation: they go only when everything else is gone, so that the user
// can run the uninstaller again on what is left.
std::vector<std::u16string> Uninstall(const std::u16string& folder) {
  const bool ownEntry = EntryNamesFolder(folder);
  std::vector<std::u16string> left;
  const auto remove = [&](const std::u16string& relative) {
    if (DeleteBelow(folder, relative) == drFailed) {
      left.push_back(folder + relative);
    } else {
      RemoveEmptyFolders(folder, relative);
    }
  };
  for (const wchar_t* file : kPayloadFiles) remove(win::FromWide(file));
  for (const char16_t* program : {kProgramFile, kUninstallerFile}) {
    if (left.empty()) remove(program);
  }
  if (!left.empty()) return left;
  RemoveDirectoryW(win::Wide(folder));
  RemoveShortcuts(folder + kProgramFile, left);
  if (ownEntry && left.empty()) RegDeleteKeyW(HKEY_LOCAL_MACHINE, win::Wide(kUninstallKey));
  return left;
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
// and starts the copy on folder. The copy runs elevated: from its first byte
// to its start nobody may swap it. It is written through a handle that others
// may only read, then opened again for reading only (a program that another
// handle may write cannot start), checked to be the very bytes written, and
// held so until the copy has started.
bool StartWorker(std::u16string folder, bool silent) {
  wchar_t tempPath[MAX_PATH];
  if (!GetTempPathW(MAX_PATH, tempPath)) return false;
  const std::u16string temp = win::FromWide(tempPath);
  const std::u16string privateFolder = NewPrivateFolder(temp);
  if (privateFolder.empty()) return false;
  try {
    const win::TFolderChain folders(temp, privateFolder, false);
    const std::u16string worker = folders.Path() + kWorkerName;
    const std::string bytes = ReadAll(ModulePath());
    if (bytes.empty()) return false;
    const auto open = [&](DWORD access, DWORD disposition) {
      return CreateFileW(win::Wide(worker), access, FILE_SHARE_READ, nullptr, disposition,
                         FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    };
    {
      const HANDLE handle = open(GENERIC_WRITE, CREATE_NEW);
      if (handle == INVALID_HANDLE_VALUE) return false;
      const win::TKernelHandle copy(handle);
      DWORD written = 0;
      if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
          written != bytes.size()) {
        return false;
      }
    }
    const HANDLE handle = open(GENERIC_READ, OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const win::TKernelHandle held(handle);
    if (!folders.Holds(handle, kWorkerName) || ReadAll(handle) != bytes) return false;
    // No trailing backslash inside the quotes: it would escape the closing one.
    folder.pop_back();
    std::u16string commandLine = u"\"" + worker + u"\" " + kWorkerArg + u" \"" + folder + u"\"";
    if (silent) commandLine += u" /S";
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    // Started in the temporary folder: a folder that is some process's current
    // directory cannot be removed.
    if (!CreateProcessW(win::Wide(worker), reinterpret_cast<wchar_t*>(commandLine.data()), nullptr,
                        nullptr, FALSE, 0, nullptr, tempPath, &si, &pi)) {
      return false;
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// The program in the installation folder: asks, and hands the work to a copy.
int RunFromInstallation(bool silent) {
  const std::u16string folder = FolderOf(ModulePath());
  const std::u16string obstacle = Obstacle(folder);
  if (!obstacle.empty()) return Refuse(obstacle, silent);
  if (!silent && MessageBoxW(nullptr, win::Wide(kConfirm), win::Wide(kCaption),
                             MB_YESNO | MB_ICONQUESTION) != IDYES) {
    return kExitDone;
  }
  if (StartWorker(folder, silent)) return kExitDone;
  return Refuse(kCannotStart, silent);
}

// The copy: removes the installation in folder and says how that went.
int RunAsCopy(const std::u16string& folder, bool silent) {
  const std::u16string obstacle = Obstacle(folder);
  if (!obstacle.empty()) return Refuse(obstacle, silent);
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const std::vector<std::u16string> left = Uninstall(folder);
  CoUninitialize();
  if (left.empty()) {
    if (!silent) Tell(kRemoved, MB_OK | MB_ICONINFORMATION);
    return kExitDone;
  }
  std::u16string text = std::u16string(kFilesLeft) + u"\n";
  for (const std::u16string& file : left) text += u"\n" + file;
  return Refuse(text + u"\n\n" + kRunAgain, silent);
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
  bool asCopy = false;
  std::u16string folder;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == u"/S" || args[i] == u"/s") {
      silent = true;
    } else if (args[i] == kWorkerArg && i + 1 < args.size()) {
      asCopy = true;
      folder = FullPath(args[++i]);
      if (!folder.empty() && folder.back() != u'\\') folder += u'\\';
    }
  }
  if (!asCopy) return RunFromInstallation(silent);

  const int result = folder.empty() ? Refuse(kCannotStart, silent) : RunAsCopy(folder, silent);
  const std::u16string self = ModulePath();
  MoveFileExW(win::Wide(self), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  MoveFileExW(win::Wide(FolderOf(self)), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  return result;
}

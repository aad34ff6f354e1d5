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

#include "package/FileAccess.h"
#include "payload/Product.h"
#include "support/Dll.h"
#include "support/Errors.h"
#include "support/Path.h"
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

// Removes relative below the tree, never what a link of that name points at,
// trying again for a while while it is in use: the program that started the
// copy ends at once, another one may need a moment.
fileaccess::TRemoveResult DeleteBelow(fileaccess::TFolderTree& tree,
                                      const std::u16string& relative) {
  for (int attempt = 1;; ++attempt) {
    const fileaccess::TRemoveResult result = tree.Delete(relative);
    const bool inUse =
        result.outcome == fileaccess::TRemoval::rmFailed &&
        (result.error == ERROR_ACCESS_DENIED || result.error == ERROR_SHARING_VIOLATION);
    if (!inUse || attempt == kDeleteAttempts) return result;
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

// Deletes the shortcut in folder when it points at program; false when it
// does and stays. A link of that name is not a shortcut of ours, and one that
// cannot be read cannot be judged.
bool RemoveShortcutTo(const std::u16string& folder, const std::u16string& program) {
  fileaccess::TFolderTree tree(folder);
  const fileaccess::TRemoveResult result =
      tree.Delete(ShortcutFileName(), [&](fileaccess::TReadFile& link) {
        return SamePath(ShortcutTarget(fileaccess::ReadAll(link)), program);
      });
  return result.outcome != fileaccess::TRemoval::rmFailed;
}

// The shortcuts that the setup makes, where it makes them; adds those of
// program that stay to left.
void RemoveShortcuts(const std::u16string& program, std::vector<std::u16string>& left) {
  for (const TFolderKind kind : {fkDesktop, fkQuickLaunch}) {
    try {
      const std::u16string folder = GetShellFolder(kind);
      if (folder.empty()) continue;
      if (!RemoveShortcutTo(folder, program)) left.push_back(ShortcutFile(folder));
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
  {
    fileaccess::TFolderTree tree(folder);
    const auto remove = [&](const std::u16string& relative) {
      if (DeleteBelow(tree, relative).outcome == fileaccess::TRemoval::rmFailed) {
        left.push_back(folder + relative);
      } else {
        RemoveEmptyFolders(tree, relative);
      }
    };
    for (const wchar_t* file : kPayloadFiles) remove(win::FromWide(file));
    for (const char16_t* program : {kProgramFile, kUninstallerFile}) {
      if (left.empty()) remove(program);
    }
  }
  if (!left.empty()) return left;
  // Once the tree no longer holds it.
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
    fileaccess::TFolderTree folders(temp);
    const std::u16string relative = privateFolder + kWorkerName;
    const std::u16string worker = temp + relative;
    const std::string bytes = fileaccess::ReadAll(*fileaccess::OpenRead(ModulePath()));
    if (bytes.empty()) return false;
    folders.MakeFile(relative)->Write(bytes.data(), bytes.size());
    const auto held = folders.OpenRead(relative);
    if (fileaccess::ReadAll(*held) != bytes) return false;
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
  const std::u16string folder = ExtractFilePath(ModulePath());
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
      folder = WithTrailingSeparator(FullPath(args[++i]));
    }
  }
  if (!asCopy) return RunFromInstallation(silent);

  const int result = folder.empty() ? Refuse(kCannotStart, silent) : RunAsCopy(folder, silent);
  const std::u16string self = ModulePath();
  MoveFileExW(win::Wide(self), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  MoveFileExW(win::Wide(ExtractFilePath(self)), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  return result;
}

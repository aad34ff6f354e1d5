/*
 * Works out, from the staged payload and its manifest, where each product file lands, and undoes
 * an installation for the end-to-end tests. PayloadFiles walks the stage. A file that the
 * manifest's "system " or "root " lines name drops its subfolders and goes into the system
 * directory or the installation folder; any other file keeps its path below the installation
 * folder. InstalledPath turns that into a full path. RemoveInstallation closes Tessera first, then
 * deletes the folder, shortcuts, uninstall key and the system-directory files that PayloadFiles
 * lists.
 */
#include "app/tests/Installation.h"

#include <tlhelp32.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "support/Errors.h"
#include "support/Shell.h"
#include "support/System.h"
#include "support/Text.h"
#include "support/Win32.h"
#include "toolkit/Toolkit.h"
#include "toolkit/testing/WindowQueries.h"

namespace fs = std::filesystem;

namespace {

std::string FileText(const fs::path& path) {
  // Binary, so nothing is translated; a file that cannot be opened gives an empty string, so a
  // missing manifest yields no lines.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The files that the manifest's lines of a kind ("system ", "root ") name.
std::vector<std::u16string> ManifestFiles(const fs::path& stage, const std::string& kind) {
  std::vector<std::u16string> files;
  std::istringstream manifest(FileText(stage / "stpack.manifest"));
  for (std::string line; std::getline(manifest, line);) {
    // rfind from position 0 matches only at the start, a prefix test: "system a/b.dll" with kind
    // "system " gives "a\\b.dll" below.
    if (line.rfind(kind, 0) != 0) continue;
    std::u16string path = Utf8ToUtf16(line.substr(kind.size()));
    // Backslashes, so that the paths compare equal to the relative paths that PayloadFiles builds.
    std::replace(path.begin(), path.end(), u'/', u'\\');
    files.push_back(path);
  }
  return files;
}

bool Listed(const std::vector<std::u16string>& files, const std::u16string& file) {
  return std::find(files.begin(), files.end(), file) != files.end();
}

}  // namespace

std::vector<TPayloadFile> PayloadFiles() {
  const fs::path stage = TESSERA_PAYLOAD_STAGE;
  const std::vector<std::u16string> system = ManifestFiles(stage, "system ");
  const std::vector<std::u16string> root = ManifestFiles(stage, "root ");
  std::vector<TPayloadFile> files;
  for (const auto& entry : fs::recursive_directory_iterator(stage)) {
    // Every regular file but the manifest itself is part of the product.
    if (!entry.is_regular_file() || entry.path().filename() == "stpack.manifest") continue;
    // Example: stage\\sys\\a.dll gives "sys\\a.dll"; if the system lines list it, relative becomes
    // "a.dll" and inSystem is true.
    std::u16string relative = fs::relative(entry.path(), stage).u16string();
    std::replace(relative.begin(), relative.end(), u'/', u'\\');
    const bool inSystem = Listed(system, relative);
    // Both go straight into their folder.
    if (inSystem || Listed(root, relative)) relative = entry.path().filename().u16string();
    files.push_back({entry.path(), relative, inSystem});
  }
  return files;
}

std::u16string InstalledPath(const TPayloadFile& file, const std::u16string& folder) {
  // The folder is joined without a separator, so it must end in "\\".
  return (file.inSystemDir ? GetSystemDir() : folder) + file.relative;
}

std::u16string TesseraLink(TFolderKind kind) { return ShortcutFile(GetShellFolder(kind)); }

HWND TesseraWindow() { return FindWindowW(L"TfrmMain", L"Tessera"); }

// The first process whose name matches, compared case-insensitively; the loop stops as soon as
// found is nonzero.
DWORD RunningProcessId(const wchar_t* exeName) {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) throw Exception(u"Cannot list the processes");
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  DWORD found = 0;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && !found;
       more = Process32NextW(snapshot, &entry)) {
    if (lstrcmpiW(entry.szExeFile, exeName) == 0) found = entry.th32ProcessID;
  }
  CloseHandle(snapshot);
  return found;
}

bool TesseraProcessRuns() { return RunningProcessId(L"Tessera.exe") != 0; }

void CloseTessera() {
  // At most five rounds, each posting WM_CLOSE to the window found and waiting up to kPatience for
  // its process to end; it returns as soon as no window is found. When OpenProcess fails there is
  // no wait, and the next round follows at once.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const HWND window = TesseraWindow();
    if (!window) return;
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
    PostMessageW(window, WM_CLOSE, 0, 0);
    if (process) {
      WaitForSingleObject(process, testing_windows::kPatience);
      CloseHandle(process);
    }
  }
}

void RemoveInstallation(const std::u16string& folder) {
  // First, so that a running Tessera does not hold its files while they are deleted.
  CloseTessera();
  std::error_code ignored;
  // Failures are ignored; an empty folder means none was given.
  if (!folder.empty()) fs::remove_all(fs::path(folder), ignored);
  for (const TFolderKind kind : {fkDesktop, fkQuickLaunch}) {
    DeleteFileW(win::Wide(TesseraLink(kind)));
  }
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, win::Wide(kUninstallKey));
  for (const TPayloadFile& file : PayloadFiles()) {
    // An empty folder does not matter here: only system-directory files are deleted, and their
    // path does not use it.
    if (file.inSystemDir) DeleteFileW(win::Wide(InstalledPath(file, u"")));
  }
}

std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Exists(const std::u16string& path) {
  return GetFileAttributesW(win::Wide(path)) != INVALID_FILE_ATTRIBUTES;
}

bool UninstallKeyExists() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, win::Wide(kUninstallKey), 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

bool StartSilentUninstall(const std::u16string& folder) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::u16string command = u"\"" + folder + u"Uninst.exe\" /S";
  // The command is quoted so that a folder with spaces stays one path.
  if (!CreateProcessW(nullptr, win::Wide(command.data()), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

bool InstallationOver(TWizardProcess& setup) {
  // Three ends: the setup has exited, it shows a message box, such as the one after a failed
  // extraction, or page 4 shows with Next enabled, which Install does only after its last step.
  return !setup.Running() || testing_windows::FindMessageBox(setup.ProcessId()).handle ||
         (setup.VisiblePage() == 4 && setup.Enabled(u"btnNext"));
}

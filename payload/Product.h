// What the setup and the uninstaller both know of an installation of Tessera:
// its programs, its uninstall entry, its shortcuts, and the window that tells
// that Tessera runs.
#pragma once

#include <string>

// The programs in the installation folder.
inline constexpr char16_t kProgramFile[] = u"Tessera.exe";
inline constexpr char16_t kUninstallerFile[] = u"Uninst.exe";

// Below HKEY_LOCAL_MACHINE.
inline constexpr char16_t kUninstallKey[] =
    u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tessera";
inline constexpr char16_t kUninstallCommandValue[] = u"UninstallString";

// The shortcuts' name, and their file in a folder.
inline constexpr char16_t kShortcutName[] = u"Tessera";
inline std::u16string ShortcutFileName() { return std::u16string(kShortcutName) + u".lnk"; }
inline std::u16string ShortcutFile(const std::u16string& folder) {
  return folder + u"\\" + ShortcutFileName();
}

// While a top-level window of this class and title exists, Tessera runs and
// its files must not be changed.
inline constexpr char16_t kMainWindowClass[] = u"TfrmMain";
inline constexpr char16_t kMainWindowTitle[] = u"Tessera";
inline constexpr char16_t kTesseraRunning[] = u"Tessera is running, you first need to close it.";

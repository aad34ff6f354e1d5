// The setup and the uninstaller that an end-to-end test build drives: the
// programs as shipped, reporting to the test's own server, or, in the tests
// built with TESSERA_OLDER_WINDOWS, the same programs built to play Windows
// before 8 (tessera_play_older_windows), so that their fallbacks run.
#pragma once

#include <windows.h>

#include <string>

#include "app/tests/WizardDriver.h"
#include "support/Win32.h"

#ifdef TESSERA_OLDER_WINDOWS
inline constexpr char16_t kSetupName[] = u"TesseraSetupOlder.exe";
#else
inline constexpr char16_t kSetupName[] = u"TesseraSetupLoopback.exe";
#endif

// The build puts the tests in a folder below the setups.
inline std::u16string SetupPath() { return ExecutableFolder() + u"..\\" + kSetupName; }

// The setup that stops itself in the middle of a file, as a kill would
// (tessera_stop_mid_write).
inline std::u16string StoppingSetupPath() {
  return ExecutableFolder() + u"..\\TesseraSetupStopping.exe";
}

// Wine's settings for the setup under test, such as the Windows version that
// it reports.
inline std::wstring SetupAppDefaults() {
  return L"Software\\Wine\\AppDefaults\\" + std::wstring(win::Wide(kSetupName));
}

// After an installation into folder (ending in "\"): the uninstaller that it
// wrote is the one under test.
inline bool UseUninstallerUnderTest([[maybe_unused]] const std::u16string& folder) {
#ifdef TESSERA_OLDER_WINDOWS
  return CopyFileW(win::Wide(ExecutableFolder() + u"UninstOlder.exe"),
                   win::Wide(folder + u"Uninst.exe"), FALSE);
#else
  return true;
#endif
}

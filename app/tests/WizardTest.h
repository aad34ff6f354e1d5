// The fixture of the tests that start the real setup and lead it through its
// pages.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/tests/Installation.h"
#include "app/tests/WizardDriver.h"
#include "support/Win32.h"

// The build puts the tests in a folder below the program's.
inline std::u16string SetupPath() { return ExecutableFolder() + u"..\\TesseraSetup.exe"; }

class WizardTest : public testing::Test {
 protected:
  TWizardProcess& Launch(const std::u16string& arguments = u"") {
    fSetup = std::make_unique<TWizardProcess>(SetupPath(), arguments);
    fSetup->WaitForWizard();
    return *fSetup;
  }

  // Installing into the default folder leaves nothing behind.
  void TearDown() override {
    fSetup.reset();
    RemoveInstallation(win::FromWide(_wgetenv(L"PROGRAMFILES")) + u"\\Tessera");
  }

  // Clicks Next; Install returns once the installation has shown page 4.
  void Next() {
    const bool installs = fSetup->Text(u"btnNext") == u"&Install";
    fSetup->Click(u"btnNext");
    if (!installs) return;
    for (DWORD start = GetTickCount(); GetTickCount() - start < testing_windows::kPatience;
         Sleep(50)) {
      if (!fSetup->Running() || (fSetup->VisiblePage() == 4 && fSetup->Enabled(u"btnNext"))) break;
    }
    fSetup->Settle();
  }

  // Clicks Next until the page shows.
  void GoToPage(int page) {
    for (int shown = fSetup->VisiblePage(); shown > 0 && shown < page; ++shown) Next();
    ASSERT_EQ(fSetup->VisiblePage(), page);
  }

  std::unique_ptr<TWizardProcess> fSetup;
};

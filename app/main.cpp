// The program entry: refuse to run beside Tessera, then show the wizard.
#include <windows.h>

#include "app/SetupForm.h"
#include "payload/Product.h"
#include "support/Dll.h"
#include "support/Win32.h"
#include "toolkit/Toolkit.h"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*show*/) {
  win::RestrictDllSearch();
  if (FindWindowW(win::Wide(kMainWindowClass), win::Wide(kMainWindowTitle))) {
    MessageBoxW(nullptr, win::Wide(kTesseraRunning), L"Setup", 0);
    return 0;
  }
  TApplication application;
  try {
    application.Initialize();
    application.SetTitle(u"Setup");
    application.SetIcon(u"MAINICON");
    application.SetNameProperty(kNameProperty);
    application.CreateForm<TForm1>();
    application.Run();
  } catch (...) {
    ShowException();
  }
  return 0;
}

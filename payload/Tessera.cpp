// The demo Tessera: one window of class "TfrmMain" titled "Tessera", which is
// what the setup's running-instance guard looks for.
#include <windows.h>

#include "payload/Product.h"
#include "support/Dll.h"
#include "support/Win32.h"

namespace {

// Paints the product name centred in the client area; on WM_DESTROY it posts the quit message that
// ends the loop in wWinMain, without which the process would outlive its window.
LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT client;
      GetClientRect(hwnd, &client);
      DrawTextW(dc, L"Brindle Tessera 4.25", -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  // Comes before any other call, so that no DLL is loaded from the program's own folder.
  win::RestrictDllSearch();
  WNDCLASSW wc = {};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = win::Wide(kMainWindowClass);
  RegisterClassW(&wc);
  // Class and title must match those the uninstaller's FindWindowW looks for, or a running Tessera
  // goes unnoticed.
  HWND hwnd =
      CreateWindowW(win::Wide(kMainWindowClass), win::Wide(kMainWindowTitle), WS_OVERLAPPEDWINDOW,
                    CW_USEDEFAULT, CW_USEDEFAULT, 480, 320, nullptr, nullptr, instance, nullptr);
  if (!hwnd) return 1;
  ShowWindow(hwnd, show);
  MSG msg;
  // GetMessageW gives 0 on WM_QUIT and -1 on error; "> 0" ends the loop on both.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}

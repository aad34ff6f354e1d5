// The owner of the program's message boxes.
#include "support/ModalOwner.h"

namespace {

// A window of no size, such as the one that holds the application's taskbar
// entry, shows nothing that the box could belong to.
bool ShowsItself(HWND window) {
  RECT bounds;
  return IsWindowVisible(window) && IsWindowEnabled(window) && GetWindowRect(window, &bounds) &&
         !IsRectEmpty(&bounds);
}

BOOL CALLBACK TakeUsableWindow(HWND window, LPARAM found) {
  if (!ShowsItself(window)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

}  // namespace

HWND win::ModalOwner() {
  if (const HWND active = GetActiveWindow()) return active;
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), TakeUsableWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

// The window that the program's message boxes belong to.
#pragma once

#include <windows.h>

namespace win {

// The owner of a box that is modal to the application: its active window, or,
// while another application is active, its visible and enabled top-level
// window; an unowned box would leave the wizard usable behind it.
HWND ModalOwner();

}  // namespace win

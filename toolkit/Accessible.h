// What screen readers learn of a control through Active Accessibility: the
// system's own objects for its window, told the control's name, role and
// whether it is mere decoration, where the system would guess.
#pragma once

#include "support/Win32.h"

struct TAccessibleFacts {
  HWND nameFrom = nullptr;  // the window whose text names it; null: the system's name
  long role = 0;            // 0: the system's own
  bool decoration = false;  // shown, but nothing that a reader should announce
};

// The answer to WM_GETOBJECT, or 0 to leave the request to the system: for
// objects other than the window's and its client area's, and where oleacc is
// missing.
LRESULT AnswerGetObject(HWND window, WPARAM flags, LPARAM objectId, const TAccessibleFacts& facts);

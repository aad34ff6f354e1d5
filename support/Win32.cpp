// The system's error texts.
#include "support/Win32.h"

std::u16string win::SysErrorMessage(DWORD code) {
  wchar_t buffer[256];
  // A failed call returns 0, so the trim loop does nothing and the returned text is empty.
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ARGUMENT_ARRAY,
      nullptr, code, 0, buffer, 256, nullptr);
  while (length > 0 && (buffer[length - 1] <= L' ' || buffer[length - 1] == L'.')) --length;
  return win::FromWide(buffer, length);
}

// A test build of a program that ends itself as abruptly as a kill once it has
// written a given number of bytes to a given file (tessera_stop_mid_write).
// The test names both in the environment of the program that it starts.
#pragma once

#include <windows.h>

namespace testing_windows {

// The file, by the end of its path ("readme.txt.part~"), and the count.
inline constexpr wchar_t kStopFileVariable[] = L"TESSERA_TEST_STOP_FILE";
inline constexpr wchar_t kStopCountVariable[] = L"TESSERA_TEST_STOP_AFTER";
// The exit code of the program that stopped itself there.
inline constexpr DWORD kStoppedExitCode = 0xDEAD;

}  // namespace testing_windows

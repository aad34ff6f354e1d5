// An environment variable of the test's processes, and so of the programs
// that they start, while the object lives.
#pragma once

#include <windows.h>

#include <string>

#include "support/Win32.h"

namespace testing_windows {

class TEnvironmentVariable {
 public:
  TEnvironmentVariable(const wchar_t* name, const std::u16string& value) : fName(name) {
    SetEnvironmentVariableW(name, win::Wide(value));
  }
  ~TEnvironmentVariable() { SetEnvironmentVariableW(fName, nullptr); }
  TEnvironmentVariable(const TEnvironmentVariable&) = delete;
  TEnvironmentVariable& operator=(const TEnvironmentVariable&) = delete;

 private:
  const wchar_t* fName;
};

}  // namespace testing_windows

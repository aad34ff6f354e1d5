// The machine that Wine runs on, as the Windows tests reach it.
#pragma once

#include <string>
#include <vector>

namespace testing_windows {

// Starts a program of the machine that Wine runs on. Wine does not let us
// wait for its end: the caller waits for its effect.
void RunUnix(const std::vector<std::string>& arguments);

// The path of a file of the prefix on the machine that Wine runs on.
std::string UnixPath(const std::u16string& path);

}  // namespace testing_windows

// Linked into a test build of a program (tessera_play_older_windows): before
// the program's first line, every function that it looks up because older
// Windows lacks it becomes missing, as on Windows XP.
#include "support/Dll.h"

namespace {

[[maybe_unused]] const bool played = (win::PlayOlderWindows(), true);

}  // namespace

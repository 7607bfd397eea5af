#pragma once

#include <string>

namespace platform {

// The directory for temporary files; empty means the system's. Written on the main thread,
// read by jobs on theirs: every read returns a whole value, never one half-written.
std::string TempDirectory();
void SetTempDirectory(std::string directory);

} // namespace platform

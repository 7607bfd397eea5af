// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// The longest directory the setting holds, in characters. The window refuses a longer one in
// the Options dialog and ignores a longer stored one at start-up: cut short, it would name
// another directory.
inline constexpr std::size_t kMaxTempDirectoryLength = 255;

// True when the UTF-8 text holds at most kMaxTempDirectoryLength characters (code points, as
// the user counts them; not bytes).
bool FitsTempDirectory(const std::string& directory);

// The directory for temporary files; empty means the system's. Written on the main thread,
// read by jobs on theirs: every read returns a whole value, never one half-written.
std::string TempDirectory();
void SetTempDirectory(std::string directory);

} // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace platform {

// The folder the help pages are installed in, found from where the running program lies: an
// installation keeps them at one place relative to its programs' folder, so it works under any
// prefix (/usr, /usr/local, ~/.local). The place the build was configured for when the
// program's own path cannot be read.
std::string InstalledHelpFolder();

} // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramPath.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace testing_support {

// Joins the name to each PATH folder in turn and returns the first result that exists, so earlier
// folders win.
std::string ProgramOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        // An empty entry, as in "/bin::/usr/bin", would leave the bare name, looked up in the
        // working directory.
        if (!folder.empty() && std::filesystem::exists(candidate)) {
            return candidate.string();
        }
    }
    return {};
}

} // namespace testing_support

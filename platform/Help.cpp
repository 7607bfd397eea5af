// SPDX-License-Identifier: GPL-3.0-or-later
#include "Help.h"

#include <filesystem>
#include <system_error>

namespace platform {

// Joins a start directory, given or read from the process, to the fixed help file name.
std::string HelpFileName(const std::string& startDirectory)
{
    if (startDirectory.empty()) {
        return kHelpFileName;
    }
    if (startDirectory.back() == '/') {
        return startDirectory + kHelpFileName;
    }
    return startDirectory + '/' + kHelpFileName;
}

std::string HelpFileNameForCurrentDirectory()
{
    // Passing an error code keeps current_path from throwing filesystem_error when the directory
    // is unreadable.
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    return HelpFileName(error ? std::string() : here.string());
}

} // namespace platform

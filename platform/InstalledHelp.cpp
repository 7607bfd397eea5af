// SPDX-License-Identifier: GPL-3.0-or-later
#include "InstalledHelp.h"

#include <filesystem>
#include <system_error>

namespace platform {

// Resolves the kernel's link to the running executable and applies a relative path to its folder.
std::string InstalledHelpFolder()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return TAMREL_CONFIGURED_HELP_DIR;
    }
    // Folds `..` parts textually, without consulting the disk.
    return (program.parent_path() / TAMREL_HELP_FROM_BINDIR).lexically_normal().string();
}

} // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileServices.h"

#include <cstdlib>
#include <sys/stat.h>

namespace platform {

std::string ResolveTempDirectory(const std::string& setting)
{
    if (!setting.empty()) {
        return setting;
    }
    for (const char* variable : {"TMP", "TMPDIR"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return "/tmp";
}

std::string DirectoryOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Where a symbolic link leads, followed to the end; the path itself when it is no link, or a
// link that leads nowhere.
std::string LinkTarget(const std::string& path)
{
    struct stat st
    {
    };

    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        return path;
    }
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return path;
    }
    std::string target = resolved;
    std::free(resolved);
    return target;
}

} // namespace platform

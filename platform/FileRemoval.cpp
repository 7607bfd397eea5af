// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileServices.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

// A rename that fails with EEXIST rather than replace a file. File systems without the
// no-replace rename get a look first, then the rename.
bool RenameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }

    struct stat st
    {
    };

    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return errno == ENOENT && ::rename(from.c_str(), to.c_str()) == 0;
}

} // namespace

std::optional<std::string> FileServices::MoveAside(const std::string& path,
                                                   const std::string& suffix)
{
    const std::string from = LinkTarget(path);
    const std::string base = from + suffix;
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        std::string to = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        if (RenameNoReplace(from, to)) {
            return to;
        }
        if (errno != EEXIST) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

bool FileServices::Remove(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}

bool FileServices::Discard(const std::string& path)
{
    // The space stays taken while the file is open: the name goes now, the space with the close.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const bool removed = Remove(path);
    if (fd >= 0) {
        try {
            std::thread([fd] { ::close(fd); }).detach();
        } catch (const std::system_error&) {
            ::close(fd);
        }
    }
    return removed;
}

} // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/TemporaryFiles.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

std::optional<std::string> TemporaryFiles::CreateUniqueFile(const std::string& directory,
                                                            const std::string& prefix)
{
    // Held while the file is made, so that RemoveAll never runs between its making and its
    // keeping.
    std::lock_guard lock(guard_);
    if (closed_) {
        errno = ECANCELED;
        return std::nullopt;
    }
    auto path = FileServices::CreateUniqueFile(directory, prefix);
    if (!path) {
        return path;
    }
    // Files put in place by a rename leave no call behind; they are forgotten here instead, so
    // that the list stays as long as the files that exist.
    std::erase_if(made_, [](const Made& made) { return !StillHeld(made); });

    struct stat st
    {
    };

    if (::lstat(path->c_str(), &st) == 0) {
        made_.push_back(Made{*path, st.st_dev, st.st_ino});
    }
    return path;
}

bool TemporaryFiles::Remove(const std::string& path)
{
    const bool removed = FileServices::Remove(path);
    std::lock_guard lock(guard_);
    std::erase_if(made_, [&path](const Made& made) { return made.path == path; });
    return removed;
}

void TemporaryFiles::RemoveAll()
{
    std::lock_guard lock(guard_);
    closed_ = true;
    for (const Made& made : made_) {
        if (StillHeld(made)) {
            ::unlink(made.path.c_str());
        }
    }
    made_.clear();
}

bool TemporaryFiles::StillHeld(const Made& made)
{
    struct stat st
    {
    };

    return ::lstat(made.path.c_str(), &st) == 0 && st.st_dev == made.device &&
           st.st_ino == made.inode;
}

} // namespace cli

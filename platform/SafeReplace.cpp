// SPDX-License-Identifier: GPL-3.0-or-later
// Putting a new file in place of another in one step, from the steps in ReplaceSteps.cpp, each
// called through the services so that a test can record their order.
#include "FileServices.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

mode_t CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "Umask:") {
            std::string value;
            status >> value;
            return static_cast<mode_t>(std::strtoul(value.c_str(), nullptr, 8));
        }
    }
    return 022;
}

// Gives the file the permissions, and where this process may the owner and group, of the file it
// is to replace. The owner goes first: changing it clears set-user-ID bits.
bool GiveAccess(const std::string& path, mode_t mode, const struct stat* replaced)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    if (replaced != nullptr && ::fchown(fd, replaced->st_uid, replaced->st_gid) != 0) {
        // Not allowed to give the file away; a member of the group may still keep the group.
        (void)::fchown(fd, static_cast<uid_t>(-1), replaced->st_gid);
    }
    const bool given = ::fchmod(fd, mode) == 0;
    return ::close(fd) == 0 && given;
}

bool IsDirectory(const std::string& path)
{
    struct stat st
    {
    };

    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates each missing directory of path, owner-only; the ones that exist are left alone.
bool MakeDirectories(const std::string& path)
{
    if (IsDirectory(path)) {
        return true;
    }
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (!prefix.empty() && prefix.back() != '/' && ::mkdir(prefix.c_str(), 0700) != 0 &&
            !(errno == EEXIST && IsDirectory(prefix))) {
            return false;
        }
        if (slash == std::string::npos) {
            return true;
        }
    }
}

// Puts the written file `from` in place of `to`: synced first, so that after a crash `to` names
// its old file or the whole new one, never a new name over data still in memory. The rename has
// taken effect once it returns; a file system that cannot sync a directory does not make the
// replace a failure. False, with errno telling why, when the sync or the rename fails.
bool SyncedRename(FileServices& files, const std::string& from, const std::string& to)
{
    if (!files.SyncFile(from) || !files.Rename(from, to)) {
        return false;
    }
    files.SyncDirectory(DirectoryOf(to));
    return true;
}

} // namespace

bool FileServices::WriteWholeFile(const std::string& path,
                                  const std::function<bool(ByteStream&)>& write,
                                  NewFileAccess access)
{
    const std::string target = LinkTarget(path);
    const std::string directory = DirectoryOf(target);
    if (!MakeDirectories(directory) || !MayReplace(target)) {
        return false;
    }
    const auto slash = target.find_last_of('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // Beside the target, so that putting it in place never crosses file systems.
    const auto temporary = CreateUniqueFile(directory, name + ".new-");
    if (!temporary) {
        return false;
    }
    bool written = WriteFile(*temporary, write);
    if (written) {
        written = access == NewFileAccess::LikeReplaced ? ReplaceFile(*temporary, target)
                                                        : SyncedRename(*this, *temporary, target);
    }
    if (!written) {
        Remove(*temporary);
    }
    return written;
}

bool FileServices::WriteWholeFile(const std::string& path,
                                  std::string_view bytes,
                                  NewFileAccess access)
{
    return WriteWholeFile(
        path, [bytes](ByteStream& out) { return out.Write(bytes.data(), bytes.size()); }, access);
}

bool FileServices::ReplaceFile(const std::string& from, const std::string& to)
{
    // A link named as the target stays a link: the file it leads to is what gets replaced.
    const std::string target = LinkTarget(to);

    struct stat source
    {
    };

    struct stat toDir
    {
    };

    const std::string directory = DirectoryOf(target);
    if (::stat(from.c_str(), &source) != 0 || ::stat(directory.c_str(), &toDir) != 0) {
        return false;
    }

    struct stat existing
    {
    };

    const bool replacing = ::stat(target.c_str(), &existing) == 0;
    if (replacing && S_ISDIR(existing.st_mode)) {
        errno = EISDIR;
        return false;
    }
    const bool replacingFile = replacing && S_ISREG(existing.st_mode);
    const mode_t mode = replacingFile ? (existing.st_mode & 07777) : (0666 & ~CurrentUmask());
    const struct stat* owner = replacingFile ? &existing : nullptr;
    if (source.st_dev == toDir.st_dev) {
        if (!GiveAccess(from, mode, owner)) {
            return false;
        }
        if (SyncedRename(*this, from, target)) {
            return true;
        }
        // One file system mounted at two places refuses a rename from one to the other; the
        // copy below still works.
        if (errno != EXDEV) {
            return false;
        }
    }
    // Another file system: the copy is made and synced beside the target first, so the rename
    // below is still the single step that replaces the target.
    auto beside = CreateUniqueFile(directory, ".Tamre");
    if (!beside) {
        return false;
    }
    if (!CopyFile(from, *beside) || !GiveAccess(*beside, mode, owner) ||
        !SyncedRename(*this, *beside, target)) {
        Remove(*beside);
        return false;
    }
    Remove(from);
    return true;
}

} // namespace platform

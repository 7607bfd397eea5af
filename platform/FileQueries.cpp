// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileServices.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {

// Answers questions about paths with the stat family of calls and keeps no state, so an answer may
// be out of date by the time the caller acts on it. Questions about room, file systems or new
// files go to the directory that holds the path, so the file itself need not exist. MayReplace and
// NewFileRefusal first resolve links through LinkTarget.
std::optional<std::uint64_t> FileServices::FileSize(const std::string& path)
{
    struct stat st
    {
    };

    if (::stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::uint64_t> FileServices::FreeSpace(const std::string& path)
{
    struct statvfs fs
    {
    };

    // A file system without a size (ramfs, some FUSE mounts) reports no free blocks either:
    // that says nothing about the room it has.
    if (::statvfs(DirectoryOf(path).c_str(), &fs) != 0 || fs.f_blocks == 0) {
        return std::nullopt;
    }
    // f_bavail counts blocks of f_frsize bytes, not f_bsize. Widening before multiplying keeps the
    // product in 64 bits: 2000000 blocks of 4096 bytes give 8192000000, which 32 bits cannot hold.
    return static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
}

std::optional<bool> FileServices::SameFileSystem(const std::string& a, const std::string& b)
{
    struct stat sa
    {
    };

    struct stat sb
    {
    };

    if (::stat(DirectoryOf(a).c_str(), &sa) != 0 || ::stat(DirectoryOf(b).c_str(), &sb) != 0) {
        return std::nullopt;
    }
    return sa.st_dev == sb.st_dev;
}

bool FileServices::SameFile(const std::string& a, const std::string& b)
{
    struct stat sa
    {
    };

    struct stat sb
    {
    };

    // Inode numbers are unique only within one device, so both must match. Two equal names of a
    // missing file give false.
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool FileServices::DirectoryExists(const std::string& path)
{
    struct stat st
    {
    };

    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileServices::MayReplace(const std::string& path)
{
    const std::string target = LinkTarget(path);

    struct stat st
    {
    };

    // LinkTarget hands back a dangling link unchanged; lstat then sees the link and the answer is
    // no, where stat would report ENOENT and allow it.
    if (::lstat(target.c_str(), &st) != 0) {
        return errno == ENOENT;
    }
    // faccessat alone lets root write anything: the owner's bit is what says read-only.
    return S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) != 0 &&
           ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
}

FileKind FileServices::KindOf(const std::string& path)
{
    struct stat st
    {
    };

    if (::stat(path.c_str(), &st) != 0) {
        // Missing also covers a path that cannot be examined, such as one below a directory
        // without search permission.
        return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) ? FileKind::DanglingLink
                                                                      : FileKind::Missing;
    }
    if (S_ISREG(st.st_mode)) {
        return FileKind::Regular;
    }
    if (S_ISDIR(st.st_mode)) {
        return FileKind::Directory;
    }
    if (S_ISFIFO(st.st_mode)) {
        return FileKind::Pipe;
    }
    if (S_ISCHR(st.st_mode)) {
        return FileKind::CharacterDevice;
    }
    // The tests above leave only block devices and sockets.
    return S_ISBLK(st.st_mode) ? FileKind::BlockDevice : FileKind::Socket;
}

std::error_code FileServices::NewFileRefusal(const std::string& path)
{
    const std::string directory = DirectoryOf(LinkTarget(path));

    struct stat st
    {
    };

    if (::stat(directory.c_str(), &st) != 0) {
        return {errno, std::generic_category()};
    }
    if (!S_ISDIR(st.st_mode)) {
        return std::make_error_code(std::errc::not_a_directory);
    }
    // The effective ids decide, as they do for the rename; a read-only file system says EROFS.
    if (::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        return {errno, std::generic_category()};
    }
    return {};
}

} // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileServices.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// A file descriptor as a stream backend; positioned I/O keeps the stream's own offset the only
// position that matters.
class FdBackend : public StreamBackend
{
public:
    explicit FdBackend(int fd)
        : fd_(fd)
    {}

    ~FdBackend() override { Close(); }

    std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override
    {
        for (;;) {
            const ssize_t n = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
            if (n >= 0 || errno != EINTR) {
                return n;
            }
        }
    }

    bool WriteAt(std::uint64_t offset, const void* data, std::size_t size) override
    {
        const auto* bytes = static_cast<const char*>(data);
        while (size > 0) {
            const ssize_t n = ::pwrite(fd_, bytes, size, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return false;
            }
            bytes += n;
            size -= static_cast<std::size_t>(n);
            offset += static_cast<std::uint64_t>(n);
        }
        return true;
    }

    bool Sync() override { return ::fsync(fd_) == 0; }

    std::int64_t CopyTo(StreamBackend& target,
                        std::uint64_t from,
                        std::uint64_t to,
                        std::uint64_t size,
                        std::span<std::byte> scratch) override
    {
        auto* file = dynamic_cast<FdBackend*>(&target);
        std::uint64_t done = 0;
        // Between two files the system copies the bytes itself, without this process's memory:
        // copy_file_range within a file system, sendfile (which writes at the output's own
        // position, unused otherwise) across two, through memory only where both refuse.
        bool withinOne = true;
        while (file != nullptr && done < size) {
            auto in = static_cast<loff_t>(from + done);
            const auto at = static_cast<loff_t>(to + done);
            const std::size_t want = static_cast<std::size_t>(size - done);
            ssize_t n = -1;
            if (withinOne) {
                auto out = at;
                n = ::copy_file_range(fd_, &in, file->fd_, &out, want, 0);
            } else if (::lseek(file->fd_, at, SEEK_SET) == at) {
                n = ::sendfile(file->fd_, fd_, &in, want);
            }
            if (n > 0) {
                done += static_cast<std::uint64_t>(n);
            } else if (n == 0) {
                return static_cast<std::int64_t>(done); // the input ends here
            } else if (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                       errno == EOPNOTSUPP) {
                if (!withinOne) {
                    break;
                }
                withinOne = false;
            } else if (errno != EINTR) {
                return -1;
            }
        }
        const std::int64_t rest =
            StreamBackend::CopyTo(target, from + done, to + done, size - done, scratch);
        return rest < 0 ? -1 : static_cast<std::int64_t>(done) + rest;
    }

    void StartWriteBack(std::uint64_t offset, std::uint64_t size) override
    {
        ::sync_file_range(
            fd_, static_cast<off_t>(offset), static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
    }

    bool Close() override
    {
        if (fd_ < 0) {
            return true;
        }
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0;
    }

private:
    int fd_;
};

std::unique_ptr<ByteStream> StreamOn(int fd)
{
    return std::make_unique<ByteStream>(std::make_unique<FdBackend>(fd));
}

// Opens without blocking on a FIFO or device (nor taking a terminal as the controlling one), then
// keeps the descriptor only for a regular file.
int OpenRegular(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return -1;
    }

    struct stat st
    {
    };

    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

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
// is to replace, then syncs it. The owner goes first: changing it clears set-user-ID bits.
bool SettleFile(const std::string& path, mode_t mode, const struct stat* replaced)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    if (replaced != nullptr && ::fchown(fd, replaced->st_uid, replaced->st_gid) != 0) {
        // Not allowed to give the file away; a member of the group may still keep the group.
        (void)::fchown(fd, static_cast<uid_t>(-1), replaced->st_gid);
    }
    const bool settled = ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    return ::close(fd) == 0 && settled;
}

bool SyncPath(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

bool CopyFileSynced(const std::string& from, const std::string& to)
{
    FileServices plain;
    auto in = plain.OpenRead(from);
    auto out = plain.OpenWrite(to);
    if (!in || !out) {
        return false;
    }
    out->WriteBackEarly();
    std::vector<char> block(1 << 20);
    for (;;) {
        const std::size_t n = in->Read(block.data(), block.size());
        if (n > 0 && !out->Write(block.data(), n)) {
            return false;
        }
        if (n < block.size()) {
            break;
        }
    }
    return !in->Error() && out->Sync() && out->Close();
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

std::atomic<FileServices*> installed{nullptr};

} // namespace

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

std::unique_ptr<ByteStream> FileServices::OpenRead(const std::string& path)
{
    const int fd = OpenRegular(path, O_RDONLY);
    return fd < 0 ? nullptr : StreamOn(fd);
}

std::unique_ptr<ByteStream> FileServices::OpenWrite(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {
        fd = OpenRegular(path, O_RDWR | O_NOFOLLOW);

        struct stat st
        {
        };

        if (fd >= 0 && (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid())) {
            ::close(fd);
            errno = EACCES;
            fd = -1;
        }
        // An empty file (one just made by CreateUniqueFile) is not truncated: on ext4 truncating
        // a file and then writing it makes close() write the whole file to the disk.
        if (fd >= 0 && st.st_size != 0 && ::ftruncate(fd, 0) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    return fd < 0 ? nullptr : StreamOn(fd);
}

std::optional<std::string> FileServices::CreateUniqueFile(const std::string& directory,
                                                          const std::string& prefix)
{
    std::string name = ResolveTempDirectory(directory) + "/" + prefix + "XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    ::close(fd);
    return name;
}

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

    if (::lstat(target.c_str(), &st) != 0) {
        return errno == ENOENT;
    }
    // faccessat alone lets root write anything: the owner's bit is what says read-only.
    return S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) != 0 &&
           ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
}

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
    auto out = OpenWrite(*temporary);
    bool written = out && write(*out) && out->Sync();
    written = out && out->Close() && written;
    out.reset();
    if (written && access == NewFileAccess::LikeReplaced) {
        written = ReplaceFile(*temporary, target);
    } else if (written) {
        // The rename has taken effect once it returns; a file system that cannot sync a
        // directory does not make the write a failure.
        written = ::rename(temporary->c_str(), target.c_str()) == 0;
        if (written) {
            SyncPath(directory, O_RDONLY | O_DIRECTORY);
        }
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
        if (!SettleFile(from, mode, owner)) {
            return false;
        }
        if (::rename(from.c_str(), target.c_str()) == 0) {
            SyncPath(directory, O_RDONLY | O_DIRECTORY);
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
    if (!CopyFileSynced(from, *beside) || !SettleFile(*beside, mode, owner) ||
        ::rename(beside->c_str(), target.c_str()) != 0) {
        ::unlink(beside->c_str());
        return false;
    }
    SyncPath(directory, O_RDONLY | O_DIRECTORY);
    ::unlink(from.c_str());
    return true;
}

FileKind FileServices::KindOf(const std::string& path)
{
    struct stat st
    {
    };

    if (::stat(path.c_str(), &st) != 0) {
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

FileServices& Files()
{
    static FileServices plain;
    FileServices* services = installed.load();
    return services != nullptr ? *services : plain;
}

ScopedFileServices::ScopedFileServices(FileServices& services)
    : previous_(installed.exchange(&services))
{}

ScopedFileServices::~ScopedFileServices()
{
    installed.store(previous_);
}

} // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileDescriptors.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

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

    // The result is lost here, so whoever needs to hear of a late write error calls Close
    // beforehand.
    ~FdBackend() override { Close(); }

    std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override
    {
        for (;;) {
            const ssize_t n = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
            // Only an interrupted read is retried; a short count goes to the caller as it is.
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
            // pwrite may take fewer bytes than asked, and the loop sends the rest. Zero counts as
            // failure, or the loop might never end.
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
        // Null for any other kind of backend, which skips the loop and leaves the whole copy to
        // the base class.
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
            // The call advances in and out, not the descriptors' own positions. Both are worked
            // out afresh from done on each turn.
            if (withinOne) {
                auto out = at;
                n = ::copy_file_range(fd_, &in, file->fd_, &out, want, 0);
            } else if (::lseek(file->fd_, at, SEEK_SET) == at) {
                // sendfile takes no output offset, hence the seek before every call. When the seek
                // fails, n stays -1 and its errno is judged below.
                n = ::sendfile(file->fd_, fd_, &in, want);
            }
            if (n > 0) {
                done += static_cast<std::uint64_t>(n);
            } else if (n == 0) {
                return static_cast<std::int64_t>(done); // the input ends here
            } else if (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                       errno == EOPNOTSUPP) {
                // The first refusal switches to sendfile for good, the second leaves the loop. An
                // interrupted call changes nothing and is tried again.
                if (!withinOne) {
                    break;
                }
                withinOne = false;
            } else if (errno != EINTR) {
                return -1;
            }
        }
        // Carries on where the system calls stopped: if 4 of 10 MiB were done, the remaining 6 are
        // copied with both offsets moved on by 4. After a complete copy the size is 0.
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
        // Cleared even when close failed, because Linux has released the number by then and
        // another thread may already own it; a second close could hit that thread's file.
        fd_ = -1;
        return result == 0;
    }

private:
    int fd_;
};

} // namespace

std::unique_ptr<ByteStream> StreamOn(int fd)
{
    return std::make_unique<ByteStream>(std::make_unique<FdBackend>(fd));
}

int OpenRegular(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return -1;
    }

    struct stat st
    {
    };

    // Asks about the open descriptor, not the path, so the answer holds for the very file opened
    // even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // Set after the close, which could overwrite errno.
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace platform

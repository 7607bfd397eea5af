// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileDescriptors.h"
#include "FileServices.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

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

} // namespace platform

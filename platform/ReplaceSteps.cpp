// SPDX-License-Identifier: GPL-3.0-or-later
// The plain steps that a safe replace is made of (FileServices.h says in which order).
#include "FileServices.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

bool SyncPath(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

} // namespace

bool FileServices::WriteFile(const std::string& path, const std::function<bool(ByteStream&)>& write)
{
    auto out = OpenWrite(path);
    if (!out) {
        return false;
    }
    const bool written = write(*out);
    return out->Close() && written;
}

bool FileServices::SyncFile(const std::string& path)
{
    return SyncPath(path, O_RDONLY | O_NOFOLLOW);
}

bool FileServices::Rename(const std::string& from, const std::string& to)
{
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool FileServices::SyncDirectory(const std::string& path)
{
    return SyncPath(path, O_RDONLY | O_DIRECTORY);
}

bool FileServices::CopyFile(const std::string& from, const std::string& to)
{
    // The plain services: the copy is one step, whatever faults the installed ones make.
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
    return !in->Error() && out->Close();
}

} // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReliabilityFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace reliability {

namespace fs = std::filesystem;

// Each factory first builds an object that merely owns a new directory, then tries to mount on it
// and records either mounted_ or error_. The destructor relies on those two states: an empty path_
// means the object was moved from and owns nothing, while mounted_ decides whether an unmount must
// come before the directory is removed. A failed mount therefore still gets its directory cleaned
// up.
ScopedMount::ScopedMount(std::string path)
    : path_(std::move(path))
{
    std::error_code ignored;
    fs::create_directories(path_, ignored);
}

// Clearing mounted_ in the source leaves one object to unmount.
ScopedMount::ScopedMount(ScopedMount&& other) noexcept
    : path_(std::move(other.path_))
    , mounted_(std::exchange(other.mounted_, false))
    , error_(std::move(other.error_))
{
    // A moved-from string may still hold text, and the destructor takes an empty path_ as the sign
    // that there is nothing to undo.
    other.path_.clear();
}

ScopedMount ScopedMount::Tmpfs(const std::string& mountPoint, std::uint64_t bytes)
{
    ScopedMount mount(mountPoint);
    // For 64 << 20 bytes this gives "size=67108864,mode=0755".
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
        mount.mounted_ = true;
    } else {
        mount.error_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    }
    return mount;
}

ScopedMount ScopedMount::Ramfs(const std::string& mountPoint)
{
    ScopedMount mount(mountPoint);
    if (::mount("ramfs", mountPoint.c_str(), "ramfs", MS_NOSUID | MS_NODEV, "mode=0755") == 0) {
        mount.mounted_ = true;
    } else {
        mount.error_ = std::string("cannot mount a ramfs: ") + std::strerror(errno);
    }
    return mount;
}

ScopedMount
ScopedMount::Bind(const std::string& directory, const std::string& mountPoint, bool readOnly)
{
    ScopedMount mount(mountPoint);
    if (::mount(directory.c_str(), mountPoint.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        mount.error_ = std::string("cannot bind-mount: ") + std::strerror(errno);
        return mount;
    }
    mount.mounted_ = true;
    // A bind mount takes its own flags only when mounted again.
    if (readOnly &&
        ::mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) !=
            0) {
        // The message is built before umount2 is called, since that call may change errno.
        mount.error_ = std::string("cannot make a bind mount read-only: ") + std::strerror(errno);
        // A bind that stayed writable is no use to a caller who asked for read-only, so it is
        // detached here and the destructor must not unmount a second time.
        mount.mounted_ = false;
        ::umount2(mountPoint.c_str(), MNT_DETACH);
    }
    return mount;
}

ScopedMount::~ScopedMount()
{
    if (path_.empty()) {
        return;
    }
    if (mounted_) {
        // Detached, so that a file a failed test left open cannot keep the mount in place.
        ::umount2(path_.c_str(), MNT_DETACH);
    }
    ::rmdir(path_.c_str());
}

std::uint64_t PageSize()
{
    return static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// Rounds up: with 4096-byte pages, 4096 bytes take 1 page, 4097 take 2 and 0 take none.
std::uint64_t PagesFor(std::uint64_t bytes)
{
    return (bytes + PageSize() - 1) / PageSize();
}

std::string FillFileSystem(const std::string& directory)
{
    const std::string filler = directory + "/filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        // The path is returned even when the file could not be created.
        return filler;
    }
    off_t at = 0;
    // Halving steps take what is left whatever its size, down to the last page.
    for (off_t step = off_t{1} << 34; step >= static_cast<off_t>(PageSize());) {
        // Reserves blocks without writing data, and returns the error instead of setting errno. A
        // success keeps the step and moves on; a failure retries the same offset with half of it.
        if (::posix_fallocate(fd, at, step) == 0) {
            at += step;
        } else {
            // With five 4096-byte pages free, the step shrinks from 16 GiB to 16384, which fits
            // once; 8192 then fails, 4096 fits, and the next halving to 2048 ends the loop.
            step /= 2;
        }
    }
    ::close(fd);
    // Closing frees nothing: the space stays taken until the caller removes the filler.
    return filler;
}

std::vector<std::string> Entries(const std::string& directory)
{
    std::vector<std::string> names;
    std::error_code error;
    // With the error argument a missing directory yields an empty range instead of an exception.
    for (const auto& entry : fs::directory_iterator(directory, error)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::vector<std::uint8_t>> FileBytes(const std::string& path)
{
    std::error_code error;
    // The link itself is examined, so a symlink gives nullopt even when it points to a regular
    // file; callers resolve the path first. An empty file gives an empty vector.
    if (!fs::is_regular_file(fs::symlink_status(path, error))) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>());
}

// Polls tempDir and counts distinct pairs of name and inode among the non-empty files. Pairs stay
// in the set after their files vanish, so the count never falls: name A with inode 10, B with 11,
// then A with 12 makes three.
std::optional<std::string> StopWhenOutputBegins(Child& child,
                                                const std::string& tempDir,
                                                int nth,
                                                std::chrono::milliseconds timeout)
{
    // A pass's output fills in large blocks, so a file that holds bytes is one whose pass is
    // running. Pass 3 writes anew under pass 1's name: a new inode tells the two apart.
    std::set<std::pair<std::string, ino_t>> seen;
    std::string newest;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (DIR* dir = ::opendir(tempDir.c_str())) {
            while (const dirent* entry = ::readdir(dir)) {
                const std::string name = entry->d_name;

                struct stat st = {};
                if (name.rfind("Tamre", 0) == 0 &&
                    ::stat((tempDir + "/" + name).c_str(), &st) == 0 && st.st_size > 0) {
                    // Only a pair not met before moves newest, so later scans of the same file
                    // leave it alone.
                    if (seen.emplace(name, st.st_ino).second) {
                        newest = tempDir + "/" + name;
                    }
                }
            }
            ::closedir(dir);
        }
        // One scan can find several new files, so the count may pass nth; newest is then the last
        // one listed.
        if (static_cast<int>(seen.size()) >= nth) {
            // The child stays stopped after the return, and resuming or killing it is up to the
            // caller.
            child.Signal(SIGSTOP);
            return newest;
        }
        if (child.Ended()) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    // On a timeout the child has not been signalled and may still be running.
    return std::nullopt;
}

} // namespace reliability

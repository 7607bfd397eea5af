// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the reliability tests need beyond the engine's fixtures: file systems of a chosen size,
// a way to fill one up, and tamrel-cli as a child process that can be stopped, resumed and
// killed at chosen moments.

#include "tests/support/ChildProcess.h"
#include "tests/support/OrdinaryUser.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace reliability {

using testing_support::Child;
using testing_support::ChildOutcome;

// A file system mounted on a new directory while the object lives, then unmounted and the
// directory removed. Mounting needs root; when it fails, Mounted() is false and error() says why,
// so a test can skip.
class ScopedMount
{
public:
    // A tmpfs holding at most `bytes` (rounded up to whole pages).
    static ScopedMount Tmpfs(const std::string& mountPoint, std::uint64_t bytes);
    // A ramfs: no size limit, and a size of 0 in what it reports of itself.
    static ScopedMount Ramfs(const std::string& mountPoint);
    // `directory` reached a second time through mountPoint: the same file system, another mount,
    // across which rename() fails with EXDEV; read-only there when asked.
    static ScopedMount
    Bind(const std::string& directory, const std::string& mountPoint, bool readOnly = false);

    ScopedMount(ScopedMount&& other) noexcept;
    ScopedMount& operator=(ScopedMount&&) = delete;
    ~ScopedMount();

    bool Mounted() const { return mounted_; }

    const std::string& error() const { return error_; }

    const std::string& path() const { return path_; }

private:
    explicit ScopedMount(std::string path);

    std::string path_;
    bool mounted_ = false;
    std::string error_;
};

using testing_support::RunAsOrdinaryUser;
using testing_support::RunningAsRoot;

// The page size tmpfs counts in, and the pages a file of `bytes` occupies.
std::uint64_t PageSize();
std::uint64_t PagesFor(std::uint64_t bytes);

// Takes every free block of the file system that holds `directory` with one file created there,
// as another program filling the disk would. Returns the filler's path.
std::string FillFileSystem(const std::string& directory);

// Regular files and folders directly in `directory`, sorted; empty when it does not exist.
std::vector<std::string> Entries(const std::string& directory);

// Bytes of the file, or nullopt when there is no regular file under that name.
std::optional<std::vector<std::uint8_t>> FileBytes(const std::string& path);

// Waits until the child's n-th temporary output (counted from 1, a file "Tamre*" in tempDir that
// has begun to fill) appears, then stops the child with SIGSTOP and returns that file's path.
// Nullopt when the child ended or the time ran out first.
std::optional<std::string> StopWhenOutputBegins(Child& child,
                                                const std::string& tempDir,
                                                int nth,
                                                std::chrono::milliseconds timeout);

} // namespace reliability

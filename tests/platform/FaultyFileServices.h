// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileServices.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace platform_test {

// The ways a file system can refuse the operations a settings write is made of. All off by
// default; a test switches on the one it needs, and may switch them off again.
struct FileFaults
{
    // OpenRead fails with this errno (EACCES: a file we may not read).
    int openReadError = 0;
    // Bytes an opened input gives before a read error.
    std::optional<std::size_t> readBudget = std::nullopt;
    // CreateUniqueFile fails, as in a directory we may not write.
    bool createUniqueFails = false;
    bool openWriteFails = false;
    // Bytes an opened output takes before the disk is full.
    std::optional<std::size_t> writeBudget = std::nullopt;
    // SyncFile fails, as on a disk that reports a write error late.
    bool syncFails = false;
    // MayReplace says no, as for a read-only file.
    bool replaceRefused = false;
    bool moveAsideFails = false;
};

// The real file services with the faults switched on in `faults`, installed while the object
// lives. The faults happen for every user, root included, unlike the permissions they stand for.
class FaultyFileServices : public platform::FileServices
{
public:
    FaultyFileServices();

    std::unique_ptr<platform::ByteStream> OpenRead(const std::string& path) override;
    std::unique_ptr<platform::ByteStream> OpenWrite(const std::string& path) override;
    std::optional<std::string> CreateUniqueFile(const std::string& directory,
                                                const std::string& prefix) override;
    bool SyncFile(const std::string& path) override;
    bool MayReplace(const std::string& path) override;
    std::optional<std::string> MoveAside(const std::string& path,
                                         const std::string& suffix) override;

    FileFaults faults;

private:
    platform::ScopedFileServices scope_;
};

} // namespace platform_test

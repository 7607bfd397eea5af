// SPDX-License-Identifier: GPL-3.0-or-later
#include "FaultyFileServices.h"

#include <cerrno>

namespace platform_test {

namespace {

// A real stream that fails once `budget` bytes have passed. The outer stream reads or writes it
// front to back, so the inner stream's own position follows the offsets.
class FailingBackend : public platform::StreamBackend
{
public:
    FailingBackend(std::unique_ptr<platform::ByteStream> inner, std::optional<std::size_t> budget)
        : inner_(std::move(inner))
        , budget_(budget)
    {}

    // The budget is checked after the read, and a read that crosses it fails as a whole. With a
    // budget of 10, 4 bytes at offset 8 end at 12 and give -1, while 2 bytes end at 10 and pass. A
    // file shorter than the budget reads to its end without a fault.
    std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override
    {
        const std::size_t n = inner_->Read(buffer, size);
        if (inner_->Error() || (budget_ && offset + n > *budget_)) {
            errno = EIO;
            return -1;
        }
        return static_cast<std::int64_t>(n);
    }

    bool WriteAt(std::uint64_t offset, const void* data, std::size_t size) override
    {
        // With a budget of 100, 20 bytes at offset 90 would end at 110, so 10 are written and the
        // call fails. From the budget onwards nothing fits, and the comparison below keeps the
        // subtraction from wrapping.
        if (budget_ && offset + size > *budget_) {
            // What fits is written, as a disk that fills up part way through a write does.
            const std::size_t fits = offset < *budget_ ? *budget_ - offset : 0;
            inner_->Write(data, fits);
            errno = ENOSPC;
            return false;
        }
        return inner_->Write(data, size);
    }

    bool Sync() override { return inner_->Sync(); }

    bool Close() override { return inner_->Close(); }

private:
    std::unique_ptr<platform::ByteStream> inner_;
    std::optional<std::size_t> budget_;
};

// A null stream is handed back as it is, so a real failure to open still looks like one. Without a
// budget the stream is not wrapped at all.
std::unique_ptr<platform::ByteStream> Failing(std::unique_ptr<platform::ByteStream> stream,
                                              std::optional<std::size_t> budget)
{
    if (!stream || !budget) {
        return stream;
    }
    return std::make_unique<platform::ByteStream>(
        std::make_unique<FailingBackend>(std::move(stream), budget));
}

} // namespace

FaultyFileServices::FaultyFileServices()
    : scope_(*this)
{}

// The budget is copied into the stream when it opens, so a later change to faults does not reach
// it. The qualified call goes to the real service and not back into this override.
std::unique_ptr<platform::ByteStream> FaultyFileServices::OpenRead(const std::string& path)
{
    if (faults.openReadError != 0) {
        errno = faults.openReadError;
        return nullptr;
    }
    return Failing(FileServices::OpenRead(path), faults.readBudget);
}

std::unique_ptr<platform::ByteStream> FaultyFileServices::OpenWrite(const std::string& path)
{
    if (faults.openWriteFails) {
        errno = EACCES;
        return nullptr;
    }
    return Failing(FileServices::OpenWrite(path), faults.writeBudget);
}

std::optional<std::string> FaultyFileServices::CreateUniqueFile(const std::string& directory,
                                                                const std::string& prefix)
{
    if (faults.createUniqueFails) {
        errno = EACCES;
        return std::nullopt;
    }
    return FileServices::CreateUniqueFile(directory, prefix);
}

// This is the sync by path. A wrapped stream's own Sync passes through FailingBackend whatever
// syncFails says.
bool FaultyFileServices::SyncFile(const std::string& path)
{
    if (faults.syncFails) {
        errno = EIO;
        return false;
    }
    return FileServices::SyncFile(path);
}

// The fault can only turn a yes into a no; without it the real answer stands.
bool FaultyFileServices::MayReplace(const std::string& path)
{
    return !faults.replaceRefused && FileServices::MayReplace(path);
}

std::optional<std::string> FaultyFileServices::MoveAside(const std::string& path,
                                                         const std::string& suffix)
{
    if (faults.moveAsideFails) {
        errno = EACCES;
        return std::nullopt;
    }
    return FileServices::MoveAside(path, suffix);
}

} // namespace platform_test

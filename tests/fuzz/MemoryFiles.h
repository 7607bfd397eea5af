// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the fuzz targets share: files held in memory, so a whole job runs on the fuzzer's bytes
// without a disk, quiet services, and a check that stops the run on a broken property.

#include "engine/FilterThread.h"
#include "platform/FileServices.h"
#include "platform/Services.h"
#include "wave/FormatChunk.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fuzz {

// Files by name in memory. A temporary name is made unique by a counter; free space is not
// known, so the job's space check passes. One thread at a time.
class MemoryFiles : public platform::FileServices
{
public:
    MemoryFiles();
    ~MemoryFiles() override;

    void Put(const std::string& path, const std::uint8_t* data, std::size_t size);
    // The file's bytes, or null when there is none.
    const std::vector<std::byte>* Get(const std::string& path) const;
    std::vector<std::string> Names() const;

    std::unique_ptr<platform::ByteStream> OpenRead(const std::string& path) override;
    std::unique_ptr<platform::ByteStream> OpenWrite(const std::string& path) override;
    std::optional<std::string> CreateUniqueFile(const std::string& directory,
                                                const std::string& prefix) override;
    std::optional<std::uint64_t> FileSize(const std::string& path) override;
    std::optional<std::uint64_t> FreeSpace(const std::string& path) override;
    std::optional<bool> SameFileSystem(const std::string& a, const std::string& b) override;
    bool SameFile(const std::string& a, const std::string& b) override;
    bool DirectoryExists(const std::string& path) override;
    bool Remove(const std::string& path) override;
    bool ReplaceFile(const std::string& from, const std::string& to) override;
    platform::FileKind KindOf(const std::string& path) override;
    std::error_code NewFileRefusal(const std::string& path) override;

private:
    std::map<std::string, std::shared_ptr<std::vector<std::byte>>> files_;
    int made_ = 0;
    platform::ScopedFileServices scope_;
};

// Runs main-thread work at once and answers every question No, showing nothing.
class QuietServices : public platform::Services
{
public:
    QuietServices();
    ~QuietServices() override;

    void RunOnMainThread(const std::function<void()>& work) override { work(); }

    using platform::Services::ShowMessage;
    platform::MessageAnswer
    ShowMessage(const std::string&, const std::string&, platform::MessageIcon icon) override;
};

// Counts the final postings of a job, and hands each posting on to the status routine given.
class CountingStatus : public engine::StatusRoutine
{
public:
    explicit CountingStatus(engine::StatusRoutine* next = nullptr)
        : next_(next)
    {}

    void ShowJobStatus(const engine::JobProgress& progress) override;
    int finals = 0;
    engine::JobStatus last = engine::JobStatus::None;

private:
    engine::StatusRoutine* next_;
};

// Ends the run with a report when a property does not hold, so the fuzzer keeps the input.
void Check(bool holds, const char* what);

// The little-endian reading every target's reference model uses on the raw bytes.
std::uint32_t U32(const std::uint8_t* p);

// Where the data of the first top-level chunk with this identifier starts, found the plain way
// on the bytes themselves; -1 when there is none.
std::int64_t ReferenceChunk(const std::uint8_t* data, std::size_t size, const char* id);

// Whether the bytes begin as a processable source's header does: RIFF, or RF64 or BW64 with a
// readable ds64 chunk first, and WAVE.
bool ReferenceHeader(const std::uint8_t* data, std::size_t size);

// The size of the data chunk whose data starts at dat: its header's, or the ds64 chunk's where
// an RF64 or BW64 file's header says so.
std::uint64_t ReferenceDataSize(const std::uint8_t* data, std::size_t size, std::int64_t dat);

// The "fmt " chunk whose data starts at fmt, taken from the bytes: its 16 format bytes and, for
// the extensible form, as many of the next 24 as the chunk declares and the bytes hold. Nullopt
// when the 16 bytes are not all there.
std::optional<wave::FormatChunk>
ReferenceFormat(const std::uint8_t* data, std::size_t size, std::int64_t fmt);

// The interleaved samples of `frames` frames of the layout at data, read the plain way; the bits
// of each floating-point one.
std::vector<std::int32_t>
ReferenceSamples(const std::uint8_t* data, std::uint64_t frames, wave::SampleLayout layout);

} // namespace fuzz

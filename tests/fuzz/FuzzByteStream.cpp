// SPDX-License-Identifier: GPL-3.0-or-later
// The buffered byte stream every WAV reader stands on, driven by a script of reads, relative
// seeks and rewinds (or writes, seeks and rewinds) over files up to a few buffers long, against
// a plain model of a file position. The other targets' inputs are too short to cross a buffer.

#include "MemoryFiles.h"
#include "platform/ByteStream.h"

#include <algorithm>
#include <cstring>

namespace {

// Just over two buffers of the stream: every kind of crossing shows.
constexpr std::uint32_t kLongestFile = 140000;
constexpr std::uint32_t kLongestStep = 70000;
// Each operation may move a whole buffer; a few dozen show every sequence that matters.
constexpr int kMostOperations = 48;
constexpr std::uint64_t kMostWritten = 4 * kLongestStep;

std::uint32_t Take(const std::uint8_t*& p, const std::uint8_t* end, int bytes)
{
    std::uint32_t value = 0;
    for (int i = 0; i < bytes && p < end; ++i) {
        value |= static_cast<std::uint32_t>(*p++) << (8 * i);
    }
    return value;
}

// Every file position has its own byte, the same in every file: what a read must give, and what
// a write puts there.
const std::vector<std::byte>& Content()
{
    static const std::vector<std::byte> content = [] {
        std::vector<std::byte> all(kMostWritten);
        for (std::size_t i = 0; i < all.size(); ++i) {
            all[i] = static_cast<std::byte>((i * 131 + (i >> 8)) & 0xFF);
        }
        return all;
    }();
    return content;
}

void Reads(const std::uint8_t* p, const std::uint8_t* end, std::size_t fileSize)
{
    const auto& content = Content();
    auto stream = platform::OpenMemoryStream(
        std::make_shared<std::vector<std::byte>>(content.begin(), content.begin() + fileSize));
    std::uint64_t at = 0;
    std::vector<std::byte> buffer;
    for (int ops = 0; ops < kMostOperations && p < end; ++ops) {
        const std::uint8_t op = *p++ % 3;
        const std::uint32_t n = Take(p, end, 3) % kLongestStep;
        if (op == 0) {
            buffer.assign(n, std::byte{0});
            const std::size_t got = stream->Read(buffer.data(), n);
            const std::size_t left = at < fileSize ? fileSize - at : 0;
            fuzz::Check(got == std::min<std::size_t>(n, left), "a read gives what is left");
            fuzz::Check(got == n || stream->Eof(), "a short read sets end-of-file");
            fuzz::Check(got == 0 || std::memcmp(buffer.data(), content.data() + at, got) == 0,
                        "a read gives the file's bytes");
            at += got;
        } else if (op == 1) {
            const std::int64_t offset = (n & 1) ? -static_cast<std::int64_t>(n / 2) : n / 2;
            const bool moved = stream->SeekRelative(offset);
            fuzz::Check(moved == (offset >= 0 || static_cast<std::uint64_t>(-offset) <= at),
                        "a seek fails only before the first byte");
            if (moved) {
                at += static_cast<std::uint64_t>(offset);
                fuzz::Check(!stream->Eof(), "a seek clears end-of-file");
            }
        } else {
            stream->Rewind();
            at = 0;
            fuzz::Check(!stream->Eof() && !stream->Error(), "a rewind clears both indicators");
        }
        fuzz::Check(stream->Position() == at, "the position follows every operation");
    }
}

void Writes(const std::uint8_t* p, const std::uint8_t* end)
{
    const auto& content = Content();
    auto bytes = std::make_shared<std::vector<std::byte>>();
    auto stream = platform::OpenMemoryStream(bytes);
    std::uint64_t at = 0;
    std::uint64_t fileEnd = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> written;
    for (int ops = 0; ops < kMostOperations && p < end; ++ops) {
        const std::uint8_t op = *p++ % 3;
        const std::uint32_t n = Take(p, end, 3) % kLongestStep;
        if (op == 0) {
            if (n == 0 || at + n > kMostWritten) {
                continue; // a file of a few buffers shows all there is to see
            }
            fuzz::Check(stream->Write(content.data() + at, n), "a write to memory succeeds");
            written.emplace_back(at, at + n);
            at += n;
            fileEnd = std::max(fileEnd, at);
        } else if (op == 1) {
            const std::int64_t offset = (n & 1) ? -static_cast<std::int64_t>(n / 2) : n / 2;
            if (stream->SeekRelative(offset)) {
                at += static_cast<std::uint64_t>(offset);
            }
        } else {
            stream->Rewind();
            at = 0;
        }
        fuzz::Check(stream->Position() == at, "the position follows every operation");
    }
    fuzz::Check(stream->Close(), "closing a memory stream succeeds");
    fuzz::Check(bytes->size() == fileEnd, "the file ends after the last byte written");
    for (const auto& [first, last] : written) {
        fuzz::Check(std::memcmp(bytes->data() + first, content.data() + first, last - first) == 0,
                    "every byte written is in place");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::uint8_t* p = data;
    const std::uint8_t* end = data + size;
    const std::uint32_t mode = Take(p, end, 1);
    const std::uint32_t fileSize = Take(p, end, 3) % kLongestFile;
    if (mode & 1) {
        Writes(p, end);
    } else {
        Reads(p, end, fileSize);
    }
    return 0;
}

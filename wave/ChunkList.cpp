// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/ChunkList.h"

#include "wave/Wave.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace wave {

namespace {

// A ds64 chunk larger than this is taken for damage: its table would list some 87000 chunks.
constexpr std::uint32_t kLargestDs64 = 1 << 20;

// Identifiers are four bytes without a terminating zero, so they are held and compared as arrays,
// not as C strings.
std::array<char, 4> IdOf(const std::uint8_t* bytes)
{
    std::array<char, 4> id{};
    std::copy_n(bytes, 4, id.begin());
    return id;
}

} // namespace

// Walks from header to header: offset is the place of the current header in the file, and the
// relative seek at the end of each round must keep the stream in step with it.
std::optional<ChunkList> ListChunks(platform::ByteStream& stream, std::uint64_t fileSize)
{
    stream.Rewind();
    std::uint8_t riff[kRiffHeaderSize];
    if (stream.Read(riff, sizeof riff) != sizeof riff || !std::equal(riff + 8, riff + 12, "WAVE")) {
        return std::nullopt;
    }
    ChunkList list{IdOf(riff), std::nullopt, {}};
    const bool wide = list.form == std::array<char, 4>{'R', 'F', '6', '4'} ||
                      list.form == std::array<char, 4>{'B', 'W', '6', '4'};
    if (!wide && list.form != std::array<char, 4>{'R', 'I', 'F', 'F'}) {
        return std::nullopt;
    }
    std::uint64_t offset = kRiffHeaderSize;
    // Compared by subtraction because offset plus a header could overflow when fileSize is the
    // largest 64-bit value, as FindSizedChunk passes it; the first test keeps the subtraction from
    // wrapping.
    while (fileSize >= kChunkHeaderSize && offset <= fileSize - kChunkHeaderSize) {
        std::uint8_t header[kChunkHeaderSize];
        if (stream.Read(header, sizeof header) != sizeof header) {
            break;
        }
        const std::array<char, 4> id = IdOf(header);
        std::uint64_t size = ReadU32(header + 4);
        std::uint64_t unread = size; // of the chunk's data, once its header is read
        if (wide && list.chunks.empty()) {
            if (id != std::array<char, 4>{'d', 's', '6', '4'} || size > kLargestDs64) {
                return std::nullopt;
            }
            std::vector<std::uint8_t> data(size);
            if (stream.Read(data.data(), data.size()) != data.size()) {
                return std::nullopt;
            }
            list.ds64 = ParseDs64(data);
            if (!list.ds64) {
                return std::nullopt;
            }
            // The ds64 data has just been read, so at most its pad byte is left to skip, while
            // size still counts in full for offset.
            unread = 0;
        } else if (size == kSizeInDs64 && list.ds64) {
            // A chunk the table does not list keeps the 32-bit value from its header.
            unread = size = list.ds64->SizeOf(id).value_or(size);
        }
        // The loop's condition keeps this from wrapping. With a 100-byte file and a header at 60,
        // 32 bytes remain, so a size of 33 is cut short.
        const bool cutShort = size > fileSize - offset - kChunkHeaderSize;
        list.chunks.push_back({id, offset, size, cutShort});
        if (cutShort) {
            break;
        }
        // Chunks start on even offsets: a size of 5 skips 6 bytes, and offset grows by 14 with the
        // header.
        stream.SeekRelative(static_cast<std::int64_t>(unread + (size & 1)));
        offset += kChunkHeaderSize + size + (size & 1);
    }
    return list;
}

std::optional<std::uint64_t> FindSizedChunk(platform::ByteStream& stream, const char* id)
{
    stream.Rewind();
    std::uint8_t riff[kRiffHeaderSize];
    const bool wide = stream.Read(riff, sizeof riff) == sizeof riff &&
                      (std::equal(riff, riff + 4, "RF64") || std::equal(riff, riff + 4, "BW64"));
    if (!wide) {
        return FindChunk(stream, id); // all its sizes are in the headers
    }
    // No end is known, so no chunk counts as cut short: the list ends where the headers do.
    const std::optional<ChunkList> list =
        ListChunks(stream, std::numeric_limits<std::uint64_t>::max());
    if (!list) {
        return std::nullopt;
    }
    // When an identifier occurs more than once, the first chunk wins.
    for (const ChunkEntry& chunk : list->chunks) {
        if (std::memcmp(chunk.id.data(), id, 4) == 0) {
            // ListChunks has left the stream somewhere past the headers, so the place is counted
            // again from the start.
            stream.Rewind();
            stream.SeekRelative(static_cast<std::int64_t>(chunk.offset + kChunkHeaderSize));
            return chunk.size;
        }
    }
    return std::nullopt;
}

} // namespace wave

// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/KeptChunks.h"

#include "wave/ChunkList.h"
#include "wave/Wave.h"

#include <algorithm>

namespace wave {

namespace {

bool Is(const ChunkEntry& chunk, const char* id)
{
    return std::equal(chunk.id.begin(), chunk.id.end(), id);
}

} // namespace

std::optional<KeptChunks> ReadKeptChunks(platform::ByteStream& stream, std::uint64_t fileSize)
{
    const std::optional<ChunkList> list = ListChunks(stream, fileSize);
    if (!list) {
        return std::nullopt;
    }
    KeptChunks kept;
    bool pastData = false;
    for (const ChunkEntry& chunk : list->chunks) {
        if (Is(chunk, "data")) {
            pastData = true;
        }
        kept.fact = kept.fact || Is(chunk, "fact");
        if (Is(chunk, "fmt ") || Is(chunk, "data") || Is(chunk, "fact") || Is(chunk, "ds64") ||
            chunk.cutShort || chunk.size > kMaxKeptChunkSize) {
            continue;
        }
        // The header as in the source, but a size from ds64, which the 32-bit field now holds.
        const auto size = static_cast<std::size_t>(chunk.size);
        std::vector<std::uint8_t> bytes(kChunkHeaderSize + size + (size & 1));
        std::copy(chunk.id.begin(), chunk.id.end(), bytes.begin());
        WriteU32(bytes.data() + 4, static_cast<std::uint32_t>(size));
        stream.Rewind();
        stream.SeekRelative(static_cast<std::int64_t>(chunk.offset + kChunkHeaderSize));
        // The pad byte of the last chunk may be missing from the file: it is written as 0.
        if (stream.Read(bytes.data() + kChunkHeaderSize, size + (size & 1)) < size) {
            return std::nullopt;
        }
        std::vector<std::uint8_t>& to = pastData ? kept.after : kept.before;
        to.insert(to.end(), bytes.begin(), bytes.end());
    }
    return kept;
}

} // namespace wave

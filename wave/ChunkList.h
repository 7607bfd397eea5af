// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ByteStream.h"
#include "wave/Ds64Chunk.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace wave {

// One top-level chunk of a WAV file.
struct ChunkEntry
{
    std::array<char, 4> id;
    std::uint64_t offset; // of its 8-byte header, from the file's first byte
    std::uint64_t size;   // of its data, the pad byte after odd sizes not counted; taken from
                          // the ds64 chunk where the header says kSizeInDs64 and ds64 has it
    bool cutShort;        // the file ends before the chunk's data does

    friend bool operator==(const ChunkEntry&, const ChunkEntry&) = default;
};

// The top-level chunks of a RIFF, RF64 or BW64 WAVE file, in their order.
struct ChunkList
{
    std::array<char, 4> form;       // "RIFF", "RF64" or "BW64"
    std::optional<Ds64> ds64;       // RF64 and BW64: their first chunk, read
    std::vector<ChunkEntry> chunks; // the ds64 chunk included; ends with the first cut short
};

// Lists the chunks of a file of fileSize bytes, reading only their headers (and the ds64
// chunk's data). Nullopt when it is no RIFF, RF64 or BW64 WAVE file, or an RF64 or BW64 file
// whose first chunk is no readable ds64 chunk: without one its sizes are unknown. Reads from the
// stream's first byte and leaves it anywhere.
std::optional<ChunkList> ListChunks(platform::ByteStream& stream, std::uint64_t fileSize);

// FindChunk for RIFF, RF64 and BW64 files alike: moves the stream to the first data byte of the
// first top-level chunk whose identifier is id and returns its size, from the ds64 chunk where
// the header says kSizeInDs64, so that chunks past one of more than 4 GiB are found too. Nullopt
// when there is no such chunk, or for an RF64 or BW64 file without its ds64 chunk; any other file
// is searched as FindChunk does, whatever its header.
std::optional<std::uint64_t> FindSizedChunk(platform::ByteStream& stream, const char* id);

} // namespace wave

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ByteStream.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace wave {

// The largest chunk kept: metadata is far smaller, and a chunk is held in memory whole.
constexpr std::uint64_t kMaxKeptChunkSize = std::uint64_t{64} << 20;

// The chunks of a source that its target keeps when asked: every top-level chunk but those the
// writer makes itself ("fmt ", "data", and "fact" and "ds64", which describe the data's size),
// each whole and byte for byte (header, data, pad byte), in their order, split at the data chunk.
struct KeptChunks
{
    std::vector<std::uint8_t> before; // those before the data chunk
    std::vector<std::uint8_t> after;
    bool fact = false; // the source has a fact chunk, which the target then states afresh
};

// Reads them from a RIFF, RF64 or BW64 file of fileSize bytes. Chunks cut short by the file's end
// or larger than kMaxKeptChunkSize are left out. Nullopt when it is none of those files or a read
// fails. Leaves the stream anywhere.
std::optional<KeptChunks> ReadKeptChunks(platform::ByteStream& stream, std::uint64_t fileSize);

} // namespace wave

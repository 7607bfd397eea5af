// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace wave {

// A 32-bit size of an RF64 or BW64 file that says "the real size is in the ds64 chunk": in the
// RIFF size, the data chunk's size, and the size of any chunk listed in the ds64 table.
constexpr std::uint32_t kSizeInDs64 = 0xFFFFFFFFu;
// The fixed part of a ds64 chunk's data: the RIFF size, the data size and the sample count, each
// as two little-endian 32-bit halves (low first), and the length of the table after them.
constexpr std::size_t kDs64FixedSize = 28;
constexpr std::size_t kDs64TableEntrySize = 12; // identifier, size low, size high

// The 64-bit sizes of an RF64 or BW64 file, from the ds64 chunk that must be its first chunk.
struct Ds64
{
    struct ChunkSize
    {
        std::array<char, 4> id;
        std::uint64_t size;

        friend bool operator==(const ChunkSize&, const ChunkSize&) = default;
    };

    std::uint64_t riffSize = 0;    // the file's size less 8, as a RIFF size counts
    std::uint64_t dataSize = 0;    // bytes of the data chunk's data
    std::uint64_t sampleCount = 0; // sample frames, what a fact chunk would state
    std::vector<ChunkSize> table;  // other chunks of more than 4 GiB

    friend bool operator==(const Ds64&, const Ds64&) = default;

    // The size of a chunk whose 32-bit size is kSizeInDs64: the data size for "data", else the
    // table's; nullopt when the table holds no such chunk.
    std::optional<std::uint64_t> SizeOf(const std::array<char, 4>& id) const;
};

// Reads a ds64 chunk's data (after its 8-byte header). Nullopt when it is shorter than the fixed
// part, or than the table it announces; bytes after the table are ignored, as a later version of
// the layout may add fields there.
std::optional<Ds64> ParseDs64(std::span<const std::uint8_t> data);

// The whole ds64 chunk, header included, of these sizes and table.
std::vector<std::uint8_t> Ds64ChunkBytes(const Ds64& ds64);

} // namespace wave

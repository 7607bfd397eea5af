// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/Ds64Chunk.h"

#include "wave/Wave.h"

#include <algorithm>

namespace wave {

namespace {

// Turns the data of a ds64 chunk into 64-bit sizes and back, and looks up the size of a single
// chunk among them. The two directions are not quite mirror images: parsing expects the data after
// the 8-byte header, while writing puts that header in front. Both go through the fields in the
// same order, low half first, so a change to the layout has to be made in both.
std::uint64_t ReadU64(const std::uint8_t* p)
{
    return ReadU32(p) | (std::uint64_t{ReadU32(p + 4)} << 32);
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    std::uint8_t bytes[4];
    WriteU32(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

void PutU64(std::vector<std::uint8_t>& out, std::uint64_t value)
{
    PutU32(out, static_cast<std::uint32_t>(value));
    PutU32(out, static_cast<std::uint32_t>(value >> 32));
}

} // namespace

std::optional<std::uint64_t> Ds64::SizeOf(const std::array<char, 4>& id) const
{
    // The data chunk has a field of its own, so a table entry named "data" is never consulted.
    if (id == std::array<char, 4>{'d', 'a', 't', 'a'}) {
        return dataSize;
    }
    const auto entry =
        std::find_if(table.begin(), table.end(), [&](const ChunkSize& c) { return c.id == id; });
    return entry == table.end() ? std::nullopt : std::optional(entry->size);
}

std::optional<Ds64> ParseDs64(std::span<const std::uint8_t> data)
{
    if (data.size() < kDs64FixedSize) {
        return std::nullopt;
    }
    Ds64 ds64;
    ds64.riffSize = ReadU64(data.data());
    ds64.dataSize = ReadU64(data.data() + 8);
    ds64.sampleCount = ReadU64(data.data() + 16);
    const std::uint64_t entries = ReadU32(data.data() + 24);
    // Checked before the loop reads any entry, by division so that a huge count cannot overflow:
    // 52 bytes of data leave 24 after the fixed part, room for 2 entries, and 51 bytes room for
    // only 1.
    if (entries > (data.size() - kDs64FixedSize) / kDs64TableEntrySize) {
        return std::nullopt;
    }
    for (std::uint64_t i = 0; i < entries; ++i) {
        const std::uint8_t* e = data.data() + kDs64FixedSize + i * kDs64TableEntrySize;
        Ds64::ChunkSize chunk{};
        std::copy_n(e, 4, chunk.id.begin());
        chunk.size = ReadU64(e + 4);
        ds64.table.push_back(chunk);
    }
    return ds64;
}

std::vector<std::uint8_t> Ds64ChunkBytes(const Ds64& ds64)
{
    // The size leaves out the 8-byte header: an empty table states 28 and yields 36 bytes. 28 plus
    // a multiple of 12 is even, so no pad byte is ever needed.
    const std::size_t dataSize = kDs64FixedSize + ds64.table.size() * kDs64TableEntrySize;
    std::vector<std::uint8_t> out = {'d', 's', '6', '4'};
    PutU32(out, static_cast<std::uint32_t>(dataSize));
    PutU64(out, ds64.riffSize);
    PutU64(out, ds64.dataSize);
    PutU64(out, ds64.sampleCount);
    PutU32(out, static_cast<std::uint32_t>(ds64.table.size()));
    for (const Ds64::ChunkSize& chunk : ds64.table) {
        out.insert(out.end(), chunk.id.begin(), chunk.id.end());
        PutU64(out, chunk.size);
    }
    return out;
}

} // namespace wave

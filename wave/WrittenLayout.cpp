// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/WrittenLayout.h"

#include "wave/Ds64Chunk.h"
#include "wave/Wave.h"

#include <algorithm>
#include <cstring>

namespace wave {

namespace {

// Builds the bytes that stand before the samples in a written file, and the RIFF size they
// announce. The header grows in one vector in file order, each chunk header being added at its
// end. The chunks after the data are counted in the size but not emitted here. WrittenHeader
// follows the caller's rf64 flag and does not consult NeedsRf64 itself.
void PutChunkHeader(std::vector<std::uint8_t>& out, const char* id, std::uint32_t size)
{
    const std::size_t at = out.size();
    out.resize(at + kChunkHeaderSize);
    std::memcpy(out.data() + at, id, 4);
    WriteU32(out.data() + at + 4, size);
}

} // namespace

std::uint64_t WrittenRiffSize(const WrittenLayout& layout, std::uint64_t dataSize)
{
    // The 4 is the form type; the RIFF identifier and the size field itself are not counted. With
    // 16 format bytes and no other chunks this is 4 + 8 + 16 + 8 = 36, so 3 bytes of data give 36
    // + 3 + 1 = 40.
    const std::uint64_t chunks = 4 + kChunkHeaderSize + layout.formatBytes.size() +
                                 (layout.fact ? kChunkHeaderSize + 4 : 0) + layout.before.size() +
                                 kChunkHeaderSize;
    return chunks + dataSize + (dataSize & 1) + layout.after.size();
}

bool NeedsRf64(const WrittenLayout& layout, std::uint64_t dataSize)
{
    return WrittenRiffSize(layout, dataSize) > 0xFFFFFFFFu;
}

std::vector<std::uint8_t>
WrittenHeader(const WrittenLayout& layout, std::uint64_t dataSize, std::uint64_t frames, bool rf64)
{
    const auto sized = [rf64](std::uint64_t size) {
        return rf64 ? kSizeInDs64
                    : static_cast<std::uint32_t>(std::min<std::uint64_t>(size, 0xFFFFFFFFu));
    };
    std::vector<std::uint8_t> h;
    PutChunkHeader(h, rf64 ? "RF64" : "RIFF", 0);
    h.insert(h.end(), layout.form.begin(), layout.form.end());
    std::uint64_t riffSize = WrittenRiffSize(layout, dataSize);
    if (rf64) {
        Ds64 sizes;
        sizes.dataSize = dataSize;
        sizes.sampleCount = frames;
        // The RIFF size has to count the ds64 chunk that states it, so the chunk is built once for
        // its length and again below with the final size.
        sizes.riffSize = riffSize + Ds64ChunkBytes(sizes).size();
        riffSize = sizes.riffSize;
        const std::vector<std::uint8_t> ds64 = Ds64ChunkBytes(sizes);
        h.insert(h.end(), ds64.begin(), ds64.end());
    }
    WriteU32(h.data() + 4, sized(riffSize));
    PutChunkHeader(h, "fmt ", static_cast<std::uint32_t>(layout.formatBytes.size()));
    h.insert(h.end(), layout.formatBytes.begin(), layout.formatBytes.end());
    if (layout.fact) {
        PutChunkHeader(h, "fact", 4);
        h.resize(h.size() + 4);
        WriteU32(h.data() + h.size() - 4, sized(frames));
    }
    // Kept chunks bring their own headers and pad bytes, so they go in unchanged.
    h.insert(h.end(), layout.before.begin(), layout.before.end());
    PutChunkHeader(h, "data", sized(dataSize));
    return h;
}

} // namespace wave

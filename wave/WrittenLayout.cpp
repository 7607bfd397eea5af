// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/WrittenLayout.h"

#include "wave/Wave.h"

#include <algorithm>
#include <cstring>

namespace wave {

namespace {

void PutChunkHeader(std::vector<std::uint8_t>& out, const char* id, std::uint32_t size)
{
    const std::size_t at = out.size();
    out.resize(at + kChunkHeaderSize);
    std::memcpy(out.data() + at, id, 4);
    WriteU32(out.data() + at + 4, size);
}

} // namespace

std::vector<std::uint8_t>
WrittenHeader(const WrittenLayout& layout, std::uint64_t dataSize, std::uint32_t frames)
{
    std::vector<std::uint8_t> h;
    PutChunkHeader(h, "RIFF", 0);
    h.insert(h.end(), layout.form.begin(), layout.form.end());
    PutChunkHeader(h, "fmt ", static_cast<std::uint32_t>(layout.formatBytes.size()));
    h.insert(h.end(), layout.formatBytes.begin(), layout.formatBytes.end());
    if (layout.fact) {
        PutChunkHeader(h, "fact", 4);
        h.resize(h.size() + 4);
        WriteU32(h.data() + h.size() - 4, frames);
    }
    PutChunkHeader(
        h, "data", static_cast<std::uint32_t>(std::min<std::uint64_t>(dataSize, 0xFFFFFFFFu)));
    const std::uint64_t riffSize = dataSize + (dataSize & 1) + h.size() - 8;
    WriteU32(h.data() + 4,
             static_cast<std::uint32_t>(std::min<std::uint64_t>(riffSize, 0xFFFFFFFFu)));
    return h;
}

} // namespace wave

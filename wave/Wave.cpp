// SPDX-License-Identifier: GPL-3.0-or-later
#include "Wave.h"

#include <algorithm>
#include <cstring>

namespace wave {

FormatFields FormatFields::Parse(const std::uint8_t* bytes)
{
    FormatFields f;
    f.formatTag = ReadU16(bytes);
    f.channels = ReadU16(bytes + 2);
    f.sampleRate = ReadU32(bytes + 4);
    f.byteRate = ReadU32(bytes + 8);
    f.blockAlign = ReadU16(bytes + 12);
    f.bitsPerSample = ReadU16(bytes + 14);
    return f;
}

std::optional<std::uint32_t> FindChunk(platform::ByteStream& stream, const char* id)
{
    stream.Rewind();
    std::uint8_t riff[kRiffHeaderSize];
    stream.Read(riff, sizeof riff);
    for (;;) {
        std::uint8_t header[kChunkHeaderSize];
        if (stream.Read(header, sizeof header) != sizeof header) {
            return std::nullopt;
        }
        const std::uint32_t size = ReadU32(header + 4);
        if (std::memcmp(header, id, 4) == 0) {
            return size;
        }
        // 64-bit arithmetic: a size of FFFFFFFF with its pad byte moves 2^32 bytes on.
        stream.SeekRelative(static_cast<std::int64_t>(std::uint64_t{size} + (size & 1)));
    }
}

std::vector<std::uint8_t> WrittenHeader(const std::uint8_t* riffHeader,
                                        std::span<const std::uint8_t> formatBytes,
                                        std::uint32_t dataSize)
{
    const std::size_t size = kRiffHeaderSize + 2 * kChunkHeaderSize + formatBytes.size();
    std::vector<std::uint8_t> h(size);
    const std::uint64_t riffSize = std::uint64_t{dataSize} + (dataSize & 1) + size - 8;
    std::memcpy(h.data(), riffHeader, 4);
    WriteU32(h.data() + 4,
             static_cast<std::uint32_t>(std::min<std::uint64_t>(riffSize, 0xFFFFFFFFu)));
    std::memcpy(h.data() + 8, riffHeader + 8, 4);
    std::memcpy(h.data() + 12, "fmt ", 4);
    WriteU32(h.data() + 16, static_cast<std::uint32_t>(formatBytes.size()));
    std::copy(formatBytes.begin(), formatBytes.end(), h.data() + 20);
    std::memcpy(h.data() + 20 + formatBytes.size(), "data", 4);
    WriteU32(h.data() + 24 + formatBytes.size(), dataSize);
    return h;
}

std::array<std::uint8_t, kWrittenHeaderSize> WrittenHeader(const std::uint8_t* riffHeader,
                                                           const std::uint8_t* formatBytes,
                                                           std::uint32_t dataSize)
{
    const std::vector<std::uint8_t> general =
        WrittenHeader(riffHeader, std::span(formatBytes, kFormatFieldsSize), dataSize);
    std::array<std::uint8_t, kWrittenHeaderSize> h{};
    std::copy(general.begin(), general.end(), h.begin());
    return h;
}

} // namespace wave

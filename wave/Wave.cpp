// SPDX-License-Identifier: GPL-3.0-or-later
#include "Wave.h"

#include "wave/WrittenLayout.h"

#include <algorithm>
#include <cstring>

namespace wave {

// Decodes the 16 format fields, finds a top-level chunk by its identifier and builds the fixed
// 44-byte header. Parse reads at fixed offsets and needs 16 readable bytes. FindChunk walks from
// header to header and stops right after the matching one, so a caller can read the chunk's data
// at once.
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
    // A short read needs no test here: the chunk header read that follows then falls short too and
    // gives nullopt.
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

std::array<std::uint8_t, kWrittenHeaderSize> WrittenHeader(const std::uint8_t* riffHeader,
                                                           const std::uint8_t* formatBytes,
                                                           std::uint32_t dataSize)
{
    WrittenLayout layout;
    std::copy_n(riffHeader + 8, 4, layout.form.begin());
    layout.formatBytes.assign(formatBytes, formatBytes + kFormatFieldsSize);
    // With no fact or kept chunks the general header takes 12 + 8 + 16 + 8 = 44 bytes, which fills
    // the array exactly. The frame count of 0 is not written, as only a fact or ds64 chunk would
    // state it.
    const std::vector<std::uint8_t> general = WrittenHeader(layout, dataSize, 0);
    std::array<std::uint8_t, kWrittenHeaderSize> h{};
    std::copy(general.begin(), general.end(), h.begin());
    return h;
}

} // namespace wave

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ByteStream.h"
#include "wave/Wave.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace wave {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// The extensible form: the 16 format fields, the size of what follows (22), the valid bits per
// sample, the speaker mask and the 16-byte sub-format GUID.
constexpr std::size_t kExtensibleFormatSize = 40;

// How the samples of a frame lie: channels interleaved, each a little-endian signed integer of
// bytesPerSample bytes, or an IEEE single-precision number (4 bytes) when floatingPoint.
struct SampleLayout
{
    unsigned channels = 0;
    unsigned bytesPerSample = 0;
    bool floatingPoint = false;

    unsigned FrameBytes() const { return channels * bytesPerSample; }

    // The layout the fast stereo kernels take.
    bool IsStereo16() const { return channels == 2 && bytesPerSample == 2; }

    // The format needs a "fact" chunk stating its frames: every format but PCM does.
    bool NeedsFact() const { return floatingPoint; }

    friend bool operator==(const SampleLayout&, const SampleLayout&) = default;
};

// The data of the first "fmt " chunk as far as it is read: its 16 format fields and, for the
// extensible form, the 24 bytes after them where the chunk holds them.
struct FormatChunk
{
    FormatFields fields;
    std::vector<std::uint8_t> bytes; // 16 bytes, or up to 40 for the extensible form

    bool IsExtensible() const { return fields.formatTag == kFormatExtensible; }

    // Extensible only: all 40 bytes were there to read.
    bool HasExtension() const { return bytes.size() == kExtensibleFormatSize; }

    // Extensible with its extension only.
    std::uint16_t ValidBits() const { return ReadU16(bytes.data() + 18); }

    // The format tag that the sub-format GUID stands for, when it is one of the GUIDs made from a
    // format tag (as PCM's and floating point's are); nullopt for any other GUID.
    std::optional<std::uint16_t> SubFormatTag() const;

    // What a written file keeps of the chunk: its 16 format fields for PCM, with an extension size
    // of 0 after them for floating point, all 40 bytes for the extensible form (with the
    // extension's size set to the 22 bytes kept).
    std::vector<std::uint8_t> WrittenBytes() const;
};

// Reads the first "fmt " chunk's format fields and, when they are of the extensible form, as much
// of the extension as the chunk declares and the file holds. Nullopt when there is no such chunk or
// the stream ends inside its 16 format fields. Leaves the stream anywhere.
std::optional<FormatChunk> ReadFormatChunk(platform::ByteStream& stream);

} // namespace wave

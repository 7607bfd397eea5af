// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace wave {

// What every file written holds around its samples: a RIFF header of the input's form type, a
// format chunk of the bytes given, a "fact" chunk stating the frames where the format needs one,
// and the data chunk's header. A 16-bit or 24-bit PCM file thus has the canonical 44-byte header
// (68 bytes for the extensible form). A file that its 32-bit RIFF size cannot describe is written
// as RF64: the same chunks after a ds64 chunk that holds the sizes (the RIFF size, the data size,
// the frames), with kSizeInDs64 in their 32-bit fields.
struct WrittenLayout
{
    std::array<std::uint8_t, 4> form{'W', 'A', 'V', 'E'};
    std::vector<std::uint8_t> formatBytes;
    bool fact = false;
    // Whole chunks kept from the source (KeptChunks): those before the data chunk stand between
    // the fact chunk (or the format) and the data chunk, those after it follow the samples' pad
    // byte, where the writer puts them.
    std::vector<std::uint8_t> before;
    std::vector<std::uint8_t> after;
};

// The RIFF size of a file of that layout with dataSize bytes of samples: the pad byte that follows
// odd-sized data (the writer adds it) and the chunks after it counted, a ds64 chunk not.
std::uint64_t WrittenRiffSize(const WrittenLayout& layout, std::uint64_t dataSize);

// Whether such a file must be RF64.
bool NeedsRf64(const WrittenLayout& layout, std::uint64_t dataSize);

// Everything before the samples of a file of that layout holding frames frames of dataSize
// bytes, as RF64 when rf64 (which the sizes may need, NeedsRf64, or a header written before for
// more frames did). Without rf64 the 32-bit sizes saturate at their largest value.
std::vector<std::uint8_t> WrittenHeader(const WrittenLayout& layout,
                                        std::uint64_t dataSize,
                                        std::uint64_t frames,
                                        bool rf64 = false);

} // namespace wave

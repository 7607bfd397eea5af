// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace wave {

// What every file written holds around its samples: a RIFF header of the input's form type, a
// format chunk of the bytes given, a "fact" chunk stating the frames where the format needs one,
// and the data chunk's header. A 16-bit or 24-bit PCM file thus has the canonical 44-byte header
// (68 bytes for the extensible form).
struct WrittenLayout
{
    std::array<std::uint8_t, 4> form{'W', 'A', 'V', 'E'};
    std::vector<std::uint8_t> formatBytes;
    bool fact = false;
};

// Everything before the samples of a file of that layout holding frames frames of dataSize
// bytes. The RIFF size counts the pad byte that follows odd-sized data (the writer adds it), and
// saturates at its largest value.
std::vector<std::uint8_t>
WrittenHeader(const WrittenLayout& layout, std::uint64_t dataSize, std::uint32_t frames);

} // namespace wave

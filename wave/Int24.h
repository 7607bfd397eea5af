// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// 24-bit PCM samples as WAV files hold them: three bytes, least significant first, in two's
// complement. Internal linkage on purpose: the kernels built for a newer processor include this
// too, and none of them may lend its copy of a function to another file.

#include <bit>
#include <cstdint>
#include <cstring>

namespace wave {
namespace {

// The sample at p.
inline std::int32_t ReadInt24(const std::uint8_t* p)
{
    // The three bytes in the top of a 32-bit word, shifted down with their sign.
    const std::uint32_t word =
        (std::uint32_t{p[0]} << 8) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 24);
    return static_cast<std::int32_t>(word) >> 8;
}

// The same where the byte after the sample may be read too: one four-byte load on a
// little-endian processor.
inline std::int32_t ReadInt24Padded(const std::uint8_t* p)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::uint32_t word = 0;
        std::memcpy(&word, p, 4);
        return static_cast<std::int32_t>(word << 8) >> 8;
    } else {
        return ReadInt24(p);
    }
}

// Stores the low 24 bits of value at p.
inline void WriteInt24(std::uint8_t* p, std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    p[0] = static_cast<std::uint8_t>(bits);
    p[1] = static_cast<std::uint8_t>(bits >> 8);
    p[2] = static_cast<std::uint8_t>(bits >> 16);
}

} // namespace
} // namespace wave

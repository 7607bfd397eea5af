// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The value that detection sees for a 32-bit floating-point sample. Internal linkage on purpose,
// as wave/Int24.h: the kernels built for a newer processor include this too, and none of them may
// lend its copy of a function to another file; every version computes it exactly so.

#include <bit>
#include <cstdint>

namespace engine {
namespace {

constexpr float kFloatFullScale = 8388608.0f; // 2^23

// x × 2^23 limited to the 24-bit range, to the nearest integer (halves toward zero), and 0 for
// NaN. A float file that holds a 24-bit file's samples ÷ 2^23 is thus detected exactly as that
// file; values beyond ±1.0 count as full scale. Selects rather than branches, so that loops over
// it vectorise.
inline std::int32_t DetectedValue(float x)
{
    float y = x * kFloatFullScale;
    y = y != y ? 0.0f : y;
    y = y < -kFloatFullScale ? -kFloatFullScale : y;
    y = y > kFloatFullScale - 1.0f ? kFloatFullScale - 1.0f : y;
    // The difference from the truncated value is exact, so the rounding is too.
    const auto whole = static_cast<std::int32_t>(y);
    const float fraction = y - static_cast<float>(whole);
    return whole + (fraction > 0.5f ? 1 : 0) - (fraction < -0.5f ? 1 : 0);
}

// The sample at p, four bytes as on file (little-endian).
inline float ReadFloatSample(const std::uint8_t* p)
{
    return std::bit_cast<float>(
        static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
        (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
}

} // namespace
} // namespace engine

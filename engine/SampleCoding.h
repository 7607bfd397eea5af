// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "wave/Int24.h"
#include "wave/Wave.h"

#include <cstdint>

namespace engine {

// One integer sample as a WAV file holds it (16 or 24 bits, least significant byte first).
inline std::int32_t ReadSample(const std::uint8_t* p, unsigned bytesPerSample)
{
    return bytesPerSample == 3 ? wave::ReadInt24(p) : static_cast<std::int16_t>(wave::ReadU16(p));
}

inline void WriteSample(std::uint8_t* p, unsigned bytesPerSample, std::int32_t value)
{
    if (bytesPerSample == 3) {
        wave::WriteInt24(p, value);
    } else {
        p[0] = static_cast<std::uint8_t>(value);
        p[1] = static_cast<std::uint8_t>(value >> 8);
    }
}

// The magnitude of the most negative sample of that size: 32768 for 16 bits, 8388608 for 24.
inline std::int32_t FullScale(unsigned bytesPerSample)
{
    return std::int32_t{1} << (8 * bytesPerSample - 1);
}

} // namespace engine

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "wave/Int24.h"
#include "wave/Wave.h"

#include <cstdint>

namespace wave {

// One sample as a WAV file holds it, least significant byte first: an integer of 16 or 24 bits,
// or the 32 bits of a sample of 4 bytes as they stand (a floating-point one's bits).
inline std::int32_t ReadSample(const std::uint8_t* p, unsigned bytesPerSample)
{
    switch (bytesPerSample) {
    case 3:
        return ReadInt24(p);
    case 4:
        return static_cast<std::int32_t>(ReadU32(p));
    default:
        return static_cast<std::int16_t>(ReadU16(p));
    }
}

inline void WriteSample(std::uint8_t* p, unsigned bytesPerSample, std::int32_t value)
{
    switch (bytesPerSample) {
    case 3:
        WriteInt24(p, value);
        break;
    case 4:
        WriteU32(p, static_cast<std::uint32_t>(value));
        break;
    default:
        WriteU16(p, static_cast<std::uint16_t>(value));
        break;
    }
}

} // namespace wave

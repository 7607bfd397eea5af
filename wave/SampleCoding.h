// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "wave/Int24.h"
#include "wave/Wave.h"

#include <cstdint>

namespace wave {

// One integer sample as a WAV file holds it (16 or 24 bits, least significant byte first).
inline std::int32_t ReadSample(const std::uint8_t* p, unsigned bytesPerSample)
{
    return bytesPerSample == 3 ? ReadInt24(p) : static_cast<std::int16_t>(ReadU16(p));
}

inline void WriteSample(std::uint8_t* p, unsigned bytesPerSample, std::int32_t value)
{
    if (bytesPerSample == 3) {
        WriteInt24(p, value);
    } else {
        WriteU16(p, static_cast<std::uint16_t>(value));
    }
}

} // namespace wave

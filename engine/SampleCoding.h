// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "wave/SampleCoding.h"

#include <cstdint>

namespace engine {

using wave::ReadSample;
using wave::WriteSample;

// The magnitude of the most negative sample of that size: 32768 for 16 bits, 8388608 for 24.
inline std::int32_t FullScale(unsigned bytesPerSample)
{
    return std::int32_t{1} << (8 * bytesPerSample - 1);
}

} // namespace engine

// SPDX-License-Identifier: GPL-3.0-or-later
#include "flac/PcmBytes.h"

#include "wave/Int24.h"
#include "wave/Wave.h"

namespace flac {

void PackSamples(std::span<const std::int32_t> samples, unsigned bytesPerSample, std::uint8_t* out)
{
    if (bytesPerSample == 2) {
        for (const std::int32_t sample : samples) {
            const auto bits = static_cast<std::uint16_t>(sample);
            *out++ = static_cast<std::uint8_t>(bits);
            *out++ = static_cast<std::uint8_t>(bits >> 8);
        }
    } else {
        for (const std::int32_t sample : samples) {
            wave::WriteInt24(out, sample);
            out += 3;
        }
    }
}

void UnpackSamples(const std::uint8_t* bytes, unsigned bytesPerSample, std::span<std::int32_t> out)
{
    if (bytesPerSample == 2) {
        for (std::int32_t& sample : out) {
            sample = static_cast<std::int16_t>(wave::ReadU16(bytes));
            bytes += 2;
        }
    } else {
        for (std::int32_t& sample : out) {
            sample = wave::ReadInt24(bytes);
            bytes += 3;
        }
    }
}

} // namespace flac

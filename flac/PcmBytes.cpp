// SPDX-License-Identifier: GPL-3.0-or-later
#include "flac/PcmBytes.h"

#include "wave/SampleCoding.h"

namespace flac {

// Converts samples to and from packed bytes, where every width other than 2 is treated as 3, so
// callers must pass one of those two.
void PackSamples(std::span<const std::int32_t> samples, unsigned bytesPerSample, std::uint8_t* out)
{
    // One loop for each width, so that neither tests the width per sample.
    if (bytesPerSample == 2) {
        for (const std::int32_t sample : samples) {
            wave::WriteSample(out, 2, sample);
            out += 2;
        }
    } else {
        for (const std::int32_t sample : samples) {
            wave::WriteSample(out, 3, sample);
            out += 3;
        }
    }
}

void UnpackSamples(const std::uint8_t* bytes, unsigned bytesPerSample, std::span<std::int32_t> out)
{
    // The count comes from out alone, so bytes must hold out.size() times the width: 4 samples of
    // 3 bytes read 12.
    if (bytesPerSample == 2) {
        for (std::int32_t& sample : out) {
            sample = wave::ReadSample(bytes, 2);
            bytes += 2;
        }
    } else {
        for (std::int32_t& sample : out) {
            sample = wave::ReadSample(bytes, 3);
            bytes += 3;
        }
    }
}

} // namespace flac

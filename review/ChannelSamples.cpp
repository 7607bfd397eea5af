// SPDX-License-Identifier: GPL-3.0-or-later
#include "review/ChannelSamples.h"

#include "wave/SampleCoding.h"

namespace review {

std::optional<std::vector<std::int32_t>>
ReadChannelSamples(WavAudio& audio, std::uint64_t first, std::size_t count, int channel)
{
    const std::size_t frameBytes = audio.Format().blockAlign;
    // Samples are interleaved: with two channels of 2 bytes a frame takes 4, and channel 2 of
    // frame 3 (from 0) starts at byte 3 * 4 + 2 = 14.
    const unsigned sampleBytes = static_cast<unsigned>(frameBytes / audio.Format().channels);
    std::vector<std::uint8_t> bytes(count * frameBytes);
    // All or nothing, so a caller never gets fewer samples than it asked for.
    if (audio.ReadBytes(first, count, bytes.data()) != count) {
        return std::nullopt;
    }
    std::vector<std::int32_t> samples(count);
    const std::size_t at = static_cast<std::size_t>(channel - 1) * sampleBytes;
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = wave::ReadSample(&bytes[i * frameBytes + at], sampleBytes);
    }
    return samples;
}

} // namespace review

// SPDX-License-Identifier: GPL-3.0-or-later
#include "review/ChannelSamples.h"

namespace review {

namespace {

std::int32_t DecodeSample(const std::uint8_t* p, std::size_t bytes)
{
    std::uint32_t word = 0;
    for (std::size_t b = 0; b < bytes; ++b) {
        word |= std::uint32_t{p[b]} << (8 * (4 - bytes + b));
    }
    return static_cast<std::int32_t>(word) >> (8 * (4 - bytes)); // down with its sign
}

} // namespace

std::optional<std::vector<std::int32_t>>
ReadChannelSamples(WavAudio& audio, std::uint64_t first, std::size_t count, int channel)
{
    const std::size_t frameBytes = audio.Format().blockAlign;
    const std::size_t sampleBytes = frameBytes / audio.Format().channels;
    std::vector<std::uint8_t> bytes(count * frameBytes);
    if (audio.ReadBytes(first, count, bytes.data()) != count) {
        return std::nullopt;
    }
    std::vector<std::int32_t> samples(count);
    const std::size_t at = static_cast<std::size_t>(channel - 1) * sampleBytes;
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = DecodeSample(&bytes[i * frameBytes + at], sampleBytes);
    }
    return samples;
}

void EncodeSample(std::int32_t value, std::uint8_t* p, std::size_t sampleBytes)
{
    const auto word = static_cast<std::uint32_t>(value);
    for (std::size_t b = 0; b < sampleBytes; ++b) {
        p[b] = static_cast<std::uint8_t>(word >> (8 * b));
    }
}

} // namespace review

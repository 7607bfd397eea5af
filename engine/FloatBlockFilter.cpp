// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FloatBlockFilter.h"

#include "wave/Wave.h"

#include <bit>
#include <cmath>

namespace engine {

namespace {

// Carries float samples between their stored bytes and arithmetic, and redraws a span of one
// channel as a straight line. Detection is left to the LayoutFrames member, built from the same
// layout, widths and scale.
float ReadFloat(const std::uint8_t* p)
{
    return std::bit_cast<float>(wave::ReadU32(p));
}

void WriteFloat(std::uint8_t* p, float value)
{
    wave::WriteU32(p, std::bit_cast<std::uint32_t>(value));
}

} // namespace

FloatFrames::FloatFrames(wave::SampleLayout layout, const FilterWidths& widths, const ExactScale& f)
    : lanes_(layout.channels)
    , detected_(layout, widths, f)
{}

bool FloatFrames::DrawLine(std::uint8_t* from,
                           const std::uint8_t* end,
                           int channel,
                           std::int64_t span) const
{
    const std::size_t frameBytes = UnitsPerFrame();
    std::uint8_t* const first = from + 4 * static_cast<std::size_t>(channel);
    // Steps whole frames within one channel: in stereo, channel 1 of frame 3 starts at byte 4 + 3
    // × 8 = 28.
    const auto at = [&](std::int64_t j) {
        return first + static_cast<std::size_t>(j) * frameBytes;
    };
    const double s = ReadFloat(first);
    const double e = ReadFloat(end + 4 * static_cast<std::size_t>(channel));
    if (!std::isfinite(s) || !std::isfinite(e)) {
        return false;
    }
    // The whole span is checked before the first write, so a refusal leaves no half-drawn line.
    for (std::int64_t j = 1; j <= span; ++j) {
        if (!std::isfinite(ReadFloat(at(j)))) {
            return false;
        }
    }
    for (std::int64_t j = 1; j <= span; ++j) {
        // With s = 0, e = 1 and span = 4 this writes 0.25, 0.5, 0.75 and 1.
        WriteFloat(at(j), static_cast<float>(s + (e - s) * static_cast<double>(j) / span));
    }
    return true;
}

} // namespace engine

// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FloatBlockFilter.h"

#include "wave/Int24.h"
#include "wave/Wave.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

constexpr float kFullScale = 8388608.0f; // 2^23

float ReadFloat(const std::uint8_t* p)
{
    if constexpr (std::endian::native == std::endian::little) {
        float value = 0;
        std::memcpy(&value, p, 4);
        return value;
    } else {
        return std::bit_cast<float>(wave::ReadU32(p));
    }
}

void WriteFloat(std::uint8_t* p, float value)
{
    wave::WriteU32(p, std::bit_cast<std::uint32_t>(value));
}

} // namespace

std::int32_t DetectedValue(float x)
{
    // Selects rather than branches, so that the loop over a block vectorises.
    float y = x * kFullScale;
    y = y != y ? 0.0f : y; // NaN
    y = y < -kFullScale ? -kFullScale : y;
    y = y > kFullScale - 1.0f ? kFullScale - 1.0f : y;
    // The difference from the truncated value is exact, so the rounding is too.
    const auto whole = static_cast<std::int32_t>(y);
    const float fraction = y - static_cast<float>(whole);
    return whole + (fraction > 0.5f ? 1 : 0) - (fraction < -0.5f ? 1 : 0);
}

FloatFrames::FloatFrames(wave::SampleLayout layout, const FilterWidths& widths, const ExactScale& f)
    : lanes_(layout.channels)
    , detected_(wave::SampleLayout{layout.channels, 3}, widths, f)
    , values_(std::size_t{detected_.BlockFrames()} * lanes_)
    , block_(std::size_t{detected_.BlockFrames()} * lanes_ * 3 + 1)
{}

void FloatFrames::Detect(
    const std::uint8_t* bytes, std::size_t at, std::uint32_t frames, bool first, std::uint8_t* hits)
{
    const std::size_t samples = std::size_t{frames} * lanes_;
    std::int32_t* values = values_.data();
    for (std::size_t i = 0; i < samples; ++i) {
        values[i] = DetectedValue(ReadFloat(bytes + 4 * i));
    }
    std::uint8_t* out = block_.data();
    for (std::size_t i = 0; i < samples; ++i) {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(out + 3 * i, &values[i], 4); // its top byte under the next sample's
        } else {
            wave::WriteInt24(out + 3 * i, values[i]);
        }
    }
    detected_.Detect(block_.data(), at, frames, first, hits);
}

bool FloatFrames::DrawLine(std::uint8_t* from,
                           const std::uint8_t* end,
                           int channel,
                           std::int64_t span) const
{
    const std::size_t frameBytes = UnitsPerFrame();
    std::uint8_t* const first = from + 4 * static_cast<std::size_t>(channel);
    const auto at = [&](std::int64_t j) {
        return first + static_cast<std::size_t>(j) * frameBytes;
    };
    const double s = ReadFloat(first);
    const double e = ReadFloat(end + 4 * static_cast<std::size_t>(channel));
    if (!std::isfinite(s) || !std::isfinite(e)) {
        return false;
    }
    for (std::int64_t j = 1; j <= span; ++j) {
        if (!std::isfinite(ReadFloat(at(j)))) {
            return false;
        }
    }
    for (std::int64_t j = 1; j <= span; ++j) {
        WriteFloat(at(j), static_cast<float>(s + (e - s) * static_cast<double>(j) / span));
    }
    return true;
}

} // namespace engine

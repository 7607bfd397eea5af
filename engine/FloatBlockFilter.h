// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/BlockFilter.h"
#include "engine/SampleBlockFilter.h"
#include "wave/FormatChunk.h"

#include <cstdint>

namespace engine {

// Frames of 32-bit floating-point samples (1 or 2 channels) for BlockFilter, held as their bytes
// on file. Detection runs on the 24-bit values of the samples (DetectedValue, in
// kernels/FloatSample.h) through the sums and tests of LayoutFrames, exactly as on a 24-bit file
// of those values; repairs are straight lines computed on the floats themselves, and never drawn
// into or from a sample that is NaN or infinite.
class FloatFrames
{
public:
    using Unit = std::uint8_t;
    using Choice = wave::SampleLayout;

    FloatFrames(wave::SampleLayout layout, const FilterWidths& widths, const ExactScale& f);

    std::size_t Lanes() const { return lanes_; }

    std::size_t UnitsPerFrame() const { return 4 * lanes_; }

    std::uint32_t BlockFrames() const { return detected_.BlockFrames(); }

    std::size_t Spare(std::int64_t N) const { return detected_.Spare(N); }

    void Reserve(std::size_t capacity, std::size_t history)
    {
        detected_.Reserve(capacity, history);
    }

    void Carry(std::size_t from, std::size_t history) { detected_.Carry(from, history); }

    void Detect(const std::uint8_t* bytes,
                std::size_t at,
                std::uint32_t frames,
                bool first,
                std::uint8_t* hits)
    {
        detected_.Detect(bytes, at, frames, first, hits);
    }

    // Redraws channel from the frame after `from` through span frames on the line from the
    // sample at `from` to the one at `end`: v(j) = s + (e - s) × j / span in double precision,
    // rounded to single. False, and nothing drawn, when any of them is NaN or infinite.
    bool
    DrawLine(std::uint8_t* from, const std::uint8_t* end, int channel, std::int64_t span) const;

private:
    const std::size_t lanes_;
    LayoutFrames detected_; // the sums and tests, of the detected values
};

// The filter over frames of 32-bit floating-point samples.
using FloatBlockFilter = BlockFilter<FloatFrames>;

} // namespace engine

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/BlockFilter.h"
#include "engine/kernels/SampleBlocks.h"
#include "wave/FormatChunk.h"

#include <cstdint>
#include <memory>

namespace engine {

// Frames of any layout processed (1 or 2 channels of 16 or 24 bits, and the detected values of
// 32-bit floating-point ones for FloatFrames) for BlockFilter, held as their bytes on file, one
// lane per channel. Differences of 24-bit samples reach 2^24 - 1, so
// prefix sums are kept modulo 2^40 (see SplitPrefix), which holds every difference taken exactly in
// five bytes; a sum over at most 32767 frames is below 2^39, so its product with the factor's
// 24-bit mantissa stays below 2^63 and the pop test is exact in 64-bit integers. A block whose
// region sums all stay below 2^31 (the usual case) is tested in 32 bits by the 16-bit stereo
// kernel of the processor, whose test is exact there, and needs no high halves: they are kept only
// while blocks need them, and otherwise rebuilt from the low halves (a frame's difference is below
// 2^32, so a high half grows by the low one's wraps).
class LayoutFrames
{
public:
    using Unit = std::uint8_t;
    using Choice = wave::SampleLayout;

    // The longest block of any layout; a layout's own is BlockFrames().
    static constexpr std::uint32_t kMaxBlockFrames = 32768;

    // Region sums from this one on are tested in 64 bits.
    static constexpr std::uint64_t kWideSum = std::uint64_t{1} << 31;

    LayoutFrames(wave::SampleLayout layout, const FilterWidths& widths, const ExactScale& f);

    std::size_t Lanes() const { return lanes_; }

    std::size_t UnitsPerFrame() const { return frameBytes_; }

    // Blocks this long (64 KiB of 16-bit mono, 96 KiB of 24-bit) are read and written straight
    // between the file's stream and the ring, past the stream's 64 KiB buffer, as 16-bit stereo
    // ones are.
    std::uint32_t BlockFrames() const
    {
        return kMaxBlockFrames / static_cast<std::uint32_t>(lanes_);
    }

    std::size_t Spare(std::int64_t N) const;
    void Reserve(std::size_t capacity, std::size_t history);
    void Carry(std::size_t from, std::size_t history);
    void Detect(const std::uint8_t* bytes,
                std::size_t at,
                std::uint32_t frames,
                bool first,
                std::uint8_t* hits);

    // A channel's sample (its detected value for floating point); Write takes integers only.
    std::int32_t Read(const std::uint8_t* frame, int channel) const;
    void Write(std::uint8_t* frame, int channel, std::int32_t value) const;

private:
    void WidenSums(std::size_t from, std::size_t to);

    const wave::SampleLayout layout_;
    const std::size_t lanes_; // one per channel
    const std::size_t frameBytes_;
    const std::int64_t N_;
    const std::size_t regionWidth_;      // max(H, W): the widest region a sum covers
    const Stereo16Kernel& narrowKernel_; // its pop test, while every sum is below 2^31
    const SampleBlocks& blocks_;
    const LayoutSums sums_;
    const PopTestShape shape_;

    std::unique_ptr<std::uint32_t[]> lowPrefix_;
    std::unique_ptr<std::uint8_t[]> highPrefix_;
    // The cells whose high halves agree with each other (all the differences taken among them are
    // right); while keepHigh_, they reach the block's end and the next block's sums extend them.
    std::size_t highFrom_ = 0;
    std::size_t highTo_ = 0;
    bool keepHigh_ = false;
    std::int32_t last_[2] = {0, 0}; // the last frame added, as read
};

// The filter over frames of the layout it is given.
using SampleBlockFilter = BlockFilter<LayoutFrames>;

} // namespace engine

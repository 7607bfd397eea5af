// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/BlockFilter.h"
#include "engine/kernels/Stereo16Kernel.h"

#include <cstdint>
#include <memory>

namespace engine {

// 16-bit stereo frames for BlockFilter: a 32-bit word each, as on file, whose prefix sums and pop
// tests the processor's 16-bit stereo kernel computes, two lanes a frame.
class Stereo16Frames
{
public:
    using Unit = std::uint32_t;
    using Choice = const Stereo16Kernel&;

    Stereo16Frames(const Stereo16Kernel& kernel, const FilterWidths& widths, const ExactScale& f);

    static constexpr std::size_t Lanes() { return 2; }

    static constexpr std::size_t UnitsPerFrame() { return 1; }

    static constexpr std::uint32_t BlockFrames() { return 16384; }

    std::size_t Spare(std::int64_t N) const;
    void Reserve(std::size_t capacity, std::size_t history);
    void Carry(std::size_t from, std::size_t history);
    void Detect(const std::uint32_t* words,
                std::size_t at,
                std::uint32_t frames,
                bool first,
                std::uint8_t* hits);

    static std::int32_t Read(const std::uint32_t* frame, int channel);
    static void Write(std::uint32_t* frame, int channel, std::int32_t value);

private:
    const Stereo16Kernel& kernel_;
    const PopTestShape shape_;
    std::unique_ptr<std::uint32_t[]> prefix_; // two lanes a frame
    std::uint32_t lastRead_ = 0;              // the last frame added, as read
};

// The filter over 16-bit stereo frames, through the kernel it is given.
using StereoBlockFilter = BlockFilter<Stereo16Frames>;

} // namespace engine

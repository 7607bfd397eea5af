// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/StereoBlockFilter.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace engine {

namespace {

// The file's bytes of a frame word; swapped into or out of native order the same way.
std::uint32_t FileOrder(std::uint32_t word)
{
    if constexpr (std::endian::native == std::endian::little) {
        return word;
    } else {
        return (word >> 24) | ((word >> 8) & 0xFF00u) | ((word << 8) & 0xFF0000u) | (word << 24);
    }
}

} // namespace

Stereo16Frames::Stereo16Frames(const Stereo16Kernel& kernel,
                               const FilterWidths& widths,
                               const ExactScale& f)
    : kernel_(kernel)
    , shape_{static_cast<std::size_t>(2 * (widths.H - 1)),
             static_cast<std::size_t>(2 * (widths.H + widths.W - 1)),
             static_cast<std::size_t>(2 * (widths.N - 1)),
             f.Mantissa(),
             f.Shift()}
{}

// Frames kept beyond the N - 1 of history, so that moving the history to the front of the
// buffers costs at most about one frame's copy for every two frames added.
std::size_t Stereo16Frames::Spare(std::int64_t N) const
{
    return std::max<std::size_t>(4 * std::size_t{BlockFrames()},
                                 2 * static_cast<std::size_t>(N - 1));
}

void Stereo16Frames::Reserve(std::size_t capacity, std::size_t history)
{
    prefix_.reset(new std::uint32_t[2 * capacity]);
    std::fill_n(prefix_.get(), 2 * history, 0u);
}

void Stereo16Frames::Carry(std::size_t from, std::size_t history)
{
    std::memmove(prefix_.get(), prefix_.get() + 2 * from, 2 * history * sizeof prefix_[0]);
}

void Stereo16Frames::Detect(const std::uint32_t* words,
                            std::size_t at,
                            std::uint32_t frames,
                            bool first,
                            std::uint8_t* hits)
{
    std::uint32_t* prefix = prefix_.get() + 2 * at;
    // The first frame is compared with itself, not with the empty cell before it.
    kernel_.accumulate(words, frames, first ? words[0] : lastRead_, prefix);
    kernel_.detect(prefix, 2 * std::size_t{frames}, shape_, hits);
    lastRead_ = words[frames - 1];
}

std::int32_t Stereo16Frames::Read(const std::uint32_t* frame, int channel)
{
    return static_cast<std::int16_t>(FileOrder(*frame) >> (16 * channel));
}

void Stereo16Frames::Write(std::uint32_t* frame, int channel, std::int32_t value)
{
    const unsigned shift = 16 * static_cast<unsigned>(channel);
    const std::uint32_t word = FileOrder(*frame);
    *frame = FileOrder((word & ~(0xFFFFu << shift)) |
                       (static_cast<std::uint32_t>(static_cast<std::uint16_t>(value)) << shift));
}

} // namespace engine

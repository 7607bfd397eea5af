// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/SampleBlockFilter.h"

#include "engine/RegionSumBound.h"
#include "engine/SampleCoding.h"
#include "engine/kernels/FloatSample.h"
#include "engine/kernels/KernelChoice.h"

#include <algorithm>
#include <cstring>

namespace engine {

LayoutFrames::LayoutFrames(wave::SampleLayout layout,
                           const FilterWidths& widths,
                           const ExactScale& f)
    : layout_(layout)
    , lanes_(layout.channels)
    , frameBytes_(layout.FrameBytes())
    , N_(widths.N)
    , regionWidth_(static_cast<std::size_t>(std::max(widths.H, widths.W)))
    , narrowKernel_(PassKernel())
    , blocks_(PassSampleBlocks())
    , sums_(blocks_.For(layout))
    , shape_{static_cast<std::size_t>(widths.H - 1) * lanes_,
             static_cast<std::size_t>(widths.H + widths.W - 1) * lanes_,
             static_cast<std::size_t>(widths.N - 1) * lanes_,
             f.Mantissa(),
             f.Shift()}
{}

// Frames kept beyond the N - 1 of history, so that moving the history to the front of the
// buffers costs at most about one frame's copy for every frame added (far less at the usual
// widths). Twice the room halves that copying at the widest widths but costs 1.8 MB there, and
// measured no faster: the pass copies its output on a second thread, which the larger buffers
// slow down as much.
std::size_t LayoutFrames::Spare(std::int64_t N) const
{
    return std::max<std::size_t>(4 * std::size_t{BlockFrames()}, static_cast<std::size_t>(N - 1));
}

void LayoutFrames::Reserve(std::size_t capacity, std::size_t history)
{
    lowPrefix_.reset(new std::uint32_t[capacity * lanes_]);
    highPrefix_.reset(new std::uint8_t[capacity * lanes_]);
    std::fill_n(lowPrefix_.get(), history * lanes_, 0u);
    std::fill_n(highPrefix_.get(), history * lanes_, std::uint8_t{0});
    highTo_ = history;
}

void LayoutFrames::Carry(std::size_t from, std::size_t history)
{
    std::memmove(lowPrefix_.get(),
                 lowPrefix_.get() + from * lanes_,
                 history * lanes_ * sizeof lowPrefix_[0]);
    // The high halves only where they agree, which may be none of the history.
    if (highTo_ > from) {
        highFrom_ = std::max(highFrom_, from);
        std::memmove(highPrefix_.get() + (highFrom_ - from) * lanes_,
                     highPrefix_.get() + highFrom_ * lanes_,
                     (highTo_ - highFrom_) * lanes_ * sizeof highPrefix_[0]);
        highFrom_ -= from;
        highTo_ -= from;
    } else {
        highFrom_ = 0;
        highTo_ = 0;
    }
}

void LayoutFrames::Detect(
    const std::uint8_t* bytes, std::size_t at, std::uint32_t frames, bool first, std::uint8_t* hits)
{
    if (first) {
        // The first frame is compared with itself, not with the empty cell before it.
        for (std::size_t c = 0; c < lanes_; ++c) {
            last_[c] = Read(bytes, static_cast<int>(c));
        }
    }
    const std::size_t lanes = lanes_ * frames;
    std::uint32_t* low = lowPrefix_.get() + at * lanes_;
    std::uint8_t* high = highPrefix_.get() + at * lanes_;
    const std::size_t end = at + frames;
    // Blocks that need the high halves come in runs (loud passages at wide widths): keep them
    // from a block that needs them until the sums fall well short of it, so that a run rebuilds
    // them once.
    const bool split = keepHigh_;
    if (split) {
        sums_.split(bytes, frames, last_, {low, high});
        highTo_ = end;
    } else {
        sums_.low(bytes, frames, last_, low);
    }
    const std::size_t oldest = at + 1 - static_cast<std::size_t>(N_);
    // A region sum is a difference of two cells from oldest to end - 1 at most max(H, W) apart.
    std::uint64_t largest = 0;
    for (std::size_t c = 0; c < lanes_ && largest < kWideSum; ++c) {
        largest = std::max(largest,
                           RegionSumBound(lowPrefix_.get() + oldest * lanes_ + c,
                                          lanes_,
                                          end - oldest,
                                          regionWidth_,
                                          kWideSum));
    }
    const bool wide = largest >= kWideSum;
    keepHigh_ = wide || (split && largest >= kWideSum / 4);
    if (wide) {
        WidenSums(oldest, end);
        blocks_.detectWide(low, high, lanes, shape_, hits);
    } else {
        narrowKernel_.detect(low, lanes, shape_, hits);
    }
}

void LayoutFrames::WidenSums(std::size_t from, std::size_t to)
{
    // Only differences within cells that agree are taken, so a new run may start from any value.
    std::uint8_t* high = highPrefix_.get();
    if (from < highFrom_ || from >= highTo_) {
        std::fill_n(high + from * lanes_, lanes_, std::uint8_t{0});
        highFrom_ = from;
        highTo_ = from + 1;
    }
    const std::uint32_t* low = lowPrefix_.get();
    for (std::size_t j = highTo_ * lanes_; j < to * lanes_; ++j) {
        high[j] = static_cast<std::uint8_t>(high[j - lanes_] + (low[j] < low[j - lanes_] ? 1 : 0));
    }
    highTo_ = to;
}

std::int32_t LayoutFrames::Read(const std::uint8_t* frame, int channel) const
{
    const std::uint8_t* p = frame + static_cast<std::size_t>(channel) * layout_.bytesPerSample;
    if (layout_.floatingPoint) {
        return DetectedValue(ReadFloatSample(p));
    }
    return ReadSample(p, layout_.bytesPerSample);
}

void LayoutFrames::Write(std::uint8_t* frame, int channel, std::int32_t value) const
{
    WriteSample(frame + static_cast<std::size_t>(channel) * layout_.bytesPerSample,
                layout_.bytesPerSample,
                value);
}

} // namespace engine

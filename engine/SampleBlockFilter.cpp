// SPDX-License-Identifier: GPL-3.0-or-later
#include "SampleBlockFilter.h"

#include "engine/ChangedLanes.h"
#include "engine/KernelChoice.h"
#include "engine/RegionSumBound.h"
#include "engine/RepairLine.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

// Frames kept beyond the N - 1 of history, so that moving the history to the front of the
// buffers costs at most about one frame's copy for every frame added (far less at the usual
// widths). Twice the room halves that copying at the widest widths but costs 1.8 MB there, and
// measured no faster: the pass copies its output on a second thread, which the larger buffers
// slow down as much.
std::size_t Spare(std::int64_t N, std::uint32_t blockFrames)
{
    return std::max<std::size_t>(4 * std::size_t{blockFrames}, static_cast<std::size_t>(N - 1));
}

void Encode(std::uint8_t* p, unsigned bytes, std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    for (unsigned b = 0; b < bytes; ++b) {
        p[b] = static_cast<std::uint8_t>(bits >> (8 * b));
    }
}

} // namespace

SampleBlockFilter::SampleBlockFilter(const PassParameters& parameters,
                                     const ExactScale& f,
                                     wave::SampleLayout layout,
                                     RepairObserver* repairs,
                                     int pass)
    : H_(parameters.Shoulders)
    , W_(parameters.PopWindow)
    , N_(2 * H_ + W_)
    , startBack_(H_ + W_ - 2 + std::min(W_ / 3, H_))
    , endBack_(H_ - 1 - std::min(W_ / 3, H_ - 1))
    , layout_(layout)
    , lanes_(layout.channels)
    , frameBytes_(layout.FrameBytes())
    , narrowKernel_(PassKernel())
    , blocks_(PassSampleBlocks())
    , sums_(blocks_.For(layout))
    , shape_{static_cast<std::size_t>(H_ - 1) * lanes_,
             static_cast<std::size_t>(H_ + W_ - 1) * lanes_,
             static_cast<std::size_t>(N_ - 1) * lanes_,
             f.Mantissa(),
             f.Shift()}
    , repairs_(repairs)
    , pass_(pass)
    , capacity_(static_cast<std::size_t>(N_ - 1) + Spare(N_, BlockFrames()))
    , bytes_(new std::uint8_t[capacity_ * frameBytes_ + 1])
    , lowPrefix_(new std::uint32_t[capacity_ * lanes_])
    , highPrefix_(new std::uint8_t[capacity_ * lanes_])
    , highTo_(static_cast<std::size_t>(N_ - 1))
    , hits_(lanes_ + lanes_ * BlockFrames())
    , base_(2 - N_)
    , next_(static_cast<std::size_t>(N_ - 1))
{
    // The cells that have not held a frame: silent, with no differences before them.
    std::fill_n(bytes_.get(), next_ * frameBytes_, std::uint8_t{0});
    std::fill_n(lowPrefix_.get(), next_ * lanes_, 0u);
    std::fill_n(highPrefix_.get(), next_ * lanes_, std::uint8_t{0});
}

std::uint8_t* SampleBlockFilter::Room(std::uint32_t frames)
{
    if (next_ + frames > capacity_) {
        // Everything before the history has been handed out: keep only the history.
        const std::size_t history = static_cast<std::size_t>(N_ - 1);
        const std::size_t from = next_ - history;
        std::memmove(bytes_.get(), bytes_.get() + from * frameBytes_, history * frameBytes_);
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
        base_ += static_cast<std::int64_t>(from);
        next_ = history;
    }
    return bytes_.get() + next_ * frameBytes_;
}

void SampleBlockFilter::Add(std::uint32_t frames)
{
    if (frames == 0) {
        return;
    }
    if (added_ == 0) {
        // The first frame is compared with itself, not with the empty cell before it.
        for (std::size_t c = 0; c < lanes_; ++c) {
            last_[c] = Work(static_cast<int>(c), 1);
        }
    }
    const std::size_t lanes = lanes_ * frames;
    std::uint32_t* low = lowPrefix_.get() + next_ * lanes_;
    std::uint8_t* high = highPrefix_.get() + next_ * lanes_;
    const std::uint8_t* bytes = bytes_.get() + next_ * frameBytes_;
    const std::size_t end = next_ + frames;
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
    const std::size_t oldest = next_ + 1 - static_cast<std::size_t>(N_);
    // A region sum is a difference of two cells from oldest to end - 1 at most max(H, W) apart.
    std::uint64_t largest = 0;
    for (std::size_t c = 0; c < lanes_ && largest < kWideSum; ++c) {
        largest = std::max(largest,
                           RegionSumBound(lowPrefix_.get() + oldest * lanes_ + c,
                                          lanes_,
                                          end - oldest,
                                          static_cast<std::size_t>(std::max(H_, W_)),
                                          kWideSum));
    }
    const bool wide = largest >= kWideSum;
    keepHigh_ = wide || (split && largest >= kWideSum / 4);
    if (wide) {
        WidenSums(oldest, end);
        blocks_.detectWide(low, high, lanes, shape_, hits_.data() + lanes_);
    } else {
        narrowKernel_.detect(low, lanes, shape_, hits_.data() + lanes_);
    }
    Walk(frames);
    next_ += frames;
    added_ += frames;
}

void SampleBlockFilter::WidenSums(std::size_t from, std::size_t to)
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

void SampleBlockFilter::Walk(std::uint32_t frames)
{
    // hits_[j + lanes] against hits_[j]: each lane against the same channel one frame before.
    const std::uint8_t* hits = hits_.data() + lanes_;
    const std::size_t lanes = lanes_ * frames;
    const std::int64_t first = added_ + 1;
    const auto change = [&](std::size_t lane) {
        PopChanges(first + static_cast<std::int64_t>(lane / lanes_),
                   static_cast<int>(lane % lanes_),
                   hits[lane] != 0);
    };
    std::size_t j = 0;
    for (; j + 8 <= lanes; j += 8) {
        std::uint64_t now = 0;
        std::uint64_t before = 0;
        std::memcpy(&now, hits + j, 8);
        std::memcpy(&before, hits_.data() + j, 8);
        for (std::uint64_t changes = now ^ before; changes != 0;
             changes = WithoutFirstLane(changes)) {
            change(j + FirstLane(changes));
        }
    }
    const std::uint8_t* before = hits_.data(); // before[j] is the lane of hits[j] a frame back
    for (; j < lanes; ++j) {
        if (hits[j] != before[j]) {
            change(j);
        }
    }
    std::copy_n(hits + lanes - lanes_, lanes_, hits_.data());
}

void SampleBlockFilter::PopChanges(std::int64_t frame, int channel, bool hit)
{
    Channel& c = channels_[channel];
    if (hit) {
        c.start = frame - startBack_;
        ++c.pops;
    } else {
        RepairPop(channel, c.start, frame - endBack_, frame);
    }
}

void SampleBlockFilter::RepairPop(int channel,
                                  std::int64_t start,
                                  std::int64_t end,
                                  std::int64_t newest)
{
    const RepairLine line = PlaceRepair(start, end, newest, N_);
    if (line.span == 0) {
        return; // start and end are one frame: there is no line to draw
    }
    // Every value lies between the two ends, so it fits the samples' width.
    const std::int64_t s = Work(channel, line.start);
    const std::int64_t step = (Work(channel, end) - s) / line.span;
    for (std::int64_t j = 1; j <= line.span; ++j) {
        SetWork(channel, line.start + j, static_cast<std::int32_t>(s + j * step));
    }
    TellRepair(repairs_, pass_, channel, line);
}

std::uint8_t* SampleBlockFilter::SampleAt(int channel, std::int64_t frame) const
{
    return bytes_.get() + static_cast<std::size_t>(frame - base_) * frameBytes_ +
           static_cast<std::size_t>(channel) * layout_.bytesPerSample;
}

std::int32_t SampleBlockFilter::Work(int channel, std::int64_t frame) const
{
    const std::uint8_t* p = SampleAt(channel, frame);
    const unsigned bytes = layout_.bytesPerSample;
    std::uint32_t word = 0;
    for (unsigned b = 0; b < bytes; ++b) {
        word |= std::uint32_t{p[b]} << (8 * (4 - bytes + b));
    }
    return static_cast<std::int32_t>(word) >> (8 * (4 - bytes)); // down with its sign
}

void SampleBlockFilter::SetWork(int channel, std::int64_t frame, std::int32_t value)
{
    Encode(SampleAt(channel, frame), layout_.bytesPerSample, value);
}

std::span<const std::uint8_t> SampleBlockFilter::HandOut(std::int64_t last)
{
    if (last <= handedOut_) {
        return {};
    }
    const auto from = static_cast<std::size_t>(handedOut_ + 1 - base_);
    const auto count = static_cast<std::size_t>(last - handedOut_);
    handedOut_ = last;
    return {bytes_.get() + from * frameBytes_, count * frameBytes_};
}

std::span<const std::uint8_t> SampleBlockFilter::TakeFinished()
{
    return HandOut(added_ - N_ + 1);
}

std::span<const std::uint8_t> SampleBlockFilter::TakeRest()
{
    return HandOut(added_);
}

} // namespace engine

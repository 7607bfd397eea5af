// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/BlockFilter.h"

#include "engine/ChangedLanes.h"
#include "engine/FloatBlockFilter.h"
#include "engine/RepairLine.h"
#include "engine/SampleBlockFilter.h"
#include "engine/StereoBlockFilter.h"

#include <algorithm>
#include <cstring>

namespace engine {

// Finds pops in a stream of frames and redraws them, holding back the last N - 1 frames so that a
// repair can still reach them. A caller repeats Room, Add and TakeFinished, then ends with
// TakeRest; finished frames must be taken before the next Room, which may move the history over
// them. Add has the storage test the block, Walk passes each change of a test to PopChanges, and a
// pop's end leads to RepairPop. Between calls base_ + next_ equals added_ + 1.
template <typename Frames>
BlockFilter<Frames>::BlockFilter(const PassParameters& parameters,
                                 const ExactScale& f,
                                 typename Frames::Choice choice,
                                 RepairObserver* repairs,
                                 int pass)
    : H_(parameters.Shoulders)
    , W_(parameters.PopWindow)
    , N_(2 * H_ + W_)
    , startBack_(H_ + W_ - 2 + std::min(W_ / 3, H_))
    , endBack_(H_ - 1 - std::min(W_ / 3, H_ - 1))
    , frames_(choice, FilterWidths{H_, W_, N_}, f)
    , repairs_(repairs)
    , pass_(pass)
    , capacity_(static_cast<std::size_t>(N_ - 1) + frames_.Spare(N_))
    , units_(new Unit[capacity_ * frames_.UnitsPerFrame() + 1])
    , hits_(frames_.Lanes() * (1 + std::size_t{frames_.BlockFrames()}))
    , base_(2 - N_)
    , next_(static_cast<std::size_t>(N_ - 1))
{
    // The cells that have not held a frame: silent, with no differences before them.
    std::fill_n(units_.get(), next_ * frames_.UnitsPerFrame(), Unit{0});
    frames_.Reserve(capacity_, next_);
}

template <typename Frames> auto BlockFilter<Frames>::Room(std::uint32_t frames) -> Unit*
{
    const std::size_t unitsPerFrame = frames_.UnitsPerFrame();
    if (next_ + frames > capacity_) {
        // Everything before the history has been handed out: keep only the history.
        const std::size_t history = static_cast<std::size_t>(N_ - 1);
        // With N = 14 and next_ = 40, from is 27: cells 27 to 39 become 0 to 12, and base_ grows
        // by 27 so that FrameAt still finds each frame.
        const std::size_t from = next_ - history;
        std::memmove(units_.get(),
                     units_.get() + from * unitsPerFrame,
                     history * unitsPerFrame * sizeof(Unit));
        frames_.Carry(from, history);
        base_ += static_cast<std::int64_t>(from);
        next_ = history;
    }
    return units_.get() + next_ * unitsPerFrame;
}

template <typename Frames> void BlockFilter<Frames>::Add(std::uint32_t frames)
{
    if (frames == 0) {
        return;
    }
    // The whole block is tested before Walk redraws anything in it, so a repair cannot alter the
    // tests of later frames in the block.
    frames_.Detect(units_.get() + next_ * frames_.UnitsPerFrame(),
                   next_,
                   frames,
                   added_ == 0,
                   hits_.data() + frames_.Lanes());
    Walk(frames);
    next_ += frames;
    added_ += frames;
}

template <typename Frames> void BlockFilter<Frames>::Walk(std::uint32_t frames)
{
    // hits[j] against hits[j - Lanes()]: each lane against the same channel one frame before.
    const std::size_t channels = frames_.Lanes();
    const std::uint8_t* hits = hits_.data() + channels;
    const std::size_t lanes = channels * frames;
    const std::int64_t first = added_ + 1;
    const auto change = [&](std::size_t lane) {
        PopChanges(first + static_cast<std::int64_t>(lane / channels),
                   static_cast<int>(lane % channels),
                   hits[lane] != 0);
    };
    std::size_t j = 0;
    for (; j + 8 <= lanes; j += 8) {
        std::uint64_t now = 0;
        std::uint64_t before = 0;
        std::memcpy(&now, hits + j, 8);
        std::memcpy(&before, hits_.data() + j, 8);
        // WithoutFirstLane clears a single bit, so a lane's two test values may differ in one bit
        // only, or one change would reach PopChanges more than once. In stereo, lane 5 is channel
        // 1 of the block's third frame.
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
    // The block's last frame becomes the one before the next block, so a pop that crosses the
    // boundary is not counted again.
    std::copy_n(hits + lanes - channels, channels, hits_.data());
}

template <typename Frames>
void BlockFilter<Frames>::PopChanges(std::int64_t frame, int channel, bool hit)
{
    Channel& c = channels_[channel];
    if (hit) {
        // With H = 4 and W = 6, startBack_ is 10 and endBack_ is 1: a test turning on at frame 100
        // and off at 108 gives a repair from 90 to 107. startBack_ is at most N - 2, so the start
        // is still held.
        c.start = frame - startBack_;
        ++c.pops;
    } else {
        RepairPop(channel, c.start, frame - endBack_, frame);
    }
}

template <typename Frames>
void BlockFilter<Frames>::RepairPop(int channel,
                                    std::int64_t start,
                                    std::int64_t end,
                                    std::int64_t newest)
{
    const RepairLine line = PlaceRepair(start, end, newest, N_);
    if (line.span == 0) {
        return; // start and end are one frame: there is no line to draw
    }
    if constexpr (requires { frames_.DrawLine(FrameAt(end), FrameAt(end), channel, line.span); }) {
        // Samples that are no integers draw their own line, and may leave a pop undrawn.
        if (!frames_.DrawLine(FrameAt(line.start), FrameAt(end), channel, line.span)) {
            // An undrawn pop stays in the count but is not told to the observer.
            return;
        }
    } else {
        // Every value lies between the two ends, so it fits the samples' width.
        const std::int64_t s = Work(channel, line.start);
        // Both ends are read before the loop overwrites anything. The division cuts toward zero:
        // from 10 to 20 over a span of 4 the step is 2, giving 12, 14, 16, 18, so the last frame
        // may change too.
        const std::int64_t step = (Work(channel, end) - s) / line.span;
        for (std::int64_t j = 1; j <= line.span; ++j) {
            SetWork(channel, line.start + j, static_cast<std::int32_t>(s + j * step));
        }
    }
    TellRepair(repairs_, pass_, channel, line);
}

template <typename Frames> auto BlockFilter<Frames>::FrameAt(std::int64_t frame) const -> Unit*
{
    return units_.get() + static_cast<std::size_t>(frame - base_) * frames_.UnitsPerFrame();
}

template <typename Frames>
auto BlockFilter<Frames>::HandOut(std::int64_t last) -> std::span<const Unit>
{
    if (last <= handedOut_) {
        return {};
    }
    const Unit* from = FrameAt(handedOut_ + 1);
    const auto count = static_cast<std::size_t>(last - handedOut_);
    handedOut_ = last;
    return {from, count * frames_.UnitsPerFrame()};
}

// With N = 14 and 40 frames added, frames up to 27 go out and 28 to 40 stay for later repairs.
template <typename Frames> auto BlockFilter<Frames>::TakeFinished() -> std::span<const Unit>
{
    return HandOut(added_ - N_ + 1);
}

template <typename Frames> auto BlockFilter<Frames>::TakeRest() -> std::span<const Unit>
{
    return HandOut(added_);
}

template class BlockFilter<Stereo16Frames>;
template class BlockFilter<LayoutFrames>;
template class BlockFilter<FloatFrames>;

} // namespace engine

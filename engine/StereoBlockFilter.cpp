// SPDX-License-Identifier: GPL-3.0-or-later
#include "StereoBlockFilter.h"

#include "engine/ChangedLanes.h"
#include "engine/RepairLine.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace engine {

namespace {

// Frames kept beyond the N - 1 of history, so that moving the history to the front of the
// buffers costs at most about one frame's copy for every two frames added.
std::size_t Spare(std::int64_t N)
{
    // The four blocks are the lower bound for a small N, where twice the history would be used up
    // after a few frames.
    return std::max<std::size_t>(4 * StereoBlockFilter::kMaxBlockFrames,
                                 2 * static_cast<std::size_t>(N - 1));
}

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

// A hit at frame k has its pop window on the differences of frames k-H-W+2 to k-H+1. startBack_
// leads to a third of W before that window, endBack_ to a third of W after it, but never past the
// newest frame. With H = 10 and W = 6 they are 16 and 7: hits from frame 100 that stop at 103 give
// a repair from 84 to 96. Frames count from 1, and cell c holds frame base_ + c, so frame 1 goes
// to cell N - 1.
StereoBlockFilter::StereoBlockFilter(const PassParameters& parameters,
                                     const ExactScale& f,
                                     const Stereo16Kernel& kernel,
                                     RepairObserver* repairs,
                                     int pass)
    : H_(parameters.Shoulders)
    , W_(parameters.PopWindow)
    , N_(2 * H_ + W_)
    , startBack_(H_ + W_ - 2 + std::min(W_ / 3, H_))
    , endBack_(H_ - 1 - std::min(W_ / 3, H_ - 1))
    , kernel_(kernel)
    , shape_{static_cast<std::size_t>(2 * (H_ - 1)),
             static_cast<std::size_t>(2 * (H_ + W_ - 1)),
             static_cast<std::size_t>(2 * (N_ - 1)),
             f.Mantissa(),
             f.Shift()}
    , repairs_(repairs)
    , pass_(pass)
    , capacity_(static_cast<std::size_t>(N_ - 1) + Spare(N_))
    , words_(new std::uint32_t[capacity_])
    , prefix_(new std::uint32_t[2 * capacity_])
    , hits_(2 + 2 * kMaxBlockFrames)
    , base_(2 - N_)
    , next_(static_cast<std::size_t>(N_ - 1))
{
    // The cells that have not held a frame: silent, with no differences before them.
    std::fill_n(words_.get(), next_, 0u);
    std::fill_n(prefix_.get(), 2 * next_, 0u);
}

// The caller writes its words at the returned place and then calls Add, which alone moves next_. A
// move to the front overwrites cells, so spans handed out earlier must be used up before this
// call.
std::uint32_t* StereoBlockFilter::Room(std::uint32_t frames)
{
    if (next_ + frames > capacity_) {
        // Everything before the history has been handed out: keep only the history.
        const std::size_t history = static_cast<std::size_t>(N_ - 1);
        const std::size_t from = next_ - history;
        std::memmove(words_.get(), words_.get() + from, history * sizeof words_[0]);
        std::memmove(prefix_.get(), prefix_.get() + 2 * from, 2 * history * sizeof prefix_[0]);
        // What was cell from is now cell 0, so base_ grows by as much and each kept frame keeps
        // its number.
        base_ += static_cast<std::int64_t>(from);
        next_ = history;
    }
    return words_.get() + next_;
}

// Takes in the frames written at Room's result, at most kMaxBlockFrames, which is what hits_ has
// space for. The sums are made from the samples as read; repairs change words_ but not prefix_, so
// they never affect later tests.
void StereoBlockFilter::Add(std::uint32_t frames)
{
    if (frames == 0) {
        return;
    }
    const std::uint32_t* words = words_.get() + next_;
    std::uint32_t* prefix = prefix_.get() + 2 * next_;
    // The first frame is compared with itself, not with the empty cell before it.
    kernel_.accumulate(words, frames, added_ == 0 ? words[0] : lastRead_, prefix);
    kernel_.detect(prefix, 2 * std::size_t{frames}, shape_, hits_.data() + 2);
    // Saved before Walk, whose repairs may rewrite this very cell: the next block must be measured
    // against the sample as read.
    lastRead_ = words[frames - 1];
    Walk(frames);
    // These counts move only after Walk, which numbers the block's first frame added_ + 1.
    next_ += frames;
    added_ += frames;
}

// Finds where each channel's hits start or stop and passes these changes on in frame order. Eight
// lanes, or four frames, are compared at once, so a stretch without changes costs one comparison.
// With added_ = 100, a change in lane 5 belongs to frame 103, channel 1.
void StereoBlockFilter::Walk(std::uint32_t frames)
{
    // hits_[j + 2] against hits_[j]: each lane against the same channel one frame before.
    const std::uint8_t* hits = hits_.data() + 2;
    const std::size_t lanes = 2 * std::size_t{frames};
    const std::int64_t first = added_ + 1;
    std::size_t j = 0;
    for (; j + 8 <= lanes; j += 8) {
        std::uint64_t now = 0;
        std::uint64_t before = 0;
        std::memcpy(&now, hits + j, 8);
        std::memcpy(&before, hits + j - 2, 8);
        for (std::uint64_t changes = now ^ before; changes != 0;
             changes = WithoutFirstLane(changes)) {
            const std::size_t lane = j + FirstLane(changes);
            PopChanges(first + static_cast<std::int64_t>(lane / 2), lane % 2, hits[lane] != 0);
        }
    }
    const std::uint8_t* before = hits_.data();
    for (; j < lanes; ++j) {
        if (hits[j] != before[j]) {
            PopChanges(first + static_cast<std::int64_t>(j / 2), j % 2, hits[j] != 0);
        }
    }
    // The block's last frame becomes the one before the next block, so a run of hits across the
    // border is not counted as a new pop.
    hits_[0] = hits[lanes - 2];
    hits_[1] = hits[lanes - 1];
}

// A pop is counted at its first hit, but repaired only when its hits stop, because its end is not
// known earlier. Until then its start waits in the channel.
void StereoBlockFilter::PopChanges(std::int64_t frame, int channel, bool hit)
{
    Channel& c = channels_[channel];
    if (hit) {
        c.start = frame - startBack_;
        ++c.pops;
    } else {
        RepairPop(channel, c.start, frame - endBack_, frame);
    }
}

void StereoBlockFilter::RepairPop(int channel,
                                  std::int64_t start,
                                  std::int64_t end,
                                  std::int64_t newest)
{
    const RepairLine line = PlaceRepair(start, end, newest, N_);
    if (line.span == 0) {
        return; // start and end are one frame: there is no line to draw
    }
    const std::int32_t s = Work(channel, line.start);
    // Integer division cuts the step towards zero, so the line cannot overshoot and its values fit
    // 16 bits. With s = 100, a sample of 200 at end and a span of 7, the step is 14 and the last
    // value written is 198. The sample at end is read before the loop can overwrite it.
    const std::int32_t step = (Work(channel, end) - s) / static_cast<std::int32_t>(line.span);
    for (std::int64_t j = 1; j <= line.span; ++j) {
        SetWork(channel,
                line.start + j,
                static_cast<std::int16_t>(s + static_cast<std::int32_t>(j) * step));
    }
    TellRepair(repairs_, pass_, channel, line);
}

std::int16_t StereoBlockFilter::Work(int channel, std::int64_t frame) const
{
    const std::uint32_t word = FileOrder(words_[static_cast<std::size_t>(frame - base_)]);
    // The left sample is the low half of the native word, and the cast drops the right one above
    // it.
    return static_cast<std::int16_t>(word >> (16 * channel));
}

void StereoBlockFilter::SetWork(int channel, std::int64_t frame, std::int16_t value)
{
    std::uint32_t& cell = words_[static_cast<std::size_t>(frame - base_)];
    const unsigned shift = 16 * static_cast<unsigned>(channel);
    const std::uint32_t word = FileOrder(cell);
    // The value passes through uint16_t so that a negative one does not spread its sign into the
    // other channel: -1 becomes 0xFFFF, not 0xFFFFFFFF.
    cell = FileOrder((word & ~(0xFFFFu << shift)) |
                     (static_cast<std::uint32_t>(static_cast<std::uint16_t>(value)) << shift));
}

// Hands out the frames after handedOut_ up to and including last, each once. The span points into
// words_ and is not a copy.
std::span<const std::uint32_t> StereoBlockFilter::HandOut(std::int64_t last)
{
    if (last <= handedOut_) {
        return {};
    }
    const auto from = static_cast<std::size_t>(handedOut_ + 1 - base_);
    const auto count = static_cast<std::size_t>(last - handedOut_);
    handedOut_ = last;
    return {words_.get() + from, count};
}

std::span<const std::uint32_t> StereoBlockFilter::TakeFinished()
{
    // The newest N - 1 frames stay back, as history that later repairs may still change. With N =
    // 26 and 100 frames added, frames up to 75 go out; early on, last is below 1 and the span is
    // empty.
    return HandOut(added_ - N_ + 1);
}

// For the end of the input, when no later frame can bring a repair: the frames held back go out as
// well.
std::span<const std::uint32_t> StereoBlockFilter::TakeRest()
{
    return HandOut(added_);
}

} // namespace engine

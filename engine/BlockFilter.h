// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/ExactScale.h"
#include "engine/PassParameters.h"
#include "engine/RepairObserver.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace engine {

// Sample storages whose samples are integers that Read and Write take as they are.
template <typename Frames>
concept IntegerFrames = requires(const Frames& frames, typename Frames::Unit* unit)
{
    frames.Read(unit, 0);
    frames.Write(unit, 0, 0);
};

// A pass's widths in frames: the shoulders H, the pop window W and the ring's N = 2H + W.
struct FilterWidths
{
    std::int64_t H;
    std::int64_t W;
    std::int64_t N;
};

// The detection and repair of one filter pass, fed a block of frames at a time, over the sample
// storage Frames (Stereo16Frames, LayoutFrames): the frames as on file in units of Frames::Unit,
// and the prefix sums and pop test of every lane (one per channel) of a block. Frames are numbered
// from 1 in the pass; frames 2 - N .. 0 stand for the ring's cells that have not held a frame yet
// (silent, zero differences). The pop state of a channel is visited only where its test changes,
// in frame order, left before right. Detection sees the frames as read; repairs change only the
// copies that are handed out, and reach only the last N frames, so a frame is handed out once
// N - 1 later frames have been added.
//
// Frames provides: Unit and Choice (what picks its arithmetic); a constructor from (Choice,
// FilterWidths, ExactScale); Lanes(), UnitsPerFrame(), BlockFrames() and Spare(N), the frames kept
// beyond the history; Reserve(capacity, history), its sums for capacity frames with the first
// history ones zero; Carry(from, history), moving the sums of cells from .. from + history - 1 to
// the front; Detect(units, at, frames, first, hits), the sums and pop tests of a block held from
// cell at (first: the pass's first block); and either Read and Write, a channel's integer sample
// of one frame, or DrawLine, which redraws a repair's frames itself (FloatFrames).
template <typename Frames> class BlockFilter
{
public:
    using Unit = typename Frames::Unit;

    // Widths at least 1 (and at most 32767 where Frames says so). Each repair is told to
    // repairs (if any) as made, tagged with pass; channel 1 is the only one of a mono file.
    BlockFilter(const PassParameters& parameters,
                const ExactScale& f,
                typename Frames::Choice choice,
                RepairObserver* repairs,
                int pass);

    // The longest block Room takes.
    std::uint32_t BlockFrames() const { return frames_.BlockFrames(); }

    // Room for the next frames (at most BlockFrames()), as on file; valid until Add.
    Unit* Room(std::uint32_t frames);
    // Takes the first frames of the room, now filled, through detection and repair.
    void Add(std::uint32_t frames);

    // The frames that no later repair can reach and that were not handed out yet, oldest first,
    // as on file; valid until the next Room.
    std::span<const Unit> TakeFinished();
    // Every frame not handed out yet: the end of the pass.
    std::span<const Unit> TakeRest();

    std::uint32_t FramesAdded() const { return static_cast<std::uint32_t>(added_); }

    std::uint32_t LeftPops() const { return channels_[0].pops; }

    // 0 for a mono file.
    std::uint32_t RightPops() const { return channels_[1].pops; }

    // Redraws one channel (0 left, 1 right) as a straight line from frame `start` to frame `end`
    // (start < end <= newest) when frame `newest` has just been read, placed as PlaceRepair says.
    // Public for its tests.
    void RepairPop(int channel, std::int64_t start, std::int64_t end, std::int64_t newest);

    // The working sample of channel at frame (2 - N .. the last frame added, not handed out), for
    // integer samples only. Templates, so that the explicit instantiations for samples of other
    // kinds leave them out.
    template <typename F = Frames> std::int32_t Work(int channel, std::int64_t frame) const
    {
        static_assert(IntegerFrames<F>);
        return frames_.Read(FrameAt(frame), channel);
    }

    template <typename F = Frames> void SetWork(int channel, std::int64_t frame, std::int32_t value)
    {
        static_assert(IntegerFrames<F>);
        frames_.Write(FrameAt(frame), channel, value);
    }

private:
    struct Channel
    {
        std::int64_t start = 0; // frame where the open pop's repair starts
        std::uint32_t pops = 0;
    };

    std::span<const Unit> HandOut(std::int64_t last);
    void Walk(std::uint32_t frames);
    void PopChanges(std::int64_t frame, int channel, bool hit);
    Unit* FrameAt(std::int64_t frame) const;

    const std::int64_t H_;
    const std::int64_t W_;
    const std::int64_t N_;
    const std::int64_t startBack_; // a pop begun at frame k starts at k - startBack_
    const std::int64_t endBack_;   // a pop ended at frame k ends at k - endBack_
    Frames frames_;
    RepairObserver* repairs_;
    const int pass_;
    Channel channels_[2];

    // Frames base_ .. base_ + next_ - 1 are held, the last N - 1 of them (or the unfilled cells)
    // as history for the next block: their units, as on file (one spare unit after the last, which
    // the sums may load), and Frames' sums. Only the history is initialised; the rest is written by
    // each block before it is read.
    const std::size_t capacity_; // frames
    std::unique_ptr<Unit[]> units_;
    std::vector<std::uint8_t> hits_; // the lanes of the frame before the block, then the block's
    std::int64_t base_;
    std::size_t next_;
    std::int64_t added_ = 0;
    std::int64_t handedOut_ = 0;
};

} // namespace engine

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/ExactScale.h"
#include "engine/RepairObserver.h"
#include "engine/PassParameters.h"
#include "engine/Stereo16Kernel.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace engine {

// The detection and repair of one filter pass over 16-bit stereo frames, fed a block at a time.
// Frames are numbered from 1 in the pass; frames 2 - N .. 0 stand for the ring's cells that have
// not held a frame yet (silent, zero differences). For each block the kernel computes prefix sums
// of the differences and the pop test of every frame and channel; the pop state of a channel is
// visited only where its test changes, in frame order, left before right. Detection sees the
// frames as read; repairs change only the copies that are handed out, and reach only the last N
// frames, so a frame is handed out once N - 1 later frames have been added.
class StereoBlockFilter
{
public:
    // Widths at least 1. Each repair is told to repairs (if any) as made, tagged with pass.
    StereoBlockFilter(const PassParameters& parameters,
                      const ExactScale& f,
                      const Stereo16Kernel& kernel,
                      RepairObserver* repairs,
                      int pass);

    // Room for the next frames (at most kMaxBlockFrames), as on file; valid until Add.
    std::uint32_t* Room(std::uint32_t frames);
    // Takes the first frames of the room, now filled, through detection and repair.
    void Add(std::uint32_t frames);

    // The frames that no later repair can reach and that were not handed out yet, oldest first,
    // as on file; valid until the next Room.
    std::span<const std::uint32_t> TakeFinished();
    // Every frame not handed out yet: the end of the pass.
    std::span<const std::uint32_t> TakeRest();

    std::uint32_t FramesAdded() const { return static_cast<std::uint32_t>(added_); }

    std::uint32_t LeftPops() const { return channels_[0].pops; }

    std::uint32_t RightPops() const { return channels_[1].pops; }

    static constexpr std::uint32_t kMaxBlockFrames = 16384;

    // Redraws one channel (0 left, 1 right) as a straight line from frame `start` to frame `end`
    // (start < end <= newest) when frame `newest` has just been read, placed as PlaceRepair says.
    // Public for its tests.
    void RepairPop(int channel, std::int64_t start, std::int64_t end, std::int64_t newest);

    // The working sample of channel at frame (2 - N .. the last frame added, not handed out).
    std::int16_t Work(int channel, std::int64_t frame) const;
    void SetWork(int channel, std::int64_t frame, std::int16_t value);

private:
    struct Channel
    {
        std::int64_t start = 0; // frame where the open pop's repair starts
        std::uint32_t pops = 0;
    };

    std::span<const std::uint32_t> HandOut(std::int64_t last);
    void Walk(std::uint32_t frames);
    void PopChanges(std::int64_t frame, int channel, bool hit);

    const std::int64_t H_;
    const std::int64_t W_;
    const std::int64_t N_;
    const std::int64_t startBack_; // a pop begun at frame k starts at k - startBack_
    const std::int64_t endBack_;   // a pop ended at frame k ends at k - endBack_
    const Stereo16Kernel& kernel_;
    const PopTestShape shape_;
    RepairObserver* repairs_;
    const int pass_;
    Channel channels_[2];

    // Frames base_ .. base_ + next_ - 1 are held, the last N - 1 of them (or the unfilled cells)
    // as history for the next block: their words, as on file, and two prefix sums each.
    // Only the history is initialised; the rest is written by each block before it is read.
    const std::size_t capacity_; // frames
    std::unique_ptr<std::uint32_t[]> words_;
    std::unique_ptr<std::uint32_t[]> prefix_;
    std::vector<std::uint8_t> hits_; // two lanes of the frame before the block, then the block's
    std::int64_t base_;
    std::size_t next_;
    std::int64_t added_ = 0;
    std::int64_t handedOut_ = 0;
    std::uint32_t lastRead_ = 0; // the last frame added, as read
};

} // namespace engine

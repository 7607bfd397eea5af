// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/ExactScale.h"
#include "engine/RepairObserver.h"
#include "engine/PassParameters.h"
#include "engine/SampleBlocks.h"
#include "wave/FormatChunk.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace engine {

// The detection and repair of one filter pass over frames of any layout processed (1 or 2
// channels of 16 or 24 bits), fed a block at a time: the same algorithm as StereoBlockFilter's,
// in portable code. Differences of 24-bit samples reach 2^24 - 1, so prefix sums are kept modulo
// 2^40 (see SplitPrefix), which holds every difference taken exactly in five bytes; a sum over at
// most 32767 frames is below 2^39, so its product with the factor's 24-bit mantissa stays below
// 2^63 and the pop test is exact in 64-bit integers. Frames are numbered from 1 in the pass; frames
// 2 - N .. 0 stand for the ring's cells that have not held a frame yet. A block whose region sums
// all stay below 2^31 (the usual case) is tested in 32 bits by the 16-bit stereo kernel of the
// processor, whose test is exact there, and needs no high halves: they are kept only while blocks
// need them, and otherwise rebuilt from the low halves (a frame's difference is below 2^32, so a
// high half grows by the low one's wraps). Detection sees the frames as read; repairs change only
// the bytes handed out, and reach only the last N frames, so a frame is handed out once N - 1 later
// frames have been added.
class SampleBlockFilter
{
public:
    // Widths at least 1 and at most 32767. Each repair is told to repairs (if any) as made,
    // tagged with pass; channel 1 is the only one of a mono file.
    SampleBlockFilter(const PassParameters& parameters,
                      const ExactScale& f,
                      wave::SampleLayout layout,
                      RepairObserver* repairs,
                      int pass);

    // Room for the next frames (at most BlockFrames()), as on file; valid until Add.
    std::uint8_t* Room(std::uint32_t frames);
    // Takes the first frames of the room, now filled, through detection and repair.
    void Add(std::uint32_t frames);

    // The frames that no later repair can reach and that were not handed out yet, oldest first,
    // as on file; valid until the next Room.
    std::span<const std::uint8_t> TakeFinished();
    // Every frame not handed out yet: the end of the pass.
    std::span<const std::uint8_t> TakeRest();

    std::uint32_t FramesAdded() const { return static_cast<std::uint32_t>(added_); }

    std::uint32_t LeftPops() const { return channels_[0].pops; }

    // 0 for a mono file.
    std::uint32_t RightPops() const { return channels_[1].pops; }

    // The longest block of any layout; a layout's own is BlockFrames().
    static constexpr std::uint32_t kMaxBlockFrames = 32768;

    // Region sums from this one on are tested in 64 bits.
    static constexpr std::uint64_t kWideSum = std::uint64_t{1} << 31;

    // Blocks this long (64 KiB of 16-bit mono, 96 KiB of 24-bit) are read and written straight
    // between the file's stream and the ring, past the stream's 64 KiB buffer, as 16-bit stereo
    // ones are.
    std::uint32_t BlockFrames() const
    {
        return kMaxBlockFrames / static_cast<std::uint32_t>(lanes_);
    }

    // Redraws one channel (0 left, 1 right) as a straight line from frame `start` to frame `end`
    // (start < end <= newest) when frame `newest` has just been read, placed as PlaceRepair says.
    // Public for its tests.
    void RepairPop(int channel, std::int64_t start, std::int64_t end, std::int64_t newest);

    // The working sample of channel at frame (2 - N .. the last frame added, not handed out).
    std::int32_t Work(int channel, std::int64_t frame) const;
    void SetWork(int channel, std::int64_t frame, std::int32_t value);

private:
    struct Channel
    {
        std::int64_t start = 0; // frame where the open pop's repair starts
        std::uint32_t pops = 0;
    };

    std::span<const std::uint8_t> HandOut(std::int64_t last);
    void Walk(std::uint32_t frames);
    void PopChanges(std::int64_t frame, int channel, bool hit);
    void WidenSums(std::size_t from, std::size_t to);
    std::uint8_t* SampleAt(int channel, std::int64_t frame) const;

    const std::int64_t H_;
    const std::int64_t W_;
    const std::int64_t N_;
    const std::int64_t startBack_; // a pop begun at frame k starts at k - startBack_
    const std::int64_t endBack_;   // a pop ended at frame k ends at k - endBack_
    const wave::SampleLayout layout_;
    const std::size_t lanes_; // one per channel
    const std::size_t frameBytes_;
    const Stereo16Kernel& narrowKernel_; // its pop test, while every sum is below 2^31
    const SampleBlocks& blocks_;
    const LayoutSums sums_;
    const PopTestShape shape_;
    RepairObserver* repairs_;
    const int pass_;
    Channel channels_[2];

    // Frames base_ .. base_ + next_ - 1 are held, the last N - 1 of them (or the unfilled cells)
    // as history for the next block: their bytes, as on file, and a prefix sum per lane each.
    // Where a block's sums are all below 2^31, the 16-bit stereo kernel's pop test takes them.
    const std::size_t capacity_; // frames
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::unique_ptr<std::uint32_t[]> lowPrefix_;
    std::unique_ptr<std::uint8_t[]> highPrefix_;
    // The cells whose high halves agree with each other (all the differences taken among them are
    // right); while keepHigh_, they reach next_ and the next block's sums extend them.
    std::size_t highFrom_ = 0;
    std::size_t highTo_;
    bool keepHigh_ = false;
    std::vector<std::uint8_t> hits_; // the lanes of the frame before the block, then the block's
    std::int32_t last_[2] = {0, 0};  // the last frame added, as read
    std::int64_t base_;
    std::size_t next_;
    std::int64_t added_ = 0;
    std::int64_t handedOut_ = 0;
};

} // namespace engine

// SPDX-License-Identifier: GPL-3.0-or-later
// The output written beside a pass: stretches copied from the input with the redrawn frames
// written over them must come out as exactly the frames the filter handed out, however the
// stretches and the redrawn frames fall, and a failure on either side must be told.

#include "engine/PatchedCopy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace engine_test {
namespace {

using engine::FrameRange;
using engine::PatchedCopy;

constexpr std::uint32_t kFrameBytes = 4;
constexpr std::uint64_t kInputStart = 44;
constexpr std::uint64_t kOutputStart = 58;

// An output that takes writes until it has taken `budget` bytes in all.
class FullingBackend : public platform::MemoryBackend
{
public:
    FullingBackend(std::shared_ptr<std::vector<std::byte>> bytes, std::size_t budget)
        : MemoryBackend(std::move(bytes))
        , budget_(budget)
    {}

    bool WriteAt(std::uint64_t offset, const void* data, std::size_t size) override
    {
        if (size > budget_) {
            return false;
        }
        budget_ -= size;
        return MemoryBackend::WriteAt(offset, data, size);
    }

private:
    std::size_t budget_;
};

struct Fixture
{
    explicit Fixture(std::uint32_t frames)
        : input(std::make_shared<std::vector<std::byte>>(kInputStart + frames * kFrameBytes))
        , output(std::make_shared<std::vector<std::byte>>())
    {
        std::mt19937 random(frames);
        for (std::byte& b : *input) {
            b = static_cast<std::byte>(random());
        }
        handedOut.assign(input->begin() + kInputStart, input->end());
    }

    // Redraws frames first..last of what the filter hands out (counted from 1).
    void Redraw(std::uint32_t first, std::uint32_t last, std::byte value)
    {
        std::memset(handedOut.data() + (first - 1) * kFrameBytes,
                    static_cast<int>(value),
                    (last - first + 1) * kFrameBytes);
    }

    std::vector<std::byte> Written() const
    {
        return {output->begin() + kOutputStart, output->end()};
    }

    std::shared_ptr<std::vector<std::byte>> input;
    std::shared_ptr<std::vector<std::byte>> output;
    std::vector<std::byte> handedOut;
};

// Hands out frames in the given counts, each piece with the redrawn ranges that fall in it.
PatchedCopy::End HandOut(Fixture& f,
                         platform::StreamBackend& in,
                         platform::StreamBackend& out,
                         const std::vector<std::uint32_t>& pieces,
                         engine::RedrawnFrames& redrawn)
{
    PatchedCopy copy(in, kInputStart, out, kOutputStart, kFrameBytes, false);
    std::uint32_t done = 0;
    for (const std::uint32_t n : pieces) {
        const std::span<const std::byte> bytes(f.handedOut.data() + done * kFrameBytes,
                                               n * kFrameBytes);
        if (!copy.Add(bytes, redrawn.Take(done + 1, done + n))) {
            break;
        }
        done += n;
    }
    return copy.Finish();
}

TEST(PatchedCopy, OutputHoldsTheHandedOutFramesHoweverPiecesAndRepairsFall)
{
    // Enough frames for several batches, so that the thread copies while frames are added.
    const std::uint32_t frames = 3 * PatchedCopy::kBatchBytes / kFrameBytes + 777;
    Fixture f(frames);
    engine::RedrawnFrames redrawn(nullptr);
    const std::vector<FrameRange> repairs{
        {1, 1},                // the first frame
        {1000, 1500},          // across the first piece's end
        {1200, 1300},          // inside another, told later
        {70000, 140000},       // across several pieces and a batch
        {frames - 10, frames}, // the last frames
    };
    for (const FrameRange& r : repairs) {
        f.Redraw(r.first, r.last, std::byte{0x5A});
        redrawn.Repaired(1, 1, r.first, r.last);
    }
    std::vector<std::uint32_t> pieces{1024, 3, 16384};
    for (std::uint32_t left = frames - 1024 - 3 - 16384; left > 0;) {
        const std::uint32_t n = std::min<std::uint32_t>(left, 16384 + left % 7);
        pieces.push_back(n);
        left -= n;
    }
    platform::MemoryBackend in(f.input);
    platform::MemoryBackend out(f.output);
    EXPECT_EQ(HandOut(f, in, out, pieces, redrawn), PatchedCopy::End::Done);
    EXPECT_EQ(f.Written(), f.handedOut);
    EXPECT_TRUE(redrawn.Take(1, frames).empty()) << "every redrawn frame was taken";
}

TEST(PatchedCopy, ManyRepairsAreHeldBackNoFurtherThanTheLimit)
{
    // Every other frame redrawn: the redrawn bytes pass the limit, and adding waits for the copy.
    const std::uint32_t frames = PatchedCopy::kMaxPendingPatchBytes / kFrameBytes * 3;
    Fixture f(frames);
    engine::RedrawnFrames redrawn(nullptr);
    for (std::uint32_t i = 1; i <= frames; i += 2) {
        f.Redraw(i, i, std::byte{0x11});
        redrawn.Repaired(1, 2, i, i);
    }
    platform::MemoryBackend in(f.input);
    platform::MemoryBackend out(f.output);
    EXPECT_EQ(HandOut(f, in, out, std::vector<std::uint32_t>(frames / 4096, 4096), redrawn),
              PatchedCopy::End::Done);
    EXPECT_EQ(f.Written(), f.handedOut);
}

TEST(PatchedCopy, AFullOutputAndAnInputCutShortAreTold)
{
    const std::uint32_t frames = 2 * PatchedCopy::kBatchBytes / kFrameBytes;
    {
        Fixture f(frames);
        engine::RedrawnFrames redrawn(nullptr);
        platform::MemoryBackend in(f.input);
        FullingBackend out(f.output, PatchedCopy::kBatchBytes / 2);
        EXPECT_EQ(HandOut(f, in, out, std::vector<std::uint32_t>(frames / 1024, 1024), redrawn),
                  PatchedCopy::End::Failed);
    }
    {
        // The input lost its last frames after the pass had read them.
        Fixture f(frames);
        engine::RedrawnFrames redrawn(nullptr);
        f.input->resize(f.input->size() - 10 * kFrameBytes);
        platform::MemoryBackend in(f.input);
        platform::MemoryBackend out(f.output);
        EXPECT_EQ(HandOut(f, in, out, std::vector<std::uint32_t>(frames / 1024, 1024), redrawn),
                  PatchedCopy::End::InputEnded);
    }
}

TEST(RedrawnFrames, TakesTheFramesOfAStretchMergedAndKeepsTheRest)
{
    int told = 0;

    struct Counting : engine::RepairObserver
    {
        explicit Counting(int& n)
            : n(n)
        {}

        void Repaired(int, int, std::uint32_t, std::uint32_t) override { ++n; }

        int& n;
    } next(told);

    engine::RedrawnFrames redrawn(&next);
    redrawn.Repaired(1, 1, 50, 60);
    redrawn.Repaired(1, 2, 10, 20);
    redrawn.Repaired(1, 1, 15, 30);  // overlaps the one before
    redrawn.Repaired(1, 2, 31, 35);  // touches it
    redrawn.Repaired(1, 1, 95, 120); // runs past the stretch
    EXPECT_EQ(told, 5) << "every repair goes on to the next observer";
    EXPECT_EQ(redrawn.Take(1, 100), (std::vector<FrameRange>{{10, 35}, {50, 60}, {95, 100}}));
    EXPECT_EQ(redrawn.Take(101, 200), (std::vector<FrameRange>{{101, 120}}));
    EXPECT_TRUE(redrawn.Take(201, 300).empty());
}

} // namespace
} // namespace engine_test

#include "EngineFixtures.h"

#include <gtest/gtest.h>

namespace engine_test {
namespace {

using engine::SampleFrame;
using engine::TFilterThread;

// A ring of cells holding frames first.. in order from cell 0, unfilled cells after them.
class RepairPopTest : public testing::Test
{
protected:
    void Fill(std::size_t size, std::uint32_t frames, std::uint32_t firstFrame = 1)
    {
        ring.assign(size, SampleFrame{});
        for (std::uint32_t i = 0; i < frames; ++i) {
            ring[i].FrameNumber = firstFrame + i;
        }
        job->RingFirst = ring.data();
        job->RingLast = ring.data() + size - 1;
    }

    ScriptedServices services;
    RecordingStatus status;
    std::unique_ptr<TFilterThread> job = PrepareJob(1, {{5, 2, 80}}, "a.wav", "b.wav", status);
    std::vector<SampleFrame> ring;
};

TEST_F(RepairPopTest, LineFromMinus30000To30000OverSixtyFrames)
{
    Fill(100, 100);
    ring[10].WorkLeft = -30000;
    ring[70].WorkLeft = 30000;
    ring[40].WorkRight = 1234;
    TFilterThread::RepairPop(*job, 1, &ring[10], &ring[70]);
    EXPECT_EQ(ring[10].WorkLeft, -30000) << "the start keeps its value";
    for (int j = 1; j <= 60; ++j) {
        EXPECT_EQ(ring[10 + j].WorkLeft, -30000 + 1000 * j);
    }
    EXPECT_EQ(ring[40].WorkRight, 1234) << "only the one channel changes";
}

TEST_F(RepairPopTest, EndMovesTowardTheStartByTheRemainder)
{
    Fill(20, 20);
    ring[2].WorkRight = 0;
    ring[5].WorkRight = 10; // step 10 / 3 = 3
    TFilterThread::RepairPop(*job, 2, &ring[2], &ring[5]);
    EXPECT_EQ(ring[3].WorkRight, 3);
    EXPECT_EQ(ring[4].WorkRight, 6);
    EXPECT_EQ(ring[5].WorkRight, 9);
}

TEST_F(RepairPopTest, SpanZeroChangesNothing)
{
    Fill(20, 20);
    ring[7].WorkLeft = 500;
    const auto before = ring;
    TFilterThread::RepairPop(*job, 1, &ring[7], &ring[7]);
    for (std::size_t i = 0; i < ring.size(); ++i) {
        EXPECT_EQ(ring[i].WorkLeft, before[i].WorkLeft);
    }
}

TEST_F(RepairPopTest, RefilledStartMovesOnToTheOldestFrame)
{
    // Frames 31..40 in cells 0..9, frames 21..30 in cells 10..19: cell 10 holds the oldest.
    Fill(20, 0);
    for (std::uint32_t i = 0; i < 20; ++i) {
        ring[i].FrameNumber = i <= 9 ? 31 + i : 21 + (i - 10);
        ring[i].WorkLeft = static_cast<std::int16_t>(100 * i);
    }
    // Start remembered at cell 9, since refilled with frame 40; the end is cell 8 (frame 39).
    TFilterThread::RepairPop(*job, 1, &ring[9], &ring[8]);
    // The start moves forward to the first cell whose frame is not newer than the end's: cell 10.
    const int s = ring[10].WorkLeft;
    const int step = (ring[8].WorkLeft - s) / 18;
    for (int j = 1; j <= 18; ++j) {
        EXPECT_EQ(ring[(10 + j) % 20].WorkLeft, s + j * step) << j;
    }
}

TEST_F(RepairPopTest, UnfilledStartWritesFromTheStartOnward)
{
    // Frames 1..5 in cells 0..4; the start is the empty cell 8 (frame 0), the end frame 3.
    Fill(10, 5);
    ring[2].WorkLeft = 300;
    ring[8].WorkLeft = 0;
    TFilterThread::RepairPop(*job, 1, &ring[8], &ring[2]);
    // span 3: cells 9, 0, 1 get 100, 200, 300; the end cell itself is not reached.
    EXPECT_EQ(ring[9].WorkLeft, 100);
    EXPECT_EQ(ring[0].WorkLeft, 200);
    EXPECT_EQ(ring[1].WorkLeft, 300);
    EXPECT_EQ(ring[2].WorkLeft, 300);
}

} // namespace
} // namespace engine_test

// SPDX-License-Identifier: GPL-3.0-or-later
#include "EngineFixtures.h"
#include "engine/StereoBlockFilter.h"
#include "engine/kernels/KernelChoice.h"

#include <gtest/gtest.h>

namespace engine_test {
namespace {

using engine::StereoBlockFilter;

// A filter whose ring of N = 2H + W frames holds `frames` silent frames: silence finds no pop, so
// every working value is set by the test.
struct SilentPass
{
    SilentPass(std::int32_t H, std::int32_t W, std::uint32_t frames)
        : filter({H, W, 80}, engine::ExactScale(1.0f), engine::PassKernel(), &repairs, 1)
    {
        std::fill_n(filter.Room(frames), frames, 0u);
        filter.Add(frames);
    }

    void Repair(int channel, std::int64_t start, std::int64_t end)
    {
        filter.RepairPop(channel, start, end, filter.FramesAdded());
    }

    RecordingRepairs repairs;
    StereoBlockFilter filter;
};

constexpr int kLeft = 0;
constexpr int kRight = 1;

TEST(RepairPopTest, LineFromMinus30000To30000OverSixtyFrames)
{
    SilentPass pass(40, 20, 100);
    pass.filter.SetWork(kLeft, 11, -30000);
    pass.filter.SetWork(kLeft, 71, 30000);
    pass.filter.SetWork(kRight, 41, 1234);
    pass.Repair(kLeft, 11, 71);
    EXPECT_EQ(pass.filter.Work(kLeft, 11), -30000) << "the start keeps its value";
    for (int j = 1; j <= 60; ++j) {
        EXPECT_EQ(pass.filter.Work(kLeft, 11 + j), -30000 + 1000 * j);
    }
    EXPECT_EQ(pass.filter.Work(kRight, 41), 1234) << "only the one channel changes";
    EXPECT_EQ(pass.repairs.repairs, (std::vector<Repair>{{1, 1, 12, 71}}));
}

TEST(RepairPopTest, EndMovesTowardTheStartByTheRemainder)
{
    SilentPass pass(5, 10, 20);
    pass.filter.SetWork(kRight, 6, 10); // step 10 / 3 = 3
    pass.Repair(kRight, 3, 6);
    EXPECT_EQ(pass.filter.Work(kRight, 4), 3);
    EXPECT_EQ(pass.filter.Work(kRight, 5), 6);
    EXPECT_EQ(pass.filter.Work(kRight, 6), 9);
}

TEST(RepairPopTest, RefilledStartOnTheEndChangesNothing)
{
    // Frames 21..40 in the ring of 20: frame 20's cell now holds frame 40, the end itself.
    SilentPass pass(5, 10, 40);
    for (int k = 21; k <= 40; ++k) {
        pass.filter.SetWork(kLeft, k, static_cast<std::int16_t>(100 * k));
    }
    pass.Repair(kLeft, 20, 40);
    for (int k = 21; k <= 40; ++k) {
        EXPECT_EQ(pass.filter.Work(kLeft, k), 100 * k);
    }
    EXPECT_TRUE(pass.repairs.repairs.empty());
}

TEST(RepairPopTest, RefilledStartPastTheEndMovesOnToTheOldestFrame)
{
    // Frame 20's cell now holds frame 40, newer than the end (frame 39): the start comes to rest
    // on the oldest frame of the ring, 21.
    SilentPass pass(5, 10, 40);
    for (int k = 21; k <= 40; ++k) {
        pass.filter.SetWork(kLeft, k, static_cast<std::int16_t>(100 * (k - 20) + k % 3));
    }
    const int s = pass.filter.Work(kLeft, 21);
    const int step = (pass.filter.Work(kLeft, 39) - s) / 18;
    pass.Repair(kLeft, 20, 39);
    for (int j = 1; j <= 18; ++j) {
        EXPECT_EQ(pass.filter.Work(kLeft, 21 + j), s + j * step) << j;
    }
    EXPECT_EQ(pass.repairs.repairs, (std::vector<Repair>{{1, 1, 22, 39}}));
}

TEST(RepairPopTest, UnfilledStartWritesFromTheStartOnward)
{
    // Frames 1..5 in a ring of 10; the start is the empty cell that frame 10 will fill (frame -1
    // here, frame number 0), the end frame 3.
    SilentPass pass(3, 4, 5);
    pass.filter.SetWork(kLeft, 3, 300);
    pass.Repair(kLeft, -1, 3);
    // span 3: frames 0, 1, 2 get 100, 200, 300; the end itself is not reached.
    EXPECT_EQ(pass.filter.Work(kLeft, 0), 100);
    EXPECT_EQ(pass.filter.Work(kLeft, 1), 200);
    EXPECT_EQ(pass.filter.Work(kLeft, 2), 300);
    EXPECT_EQ(pass.filter.Work(kLeft, 3), 300);
    EXPECT_EQ(pass.repairs.repairs, (std::vector<Repair>{{1, 1, 1, 2}})) << "real frames only";
}

} // namespace
} // namespace engine_test

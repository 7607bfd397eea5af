// SPDX-License-Identifier: GPL-3.0-or-later
#include "review/RepairRecord.h"

#include "tests/engine/EngineFixtures.h"
#include "tests/review/RepairedRecording.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using review::Repair;

// Repairs handed over while the job's thread still adds more are neither lost nor doubled.
TEST(RepairRecorder, HandsOverEveryRepairOnceWhileTheJobRuns)
{
    review::RepairRecorder recorder;
    constexpr std::uint32_t kCount = 20000;
    std::thread job([&] {
        for (std::uint32_t i = 1; i <= kCount; ++i) {
            // The values follow from i so that the check can work them out again: i = 4 gives pass
            // 2, channel 1 and frames 4 to 9.
            recorder.Repaired(1 + static_cast<int>(i % 3), 1 + static_cast<int>(i % 2), i, i + 5);
        }
    });
    std::vector<Repair> taken;
    // Polls without waiting, and empty answers are fine. A lost repair would keep this loop from
    // ending, so that fault shows as a hang and not as a failed check.
    while (taken.size() < kCount) {
        const auto more = recorder.Take();
        taken.insert(taken.end(), more.begin(), more.end());
    }
    // The thread must have ended before the last Take, so that nothing can be added after it. A
    // std::thread destroyed without a join would also end the program.
    job.join();
    EXPECT_TRUE(recorder.Take().empty());
    for (std::uint32_t i = 1; i <= kCount; ++i) {
        // Repairs must come out in the order they went in. Repair holds the channel before the
        // pass, while Repaired takes the pass first.
        ASSERT_EQ(taken[i - 1],
                  (Repair{i, i + 5, 1 + static_cast<int>(i % 2), 1 + static_cast<int>(i % 3)}));
    }
}

struct Clicks
{
    const char* name;
    int passes;
    // Clicks are counted from 0, repairs from 1.
    std::vector<std::size_t> left;
    std::vector<std::size_t> right;
};

class RecordOfAJob : public testing::TestWithParam<Clicks>
{
};

// What a real job records covers each click in its own channel, pass 1 finding them all.
TEST_P(RecordOfAJob, CoversEveryClickInItsChannel)
{
    const Clicks& c = GetParam();
    engine_test::TempDir dir;
    const auto recording =
        review_test::MakeRepairedRecording(dir.path(), 30000, c.left, c.right, c.passes);
    for (int channel = 1; channel <= 2; ++channel) {
        const auto& clicks = channel == 1 ? c.left : c.right;
        std::size_t pass1 = 0;
        for (const Repair& r : recording.repairs) {
            // The comparison counts as 1 or 0, so this adds up the channel's repairs from pass 1.
            pass1 += r.pass == 1 && r.channel == channel;
            EXPECT_LE(r.first, r.last);
            // Frames count from 1 with the last one included, so last may equal the number of
            // frames.
            EXPECT_LE(r.last, recording.frames);
        }
        // Together with the search below, this asks for one repair per click in pass 1, with no
        // extra ones elsewhere. Repairs of later passes are not counted.
        EXPECT_EQ(pass1, clicks.size()) << "channel " << channel;
        for (const std::size_t click : clicks) {
            // The click at index 5000 is frame 5001.
            const std::uint32_t frame = static_cast<std::uint32_t>(click) + 1;
            EXPECT_TRUE(std::any_of(recording.repairs.begin(),
                                    recording.repairs.end(),
                                    [&](const Repair& r) {
                                        // The repair has to contain the click but may be wider, so
                                        // its exact bounds are left open.
                                        return r.channel == channel && r.pass == 1 &&
                                               r.first <= frame && frame <= r.last;
                                    }))
                << "click at frame " << frame;
        }
    }
}

// ThreePasses puts a click at 6000 in both channels, so a repair recorded for the wrong channel
// upsets both counts.
INSTANTIATE_TEST_SUITE_P(Jobs,
                         RecordOfAJob,
                         testing::Values(Clicks{"OnePass", 1, {5000, 12000, 20000}, {7000, 25000}},
                                         Clicks{"ThreePasses", 3, {6000}, {6000, 18000}}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

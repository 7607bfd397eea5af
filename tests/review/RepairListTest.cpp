// SPDX-License-Identifier: GPL-3.0-or-later
#include "review/RepairList.h"

#include <gtest/gtest.h>

namespace {

using review::Repair;
using review::RepairList;

// Checks the list of repairs behind a view with tick boxes, the stepping from row to row, and the
// texts for times and durations. A list sorts what it is given, and rows are then addressed by
// index: SetKept marks them, TakenBack and KeptRepairs split them by mark, and DropTakenBack
// removes the marked ones, which renumbers the rest.
TEST(RepairList, ListsByTimeAndTakesBackTheUnticked)
{
    // Given out of order, with two repairs of the same frames, so that the channel has to settle
    // the tie: left before right.
    RepairList list({{900, 910, 1, 2}, {100, 120, 2, 1}, {100, 120, 1, 1}, {500, 530, 2, 1}});
    ASSERT_EQ(list.Count(), 4u);
    EXPECT_EQ(list.At(0), (Repair{100, 120, 1, 1}));
    EXPECT_EQ(list.At(1), (Repair{100, 120, 2, 1}));
    EXPECT_EQ(list.At(3), (Repair{900, 910, 1, 2}));
    EXPECT_FALSE(list.AnyTakenBack());

    list.SetKept(1, false);
    list.SetKept(3, false);
    EXPECT_TRUE(list.AnyTakenBack());
    EXPECT_EQ(list.TakenBack(), (std::vector<Repair>{{100, 120, 2, 1}, {900, 910, 1, 2}}));
    EXPECT_EQ(list.KeptRepairs(), (std::vector<Repair>{{100, 120, 1, 1}, {500, 530, 2, 1}}));

    list.DropTakenBack();
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_FALSE(list.AnyTakenBack());
    // This repair was row 2 until row 1 was dropped.
    EXPECT_EQ(list.At(1), (Repair{500, 530, 2, 1}));
}

TEST(RepairList, StepsStopAtTheEnds)
{
    using review::StepRow;
    // With no current row, a step forward enters at the first row and a step back at the last.
    EXPECT_EQ(StepRow(3, std::nullopt, true), 0u);
    EXPECT_EQ(StepRow(3, std::nullopt, false), 2u);
    EXPECT_EQ(StepRow(3, 0, true), 1u);
    EXPECT_EQ(StepRow(3, 1, false), 0u);
    // Past either end there is no row to go to; stepping does not wrap round.
    EXPECT_EQ(StepRow(3, 2, true), std::nullopt);
    EXPECT_EQ(StepRow(3, 0, false), std::nullopt);
    EXPECT_EQ(StepRow(0, std::nullopt, true), std::nullopt);
}

struct Shown
{
    std::uint32_t frames;
    std::uint32_t rate;
    const char* time;     // of a repair starting at frame frames + 1
    const char* duration; // of a repair frames long
};

class RepairTexts : public testing::TestWithParam<Shown>
{
};

TEST_P(RepairTexts, GiveTimeAndMilliseconds)
{
    const Shown& s = GetParam();
    // Frames count from 1, so a repair with this many frames before it starts one later.
    EXPECT_EQ(review::TimeText(s.frames + 1, s.rate), s.time);
    EXPECT_EQ(review::MillisecondsText(s.frames, s.rate), s.duration);
}

// 44099 / 44100 s is 0.99998, which must carry into the seconds as 1.0000. One frame at 8000 Hz is
// exactly 0.125 ms, and the half rounds up to 0.13.
INSTANTIATE_TEST_SUITE_P(Rates,
                         RepairTexts,
                         testing::Values(Shown{0, 44100, "0:00:00.0000", "0.00"},
                                         Shown{25, 44100, "0:00:00.0006", "0.57"},
                                         Shown{44099, 44100, "0:00:01.0000", "999.98"},
                                         Shown{2738700, 44100, "0:01:02.1020", "62102.04"},
                                         Shown{172800000, 48000, "1:00:00.0000", "3600000.00"},
                                         Shown{1, 8000, "0:00:00.0001", "0.13"},
                                         Shown{2, 20000, "0:00:00.0001", "0.10"}));

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#include "review/Labels.h"

#include <gtest/gtest.h>

namespace {

using review::ParseLabels;
using review::Repair;

struct RoundTrip
{
    const char* name;
    Repair repair;
    std::uint32_t rate;
};

class LabelsRoundTrip : public testing::TestWithParam<RoundTrip>
{
};

// Every frame range written at any common rate reads back as the very same frames.
TEST_P(LabelsRoundTrip, ReadsBackTheFramesWritten)
{
    const RoundTrip& c = GetParam();
    const std::string line =
        review::LabelLine(c.repair.pass, c.repair.channel, c.repair.first, c.repair.last, c.rate);
    const auto parsed = ParseLabels(line, c.rate, 2);
    ASSERT_EQ(parsed.error, "");
    ASSERT_EQ(parsed.repairs.size(), 1u);
    EXPECT_EQ(parsed.repairs[0], c.repair);
}

INSTANTIATE_TEST_SUITE_P(
    Rates,
    LabelsRoundTrip,
    testing::Values(RoundTrip{"FirstFrameOfTheFile", {1, 25, 1, 1}, 44100},
                    RoundTrip{"OneFrame", {44101, 44101, 2, 1}, 44100},
                    RoundTrip{"Pass3Right", {1000001, 1000040, 2, 3}, 48000},
                    RoundTrip{"HighRate", {7654321, 7654400, 1, 2}, 192000},
                    RoundTrip{"NearMegahertz", {999983, 1000100, 1, 2}, 999999},
                    RoundTrip{"OddRate", {12345, 12399, 2, 1}, 11025},
                    RoundTrip{
                        "LastFrameOfAFourGigabyteFile", {4294967000u, 4294967295u, 1, 1}, 44100},
                    RoundTrip{"LowRate", {3, 9, 1, 2}, 8000},
                    RoundTrip{"ManualRepair", {44101, 44110, 2, review::kManualPass}, 44100},
                    RoundTrip{"OneMegahertz", {999999, 1000001, 1, 1}, 1000000},
                    RoundTrip{"SuperAudio", {2822399, 2822401, 2, 1}, 2822400},
                    RoundTrip{"HighestRate", {4294967294u, 4294967295u, 2, 1}, 4294967295u}),
    [](const auto& info) { return std::string(info.param.name); });

// At every rate, however high, each frame boundary is written with a last digit shorter than a
// frame, so that one frame apart reads back one frame apart.
TEST(Labels, EveryFrameBoundaryReadsBackAtEveryRate)
{
    for (const std::uint32_t rate : {44100u, 999999u, 1000000u, 2822400u, 5644800u, 4294967295u}) {
        for (std::uint32_t first = 1; first < 20000; first += 1) {
            const std::string line = review::LabelLine(1, 1, first, first, rate);
            const auto parsed = ParseLabels(line, rate, 2);
            ASSERT_EQ(parsed.repairs, (std::vector<Repair>{{first, first, 1, 1}}))
                << rate << " Hz: " << line;
        }
    }
    EXPECT_EQ(review::LabelLine(1, 1, 2822401, 2822401, 2822400),
              "1.0000000\t1.0000004\tpass 1 left\n");
    EXPECT_EQ(review::LabelLine(1, 1, 44101, 44140, 44100), "1.000000\t1.000907\tpass 1 left\n");
}

// A file of one channel has no right channel for a label to name.
TEST(Labels, RightChannelOfAMonoFileIsRefused)
{
    EXPECT_EQ(ParseLabels("0.1\t0.2\tpass 1 left\n", 1000, 1).repairs,
              (std::vector<Repair>{{101, 200, 1, 1}}));
    const auto parsed = ParseLabels("0.1\t0.2\tpass 1 left\n0.3\t0.4\tpass 2 right\n", 1000, 1);
    EXPECT_EQ(parsed.error,
              "line 2: the recording has one channel (mono), so it has no right channel");
    EXPECT_TRUE(parsed.repairs.empty());
}

TEST(Labels, ManyLinesKeepTheirOrder)
{
    const std::vector<Repair> repairs{{500, 520, 2, 2}, {100, 124, 1, 1}, {300, 330, 2, 1}};
    EXPECT_EQ(ParseLabels(review::LabelsText(repairs, 44100), 44100, 2).repairs, repairs);
}

struct Edited
{
    const char* name;
    const char* text;
    std::vector<Repair> repairs;
};

class LabelsEditedByHand : public testing::TestWithParam<Edited>
{
};

TEST_P(LabelsEditedByHand, AreRead)
{
    const auto parsed = ParseLabels(GetParam().text, 1000, 2);
    EXPECT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.repairs, GetParam().repairs);
}

INSTANTIATE_TEST_SUITE_P(
    Forms,
    LabelsEditedByHand,
    testing::Values(
        Edited{"FewerDecimals", "1.5\t2\tpass 1 left\n", {{1501, 2000, 1, 1}}},
        Edited{"NoFinalLineFeed", "0.000\t0.010\tpass 2 right", {{1, 10, 2, 2}}},
        Edited{"CarriageReturns",
               "0.1\t0.2\tpass 1 left\r\n0.3\t0.4\tpass 3 right\r\n",
               {{101, 200, 1, 1}, {301, 400, 2, 3}}},
        Edited{"EmptyLines", "\n0.1\t0.2\tpass 1 left\n\n\n", {{101, 200, 1, 1}}},
        Edited{"RoundedToTheNearestFrame", "0.1004\t0.1996\tpass 1 left\n", {{101, 200, 1, 1}}},
        Edited{
            "MoreDecimalsThanNanoseconds", "0.0009999999999\t0.002\tpass 1 left\n", {{2, 2, 1, 1}}},
        Edited{"Empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct Broken
{
    const char* name;
    const char* text;
    const char* error;
};

class LabelsThatCannotBeRead : public testing::TestWithParam<Broken>
{
};

TEST_P(LabelsThatCannotBeRead, NameTheLineAndTheReason)
{
    const auto parsed = ParseLabels(GetParam().text, 1000, 2);
    EXPECT_EQ(parsed.error, GetParam().error);
    EXPECT_TRUE(parsed.repairs.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Lines,
    LabelsThatCannotBeRead,
    testing::Values(
        Broken{"SpacesForTabs",
               "0.1 0.2 pass 1 left\n",
               "line 1: expected start, end and label separated by tabs"},
        Broken{"NegativeTime",
               "0.1\t0.2\tpass 1 left\n-0.1\t0.2\tpass 1 left\n",
               "line 2: the times must be seconds such as 1.000907"},
        Broken{"TextForTime",
               "\n\nabc\t0.2\tpass 1 left\n",
               "line 3: the times must be seconds such as 1.000907"},
        Broken{"JustAPoint",
               ".\t0.2\tpass 1 left\n",
               "line 1: the times must be seconds such as 1.000907"},
        Broken{
            "NoChannel",
            "0.1\t0.2\tpass 1\n",
            "line 1: the label must be \"pass 1 left\" or the like (pass 1 to 3, left or right)"},
        Broken{
            "PassFour",
            "0.1\t0.2\tpass 4 left\n",
            "line 1: the label must be \"pass 1 left\" or the like (pass 1 to 3, left or right)"},
        Broken{"Backwards",
               "0.3\t0.2\tpass 1 left\n",
               "line 1: the span ends before a whole frame has begun"},
        Broken{"ShorterThanAFrame",
               "0.1001\t0.1003\tpass 1 left\n",
               "line 1: the span ends before a whole frame has begun"},
        Broken{"PastAnyFile",
               "0.1\t4294968\tpass 1 left\n",
               "line 1: the span lies beyond the end of any WAV file"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

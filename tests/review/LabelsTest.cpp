// SPDX-License-Identifier: GPL-3.0-or-later
#include "review/Labels.h"

#include <gtest/gtest.h>

namespace {

using review::ParseLabels;
using review::Repair;

// Checks that repairs written as tab-separated label lines read back unchanged, and that
// hand-edited or broken text gives the expected repairs or error. A repair lists first frame, last
// frame, channel and pass; frames count from 1 and both ends belong to it, so it is written from
// (first - 1) / rate to last / rate seconds. LabelLine and LabelsText make the text; ParseLabels
// needs the rate and channel count again, because the text carries neither. The tests share no
// state, and each parameterised one draws its rows from the table after it.
struct RoundTrip
{
    // Becomes the suffix of the test's name, so GoogleTest needs it unique in its table and made
    // of letters and digits.
    const char* name;
    Repair repair;
    std::uint32_t rate;
    // Stereo unless a row says otherwise, so only the mono rows at the end of the table give it.
    int channels = 2;
};

class LabelsRoundTrip : public testing::TestWithParam<RoundTrip>
{
};

// Every frame range written at any common rate reads back as the very same frames.
TEST_P(LabelsRoundTrip, ReadsBackTheFramesWritten)
{
    const RoundTrip& c = GetParam();
    const std::string line = review::LabelLine(
        c.repair.pass, c.repair.channel, c.repair.first, c.repair.last, c.rate, c.channels);
    const auto parsed = ParseLabels(line, c.rate, c.channels);
    // Checked first and fatally: after a refusal there would be no repairs[0] to compare.
    ASSERT_EQ(parsed.error, "");
    ASSERT_EQ(parsed.repairs.size(), 1u);
    EXPECT_EQ(parsed.repairs[0], c.repair);
}

// The rows crowd the points where rounding could move a frame: the first and last frame numbers,
// and rates on both sides of 1 MHz. OneFrame, for instance, is 44100 / 44100 = 1.000000 to 44101 /
// 44100 = 1.000023 seconds; times 44100 the end is 44101.01, which rounds back to frame 44101.
INSTANTIATE_TEST_SUITE_P(
    Rates,
    LabelsRoundTrip,
    testing::Values(RoundTrip{"FirstFrameOfTheFile", {1, 25, 1, 1}, 44100},
                    RoundTrip{"OneFrame", {44101, 44101, 2, 1}, 44100},
                    RoundTrip{"Pass3Right", {1000001, 1000040, 2, 3}, 48000},
                    RoundTrip{"ThumpsLeft", {501, 700, 1, 4}, 44100},
                    RoundTrip{"CrackleRight", {9, 10, 2, 5}, 44100},
                    RoundTrip{"HighRate", {7654321, 7654400, 1, 2}, 192000},
                    RoundTrip{"NearMegahertz", {999983, 1000100, 1, 2}, 999999},
                    RoundTrip{"OddRate", {12345, 12399, 2, 1}, 11025},
                    RoundTrip{
                        "LastFrameOfAFourGigabyteFile", {4294967000u, 4294967295u, 1, 1}, 44100},
                    RoundTrip{"LowRate", {3, 9, 1, 2}, 8000},
                    RoundTrip{"ManualRepair", {44101, 44110, 2, review::kManualPass}, 44100},
                    RoundTrip{"OneMegahertz", {999999, 1000001, 1, 1}, 1000000},
                    RoundTrip{"SuperAudio", {2822399, 2822401, 2, 1}, 2822400},
                    RoundTrip{"HighestRate", {4294967294u, 4294967295u, 2, 1}, 4294967295u},
                    RoundTrip{"Mono", {44101, 44140, 1, 2}, 44100, 1},
                    RoundTrip{"MonoManual", {3, 9, 1, review::kManualPass}, 8000, 1},
                    RoundTrip{"MonoSuperAudio", {2822399, 2822401, 1, 1}, 2822400, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// At every rate, however high, each frame boundary is written with a last digit shorter than a
// frame, so that one frame apart reads back one frame apart.
TEST(Labels, EveryFrameBoundaryReadsBackAtEveryRate)
{
    // 999999 and 1000000 straddle the rate at which a microsecond stops being shorter than a
    // frame. At 4294967295 Hz a frame lasts about 0.23 ns, so even nine decimals would run
    // neighbouring frames together.
    for (const std::uint32_t rate : {44100u, 999999u, 1000000u, 2822400u, 5644800u, 4294967295u}) {
        for (std::uint32_t first = 1; first < 20000; first += 1) {
            const std::string line = review::LabelLine(1, 1, first, first, rate, 2);
            const auto parsed = ParseLabels(line, rate, 2);
            ASSERT_EQ(parsed.repairs, (std::vector<Repair>{{first, first, 1, 1}}))
                << rate << " Hz: " << line;
        }
    }
    // One frame here is about 0.00000035 s, so the end, 2822401 / 2822400, needs the seventh
    // decimal; with six, both times would read 1.000000. At 44100 Hz six are enough.
    EXPECT_EQ(review::LabelLine(1, 1, 2822401, 2822401, 2822400, 2),
              "1.0000000\t1.0000004\tpass 1 left\n");
    EXPECT_EQ(review::LabelLine(1, 1, 44101, 44140, 44100, 2), "1.000000\t1.000907\tpass 1 left\n");
}

// What each label writer puts for a channel: "left" and "right" of a stereo file, "mono" for the
// one channel of a mono file.
TEST(Labels, MonoFilesNameTheirOneChannelMono)
{
    EXPECT_EQ(review::LabelLine(2, 1, 44101, 44140, 44100, 1), "1.000000\t1.000907\tpass 2 mono\n");
    // At 1000 Hz frame 101 begins after 100 frames, at 0.1 s, and frame 200 ends at 0.2 s. The
    // manual pass is written as a word, without a number.
    EXPECT_EQ(review::LabelsText({{101, 200, 1, review::kManualPass}, {301, 400, 1, 3}}, 1000, 1),
              "0.100000\t0.200000\tmanual mono\n0.300000\t0.400000\tpass 3 mono\n");
    EXPECT_EQ(review::LabelsText({{101, 200, 1, 1}, {301, 400, 2, 1}}, 1000, 2),
              "0.100000\t0.200000\tpass 1 left\n0.300000\t0.400000\tpass 1 right\n");
}

// Channels count from 1, which leaves 0 free to mark a refused label.
struct ChannelCase
{
    const char* name;
    const char* label;
    int channels;
    int channel;       // the channel read, or 0 when the line is refused
    const char* error; // after "line 2: ", when refused
};

class LabelChannels : public testing::TestWithParam<ChannelCase>
{
};

// Each channel name against each channel count, on the second line of a file: "mono" only in a
// mono file, "right" only in a stereo one, "left" in both (a mono file's labels were written
// "left" before "mono").
TEST_P(LabelChannels, ReadOnlyWhereTheRecordingHasTheChannel)
{
    const ChannelCase& c = GetParam();
    const std::string text = std::string("0.1\t0.2\tpass 1 left\n0.3\t0.4\t") + c.label + "\n";
    const auto parsed = ParseLabels(text, 1000, c.channels);
    // Refusal is all or nothing: the good first line yields no repair either.
    if (c.channel == 0) {
        EXPECT_EQ(parsed.error, std::string("line 2: ") + c.error);
        EXPECT_TRUE(parsed.repairs.empty());
        return;
    }
    EXPECT_EQ(parsed.error, "");
    // The expected pass comes from the label's first word, so a row in the table must say either
    // "manual" or "pass 2".
    const int pass = std::string_view(c.label).starts_with("manual") ? review::kManualPass : 2;
    EXPECT_EQ(parsed.repairs, (std::vector<Repair>{{101, 200, 1, 1}, {301, 400, c.channel, pass}}));
}

// Compared whole, after the line number, so rewording a message in the parser means changing it
// here too.
constexpr const char* kNoRight = "the recording has one channel (mono), so it has no right channel";
constexpr const char* kNoMono =
    "the recording has two channels (stereo), so the label must name left or right, not mono";

// Both refused pairings, mono in a stereo file and right in a mono one, are tried with a numbered
// pass and with "manual", since the channel check must not depend on the kind of pass.
INSTANTIATE_TEST_SUITE_P(
    Channels,
    LabelChannels,
    testing::Values(ChannelCase{"LeftOfStereo", "pass 2 left", 2, 1, ""},
                    ChannelCase{"RightOfStereo", "pass 2 right", 2, 2, ""},
                    ChannelCase{"MonoOfStereo", "pass 2 mono", 2, 0, kNoMono},
                    ChannelCase{"ManualMonoOfStereo", "manual mono", 2, 0, kNoMono},
                    ChannelCase{"MonoOfMono", "pass 2 mono", 1, 1, ""},
                    ChannelCase{"ManualMonoOfMono", "manual mono", 1, 1, ""},
                    ChannelCase{"LeftOfMono", "pass 2 left", 1, 1, ""},
                    ChannelCase{"ManualLeftOfMono", "manual left", 1, 1, ""},
                    ChannelCase{"RightOfMono", "pass 2 right", 1, 0, kNoRight},
                    ChannelCase{"ManualRightOfMono", "manual right", 1, 0, kNoRight}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Labels, ManyLinesKeepTheirOrder)
{
    // Deliberately out of time order: if the writer or the reader sorted by start, frame 100 would
    // come first and the comparison would fail.
    const std::vector<Repair> repairs{{500, 520, 2, 2}, {100, 124, 1, 1}, {300, 330, 2, 1}};
    EXPECT_EQ(ParseLabels(review::LabelsText(repairs, 44100, 2), 44100, 2).repairs, repairs);
}

// Text as a person might leave it, with the repairs it must still give; no row expects an error.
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
    // At 1000 Hz a frame is one millisecond, so the tables can be checked by eye: 0.1 to 0.2 is
    // frames 101 to 200.
    const auto parsed = ParseLabels(GetParam().text, 1000, 2);
    EXPECT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.repairs, GetParam().repairs);
}

// Times round to the nearest frame boundary: 0.1004 s is 100.4 frames, so 100 and first frame 101;
// 0.1996 s is 199.6, so last frame 200. 0.0009999999999 s likewise rounds to boundary 1, giving
// first frame 2. Thumps read as pass 4 and crackle as pass 5, and an empty text is a valid list of
// nothing.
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
        Edited{"ModelPasses",
               "0.1\t0.2\tcrackle left\n0.3\t0.4\tthumps right\n",
               {{101, 200, 1, 5}, {301, 400, 2, 4}}},
        Edited{"Empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Text that must be refused, with the complete message, line number included.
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
    // Holds for NegativeTime too, where a valid line comes before the broken one.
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
        Broken{"NoChannel",
               "0.1\t0.2\tpass 1\n",
               "line 1: the label must be \"pass 1 left\" or the like (pass 1 to 3, thumps or "
               "crackle; left or right, mono for a file of one channel)"},
        Broken{"PassFour",
               "0.1\t0.2\tpass 4 left\n",
               "line 1: the label must be \"pass 1 left\" or the like (pass 1 to 3, thumps or "
               "crackle; left or right, mono for a file of one channel)"},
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

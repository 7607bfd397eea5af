// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/PresetValue.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::PassParameters;
using presets::PresetNumbers;
using presets::RestorationChoice;
using presets::RestorationChoices;

// What the numbers are read over: not the defaults, both model-based passes on and the model
// fill, so that every field a text sets or leaves shows.
const PresetNumbers kStart{1,
                           {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}},
                           {RestorationChoice{true, 3}, RestorationChoice{true, 8}, true}};

struct ReadCase
{
    const char* name;
    std::string stored;
    int read;
    PresetNumbers expected;
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

const ReadCase kReads[] = {
    // Saved before the model-based passes: ten numbers, which turn both off and keep their
    // strengths for when they are switched on, with the line fill.
    {"OldDefaults",
     "2,300,50,80,60,20,65,20,6,65",
     10,
     {2, {{{300, 50, 80}, {60, 20, 65}, {20, 6, 65}}}, {{false, 3}, {false, 8}}}},
    {"OldWithBlanksAndSigns",
     " 3, 40,+3,45,30,3,40,20,3,-35",
     10,
     {3, {{{40, 3, 45}, {30, 3, 40}, {20, 3, -35}}}, {{false, 3}, {false, 8}}}},
    // Whatever followed the tenth number was ignored, and is now.
    {"OldWithTextAfterTheTenth",
     "2,300,50,80,60,20,65,20,6,65 remark",
     10,
     {2, {{{300, 50, 80}, {60, 20, 65}, {20, 6, 65}}}, {{false, 3}, {false, 8}}}},
    {"OldWithACommaAndTextAfterTheTenth",
     "2,300,50,80,60,20,65,20,6,65,x",
     10,
     {2, {{{300, 50, 80}, {60, 20, 65}, {20, 6, 65}}}, {{false, 3}, {false, 8}}}},
    // Damaged as before: the fields after the damage keep their values, the passes' too.
    {"ShortKeepsTheRest",
     "3,100",
     2,
     {3, {{{100, 2, 3}, {4, 5, 6}, {7, 8, 9}}}, {{true, 3}, {true, 8}, true}}},
    {"BrokenInPassTwoKeepsTheRest",
     "2,300,50,80,60;20",
     5,
     {2, {{{300, 50, 80}, {60, 5, 6}, {7, 8, 9}}}, {{true, 3}, {true, 8}, true}}},
    {"EmptyReadsNothing", "", 0, kStart},
    {"PassCountOutOfRangeNotTaken",
     "4,10,3,20",
     4,
     {1, {{{10, 3, 20}, {4, 5, 6}, {7, 8, 9}}}, {{true, 3}, {true, 8}, true}}},
    {"DamagedInTheCracklePassKeepsItsStrength",
     "2,300,50,80,60,20,65,20,6,65,1,7,0,x",
     13,
     {2, {{{300, 50, 80}, {60, 20, 65}, {20, 6, 65}}}, {{true, 7}, {false, 8}, true}}},
    // Saved before the model fill: fourteen numbers, read with the line fill.
    {"BeforeTheFillOffAndOn",
     "2,300,50,80,60,20,65,20,6,65,0,4,1,10",
     14,
     {2, {{{300, 50, 80}, {60, 20, 65}, {20, 6, 65}}}, {{false, 4}, {true, 10}}}},
    {"BeforeTheFillWithACommaAndTextAfter",
     "2,300,50,80,60,20,65,20,6,65,1,4,0,10,x",
     14,
     {2, {{{300, 50, 80}, {60, 20, 65}, {20, 6, 65}}}, {{true, 4}, {false, 10}}}},
    {"NewWithTheLineFill",
     "2,300,50,80,60,20,65,20,6,65,0,4,1,10,0",
     15,
     {2, {{{300, 50, 80}, {60, 20, 65}, {20, 6, 65}}}, {{false, 4}, {true, 10}, false}}},
    // Strengths are held to what a job takes; any switch but 0 is on, any fill but 0 the model.
    {"StrengthsHeldToTheirRange",
     "2,300,50,80,60,20,65,20,6,65,2,99,-1,-3,-2",
     15,
     {2, {{{300, 50, 80}, {60, 20, 65}, {20, 6, 65}}}, {{true, 10}, {true, 1}, true}}},
    {"AnythingAfterTheFifteenthIgnored",
     "2,300,50,80,60,20,65,20,6,65,1,2,1,9,0,1",
     15,
     {2, {{{300, 50, 80}, {60, 20, 65}, {20, 6, 65}}}, {{true, 2}, {true, 9}, false}}},
    // Only the first 151 characters are read: a number cut there is read as far as it goes.
    {"ReadToTheLengthLimit",
     "2," + std::string(140, '0') + "1,50,80,60,20",
     5,
     {2, {{{1, 50, 80}, {6, 5, 6}, {7, 8, 9}}}, {{true, 3}, {true, 8}, true}}},
};

class Read : public testing::TestWithParam<ReadCase>
{
};

TEST_P(Read, OldValuesAsBeforeWithThePassesOffNewOnesWhole)
{
    PresetNumbers numbers = kStart;
    EXPECT_EQ(presets::ReadPreset(GetParam().stored, numbers), GetParam().read);
    EXPECT_EQ(numbers, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(PresetValue, Read, testing::ValuesIn(kReads), [](const auto& info) {
    return std::string(info.param.name);
});

struct RoundTrip
{
    const char* name;
    PresetNumbers numbers;
    const char* text;
};

void PrintTo(const RoundTrip& c, std::ostream* os)
{
    *os << c.name;
}

const RoundTrip kRoundTrips[] = {
    {"BothOff",
     {2, {{{300, 50, 80}, {60, 20, 65}, {20, 6, 65}}}, {}},
     "2,300,50,80,60,20,65,20,6,65,0,5,0,5,0"},
    {"ThumpsOnlyAtTheWeakest",
     {3, {{{150, 5, 40}, {150, 8, 45}, {50, 3, 20}}}, {{true, 1}, {false, 5}}},
     "3,150,5,40,150,8,45,50,3,20,1,1,0,5,0"},
    {"ModelFillAlone",
     {3, {{{150, 5, 40}, {150, 8, 45}, {50, 3, 20}}}, {{false, 5}, {false, 5}, true}},
     "3,150,5,40,150,8,45,50,3,20,0,5,0,5,1"},
    {"CrackleOnlyAtTheStrongest",
     {1, {{{40, 3, 45}, {30, 3, 40}, {20, 3, 35}}}, {{false, 5}, {true, 10}}},
     "1,40,3,45,30,3,40,20,3,35,0,5,1,10,0"},
    {"OffKeepsItsStrength",
     {2, {{{300, 50, 80}, {60, 20, 65}, {20, 6, 65}}}, {{false, 9}, {true, 2}, true}},
     "2,300,50,80,60,20,65,20,6,65,0,9,1,2,1"},
    // The longest text written is read whole.
    {"ExtremeNumbers",
     {1,
      {{{INT32_MIN, INT32_MIN, INT32_MIN},
        {INT32_MIN, INT32_MIN, INT32_MIN},
        {INT32_MIN, INT32_MIN, INT32_MIN}}},
      {{true, 10}, {true, 10}, true}},
     "1,-2147483648,-2147483648,-2147483648,-2147483648,-2147483648,-2147483648,-2147483648,"
     "-2147483648,-2147483648,1,10,1,10,1"},
};

class Format : public testing::TestWithParam<RoundTrip>
{
};

TEST_P(Format, ReadsBackAsWritten)
{
    const std::string text = presets::FormatPreset(GetParam().numbers);
    EXPECT_EQ(text, GetParam().text);
    EXPECT_LE(text.size(), presets::kMaxPresetValueLength);
    PresetNumbers read = kStart;
    EXPECT_EQ(presets::ReadPreset(text, read), 15);
    EXPECT_EQ(read, GetParam().numbers);
}

INSTANTIATE_TEST_SUITE_P(PresetValue, Format, testing::ValuesIn(kRoundTrips), [](const auto& info) {
    return std::string(info.param.name);
});

TEST(PresetValue, ChoicesAskForTheStrengthsOfThePassesThatAreOn)
{
    using engine::RestorationPasses;
    const RestorationChoices choices{{false, 7}, {true, 4}};
    EXPECT_EQ(choices.Passes(), (RestorationPasses{RestorationPasses::kOff, 4}));
    EXPECT_EQ(presets::ChoicesOf(RestorationPasses{6, RestorationPasses::kOff}),
              (RestorationChoices{{true, 6}, {false, RestorationPasses::kDefault}}));
    EXPECT_EQ(presets::ChoicesOf(RestorationPasses{6, 2}).Passes(), (RestorationPasses{6, 2}));
    // The fill goes through whether or not any model-based pass runs.
    EXPECT_EQ((RestorationChoices{{false, 7}, {false, 4}, true}).Passes(),
              (RestorationPasses{RestorationPasses::kOff, RestorationPasses::kOff, true}));
    EXPECT_EQ(presets::ChoicesOf(RestorationPasses{0, 3, true}),
              (RestorationChoices{{false, RestorationPasses::kDefault}, {true, 3}, true}));
}

} // namespace

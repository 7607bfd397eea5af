// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/PassParameterState.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::PassParameters;
using ui::PassParameterState;

// The rate goes in before LoadDefaults, which works out the passes' widths from SampleRate. At
// 44100 pass 1 becomes {300, 50, 80}; at 0 it becomes {5, 3, 80}.
PassParameterState AtDefaults(std::int32_t rate = 44100)
{
    PassParameterState state;
    state.SampleRate = rate;
    state.LoadDefaults();
    return state;
}

// A fresh state already has the rate 44100 but does not count as being at the defaults; the flag
// is set once LoadDefaults has run.
TEST(PassParameterState, StartsAsTheWindowIsConstructed)
{
    const PassParameterState state;
    EXPECT_EQ(state.CurrentPass, 1);
    EXPECT_FALSE(state.LoadingParameters);
    EXPECT_FALSE(state.AtDefaults);
    EXPECT_EQ(state.SampleRate, 44100);
}

TEST(PassParameterState, DefaultsAt44100)
{
    const PassParameterState state = AtDefaults();
    EXPECT_EQ(state.Title(), "Tamrel - Defaults");
    EXPECT_EQ(state.PassCount, 2);
    EXPECT_TRUE(state.AtDefaults);
    EXPECT_EQ(state.Pass(1), (PassParameters{300, 50, 80}));
    EXPECT_EQ(state.Pass(2), (PassParameters{60, 20, 65}));
    EXPECT_EQ(state.Pass(3), (PassParameters{20, 6, 65}));
}

// BarMoved writes through the member pointer into the record of the current pass, then marks the
// title and clears AtDefaults. The second move shows that a title already marked is left alone.
TEST(PassParameterState, HandMoveMarksModifiedOnceAndClearsDefaults)
{
    PassParameterState state = AtDefaults();
    state.BarMoved(&PassParameters::PopWindow, 51);
    EXPECT_EQ(state.Pass(1).PopWindow, 51);
    EXPECT_EQ(state.Title(), "Tamrel - Defaults (modified)");
    EXPECT_FALSE(state.AtDefaults);
    state.BarMoved(&PassParameters::PopWindow, 52);
    EXPECT_EQ(state.Title(), "Tamrel - Defaults (modified)");
}

TEST(PassParameterState, ProgramMoveMarksNothing)
{
    PassParameterState state = AtDefaults();
    state.CurrentPass = 2;
    // LoadingParameters tells BarMoved that the program, not the user, moves the bar: the value
    // still reaches the record of pass 2, but the title and AtDefaults stay.
    state.LoadingParameters = true;
    state.BarMoved(&PassParameters::Shoulders, 1000);
    EXPECT_EQ(state.Pass(2).Shoulders, 1000);
    EXPECT_EQ(state.Title(), "Tamrel - Defaults");
    EXPECT_TRUE(state.AtDefaults);
}

TEST(PassParameterState, MarkerTextAnywhereInTheTitleAddsNoSecond)
{
    PassParameterState state;
    state.NameTitle("a (modified) b");
    // The marker is searched for in the whole title, so a name that contains it in the middle
    // counts as marked already.
    state.MarkModified();
    EXPECT_EQ(state.Title(), "Tamrel - a (modified) b");
    // Case counts: "(Modified)" is not the marker.
    state.NameTitle("(Modified)");
    state.MarkModified();
    EXPECT_EQ(state.Title(), "Tamrel - (Modified) (modified)");
}

TEST(PassParameterState, TitleHoldsAtMost99Characters)
{
    PassParameterState state;
    // The prefix "Tamrel - " takes 9 characters and " (modified)" takes 11, so 79 is the longest
    // name that still leaves room for the whole marker: 9 + 79 + 11 = 99.
    state.NameTitle(std::string(79, 'n'));
    state.MarkModified();
    EXPECT_EQ(state.Title(), "Tamrel - " + std::string(79, 'n') + " (modified)");
    // With 100 letters the name is cut to what the prefix leaves: 99 - 9 = 90.
    state.NameTitle(std::string(100, 'n'));
    EXPECT_EQ(state.Title(), "Tamrel - " + std::string(90, 'n'));
    // Counted in characters, never cutting one in two.
    std::string wide;
    for (int i = 0; i < 100; ++i) {
        wide += "\xC3\xA9"; // e acute
    }
    state.NameTitle(wide);
    // Each character here is two bytes, so the 90 that fit are 180 bytes; a limit counted in bytes
    // would cut far earlier.
    EXPECT_EQ(state.Title(), "Tamrel - " + wide.substr(0, 2 * 90));
}

struct PassCountCase
{
    // Becomes part of the test's name, so GoogleTest needs it unique in the table and made of
    // letters, digits and underscores.
    const char* name;
    std::int32_t shownPass;
    std::int32_t count;
    // The smaller of the shown pass and the new count: from pass 3 with a count of 2 the window
    // falls back to pass 2.
    std::int32_t expectedPass;
};

const PassCountCase kPassCounts[] = {
    {"OneFromPass2ShowsPass1", 2, 1, 1},
    {"OneFromPass1", 1, 1, 1},
    {"TwoFromPass3ShowsPass2", 3, 2, 2},
    {"TwoFromPass1Stays", 1, 2, 1},
    {"ThreeKeepsTheShownPass", 2, 3, 2},
};

class PassCount : public testing::TestWithParam<PassCountCase>
{
};

TEST_P(PassCount, ShownPassStaysInRangeTitleMarkedDefaultsKept)
{
    PassParameterState state = AtDefaults();
    // Assigned directly, not through SetPassCount, so that pass 3 is a valid start and the title
    // is still unmarked before the call under test.
    state.PassCount = 3;
    state.CurrentPass = GetParam().shownPass;
    state.SetPassCount(GetParam().count);
    EXPECT_EQ(state.PassCount, GetParam().count);
    EXPECT_EQ(state.CurrentPass, GetParam().expectedPass);
    // Holds for a count of 3 as well, which is the count already set: SetPassCount marks the title
    // even when the number does not change.
    EXPECT_EQ(state.Title(), "Tamrel - Defaults (modified)");
    EXPECT_TRUE(state.AtDefaults);
}

INSTANTIATE_TEST_SUITE_P(PassParameterState,
                         PassCount,
                         testing::ValuesIn(kPassCounts),
                         [](const testing::TestParamInfo<PassCountCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(PassParameterState, PassCountOutOfRangeChangesNothing)
{
    PassParameterState state = AtDefaults();
    // Counts from 1 to 3 are accepted. One state serves all the refused values, so a trace left by
    // one of them would show in the next round too.
    for (const std::int32_t count : {0, 4, -1}) {
        state.SetPassCount(count);
        EXPECT_EQ(state.PassCount, 2);
        EXPECT_EQ(state.Title(), "Tamrel - Defaults");
    }
}

TEST(PassParameterState, StepPassCyclesWithinTheCount)
{
    PassParameterState state = AtDefaults();

    const struct
    {
        std::int32_t count;
        // The pass expected after each step from pass 1. With a count of 3 the steps give 2, 3 and
        // then 1 again; with a count of 1 the pass stays at 1.
        std::vector<std::int32_t> passes;
    } cycles[] = {{1, {1, 1, 1}}, {2, {2, 1, 2}}, {3, {2, 3, 1}}};

    for (const auto& cycle : cycles) {
        state.PassCount = cycle.count;
        state.CurrentPass = 1;
        for (const std::int32_t expected : cycle.passes) {
            state.StepPass();
            EXPECT_EQ(state.CurrentPass, expected) << cycle.count << " passes";
        }
    }
}

TEST(PassParameterState, SourceRateRecomputesOnlyDefaults)
{
    PassParameterState state = AtDefaults();
    // The result says whether the records were recomputed. Half the rate halves the widths, 300 to
    // 150 and 50 to 25, while the third number, the sensitivity, does not depend on the rate.
    EXPECT_TRUE(state.AdoptSampleRate(22050));
    EXPECT_EQ(state.Pass(1), (PassParameters{150, 25, 80}));
    EXPECT_EQ(state.Pass(3), (PassParameters{10, 3, 65}));
    EXPECT_EQ(state.Title(), "Tamrel - Defaults");

    state.BarMoved(&PassParameters::Sensitivity, 70);
    // The hand move cleared AtDefaults, so the new rate is stored but the widths stay those for
    // 22050.
    EXPECT_FALSE(state.AdoptSampleRate(48000));
    EXPECT_EQ(state.SampleRate, 48000);
    EXPECT_EQ(state.Pass(1), (PassParameters{150, 25, 70}));
    EXPECT_EQ(state.Pass(2), (PassParameters{30, 10, 65}));
}

// What ends an unchanged suggested preset's following of the source's rate, and what does not.
struct FollowCase
{
    const char* name;
    // Applied to the state after the preset is in place and before the new rate arrives. The
    // lambdas in the table capture nothing, which lets them convert to this plain function
    // pointer.
    void (*change)(PassParameterState&);
    bool follows;
};

const FollowCase kFollows[] = {
    {"Unchanged", [](PassParameterState&) {}, true},
    // As for the defaults: the count is no value of a pass.
    {"PassCountChanged", [](PassParameterState& s) { s.SetPassCount(1); }, true},
    {"ProgramMovedABar",
     [](PassParameterState& s) {
         s.LoadingParameters = true;
         s.BarMoved(&PassParameters::Shoulders, 150);
         s.LoadingParameters = false;
     },
     true},
    {"UserMovedABar",
     [](PassParameterState& s) { s.BarMoved(&PassParameters::Sensitivity, 51); },
     false},
    {"DefaultsLoaded", [](PassParameterState& s) { s.LoadDefaults(); }, false},
};

class Follow : public testing::TestWithParam<FollowCase>
{
};

TEST_P(Follow, SuggestedPresetRescaledForANewRateWhileUnchanged)
{
    // Kept as a reference to the built-in preset itself, because AtSuggested holds its address and
    // the checks below compare addresses.
    const engine::SuggestedPreset& clicks = *engine::FindSuggestedPreset("Suggested: clicks");
    PassParameterState state = AtDefaults();
    state.PassCount = clicks.PassCount;
    state.Passes = clicks.Passes;
    // The helper left this set; it has to be cleared, or the state would follow the new rate as
    // defaults and not as the suggested preset.
    state.AtDefaults = false;
    state.AtSuggested = &clicks;
    GetParam().change(state);
    // Copied after the change, so that the user's own move is part of what must survive the new
    // rate.
    const auto before = state.Passes;
    const bool recomputed = state.AdoptSampleRate(96000);
    EXPECT_EQ(state.SampleRate, 96000);
    if (GetParam().follows) {
        EXPECT_TRUE(recomputed);
        // The expected records come from the preset, not from the state, so a value the program's
        // bar move wrote is replaced as well.
        EXPECT_EQ(state.Passes, engine::ScaledPasses(clicks, 96000));
        EXPECT_EQ(state.AtSuggested, &clicks);
    } else {
        // Defaults loaded follow as defaults; a hand move leaves the records as they were.
        EXPECT_EQ(state.AtSuggested, nullptr);
        EXPECT_EQ(recomputed, state.AtDefaults);
        if (!state.AtDefaults) {
            EXPECT_EQ(state.Passes, before);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PassParameterState,
                         Follow,
                         testing::ValuesIn(kFollows),
                         [](const testing::TestParamInfo<FollowCase>& info) {
                             return std::string(info.param.name);
                         });

// Scaled to a rate of zero the widths would vanish; they are held at 5 and 3 instead. The
// sensitivities are not scaled and keep 80, 65 and 65.
TEST(PassParameterState, DefaultsAtZeroHertzAreTheFloors)
{
    const PassParameterState state = AtDefaults(0);
    EXPECT_EQ(state.Pass(1), (PassParameters{5, 3, 80}));
    EXPECT_EQ(state.Pass(2), (PassParameters{5, 3, 65}));
    EXPECT_EQ(state.Pass(3), (PassParameters{5, 3, 65}));
}

using presets::RestorationChoices;

TEST(PassParameterState, RestorationChangeMarksModifiedAndKeepsWhatTheWidthsFollow)
{
    PassParameterState state = AtDefaults();
    EXPECT_EQ(state.Restoration, RestorationChoices{});
    state.SetRestorationOn(&RestorationChoices::Crackle, true);
    EXPECT_EQ(state.Title(), "Tamrel - Defaults (modified)");
    EXPECT_TRUE(state.AtDefaults) << "the passes' widths are still the defaults";
    // Strengths are held between 1 and 10, so 11 becomes 10 and 0 becomes 1. That also applies to
    // thumps, which are off here: switch and strength are set independently.
    state.SetRestorationStrength(&RestorationChoices::Thumps, 11);
    state.SetRestorationStrength(&RestorationChoices::Crackle, 0);
    EXPECT_EQ(state.Restoration, (RestorationChoices{{false, 10}, {true, 1}}));
    // Passes() turns the choices into what the engine takes: a pass that is off has strength 0,
    // whatever strength is remembered for it. {false, 10} gives 0 and {true, 1} gives 1.
    EXPECT_EQ(state.Restoration.Passes(), (engine::RestorationPasses{0, 1}));
    // A new rate recomputes the widths and leaves the model-based passes.
    EXPECT_TRUE(state.AdoptSampleRate(22050));
    EXPECT_EQ(state.Pass(1), (PassParameters{150, 25, 80}));
    EXPECT_EQ(state.Restoration, (RestorationChoices{{false, 10}, {true, 1}}));
    // The defaults turn both off at their default strength.
    state.LoadDefaults();
    EXPECT_EQ(state.Restoration, RestorationChoices{});
    EXPECT_EQ(state.Title(), "Tamrel - Defaults");
}

// The three restoration setters obey LoadingParameters as BarMoved does: the choices are stored,
// the title stays unmarked.
TEST(PassParameterState, RestorationSetByTheProgramMarksNothing)
{
    PassParameterState state = AtDefaults();
    state.LoadingParameters = true;
    state.SetRestorationOn(&RestorationChoices::Thumps, true);
    state.SetRestorationStrength(&RestorationChoices::Thumps, 8);
    state.SetModelFill(true);
    EXPECT_EQ(state.Title(), "Tamrel - Defaults");
    EXPECT_EQ(state.Restoration.Passes(), (engine::RestorationPasses{8, 0, true}));
}

TEST(PassParameterState, ModelFillMarksModifiedAndTheDefaultsDrawLines)
{
    PassParameterState state = AtDefaults();
    state.SetModelFill(true);
    EXPECT_EQ(state.Title(), "Tamrel - Defaults (modified)");
    EXPECT_TRUE(state.AtDefaults) << "the passes' widths are still the defaults";
    EXPECT_EQ(state.Restoration.Passes(), (engine::RestorationPasses{0, 0, true}));
    // AtDefaults is still set, so the widths are recomputed for the new rate; the fill is no part
    // of that and has to survive it, until LoadDefaults turns it off.
    EXPECT_TRUE(state.AdoptSampleRate(22050));
    EXPECT_TRUE(state.Restoration.ModelFill);
    state.LoadDefaults();
    EXPECT_FALSE(state.Restoration.ModelFill);
}

} // namespace

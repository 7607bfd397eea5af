// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ControlStates.h"

#include <gtest/gtest.h>

#include <ostream>

namespace ui {

// How a failed case shows the states.
void PrintTo(const EnabledControls& e, std::ostream* out)
{
    *out << "Go " << e.Go << ", Abort " << e.Abort << ", Exit " << e.Exit << ", NextPass "
         << e.NextPass << ", Load " << e.Load << ", Delete " << e.Delete << ", Add " << e.Add
         << ", ReviewRepairs " << e.ReviewRepairs << ", ThumpStrength " << e.ThumpStrength
         << ", CrackleStrength " << e.CrackleStrength;
}

} // namespace ui

namespace {

using ui::EnabledControls;
using ui::JobPhase;
using ui::WindowFacts;

struct StatesCase
{
    const char* name;
    WindowFacts facts;
    // Go, Abort, Exit, NextPass, Load, Delete, Add, ReviewRepairs, ThumpStrength, CrackleStrength
    EnabledControls enabled;
};

void PrintTo(const StatesCase& c, std::ostream* out)
{
    *out << c.name;
}

WindowFacts Facts(JobPhase job, bool source, bool target, int passCount = 2)
{
    WindowFacts facts;
    facts.Job = job;
    facts.SourceNamed = source;
    facts.TargetNamed = target;
    facts.PassCount = passCount;
    return facts;
}

WindowFacts WithPreset(WindowFacts facts, bool selected, bool typed)
{
    facts.PresetSelected = selected;
    facts.PresetNameTyped = typed;
    return facts;
}

WindowFacts AfterACompletedJob(WindowFacts facts)
{
    facts.JobCompletedThisSession = true;
    return facts;
}

WindowFacts WithRestoration(WindowFacts facts, bool thumps, bool crackle)
{
    facts.ThumpsOn = thumps;
    facts.CrackleOn = crackle;
    return facts;
}

WindowFacts Suggested(WindowFacts facts)
{
    facts.SuggestedPresetSelected = true;
    return facts;
}

// Columns of the expected states: Go, Abort, Exit, NextPass, Load, Delete, Add, ReviewRepairs,
// ThumpStrength, CrackleStrength.
const StatesCase kCases[] = {
    {"WindowCreated", Facts(JobPhase::Idle, false, false), {false, false, true, true}},
    {"SourceOnly", Facts(JobPhase::Idle, true, false), {false, false, true, true}},
    {"TargetOnly", Facts(JobPhase::Idle, false, true), {false, false, true, true}},
    {"BothNamesIdle", Facts(JobPhase::Idle, true, true), {true, false, true, true}},
    {"Running", Facts(JobPhase::Running, true, true), {false, true, false, true}},
    {"Stopping", Facts(JobPhase::Stopping, true, true), {false, false, false, true}},
    {"NameEmptiedWhileRunning", Facts(JobPhase::Running, true, false), {false, true, false, true}},
    {"OnePass", Facts(JobPhase::Idle, true, true, 1), {true, false, true, false}},
    {"ThreePasses", Facts(JobPhase::Idle, true, true, 3), {true, false, true, true}},
    {"OnePassWhileRunning", Facts(JobPhase::Running, true, true, 1), {false, true, false, false}},
    {"PresetSelected",
     WithPreset(Facts(JobPhase::Idle, false, false), true, true),
     {false, false, true, true, true, true, true}},
    // After deleting the selected entry: the list lost its selection, the name stays.
    {"SelectionGoneNameKept",
     WithPreset(Facts(JobPhase::Idle, false, false), false, true),
     {false, false, true, true, false, false, true}},
    {"PresetSelectedNameEmptied",
     WithPreset(Facts(JobPhase::Idle, false, false), true, false),
     {false, false, true, true, true, true, false}},
    // A suggested preset is built in: it loads and its name can be saved, but never deleted.
    {"SuggestedPresetSelected",
     Suggested(WithPreset(Facts(JobPhase::Idle, false, false), true, true)),
     {false, false, true, true, true, false, true}},
    {"SuggestedPresetDuringJob",
     Suggested(WithPreset(Facts(JobPhase::Running, true, true), true, false)),
     {false, true, false, true, true, false, false}},
    // The presets stay usable while a job runs: it holds its own copy of the parameters.
    {"PresetsDuringJob",
     WithPreset(Facts(JobPhase::Running, true, true), true, true),
     {false, true, false, true, true, true, true}},
    // The review of the last completed job stays open to the user, also while the next runs.
    {"ReviewAfterACompletedJob",
     AfterACompletedJob(Facts(JobPhase::Idle, true, true)),
     {true, false, true, true, false, false, false, true}},
    {"ReviewWhileTheNextJobRuns",
     AfterACompletedJob(Facts(JobPhase::Running, true, true)),
     {false, true, false, true, false, false, false, true}},
    // A strength can be set only for a pass that runs, also while a job runs: the job holds its
    // own copy.
    {"ThumpsOn",
     WithRestoration(Facts(JobPhase::Idle, true, true), true, false),
     {true, false, true, true, false, false, false, false, true, false}},
    {"CrackleOn",
     WithRestoration(Facts(JobPhase::Idle, true, true), false, true),
     {true, false, true, true, false, false, false, false, false, true}},
    {"BothOnWhileRunning",
     WithRestoration(Facts(JobPhase::Running, true, true), true, true),
     {false, true, false, true, false, false, false, false, true, true}},
};

class EnabledStates : public testing::TestWithParam<StatesCase>
{
};

TEST_P(EnabledStates, FollowFromTheFacts)
{
    EXPECT_EQ(ui::Enabled(GetParam().facts), GetParam().enabled);
}

INSTANTIATE_TEST_SUITE_P(Window,
                         EnabledStates,
                         testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<StatesCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ControlStates.h"

namespace ui {

// Works out every control's state afresh from the facts and remembers nothing between calls, so a
// state not assigned here stays disabled.
EnabledControls Enabled(const WindowFacts& facts)
{
    const bool idle = facts.Job == JobPhase::Idle;
    EnabledControls enabled;
    enabled.Go = idle && facts.SourceNamed && facts.TargetNamed;
    // During Stopping idle is false as well, so Go, Abort and Exit are all off until the phase
    // returns to Idle.
    enabled.Abort = facts.Job == JobPhase::Running;
    enabled.Exit = idle;
    enabled.NextPass = facts.PassCount > 1;
    enabled.Load = facts.PresetSelected;
    enabled.Delete = facts.PresetSelected && !facts.SuggestedPresetSelected;
    enabled.Add = facts.PresetNameTyped;
    enabled.ReviewRepairs = facts.JobCompletedThisSession;
    enabled.ThumpStrength = facts.ThumpsOn;
    enabled.CrackleStrength = facts.CrackleOn;
    return enabled;
}

} // namespace ui

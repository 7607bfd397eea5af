// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace ui {

enum class JobPhase
{
    Idle,
    Running,  // from Go to the job's final posting
    Stopping, // from Abort to the job's final posting
};

// What the main window's enabled states depend on.
struct WindowFacts
{
    // Go stays off for the whole job, whatever happens to the names meanwhile: one job at a time.
    JobPhase Job = JobPhase::Idle;
    bool SourceNamed = false; // Edit1 is not empty (blanks count)
    bool TargetNamed = false; // Edit2 is not empty
    std::int32_t PassCount = 2;
    bool PresetSelected = false; // an entry of LbPresets is selected
    // ... and it is a suggested preset, built into the program: there is nothing to delete.
    bool SuggestedPresetSelected = false;
    bool PresetNameTyped = false;         // Edit8 is not empty
    bool JobCompletedThisSession = false; // there is a job whose repairs can be reviewed
    bool ThumpsOn = false;                // CheckBox1 is ticked
    bool CrackleOn = false;               // CheckBox2 is ticked
};

// Which of the main window's controls are enabled; every other control always is.
struct EnabledControls
{
    bool Go = false;            // BitBtn3
    bool Abort = false;         // BitBtn2
    bool Exit = false;          // BitBtn1
    bool NextPass = false;      // BtnNextPass
    bool Load = false;          // BtnLoad
    bool Delete = false;        // BtnDelete
    bool Add = false;           // BtnAdd
    bool ReviewRepairs = false; // View > Review Repairs
    // A pass's strength only counts while it runs: ScrollBar4 and Edit9 (thumps), ScrollBar5 and
    // Edit10 (crackle).
    bool ThumpStrength = false;
    bool CrackleStrength = false;

    friend bool operator==(const EnabledControls&, const EnabledControls&) = default;
};

// The one rule for the main window's enabled states; the window applies it after every change.
EnabledControls Enabled(const WindowFacts& facts);

} // namespace ui

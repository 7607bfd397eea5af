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
    JobPhase Job = JobPhase::Idle;
    // The names stay editable while a job runs, and a change applies the Go rule again, which
    // looks only at the names; Go itself starts no second job.
    bool NamesChangedDuringJob = false;
    bool SourceNamed = false; // Edit1 is not empty (blanks count)
    bool TargetNamed = false; // Edit2 is not empty
    std::int32_t PassCount = 2;
    bool PresetSelected = false;          // an entry of LbPresets is selected
    bool PresetNameTyped = false;         // Edit8 is not empty
    bool JobCompletedThisSession = false; // there is a job whose repairs can be reviewed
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

    friend bool operator==(const EnabledControls&, const EnabledControls&) = default;
};

// The one rule for the main window's enabled states; the window applies it after every change.
EnabledControls Enabled(const WindowFacts& facts);

} // namespace ui

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/StatusRoutine.h"

#include <cstdint>
#include <string>

namespace engine {

enum class PanelColour
{
    Running, // aqua, set by Go
    Aborted, // yellow
    Error,   // red
    Complete // lime
};

// The widgets of the main window's status group, as the status routine sees them. Called on the
// main thread only.
class JobStatusView
{
public:
    virtual ~JobStatusView() = default;
    virtual void SetStageText(const std::string& text) = 0;
    virtual void SetStageColour(PanelColour colour) = 0;
    virtual void SetProgressMaximum(std::uint32_t maximum) = 0;
    // May exceed the maximum; the bar then shows full.
    virtual void SetProgressPosition(std::uint32_t position) = 0;
    virtual void SetPopCounts(std::uint32_t left, std::uint32_t right) = 0;
    // The end of a job: Go as its rule decides, Exit enabled, Abort disabled.
    virtual void UpdateGoButton() = 0;
    virtual void SetExitEnabled(bool enabled) = 0;
    virtual void SetAbortEnabled(bool enabled) = 0;
};

// The status routine: shows each posting of a job in the view. It remembers the stage, the last
// figures posted and the finished passes' totals across postings and jobs, so one instance serves
// the whole program and only one job may run at a time.
class JobStatusDisplay : public StatusRoutine
{
public:
    explicit JobStatusDisplay(JobStatusView& view);
    void ShowJobStatus(const JobProgress& progress) override;

private:
    JobStatusView& view_;
    JobStatus LastShownStatus = JobStatus::None;
    std::uint32_t LastFrame = 0;
    std::uint32_t LastLeftPops = 0;
    std::uint32_t LastRightPops = 0;
    float ProgressScale = 1.0f;   // progress-bar units per frame, set at a job's first posting
    std::uint32_t DoneFrames = 0; // of the job's passes already finished
    std::uint32_t DoneLeftPops = 0;
    std::uint32_t DoneRightPops = 0;
    // The model fill's figures are the spans it redraws, the detection passes' pops again: none
    // of them count, in its postings or in those after it that carry its figures.
    bool FiguresArePops = true;
};

} // namespace engine

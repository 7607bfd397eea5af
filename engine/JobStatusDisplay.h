// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/FilterThread.h"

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

// The status routine: shows each posting of a job in the view. It remembers the stage and the
// last figures posted across jobs, so one instance serves the whole program and only one job
// may run at a time.
class JobStatusDisplay : public StatusRoutine
{
public:
    explicit JobStatusDisplay(JobStatusView& view);
    void ShowJobStatus(TFilterThread& job) override;

private:
    JobStatusView& view_;
    JobStatus LastShownStatus = JobStatus::None;
    std::uint32_t LastFrame = 0;
    std::uint32_t LastLeftPops = 0;
    std::uint32_t LastRightPops = 0;
};

} // namespace engine

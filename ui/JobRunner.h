// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/FilterThread.h"
#include "engine/JobStatusDisplay.h"
#include "ui/ControlStates.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace ui {

// The window's one job at a time: keeps the running job for Abort, forwards each posting to the
// status display, and lets go of the job at its final posting, after which the job frees itself.
// GUI thread only; the job's postings reach it there while the job waits.
class JobRunner : public engine::StatusRoutine
{
public:
    // ended is told at each job's final posting, before the display shows it, whether the job
    // completed.
    JobRunner(engine::JobStatusView& view, std::function<void(bool completed)> ended);

    JobPhase Phase() const;

    bool Running() const { return job_ != nullptr; }

    // Takes a job just created with this runner as its status routine, and gives its thread
    // normal priority. None may be running.
    void Run(engine::TFilterThread* job);

    // Asks the running job to stop; it ends at its next look at the request.
    void Abort();

    // Aborts the running job, declines any question it has up, and handles events until its
    // final posting has run.
    void WaitForEnd();

    // Aborts the running job, declines any question it has up, and closes the window once the
    // final posting has been shown: the postings reach into the window, so it must stay until
    // then.
    void AbortThenClose(QWidget* window);

    // A window waits to be closed at the running job's end.
    bool Closing() const { return !closeWhenEnded_.isNull(); }

    void ShowJobStatus(const engine::JobProgress& progress) override;

private:
    engine::JobStatusDisplay display_;
    std::function<void(bool completed)> ended_;
    engine::TFilterThread* job_ = nullptr; // cleared at its final posting
    bool abortRequested_ = false;
    QPointer<QWidget> closeWhenEnded_;
};

} // namespace ui

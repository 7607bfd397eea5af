// SPDX-License-Identifier: GPL-3.0-or-later
#include "JobRunner.h"

#include "platform/qt/QtServices.h"

#include <QCoreApplication>
#include <QTimer>

namespace ui {

JobRunner::JobRunner(engine::JobStatusView& view, std::function<void(bool completed)> ended)
    : display_(view)
    , ended_(std::move(ended))
{}

JobPhase JobRunner::Phase() const
{
    if (job_ == nullptr) {
        return JobPhase::Idle;
    }
    return abortRequested_ ? JobPhase::Stopping : JobPhase::Running;
}

void JobRunner::Run(engine::TFilterThread* job)
{
    job_ = job;
    abortRequested_ = false;
    // The job cannot end before this returns: its final posting needs this thread.
    job_->SetPriority(platform::ThreadPriority::Normal);
}

void JobRunner::Abort()
{
    if (job_ != nullptr) {
        job_->Terminate();
        abortRequested_ = true;
    }
}

void JobRunner::WaitForEnd()
{
    Abort();
    // The job needs this thread for each posting; handle events until its final one has run.
    while (job_ != nullptr) {
        platform::qt::CloseWorkerMessages();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void JobRunner::AbortThenClose(QWidget* window)
{
    closeWhenEnded_ = window;
    Abort();
    platform::qt::CloseWorkerMessages();
}

void JobRunner::ShowJobStatus(const engine::JobProgress& progress)
{
    if (!engine::IsFinal(progress.Status)) {
        display_.ShowJobStatus(progress);
        return;
    }
    // The job frees itself once this posting returns; it must not be reached again. The
    // display restores the buttons from a runner that is idle already.
    job_ = nullptr;
    abortRequested_ = false;
    ended_(progress.Status == engine::JobStatus::Complete);
    display_.ShowJobStatus(progress);
    if (closeWhenEnded_) {
        // Once this posting has returned and the job can free itself.
        QTimer::singleShot(0, closeWhenEnded_.data(), &QWidget::close);
        closeWhenEnded_ = nullptr;
    }
}

} // namespace ui

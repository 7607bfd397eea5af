// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/review/JobReview.h"

#include "platform/Services.h"
#include "ui/review/ReviewWindow.h"

#include <QMediaDevices>

namespace ui {

// Follows a job from start to finish and keeps the last completed one for review. JobStarting
// empties the recorder and hands it out, JobEnded moves its repairs into a new session, and Open
// shows a window on that session.
JobReview::JobReview() = default;

JobReview::~JobReview() = default;

engine::RepairObserver* JobReview::JobStarting(const std::string& source, const std::string& target)
{
    recorder_.Take(); // nothing of an earlier job may stay in the record
    running_ = review::ReviewedJob{source, target, {}};
    lastCompleted_ = false;
    return &recorder_;
}

void JobReview::JobEnded(bool completed)
{
    lastCompleted_ = completed;
    // Taken for a job that did not complete too, but running_ then becomes no session, and last_
    // stays with the earlier job.
    running_.repairs = recorder_.Take();
    if (completed) {
        last_ = std::make_shared<review::ReviewSession>(std::move(running_));
        window_.reset(); // a review of the job before would no longer be of the last one
    }
}

QString JobReview::PanelHint() const
{
    return lastCompleted_ ? QObject::tr("Current processing stage; click to review the repairs")
                          : QObject::tr("Current processing stage");
}

bool JobReview::MayLeave()
{
    return !window_ || window_->MayLeave();
}

void JobReview::Open()
{
    if (!last_) {
        return;
    }
    if (window_ && window_->isVisible()) {
        window_->raise();
        window_->activateWindow();
        return;
    }
    QString error;
    window_ = ReviewWindow::Open(last_, QMediaDevices::defaultAudioOutput(), &error);
    if (!window_) {
        platform::CurrentServices().ShowMessage(error.toStdString(), platform::MessageIcon::Error);
        return;
    }
    if (help_) {
        // The window as context ends the connection with it; SetHelp has to come before Open to
        // take effect.
        QObject::connect(window_.get(), &ReviewWindow::HelpRequested, window_.get(), help_);
    }
    window_->show();
}

} // namespace ui

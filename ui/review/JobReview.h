// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "review/RepairRecord.h"
#include "review/ReviewSession.h"
#include "review/ReviewedJob.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace ui {

class ReviewWindow;

// What the main window needs to offer the review of its last completed job: the record of the
// running job's repairs, the last completed job, and its review window. GUI thread, except the
// recorder, which the job's thread fills.
class JobReview
{
public:
    JobReview();
    ~JobReview();

    // A job is starting: its repairs go to the returned observer, which lives as long as this.
    engine::RepairObserver* JobStarting(const std::string& source, const std::string& target);
    // The job's final posting: a completed job becomes the one reviewed.
    void JobEnded(bool completed);

    // Whether a job has completed in this session.
    bool Available() const { return last_ != nullptr; }

    // Whether the job that ended last completed (the status panel then offers the review).
    bool LastJobCompleted() const { return lastCompleted_; }

    // The status panel's hint for the panel's state.
    QString PanelHint() const;

    // Before a new job or quitting: with changes to the review not saved, asks whether to save
    // them, discard them or stay; false to stay.
    bool MayLeave();

    // What F1 in the review calls with the review's help topic.
    void SetHelp(std::function<void(const QString&)> help) { help_ = std::move(help); }

    // Opens (or brings up) the review of the last completed job; a file that cannot be read
    // is reported in a message box.
    void Open();

private:
    review::RepairRecorder recorder_;
    review::ReviewedJob running_;
    std::shared_ptr<review::ReviewSession> last_; // kept between the windows opened on it
    bool lastCompleted_ = false;
    std::unique_ptr<ReviewWindow> window_;
    std::function<void(const QString&)> help_;
};

} // namespace ui

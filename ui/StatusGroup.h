// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/JobStatusDisplay.h"

#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;

namespace ui {

// The main window's " Status " group as the job's postings paint it: the stage panel, the
// progress bar and the pop counters, one per channel of the source. The buttons are the
// window's: at a job's end the posting's requests for them go to restoreButtons, which applies
// the window's one rule. GUI thread only.
class StatusGroup : public engine::JobStatusView
{
public:
    struct Counter
    {
        QLabel* label;
        QLineEdit* pops;
    };

    // Starts cleared, with the stage's text and the counters' captions as the form has them.
    StatusGroup(QLabel* stage,
                QProgressBar* progress,
                Counter left,
                Counter right,
                std::function<void()> restoreButtons);

    // Shows no job: the stage's first text and hint on its idle colour, an empty bar, no
    // counts. So that nothing of an earlier job stands beside a new source or a new job's
    // outcome.
    void Clear();

    // Whether a job's posting has painted the group since it was last cleared.
    bool ShowsAJob() const { return showsAJob_; }

    // One counter captioned "Mono" for a source of one channel, else the left and the right one.
    void ShowChannels(bool mono);

    void SetStageText(const std::string& text) override;
    void SetStageColour(engine::PanelColour colour) override;
    void SetProgressMaximum(std::uint32_t maximum) override;
    void SetProgressPosition(std::uint32_t position) override;
    void SetPopCounts(std::uint32_t left, std::uint32_t right) override;
    void UpdateGoButton() override;
    void SetExitEnabled(bool enabled) override;
    void SetAbortEnabled(bool enabled) override;

private:
    QLabel* stage_;
    QProgressBar* progress_;
    Counter left_;
    Counter right_;
    std::function<void()> restoreButtons_;
    QString idleStage_;
    QString idleHint_;
    bool showsAJob_ = false;
    QString leftCaption_;
    QString leftHint_;
};

} // namespace ui

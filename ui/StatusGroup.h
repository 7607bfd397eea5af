// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/JobStatusDisplay.h"

#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;

namespace ui {

// The main window's " Status " group as the job's postings paint it: the stage panel, the
// progress bar and the two pop counters. The buttons are the window's: at a job's end the
// posting's requests for them go to restoreButtons, which applies the window's one rule. GUI
// thread only.
class StatusGroup : public engine::JobStatusView
{
public:
    StatusGroup(QLabel* stage,
                QProgressBar* progress,
                QLineEdit* leftPops,
                QLineEdit* rightPops,
                std::function<void()> restoreButtons);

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
    QLineEdit* leftPops_;
    QLineEdit* rightPops_;
    std::function<void()> restoreButtons_;
};

} // namespace ui

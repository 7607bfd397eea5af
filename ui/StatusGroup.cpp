// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatusGroup.h"

#include "ui/FormWidgets.h"
#include "ui/WindowTexts.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

#include <algorithm>
#include <climits>

namespace ui {

namespace {

QColor PanelColour(engine::PanelColour colour)
{
    switch (colour) {
    case engine::PanelColour::Running:
        return {0, 255, 255}; // aqua
    case engine::PanelColour::Aborted:
        return {255, 255, 0}; // yellow
    case engine::PanelColour::Error:
        return {255, 0, 0}; // red
    case engine::PanelColour::Complete:
        break;
    }
    return {0, 255, 0}; // lime
}

} // namespace

StatusGroup::StatusGroup(QLabel* stage,
                         QProgressBar* progress,
                         Counter left,
                         Counter right,
                         std::function<void()> restoreButtons)
    : stage_(stage)
    , progress_(progress)
    , left_(left)
    , right_(right)
    , restoreButtons_(std::move(restoreButtons))
    , idleStage_(stage->text())
    , idleHint_(stage->toolTip())
    , leftCaption_(left.label->text())
    , leftHint_(left.pops->toolTip())
{
    Clear();
}

void StatusGroup::Clear()
{
    stage_->setText(idleStage_);
    stage_->setToolTip(idleHint_);
    showsAJob_ = false;
    const QPalette& palette = QApplication::palette();
    SetBackground(
        stage_, palette.color(QPalette::ToolTipBase), palette.color(QPalette::ToolTipText));
    progress_->setRange(0, 1);
    progress_->setValue(0);
    SetEditText(left_.pops, QString());
    SetEditText(right_.pops, QString());
}

void StatusGroup::ShowChannels(bool mono)
{
    left_.label->setText(mono ? QString::fromLatin1(texts::kMono) : leftCaption_);
    left_.pops->setToolTip(mono ? QString::fromLatin1(texts::kMonoPopsHint) : leftHint_);
    right_.label->setVisible(!mono);
    right_.pops->setVisible(!mono);
}

void StatusGroup::SetStageText(const std::string& text)
{
    showsAJob_ = true;
    stage_->setText(QString::fromStdString(text));
}

void StatusGroup::SetStageColour(engine::PanelColour colour)
{
    SetBackground(stage_, PanelColour(colour), Qt::black);
}

void StatusGroup::SetProgressMaximum(std::uint32_t maximum)
{
    // A range of 0 to 0 would make the bar a busy indicator; an empty job shows an empty bar.
    progress_->setRange(0, static_cast<int>(std::clamp<std::uint32_t>(maximum, 1, INT_MAX)));
}

void StatusGroup::SetProgressPosition(std::uint32_t position)
{
    // A position past the end shows as a full bar.
    const auto top = static_cast<std::uint32_t>(progress_->maximum());
    progress_->setValue(static_cast<int>(std::min(position, top)));
}

void StatusGroup::SetPopCounts(std::uint32_t left, std::uint32_t right)
{
    SetEditText(left_.pops, QString::number(left));
    SetEditText(right_.pops, QString::number(right));
}

// The final posting asks for Go by its rule, Exit enabled and Abort disabled: exactly what the
// window's rule gives for a window whose job has ended.

void StatusGroup::UpdateGoButton()
{
    restoreButtons_();
}

void StatusGroup::SetExitEnabled(bool)
{
    restoreButtons_();
}

void StatusGroup::SetAbortEnabled(bool)
{
    restoreButtons_();
}

} // namespace ui

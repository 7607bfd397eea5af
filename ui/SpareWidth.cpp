// SPDX-License-Identifier: GPL-3.0-or-later
#include "SpareWidth.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace ui {

// Build this while the area still has its form size: its minimum width and the controls'
// geometries at this moment are the base for every later layout.
SpareWidth::SpareWidth(QWidget* area,
                       const std::vector<QWidget*>& widened,
                       const std::vector<QWidget*>& moved)
    : QObject(area)
    , area_(area)
    , laidOutWidth_(area->minimumWidth())
{
    for (QWidget* widget : widened) {
        widened_.push_back({widget, widget->geometry()});
    }
    for (QWidget* widget : moved) {
        moved_.push_back({widget, widget->geometry()});
    }
    area->setMinimumWidth(laidOutWidth_);
    area->setMaximumWidth(QWIDGETSIZE_MAX);
    area->installEventFilter(this);
}

// A widened control gains each spare pixel of the area, so one laid out 100 wide that needs 150 in
// a 516 area raises the minimum to 566. An earlier, larger minimum stays, and a control not in the
// widened list changes nothing.
void SpareWidth::Require(QWidget* widened, int width)
{
    const auto placed = std::find_if(widened_.begin(), widened_.end(), [widened](const Placed& p) {
        return p.widget == widened;
    });
    if (placed != widened_.end()) {
        area_->setMinimumWidth(
            std::max(area_->minimumWidth(), laidOutWidth_ + width - placed->laidOut.width()));
    }
}

bool SpareWidth::eventFilter(QObject* /*watched*/, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        Apply();
    }
    // False lets the area handle the event as well.
    return false;
}

void SpareWidth::Apply()
{
    // Measured from the form's width, not the last one, so repeated resizes never add up: 600 over
    // 516 gives 84.
    const int spare = std::max(0, area_->width() - laidOutWidth_);
    for (const Placed& placed : widened_) {
        placed.widget->setGeometry(placed.laidOut.adjusted(0, 0, spare, 0));
    }
    for (const Placed& placed : moved_) {
        placed.widget->setGeometry(placed.laidOut.translated(spare, 0));
    }
}

} // namespace ui

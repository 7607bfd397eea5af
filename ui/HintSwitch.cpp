// SPDX-License-Identifier: GPL-3.0-or-later
#include "HintSwitch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QToolTip>
#include <QWidget>

namespace ui {

// Sees each event of the GUI thread before its receiver does, through a filter on the application
// object, and swallows tool-tip requests from one window's widgets while shown_ is false.
HintSwitch::HintSwitch(QWidget* window)
    : QObject(window)
    , window_(window)
{
    QCoreApplication::instance()->installEventFilter(this);
}

void HintSwitch::SetShown(bool shown)
{
    shown_ = shown;
    if (!shown) {
        // A tip already on screen sends no new event for the filter to stop, so it is taken down
        // here.
        QToolTip::hideText();
    }
}

bool HintSwitch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTip && !shown_) {
        const auto* widget = qobject_cast<QWidget*>(watched);
        return widget != nullptr && widget->window() == window_;
    }
    return false;
}

} // namespace ui

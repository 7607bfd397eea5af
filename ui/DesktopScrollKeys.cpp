/*
 * Translates key presses on a scroll bar into slider actions before the bar's own key handling
 * sees them, through an event filter that Install attaches and that passes on whatever it does not
 * translate.
 */
#include "DesktopScrollKeys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QScrollBar>

namespace ui {

void DesktopScrollKeys::Install(QScrollBar* bar)
{
    // The bar is the filter's parent and deletes it, so nobody keeps the pointer.
    bar->installEventFilter(new DesktopScrollKeys(bar));
}

bool DesktopScrollKeys::eventFilter(QObject* watched, QEvent* event)
{
    auto* bar = qobject_cast<QScrollBar*>(watched);
    if (bar == nullptr || event->type() != QEvent::KeyPress) {
        return false;
    }
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Right:
    case Qt::Key_Down:
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        // True ends the event here; otherwise the bar would also move by its own rule.
        return true;
    case Qt::Key_Left:
    case Qt::Key_Up:
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        return true;
    case Qt::Key_PageDown:
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        return true;
    case Qt::Key_PageUp:
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        return true;
    case Qt::Key_Home:
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        return true;
    case Qt::Key_End:
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        return true;
    default:
        return false;
    }
}

} // namespace ui

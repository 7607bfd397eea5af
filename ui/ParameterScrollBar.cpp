// SPDX-License-Identifier: GPL-3.0-or-later
#include "ParameterScrollBar.h"

#include <QKeyEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cstdlib>

namespace ui {

namespace {

// One notch of a wheel, in eighths of a degree.
constexpr int kNotch = 120;

} // namespace

ParameterScrollBar::ParameterScrollBar(QWidget* parent)
    : QScrollBar(Qt::Horizontal, parent)
{}

void ParameterScrollBar::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Up:
        triggerAction(SliderSingleStepAdd);
        break;
    case Qt::Key_Left:
    case Qt::Key_Down:
        triggerAction(SliderSingleStepSub);
        break;
    case Qt::Key_PageUp:
        triggerAction(SliderPageStepAdd);
        break;
    case Qt::Key_PageDown:
        triggerAction(SliderPageStepSub);
        break;
    case Qt::Key_Home:
        triggerAction(SliderToMinimum);
        break;
    case Qt::Key_End:
        triggerAction(SliderToMaximum);
        break;
    default:
        QScrollBar::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ParameterScrollBar::wheelEvent(QWheelEvent* event)
{
    // Qt counts a turn to the right as negative.
    const QPoint angle = event->angleDelta();
    wheelAngle_ += std::abs(angle.y()) >= std::abs(angle.x()) ? angle.y() : -angle.x();
    for (; wheelAngle_ >= kNotch; wheelAngle_ -= kNotch) {
        triggerAction(SliderSingleStepAdd);
    }
    for (; wheelAngle_ <= -kNotch; wheelAngle_ += kNotch) {
        triggerAction(SliderSingleStepSub);
    }
    event->accept();
}

void ParameterScrollBar::paintEvent(QPaintEvent* event)
{
    QScrollBar::paintEvent(event);
    if (!hasFocus()) {
        return;
    }
    // The style draws no focus mark on a scroll bar; a frame in the selection colour does.
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

} // namespace ui

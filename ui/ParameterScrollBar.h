// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QScrollBar>

namespace ui {

// The main window's parameter scroll bars: horizontal, with the keys and the wheel of this
// desktop's sliders and a frame that shows which one has the focus. Right, Up and Page Up make
// the value larger, Left, Down and Page Down smaller, Home and End go to its ends; each notch
// of the wheel is one arrow step, turned up or to the right for larger. GUI thread.
class ParameterScrollBar : public QScrollBar
{
    Q_OBJECT

public:
    explicit ParameterScrollBar(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int wheelAngle_ = 0; // eighths of a degree turned towards the next notch, for fine wheels
};

} // namespace ui

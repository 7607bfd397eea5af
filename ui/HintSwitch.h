// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QWidget;

namespace ui {

// Switches the tool tips of one window and its children on and off. Tips start at the
// application, so it watches there. Made and used on the GUI thread; a child of the window.
class HintSwitch : public QObject
{
public:
    explicit HintSwitch(QWidget* window);

    bool Shown() const { return shown_; }

    void SetShown(bool shown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    bool shown_ = true;
};

} // namespace ui

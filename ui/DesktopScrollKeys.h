#pragma once

#include <QObject>

class QScrollBar;

namespace ui {

// Gives a horizontal scroll bar the keys of the desktop this tool comes from: Right, Down and
// Page Down grow it, Left, Up and Page Up shrink it, Home and End go to its ends. Qt's own
// scroll bars turn the arrows the other way. A child of the bar; GUI thread.
class DesktopScrollKeys : public QObject
{
public:
    static void Install(QScrollBar* bar);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

} // namespace ui

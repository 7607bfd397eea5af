// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QRect>

#include <vector>

class QWidget;

namespace ui {

// Gives a form laid out at a fixed width the width it has beyond that: the widened controls grow
// by it and the moved ones (those right of them) shift by it, all from their places in the form.
// Its height stays as laid out. GUI thread; a child of the area.
class SpareWidth : public QObject
{
public:
    SpareWidth(QWidget* area,
               const std::vector<QWidget*>& widened,
               const std::vector<QWidget*>& moved);

    // Makes the area at least as wide as gives `widened` (one of the widened controls) width.
    void Require(QWidget* widened, int width);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Placed
    {
        QWidget* widget;
        QRect laidOut;
    };

    void Apply();

    QWidget* area_;
    int laidOutWidth_;
    std::vector<Placed> widened_;
    std::vector<Placed> moved_;
};

} // namespace ui

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>

namespace ui {

// The shade of a repaired span in the views, one per pass and one for the repairs made by hand,
// light enough for the waveform to show through; ticks in the overview use the same hue darker.
inline QColor PassShade(int pass)
{
    switch (pass) {
    case 0: // made by hand
        return QColor(175, 230, 150);
    case 1:
        return QColor(255, 205, 130);
    case 2:
        return QColor(200, 180, 255);
    default:
        return QColor(150, 225, 235);
    }
}

} // namespace ui

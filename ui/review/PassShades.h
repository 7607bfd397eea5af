// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "review/Repair.h"

#include <QColor>

namespace ui {

// The shade of a repaired span in the views, one per pass and one for the repairs made by hand,
// light enough for the waveform to show through; ticks in the overview use the same hue darker.
// The model-based passes take hues far from the others': rose and yellow.
inline QColor PassShade(int pass)
{
    switch (pass) {
    case review::kManualPass:
        return QColor(175, 230, 150);
    case 1:
        return QColor(255, 205, 130);
    case 2:
        return QColor(200, 180, 255);
    case 3:
        return QColor(150, 225, 235);
    case static_cast<int>(engine::JobStatus::Thumps):
        return QColor(250, 170, 200);
    case static_cast<int>(engine::JobStatus::Crackle):
        return QColor(235, 230, 95);
    default:
        return QColor(210, 210, 210);
    }
}

} // namespace ui

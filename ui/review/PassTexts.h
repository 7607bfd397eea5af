// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "review/Repair.h"

#include <QCoreApplication>
#include <QString>

namespace ui {

// Where a pass is named: the list's column ("1", "thumps"), the legend of the shades
// ("pass 1", "thumps") or the list's pass filter ("1", "Thumps").
enum class PassPlace
{
    Column,
    Legend,
    Filter,
};

inline QString PassText(int pass, PassPlace place)
{
    const auto tr = [](const char* text) {
        return QCoreApplication::translate("ui::Passes", text);
    };
    const bool filter = place == PassPlace::Filter;
    switch (pass) {
    case review::kManualPass:
        return filter ? tr("Manual") : tr("manual");
    case static_cast<int>(engine::JobStatus::Thumps):
        return filter ? tr("Thumps") : tr("thumps");
    case static_cast<int>(engine::JobStatus::Crackle):
        return filter ? tr("Crackle") : tr("crackle");
    default:
        return place == PassPlace::Legend ? tr("pass %1").arg(pass) : QString::number(pass);
    }
}

} // namespace ui

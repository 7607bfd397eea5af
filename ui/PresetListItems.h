// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "presets/PresetList.h"

#include <vector>

class QListWidget;
class QListWidgetItem;

namespace ui {

// Fills the preset list with the entries in their order, no entry selected. Each entry's text
// is the preset's name; a suggested preset is set apart in italics, with a hint of its own.
void ShowPresetEntries(QListWidget* list, const std::vector<presets::PresetEntry>& entries);

// Whether the item is a suggested preset's entry; false for null.
bool IsSuggestedEntry(const QListWidgetItem* item);

} // namespace ui

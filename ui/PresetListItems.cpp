// SPDX-License-Identifier: GPL-3.0-or-later
#include "PresetListItems.h"

#include "ui/WindowTexts.h"

#include <QListWidget>

namespace ui {

namespace {

// Where an item records that it is a suggested preset's entry.
constexpr int kSuggestedRole = Qt::UserRole;

} // namespace

void ShowPresetEntries(QListWidget* list, const std::vector<presets::PresetEntry>& entries)
{
    // Deletes the old items, so item pointers kept from an earlier fill are no longer valid.
    list->clear();
    for (const presets::PresetEntry& entry : entries) {
        // Passing the list as parent appends the item and makes the list its owner; no addItem or
        // delete is needed.
        auto* item = new QListWidgetItem(QString::fromStdString(entry.Name), list);
        if (entry.Suggested != nullptr) {
            QFont font = item->font();
            font.setItalic(true);
            item->setFont(font);
            item->setToolTip(QString::fromUtf8(texts::kSuggestedPresetHint));
            item->setData(kSuggestedRole, true);
        }
    }
    list->clearSelection();
}

bool IsSuggestedEntry(const QListWidgetItem* item)
{
    // A stored preset's item never gets this role, and the invalid QVariant then returned converts
    // to false.
    return item != nullptr && item->data(kSuggestedRole).toBool();
}

} // namespace ui

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/review/RepairFilter.h"

#include "ui/review/RepairTableModel.h"

namespace ui {

// Narrows the repair table to a chosen pass and channel, and sorts it by the values under
// SortRole; each setter stores its choice and has the rows tested again.
RepairFilter::RepairFilter(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    setSortRole(RepairTableModel::SortRole);
}

void RepairFilter::SetPass(int pass)
{
    pass_ = pass;
    invalidateFilter();
}

void RepairFilter::SetChannel(int channel)
{
    channel_ = channel;
    invalidateFilter();
}

bool RepairFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const auto value = [&](int column, int role) {
        return sourceModel()->index(sourceRow, column, sourceParent).data(role).toInt();
    };
    // kAll skips its test. The channel is compared by its sort value, the number 1 or 2, not by
    // the translated text.
    return (pass_ == kAll ||
            value(RepairTableModel::PassColumn, RepairTableModel::PassRole) == pass_) &&
           (channel_ == kAll ||
            value(RepairTableModel::ChannelColumn, RepairTableModel::SortRole) == channel_);
}

} // namespace ui

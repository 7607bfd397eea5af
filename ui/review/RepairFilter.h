// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSortFilterProxyModel>

namespace ui {

// The list of repairs as shown: sorted by the column clicked (by each column's value, not its
// text), and only the repairs of the chosen pass and channel. GUI thread.
class RepairFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    static constexpr int kAll = -1;

    explicit RepairFilter(QObject* parent = nullptr);

    // kAll, or the pass (a tag of review::kPassesInOrder) or channel (1 left, 2 right) whose
    // repairs are shown.
    void SetPass(int pass);
    void SetChannel(int channel);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    int pass_ = kAll;
    int channel_ = kAll;
};

} // namespace ui

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "review/ReviewSession.h"
#include "review/SpanSet.h"

#include <QAbstractTableModel>

namespace ui {

// The list of repairs as a table: time, first frame, channel ("Mono" in a file of one), pass
// (for a manual repair, the fill it is redrawn with, and why not the model where it has no room),
// length in frames and in ms, and a "keep" check box; SortRole gives each column's value to sort
// by (passes in the order they were made, review::kPassesInOrder), PassRole the row's pass tag. It
// shows the review it is given, which stays the caller's, and changes its ticks through it. GUI
// thread.
class RepairTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        TimeColumn,
        FirstFrameColumn,
        ChannelColumn,
        PassColumn,
        FramesColumn,
        MillisecondsColumn,
        KeepColumn,
        ColumnCount,
    };

    static constexpr int SortRole = Qt::UserRole;
    static constexpr int PassRole = Qt::UserRole + 1;

    RepairTableModel(review::ReviewSession& session,
                     std::uint32_t sampleRate,
                     int channels,
                     std::uint64_t frameCount,
                     QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The list changed as a whole (repairs added, or dropped after a save).
    void Reload();
    // Ticks were changed through the review, not through this model.
    void KeepsChanged();

signals:
    void KeepChanged();

private:
    QString FillText(const review::Repair& r) const;
    QString FillToolTip(const review::Repair& r) const;

    review::ReviewSession& session_;
    const review::RepairList& list_;
    std::uint32_t sampleRate_;
    int channels_;
    std::uint64_t frameCount_;
    review::SpanSet repaired_{{}}; // the list's spans, for where the model fill has no room
};

} // namespace ui

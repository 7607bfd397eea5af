// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/review/RepairTableModel.h"

#include "review/ModelFill.h"
#include "ui/review/PassTexts.h"

namespace ui {

// Serves the review's list of repairs to Qt's views, a row for each repair in the list's own
// order, reading cells from the list when they are asked for. The spans in repaired_ are the
// exception: they are a copy for the fill texts, so Reload must follow whenever repairs are added
// or dropped. Ticks are written through the session. setData changes one and emits KeepChanged,
// while KeepsChanged tells the views of ticks already changed elsewhere.
RepairTableModel::RepairTableModel(review::ReviewSession& session,
                                   std::uint32_t sampleRate,
                                   int channels,
                                   std::uint64_t frameCount,
                                   QObject* parent)
    : QAbstractTableModel(parent)
    , session_(session)
    , list_(session.Repairs())
    , sampleRate_(sampleRate)
    , channels_(channels)
    , frameCount_(frameCount)
    , repaired_(list_.All())
{}

QString RepairTableModel::FillText(const review::Repair& r) const
{
    if (r.fill == review::Fill::Line) {
        return tr("manual: line");
    }
    // An empty answer means the model has room; otherwise the reason picks the text. The spans of
    // the other repairs are needed because a neighbour too close also rules the model out.
    const auto why = review::WhyNoModel(r, repaired_, frameCount_, sampleRate_);
    if (!why) {
        return tr("manual: model");
    }
    return *why == review::NoModel::AtStart ? tr("manual: line (model: at the start)")
           : *why == review::NoModel::AtEnd ? tr("manual: line (model: at the end)")
                                            : tr("manual: line (model: next to a repair)");
}

QString RepairTableModel::FillToolTip(const review::Repair& r) const
{
    if (r.fill == review::Fill::Line) {
        return tr("Redrawn as the straight line between the good samples either side");
    }
    const int order = review::ModelOrder(sampleRate_);
    // Asks the same question as FillText, so the tip and the cell agree on whether the line stands
    // in for the model.
    return review::WhyNoModel(r, repaired_, frameCount_, sampleRate_)
               ? tr("Redrawn as a straight line: the model fill needs %1 frames each side, inside "
                    "the file and clear of other repairs")
                     .arg(order)
               : tr("Redrawn as an AR model of the music either side predicts it");
}

int RepairTableModel::rowCount(const QModelIndex& parent) const
{
    // Cells have no children: a count other than 0 under a valid parent would make the table a
    // tree.
    return parent.isValid() ? 0 : static_cast<int>(list_.Count());
}

int RepairTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant RepairTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) {
        return {};
    }
    const auto row = static_cast<std::size_t>(index.row());
    const review::Repair& r = list_.At(row);
    if (role == Qt::CheckStateRole && index.column() == KeepColumn) {
        return list_.Kept(row) ? Qt::Checked : Qt::Unchecked;
    }
    if (role == Qt::TextAlignmentRole && index.column() != ChannelColumn) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (role == PassRole) {
        return r.pass;
    }
    // Numbers rather than display text, so that 10 sorts after 9. Frames and milliseconds share
    // the length as their key, since at one sample rate both give the same order; time and first
    // frame share the default.
    if (role == SortRole) {
        switch (index.column()) {
        case ChannelColumn:
            return r.channel;
        case PassColumn:
            // The rank, not the tag: tags are identifiers and need not rise in the order the
            // passes are made.
            return static_cast<int>(review::PassRank(r.pass));
        case FramesColumn:
        case MillisecondsColumn:
            return static_cast<qulonglong>(r.Length());
        case KeepColumn:
            return list_.Kept(row);
        default:
            return static_cast<qulonglong>(r.first);
        }
    }
    if (role == Qt::ToolTipRole && index.column() == PassColumn && r.pass == review::kManualPass) {
        return FillToolTip(r);
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    switch (index.column()) {
    case TimeColumn:
        return QString::fromStdString(review::TimeText(r.first, sampleRate_));
    case FirstFrameColumn:
        return static_cast<qulonglong>(r.first);
    case ChannelColumn:
        return channels_ == 1 ? tr("Mono") : r.channel == 1 ? tr("Left") : tr("Right");
    case PassColumn:
        return r.pass == review::kManualPass ? FillText(r) : PassText(r.pass, PassPlace::Column);
    case FramesColumn:
        return static_cast<qulonglong>(r.Length());
    case MillisecondsColumn:
        return QString::fromStdString(review::MillisecondsText(r.Length(), sampleRate_));
    default:
        return {};
    }
}

QVariant RepairTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (section) {
    case TimeColumn:
        return tr("Time");
    case FirstFrameColumn:
        return tr("Frame");
    case ChannelColumn:
        return tr("Channel");
    case PassColumn:
        return tr("Pass");
    case FramesColumn:
        return tr("Frames");
    case MillisecondsColumn:
        return tr("ms");
    case KeepColumn:
        return tr("keep");
    default:
        return {};
    }
}

Qt::ItemFlags RepairTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.column() == KeepColumn) {
        // Without this flag the view would draw the box but not let a click change it.
        flags |= Qt::ItemIsUserCheckable;
    }
    return flags;
}

bool RepairTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != KeepColumn || role != Qt::CheckStateRole) {
        return false;
    }
    // The value is a Qt::CheckState, so it is compared with Checked instead of being read as a
    // bool.
    session_.SetKept({static_cast<std::size_t>(index.row())}, value.toInt() == Qt::Checked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit KeepChanged();
    return true;
}

void RepairTableModel::KeepsChanged()
{
    // The caller does not say which rows changed, so the whole keep column is announced.
    // KeepChanged is not emitted: whoever changed the ticks does the follow-up itself.
    emit dataChanged(index(0, KeepColumn), index(rowCount() - 1, KeepColumn), {Qt::CheckStateRole});
}

void RepairTableModel::Reload()
{
    beginResetModel();
    // Renewed inside the reset, so that views reading the cells again after endResetModel get fill
    // texts that match the new list.
    repaired_ = review::SpanSet(list_.All());
    endResetModel();
}

} // namespace ui

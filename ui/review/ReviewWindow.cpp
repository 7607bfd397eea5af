// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/review/ReviewWindow.h"

#include "engine/FormatMessage.h"
#include "engine/Messages.h"
#include "platform/FileServices.h"
#include "platform/Services.h"
#include "review/AsSaved.h"
#include "review/Labels.h"
#include "review/ListeningClip.h"
#include "review/Messages.h"
#include "review/TakeBack.h"
#include "ui/review/PassShades.h"
#include "ui/review/PassTexts.h"
#include "ui/review/RepairFilter.h"
#include "ui/review/RepairPlayer.h"
#include "ui/review/RepairTableModel.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QShortcut>

#include <algorithm>
#include <functional>

namespace ui {

namespace {

// The zoom a review opens with: about a tenth of a second across a window of usual width.
constexpr double kOpeningSeconds = 0.1;
constexpr double kUsualWidth = 800;
// The period at which OverviewTick asks the worker for its progress: 20 times a second.
constexpr int kOverviewPollMs = 50;

std::string Utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

// In the words a job uses for the same file.
QString WhyNotOpened(const std::string& path, review::WavAudio::OpenError why)
{
    // Two texts cover the reasons: a file that cannot be opened, and, for whatever else Open
    // reports, one that is not compatible.
    const char* text = why == review::WavAudio::OpenError::CannotOpen
                           ? engine::messages::kCantOpen
                           : engine::messages::kNotCompatible;
    return QString::fromStdString(engine::FormatMessage(text, path));
}

// What the shades of the views mean.
QString Legend()
{
    QString legend;
    for (const int pass : review::kPassesInOrder) {
        // The colour's name() is its #rrggbb form, which the rich text of the label takes as a
        // background: the manual shade 175, 230, 150 becomes #afe696.
        legend += QStringLiteral("<span style=\"background:%1\">&nbsp;%2&nbsp;</span> ")
                      .arg(PassShade(pass).name(), PassText(pass, PassPlace::Legend));
    }
    return legend + QObject::tr("&nbsp;hatched: to be taken back");
}

} // namespace

// Both files are opened before the window is made, so the constructor can rely on having them. If
// either fails, the caller gets null and the reason in error, which must not be null itself.
std::unique_ptr<ReviewWindow> ReviewWindow::Open(std::shared_ptr<review::ReviewSession> session,
                                                 const QAudioDevice& output,
                                                 QString* error)
{
    const review::ReviewedJob& job = session->Job();
    review::WavAudio::OpenError why{};
    auto source = review::WavAudio::Open(job.source, &why);
    if (!source) {
        *error = WhyNotOpened(job.source, why);
        return nullptr;
    }
    auto result = review::WavAudio::Open(job.result, &why);
    if (!result) {
        *error = WhyNotOpened(job.result, why);
        return nullptr;
    }
    return std::unique_ptr<ReviewWindow>(
        new ReviewWindow(std::move(session), std::move(source), std::move(result), output));
}

// The rate, length and format are taken from the result here, before the file is handed to the
// detail view. The model, filter and player are children of the window, which deletes them.
ReviewWindow::ReviewWindow(std::shared_ptr<review::ReviewSession> session,
                           std::unique_ptr<review::WavAudio> source,
                           std::unique_ptr<review::WavAudio> result,
                           const QAudioDevice& output)
    : session_(std::move(session))
    , job_(session_->Job())
    , list_(session_->Repairs())
    , sampleRate_(result->SampleRate())
    , frameCount_(result->FrameCount())
    , channels_(result->Format().channels)
    , bits_(result->Format().bitsPerSample)
    , model_(new RepairTableModel(
          *session_, sampleRate_, result->Format().channels, result->FrameCount(), this))
    , filter_(new RepairFilter(this))
    , player_(new RepairPlayer(output, sampleRate_, this))
{
    setupUi(this);
    // Open hands the window out in a unique_ptr, so Qt must not delete it on closing as well.
    setAttribute(Qt::WA_DeleteOnClose, false);
    LabelInfo->setFixedHeight(2 * LabelInfo->fontMetrics().lineSpacing() + 2 * LabelInfo->margin());
    setWindowTitle(
        tr("Review Repairs - %1").arg(QFileInfo(QString::fromStdString(job_.result)).fileName()));

    // The views get the larger share of the height.
    SplitterViews->setStretchFactor(0, 3);
    SplitterViews->setStretchFactor(1, 2);
    // The list shows the filter, not the model, so its row numbers are the filter's. They have to
    // go through mapToSource before they can index list_, and list rows through mapFromSource
    // before they can be selected.
    filter_->setSourceModel(model_);
    RepairList->setModel(filter_);
    RepairList->setSortingEnabled(true);
    RepairList->sortByColumn(RepairTableModel::TimeColumn, Qt::AscendingOrder);
    // The lists' items: all, then every pass in the order they are made; all, left, right.
    CbxPass->addItem(tr("All"), RepairFilter::kAll);
    for (const int pass : review::kPassesInOrder) {
        // The pass tag travels as the item's data, because an item's position in the box is not
        // its tag.
        CbxPass->addItem(PassText(pass, PassPlace::Filter), pass);
    }
    connect(CbxPass, &QComboBox::currentIndexChanged, this, [this](int item) {
        filter_->SetPass(CbxPass->itemData(item).toInt());
    });
    connect(CbxChannel, &QComboBox::currentIndexChanged, this, [this](int item) {
        // The items stand in the order all, left, right, so item 1 or 2 is already the channel
        // number and only item 0 needs translating.
        filter_->SetChannel(item == 0 ? RepairFilter::kAll : item);
    });
    // The model fill is of integer samples: a floating-point file's spans get the line.
    if (bits_ == 32) {
        // Item 1 is the line: RepairMarked takes item 0 as the model and anything else as the
        // line. Disabling the box keeps it there.
        CbxFill->setCurrentIndex(1);
        CbxFill->setEnabled(false);
        LabelFill->setEnabled(false);
        CbxFill->setToolTip(tr("The model fill is of integer samples: in a floating-point file a "
                               "marked span is redrawn as the straight line"));
    }
    // A mono file's repairs are all of its one channel.
    LabelChannel->setEnabled(channels_ == 2);
    CbxChannel->setEnabled(channels_ == 2);
    RepairList->verticalHeader()->hide();
    RepairList->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    OverviewStrip1->SetRecording(frameCount_, result->Format().channels, &list_);
    DetailView1->SetRecording(std::move(source), std::move(result), &list_);
    // Seconds times rate is the frames to show, and dividing by the width gives frames per pixel:
    // at 44100 Hz, 4410 frames over 800 pixels, about 5.5.
    DetailView1->SetView(0.0, kOpeningSeconds * sampleRate_ / kUsualWidth);

    TimeRuler1->SetSampleRate(sampleRate_);
    // The detail view holds the range shown. The strip and the ruler follow its ViewChanged, and
    // the strip asks for another place through CentreRequested.
    connect(DetailView1, &DetailView::ViewChanged, OverviewStrip1, &OverviewStrip::SetVisibleRange);
    connect(DetailView1, &DetailView::ViewChanged, TimeRuler1, &TimeRuler::SetVisibleRange);
    connect(DetailView1, &DetailView::RepairClicked, this, &ReviewWindow::SelectRow);
    connect(OverviewStrip1, &OverviewStrip::RepairClicked, this, &ReviewWindow::SelectRow);
    connect(DetailView1, &DetailView::PointerAt, this, &ReviewWindow::ShowPointer);
    LabelLegend->setText(Legend());
    connect(OverviewStrip1, &OverviewStrip::CentreRequested, DetailView1, &DetailView::CentreOn);
    connect(RepairList->selectionModel(),
            &QItemSelectionModel::selectionChanged,
            this,
            &ReviewWindow::RepairListSelect);
    connect(model_, &RepairTableModel::KeepChanged, this, &ReviewWindow::KeepChange);
    connect(BtnPlay, &QPushButton::clicked, this, &ReviewWindow::BtnPlayClick);
    // A switch toggles two buttons, the one left and the one chosen, so ListenChange can run
    // twice. It reads the buttons afresh each time, and the last call finds the final state.
    connect(RbSource, &QRadioButton::toggled, this, &ReviewWindow::ListenChange);
    connect(RbResult, &QRadioButton::toggled, this, &ReviewWindow::ListenChange);
    connect(RbDifference, &QRadioButton::toggled, this, &ReviewWindow::ListenChange);
    connect(CbLoop, &QCheckBox::toggled, this, &ReviewWindow::CbLoopChange);
    connect(CbDifferenceView, &QCheckBox::toggled, DetailView1, &DetailView::SetDifference);
    connect(BtnSave, &QPushButton::clicked, this, &ReviewWindow::BtnSaveClick);
    connect(BtnExport, &QPushButton::clicked, this, &ReviewWindow::BtnExportClick);
    connect(BtnUndo, &QPushButton::clicked, this, &ReviewWindow::Undo);
    connect(BtnRepair, &QPushButton::clicked, this, &ReviewWindow::RepairMarked);
    connect(DetailView1, &DetailView::MarkChanged, this, &ReviewWindow::Stabilize);
    connect(BtnRedo, &QPushButton::clicked, this, &ReviewWindow::Redo);
    connect(BtnClose, &QPushButton::clicked, this, &QWidget::close);
    // A clip that runs out by itself must turn the Stop button back into Play, so the player's
    // signal leads to Stabilize too.
    connect(player_, &RepairPlayer::Stopped, this, &ReviewWindow::Stabilize);
    // Plus and Equal both zoom in, since on many keyboards plus is the shifted equals key. Space
    // goes to PlayKey, not straight to BtnPlayClick, because a shortcut takes the key before a
    // focused button sees it.
    const std::pair<QKeySequence, std::function<void()>> shortcuts[] = {
        {Qt::Key_N, [this] { NextRepair(); }},
        {Qt::Key_P, [this] { PreviousRepair(); }},
        {Qt::Key_B, [this] { ToggleSourceResult(); }},
        {Qt::Key_K, [this] { ToggleKeep(); }},
        {Qt::Key_M, [this] { RepairMarked(); }},
        {Qt::Key_Space, [this] { PlayKey(); }},
        {Qt::Key_Escape, [this] { close(); }},
        {Qt::Key_F1, [this] { emit HelpRequested(QStringLiteral("review.html")); }},
        {Qt::Key_Plus, [this] { DetailView1->ZoomBy(2.0); }},
        {Qt::Key_Equal, [this] { DetailView1->ZoomBy(2.0); }},
        {Qt::Key_Minus, [this] { DetailView1->ZoomBy(0.5); }},
        {Qt::Key_F, [this] { DetailView1->ZoomToFit(); }},
        {Qt::Key_Z, [this] { ZoomToSelection(); }},
        {Qt::CTRL | Qt::Key_Up, [this] { DetailView1->SetGain(DetailView1->Gain() * 2); }},
        {Qt::CTRL | Qt::Key_Down, [this] { DetailView1->SetGain(DetailView1->Gain() / 2); }},
        {Qt::CTRL | Qt::Key_S, [this] { Save(); }},
        {Qt::CTRL | Qt::Key_Z, [this] { Undo(); }},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_Z, [this] { Redo(); }},
    };
    for (const auto& [keys, action] : shortcuts) {
        // The connection keeps its own copy of the action, so it outlives this local array; the
        // window owns the shortcut.
        connect(new QShortcut(keys, this), &QShortcut::activated, this, action);
    }

    // The overview streams the source once on its own thread; the strip shows its progress.
    overview_ = std::make_unique<review::OverviewWorker>(job_.source, frameCount_);
    connect(&overviewTimer_, &QTimer::timeout, this, &ReviewWindow::OverviewTick);
    overviewTimer_.start(kOverviewPollMs);

    if (list_.Count() > 0) {
        SelectRow(0);
    }
    // With an empty list nothing is selected and no selection signal comes, so the controls need
    // their first state from here.
    Stabilize();
}

ReviewWindow::~ReviewWindow() = default;

// The row, in the filter's numbering, that stepping starts from. Qt keeps the current row apart
// from the selection, and a Ctrl-click can leave the current row unselected; it then does not
// count.
std::optional<int> ReviewWindow::CurrentShownRow() const
{
    const QModelIndex current = RepairList->currentIndex();
    if (current.isValid() &&
        RepairList->selectionModel()->isRowSelected(current.row(), current.parent())) {
        return current.row();
    }
    return std::nullopt;
}

// The one repair to zoom to or play, in the list's numbering: the current row if it is selected,
// otherwise the selected repair that comes first in the list. Empty when nothing is selected.
std::optional<std::size_t> ReviewWindow::SelectedRow() const
{
    if (const auto shown = CurrentShownRow()) {
        return static_cast<std::size_t>(filter_->mapToSource(filter_->index(*shown, 0)).row());
    }
    const std::vector<std::size_t> rows = SelectedRows();
    return rows.empty() ? std::nullopt : std::optional(rows.front());
}

std::vector<std::size_t> ReviewWindow::SelectedRows() const
{
    std::vector<std::size_t> rows;
    for (const QModelIndex& index : RepairList->selectionModel()->selectedRows()) {
        rows.push_back(static_cast<std::size_t>(filter_->mapToSource(index).row()));
    }
    // Qt gives the rows in no promised order; sorted, the front is the lowest row of the list,
    // which SelectedRow relies on.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ReviewWindow::ToggleKeep()
{
    const std::vector<std::size_t> rows = SelectedRows();
    // Mixed rows are all unticked first: the usual step is taking repairs back.
    const bool anyKept =
        std::any_of(rows.begin(), rows.end(), [&](std::size_t row) { return list_.Kept(row); });
    // With ticks on, on, off, the first call unticks all three and a second call ticks all three,
    // so the mix itself does not come back.
    session_->SetKept(rows, !anyKept);
    // KeepsChanged refreshes the check boxes without emitting KeepChanged, so the views and
    // buttons need the direct call that follows.
    model_->KeepsChanged();
    KeepChange();
}

// Turns the mark into one pending repair for each marked channel. Returns false, with the mark
// left in place, when there is no mark or it is too long.
bool ReviewWindow::RepairMarked()
{
    const auto mark = DetailView1->Marked();
    if (!mark) {
        return false;
    }
    // Both ends of the mark belong to it, hence the one added: frames 100 to 109 are 10 frames,
    // about 0.23 ms at 44100 Hz.
    const std::uint32_t frames = mark->last - mark->first + 1;
    if (frames * 1000.0 / sampleRate_ > kLongestManualMs) {
        ShowFailure(tr("The marked span is %1 ms long. Only spans up to %2 ms are redrawn: "
                       "redrawing a longer one would take the music out with the fault.")
                        .arg(frames * 1000.0 / sampleRate_, 0, 'f', 1)
                        .arg(kLongestManualMs)
                        .toStdString());
        return false;
    }
    // The line runs from the good frame before the mark to the good one after it, which the
    // repair ends on, as a pass's repairs do; at the last frame, that frame is its own end.
    const auto last =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(mark->last + 1ull, frameCount_));
    // The model by default: on clicks and crackle it comes far closer to the music.
    const review::Fill fill =
        CbxFill->currentIndex() == 0 ? review::Fill::Model : review::Fill::Line;
    std::vector<review::Repair> repairs;
    for (const int channel : mark->channels) {
        repairs.push_back({mark->first, last, channel, review::kManualPass, fill});
    }
    session_->AddRepairs(repairs);
    DetailView1->ClearMark();
    // The table has to be reloaded before the selection: until then neither the model nor the
    // filter knows the new row.
    ListReplaced();
    // The row is looked up because the new repair need not be the last in the list. With both
    // channels marked, the first one's repair is selected.
    SelectRow(*list_.FindPending(repairs.front()));
    return true;
}

// Shows the smallest stretch that holds the selected repairs; with nothing selected the view stays
// as it is.
void ReviewWindow::ZoomToSelection()
{
    const std::vector<std::size_t> rows = SelectedRows();
    if (rows.empty()) {
        return;
    }
    // Repairs count frames from 1 and the view from 0, so the start moves down by one. Repairs of
    // 100 to 110 and 200 to 205 give the stretch 99 to 205.
    double first = list_.At(rows.front()).first - 1.0;
    double end = list_.At(rows.front()).last;
    for (const std::size_t row : rows) {
        first = std::min(first, list_.At(row).first - 1.0);
        // The rows are in list order, which does not say which repair ends last, so every end is
        // compared.
        end = std::max(end, static_cast<double>(list_.At(row).last));
    }
    DetailView1->ShowSpan(first, end);
}

void ReviewWindow::PlayKey()
{
    // A focused button keeps Space for itself, as everywhere else.
    if (auto* button = qobject_cast<QAbstractButton*>(focusWidget())) {
        // The shortcut has already taken the key, so the button is clicked from here; click() does
        // nothing on a disabled button.
        button->click();
        return;
    }
    if (BtnPlay->isEnabled()) {
        BtnPlayClick();
    }
}

// Takes a row of the list, not of the filter, and selects it even when the filter hides it at the
// moment.
void ReviewWindow::SelectRow(std::size_t row)
{
    const QModelIndex repair = model_->index(static_cast<int>(row), 0);
    if (!filter_->mapFromSource(repair).isValid()) {
        // Chosen in a view while the list hides it: the list shows every repair again.
        CbxPass->setCurrentIndex(0);
        CbxChannel->setCurrentIndex(0);
    }
    // Mapped a second time because resetting the boxes changes the filter. Their handlers run at
    // once, so the repair has a shown row by now.
    SelectShownRow(filter_->mapFromSource(repair).row());
}

void ReviewWindow::SelectShownRow(int shown)
{
    const QModelIndex index = filter_->index(shown, 0);
    // Selecting comes first and fires RepairListSelect while the current row is still the old one.
    // That row is no longer selected, so SelectedRow falls back to the new selection. Setting the
    // current row then gives the N and P keys their starting point.
    RepairList->selectionModel()->select(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    RepairList->setCurrentIndex(index);
    RepairList->scrollTo(index);
}

// Runs on each change of selection. The detail view marks the selected repairs but zooms to a
// single one, and keeps its range when none is selected.
void ReviewWindow::RepairListSelect()
{
    DetailView1->SetSelection(SelectedRows());
    if (const auto row = SelectedRow()) {
        const review::Repair& r = list_.At(*row);
        DetailView1->ShowSpan(r.first - 1.0, r.last);
    }
    Stabilize();
}

// Reached from a click on a check box through the model's signal, and directly from ToggleKeep.
// The list has already changed by then.
void ReviewWindow::KeepChange()
{
    DetailView1->RepairsChanged();
    Stabilize();
}

void ReviewWindow::NextRepair()
{
    // Steps through the rows as filtered and sorted, not in list order. When StepRow gives no row,
    // the selection stays.
    if (const auto row = review::StepRow(
            static_cast<std::size_t>(filter_->rowCount()), CurrentShownRow(), true)) {
        SelectShownRow(static_cast<int>(*row));
    }
}

void ReviewWindow::PreviousRepair()
{
    if (const auto row = review::StepRow(
            static_cast<std::size_t>(filter_->rowCount()), CurrentShownRow(), false)) {
        SelectShownRow(static_cast<int>(*row));
    }
}

review::Listen ReviewWindow::Listening() const
{
    if (RbSource->isChecked()) {
        return review::Listen::Source;
    }
    // The result is the fallback, so there is an answer even if no button is checked.
    return RbDifference->isChecked() ? review::Listen::Difference : review::Listen::Result;
}

// Plays the selected repair, or stops when something is playing: the button and the Space key
// serve for both.
void ReviewWindow::BtnPlayClick()
{
    if (player_->Playing()) {
        player_->Stop();
        return;
    }
    const auto row = SelectedRow();
    if (!row) {
        return;
    }
    // The repair with a second on either side, the result as saving would write it.
    const review::Repair& r = list_.At(*row);
    // Compared before subtracting, because unsigned numbers would wrap below zero. At 44100 Hz a
    // repair starting at frame 100001 plays from offset 55900, and one starting at 1001 from the
    // start of the file.
    const std::uint64_t first = r.first - 1 > sampleRate_ ? r.first - 1 - sampleRate_ : 0;
    const std::uint64_t end =
        std::min<std::uint64_t>(std::uint64_t{r.last} + sampleRate_, frameCount_);
    // Opened afresh for each clip, since saving, undo and redo replace the result's file.
    auto source = review::WavAudio::Open(job_.source);
    auto result = review::WavAudio::Open(job_.result);
    if (!source || !result) {
        ShowFailure(review::TakeBackMessage(!source ? review::TakeBackResult::SourceUnreadable
                                                    : review::TakeBackResult::ResultUnreadable,
                                            job_.source,
                                            job_.result));
        return;
    }
    auto sourceFrames = source->Read(first, static_cast<std::size_t>(end - first));
    auto resultFrames = result->Read(first, static_cast<std::size_t>(end - first));
    // Changes not saved yet are worked into the frames just read, so an unticked or newly marked
    // repair can be heard before saving. The offset first tells Apply where in the file these
    // frames lie.
    const review::SpanSet takenBack(list_.TakenBack());
    const review::SpanSet repaired(list_.All());
    review::AsSaved(takenBack, list_.PendingKept(), repaired)
        .Apply(*result, first, sourceFrames, resultFrames);
    if (result->Format().channels == 1) {
        // Restored on the one channel, which is heard on both sides.
        for (review::Frame& frame : resultFrames) {
            frame.right = frame.left;
        }
    }
    // The choice and the loop are set before Play, so the clip starts with what the buttons show.
    player_->SetListen(Listening());
    player_->SetLoop(CbLoop->isChecked());
    player_->Play(review::ListeningClip(std::move(sourceFrames), std::move(resultFrames)));
    Stabilize();
}

void ReviewWindow::ListenChange()
{
    // Takes effect at the position being played, so source and result can be compared without
    // starting again.
    player_->SetListen(Listening());
}

void ReviewWindow::ToggleSourceResult()
{
    (RbSource->isChecked() ? RbResult : RbSource)->setChecked(true);
}

void ReviewWindow::CbLoopChange()
{
    player_->SetLoop(CbLoop->isChecked());
}

// Returns whether the result was written; MayLeave lets the window close only then. On failure the
// list and the views are left as they are.
bool ReviewWindow::Save()
{
    const review::TakeBackResult result = session_->Save();
    if (result != review::TakeBackResult::Saved) {
        ShowFailure(review::TakeBackMessage(result, job_.source, job_.result));
        return false;
    }
    // The result now holds the source there: those repairs are gone from it.
    ResultRewritten();
    ListReplaced();
    return true;
}

void ReviewWindow::Undo()
{
    // Rewrites the result's file, so the view needs the new file as well as the new list.
    const review::TakeBackResult result = session_->Undo();
    if (result != review::TakeBackResult::Saved) {
        ShowFailure(review::TakeBackMessage(result, job_.source, job_.result));
    }
    ResultRewritten();
    ListReplaced();
}

void ReviewWindow::Redo()
{
    // The counterpart of Undo, with the same two refreshes.
    const review::TakeBackResult result = session_->Redo();
    if (result != review::TakeBackResult::Saved) {
        ShowFailure(review::TakeBackMessage(result, job_.source, job_.result));
    }
    ResultRewritten();
    ListReplaced();
}

void ReviewWindow::ResultRewritten()
{
    // Save, undo and redo replace the result's file: the view's open one is the old file.
    if (auto result = review::WavAudio::Open(job_.result)) {
        DetailView1->ResultRewritten(std::move(result));
    }
}

void ReviewWindow::ListReplaced()
{
    // Read before the reload, because resetting the model clears the selection.
    const auto row = SelectedRow();
    model_->Reload();
    DetailView1->RepairsChanged();
    if (row && list_.Count() > 0) {
        // Holds the selection near its old place: with row 9 selected and 7 repairs left, row 6 is
        // chosen. The test for an empty list keeps Count() - 1 from wrapping.
        SelectRow(std::min(*row, list_.Count() - 1));
    }
    Stabilize();
}

// Says whether the window may close. Cancelling the question, or a save that fails, gives false
// and keeps it open with the changes.
bool ReviewWindow::MayLeave()
{
    if (!session_->Unsaved()) {
        return true;
    }
    const auto answer = QMessageBox::question(
        this,
        tr("Tamrel"),
        tr("The review has changes the result does not hold yet: repairs unticked or "
           "redrawn since the last save. Save them to the result?"),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
        QMessageBox::Save);
    if (answer == QMessageBox::Save) {
        return Save();
    }
    if (answer == QMessageBox::Discard) {
        session_->Discard();
        // Closing does not delete the window, so its list and views are brought in line with the
        // session after the discard.
        ListReplaced();
        return true;
    }
    return false;
}

void ReviewWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The zoom on the selected repair is for the view's width, known only once it is laid out.
    RepairListSelect();
}

void ReviewWindow::closeEvent(QCloseEvent* event)
{
    if (MayLeave()) {
        // Stopped only once closing is settled: after a Cancel the clip plays on.
        player_->Stop();
        event->accept();
    } else {
        event->ignore();
    }
}

void ReviewWindow::BtnSaveClick()
{
    Save();
}

bool ReviewWindow::ExportLabels(const QString& path)
{
    // Only ticked repairs become labels; those to be taken back are left out.
    const std::string text = review::LabelsText(list_.KeptRepairs(), sampleRate_, channels_);
    const bool saved =
        platform::Files().WriteWholeFile(Utf8(path), text, platform::NewFileAccess::LikeReplaced);
    if (!saved) {
        ShowFailure(engine::FormatMessage(review::messages::kLabelsNotWritten, Utf8(path)));
    }
    return saved;
}

void ReviewWindow::BtnExportClick()
{
    // The suggested name sits beside the result and replaces just the last extension: side.a.wav
    // gives side.a.txt. An empty path means the dialog was cancelled.
    const QFileInfo result(QString::fromStdString(job_.result));
    const QString path =
        QFileDialog::getSaveFileName(this,
                                     tr("Export Labels"),
                                     result.dir().filePath(result.completeBaseName() + ".txt"),
                                     tr("Labels (*.txt)"));
    if (!path.isEmpty()) {
        ExportLabels(path);
    }
}

void ReviewWindow::OverviewTick()
{
    if (!overview_->Finished()) {
        OverviewStrip1->SetProgress(overview_->Progress());
        return;
    }
    // The timer stops before the worker is dropped below, since another tick would reach through
    // an empty pointer.
    overviewTimer_.stop();
    // Without an envelope the strip goes on showing its progress.
    if (auto envelope = overview_->Result()) {
        OverviewStrip1->SetEnvelope(std::move(*envelope));
    }
    overview_.reset();
}

// The frame comes counted from 0 and is shown counted from 1, as the list's Frame column counts.
void ReviewWindow::ShowPointer(std::uint64_t frame, int channel)
{
    const auto [source, result] = DetailView1->SamplesAt(frame);
    const int bits = bits_;
    const auto value = [&](const review::Frame& f) {
        return QString::number(std::lround((channel == 1 ? f.left : f.right) * (1 << (bits - 1))));
    };
    const QString name = channels_ == 1 ? tr("Mono") : channel == 1 ? tr("Left") : tr("Right");
    LabelPointer->setText(tr("%1   frame %2   %3   source %4   result %5")
                              .arg(QString::fromStdString(review::TimeText(
                                  static_cast<std::uint32_t>(frame + 1), sampleRate_)))
                              .arg(frame + 1)
                              .arg(name, value(source), value(result)));
}

void ReviewWindow::ShowFailure(const std::string& text)
{
    platform::CurrentServices().ShowMessage(text, platform::MessageIcon::Error);
}

// Works out the state of the controls from the selection, the player, the mark and the session,
// and stores nothing itself. It can therefore be called again at will, and has to be called after
// a change to any of them.
void ReviewWindow::Stabilize()
{
    const bool selected = SelectedRow().has_value();
    // Stays enabled while playing even with nothing selected, so that the clip can still be
    // stopped.
    BtnPlay->setEnabled(player_->Available() && (selected || player_->Playing()));
    BtnPlay->setText(player_->Playing() ? tr("S&top") : tr("&Play"));
    const QString unavailable = player_->Unavailable();
    BtnPlay->setToolTip(!unavailable.isEmpty() ? unavailable
                                               : tr("Play the selected repair with one second "
                                                    "around it (B switches source and result)"));
    for (QWidget* control :
         std::initializer_list<QWidget*>{RbSource, RbResult, RbDifference, CbLoop}) {
        control->setEnabled(player_->Available());
        // The reason why nothing can be played; when an output is available it is empty, which
        // leaves no tip.
        control->setToolTip(unavailable);
    }
    BtnRepair->setEnabled(DetailView1->Marked().has_value());
    BtnUndo->setEnabled(session_->CanUndo());
    BtnRedo->setEnabled(session_->CanRedo());
    BtnSave->setEnabled(session_->Unsaved());
    BtnSave->setToolTip(session_->Unsaved() ? tr("Write the result with the unticked repairs "
                                                 "taken back and the marked ones made")
                                            : tr("Nothing to save: the result holds the list"));
    // Repairs to take back plus marked ones to make: three unticked and one newly marked show as 4
    // to be saved.
    const std::size_t taken = list_.TakenBack().size() + list_.PendingKept().size();
    // Always two lines in room kept for two, so that no count moves the controls.
    LabelInfo->setText(tr("%n repair(s)", "", static_cast<int>(list_.Count())) + "\n" +
                       (taken > 0 ? tr("%1 to be saved").arg(taken) : QString()));
}

} // namespace ui

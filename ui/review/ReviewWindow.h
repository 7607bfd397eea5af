// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui_ReviewWindow.h"

#include "review/ListeningClip.h"
#include "review/Overview.h"
#include "review/RepairList.h"
#include "review/ReviewSession.h"

#include <QAudioDevice>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

namespace ui {

class RepairFilter;
class RepairPlayer;
class RepairTableModel;

// The review of one completed job: the overview strip, the detail view, the list of repairs
// with their "keep" ticks, listening, Save (the result with the unticked repairs taken back)
// and the export of the kept repairs' labels. Its controls are members named as on the form.
// GUI thread; the overview is computed on a worker of its own.
class ReviewWindow : public QWidget, private Ui_ReviewWindow
{
    Q_OBJECT

public:
    // Opens a window on the review on the audio output (null: none); null and why when the
    // source or the result cannot be read. The review is shared with whoever opened it, so it
    // stays as this window leaves it.
    static std::unique_ptr<ReviewWindow> Open(std::shared_ptr<review::ReviewSession> session,
                                              const QAudioDevice& output,
                                              QString* error);
    ~ReviewWindow() override;

    const review::RepairList& Repairs() const { return session_->Repairs(); }

    // Writes the result with the unticked repairs taken back; the failure, if any, has been
    // shown.
    bool Save();
    // Writes the kept repairs as a labels file; false (and shown) when it cannot be written.
    bool ExportLabels(const QString& path);

    // Adds the span marked in the detail view, on the channels marked, as repairs to be made by
    // the fill chosen beside the button (the model unless told); false (and why shown, when it
    // is too long) when there is none to add.
    bool RepairMarked();

    // The longest marked span that is redrawn: by either fill, more would be audible.
    static constexpr double kLongestManualMs = 50.0;

    // With changes not saved, asks whether to save them, discard them or stay; true when the
    // review may be left (saved or discarded), false to stay.
    bool MayLeave();

signals:
    // F1: the help page (and anchor) of the review, "review.html".
    void HelpRequested(const QString& topic);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private slots:
    void RepairListSelect();
    void KeepChange();
    void BtnPlayClick();
    void ListenChange();
    void CbLoopChange();
    void BtnSaveClick();
    void BtnExportClick();
    void Undo();
    void Redo();
    void NextRepair();
    void PreviousRepair();
    void ToggleSourceResult(); // key B
    void ToggleKeep();         // key K, on every selected row
    void PlayKey();            // Space
    void ZoomToSelection();    // key Z
    void OverviewTick();
    void ShowPointer(std::uint64_t frame, int channel);

private:
    ReviewWindow(std::shared_ptr<review::ReviewSession> session,
                 std::unique_ptr<review::WavAudio> source,
                 std::unique_ptr<review::WavAudio> result,
                 const QAudioDevice& output);

    // The row the list's cursor is on when it is selected, else the first selected one.
    std::optional<std::size_t> SelectedRow() const;
    // The same as the list shows it, sorted and filtered.
    std::optional<int> CurrentShownRow() const;
    void SelectShownRow(int shown);
    std::vector<std::size_t> SelectedRows() const;
    void SelectRow(std::size_t row);
    review::Listen Listening() const;
    // Every enabled state and the info line, decided in one place.
    void Stabilize();
    void ShowFailure(const std::string& text);
    // After the list changed as a whole: shows it again, the same row selected where it can be.
    void ResultRewritten();
    void ListReplaced();

    std::shared_ptr<review::ReviewSession> session_;
    const review::ReviewedJob& job_;
    const review::RepairList& list_;
    std::uint32_t sampleRate_;
    std::uint64_t frameCount_;
    int channels_;
    int bits_;
    RepairTableModel* model_;
    RepairFilter* filter_;
    RepairPlayer* player_;
    std::unique_ptr<review::OverviewWorker> overview_;
    QTimer overviewTimer_;
};

} // namespace ui

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/review/ReviewWindow.h"

#include "FindControl.h"
#include "platform/FileServices.h"
#include "review/Labels.h"
#include "review/LineRepair.h"
#include "review/ModelFill.h"
#include "tests/engine/EngineFixtures.h"
#include "tests/review/ArProcess.h"
#include "tests/review/RepairedRecording.h"
#include "tests/support/WavBuilder.h"
#include "ui/review/DetailView.h"
#include "ui/review/OverviewStrip.h"
#include "ui/review/PassShades.h"
#include "ui/review/TimeRuler.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

using review::Repair;
using ui::DetailView;
using ui::ReviewWindow;

namespace {

// About 0.68 s at 44100 Hz, long enough to hold the last click position init() asks for, 25000.
// The tests also use it to turn strip pixels into frames and to know where the recording ends.
constexpr std::uint32_t kFrames = 30000;

// Refuses the last step of every save, as a full disk or a refused rename would.
class RefusingFiles : public platform::FileServices
{
public:
    // Overrides just this one step, so a save runs as usual until the new file should take the
    // place of the result, and then fails.
    bool ReplaceFile(const std::string&, const std::string&) override { return false; }
};

// Presses the button of the question the window is about to ask, once it is up; the text it
// asked ends in `asked`.
void AnswerNextQuestion(QMessageBox::StandardButton button, QString* asked)
{
    // A zero timer fires once an event loop runs, which here is the loop of the modal question
    // itself. So this has to be called before the act that asks, and the string behind asked must
    // live until the question has been answered.
    QTimer::singleShot(0, [=] {
        // Null when no modal window is up. The check then records a failure but returns from this
        // lambda alone, and the test goes on.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        *asked = box->text();
        // Clicked after the text is taken, because the click closes the box. The button has to be
        // one that the question offers.
        box->button(button)->click();
    });
}

} // namespace

// Drives a real review window with clicks and keys and checks it against the files on disk. Before
// a test, init() writes a fresh source and result pair, sorts the repairs into the order of the
// list and opens the window; cleanup() drops the window and its session. Frames in a Repair count
// from 1 and include the last one, while the views count from 0, which is why first - 1 turns up
// throughout.
class ReviewWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void ListRowsAreTheRepairsOfTheJob();
    void DetailViewShadesTheSpan_data();
    void DetailViewShadesTheSpan();
    void SelectionAndKeysMoveTheView();
    void OverviewIsComputedAndMovesTheView();
    void HomeEndAndWheel();
    void UntickedRepairsAreTakenBackBySave();
    void ReopenedAfterSaveShowsWhatTheResultHolds();
    void UndoOfASaveRestoresTheResult();
    void CloseWithUnsavedChangesAsks_data();
    void CloseWithUnsavedChangesAsks();
    void FailedSaveLeavesTheResult_data();
    void FailedSaveLeavesTheResult();
    void ExportWritesTheKeptRepairs();
    void WithoutAudioOutputPlayingIsDisabled();
    void SelectingARepairZoomsItIn();
    void ZoomKeysAndTheDifferenceView();
    void ClicksOnSpansAndTicksSelectTheirRows();
    void RulerAndPointerSayWhere();
    void ListSortsFiltersAndSplits();
    void MarkedSpanIsRedrawnAsAStraightLine();
    void MarkedSpanIsRedrawnByTheModel();
    void TooLongASpanIsRefused();
    void TabReachesEveryControl();
    void KeysDriveTheReview();
    void UnreadableSourceIsRefused();

private:
    // Searches the present window, so window_ must be set. A pointer fetched before Open() belongs
    // to the window that Open() replaces and has to be fetched again afterwards.
    template <class Widget> Widget* Control(const char* name)
    {
        return review_test::FindControl<Widget>(*window_, name);
    }

    void Open();
    void SelectRow(int row);
    void Untick(int row);
    double ViewCentre();

    // The middle of the repair in the view's frames, which count from 0. Frames 15001 to 15011
    // cover 15000.0 up to 15011.0, so their centre is 15005.5. The 1.0 keeps the sum in floating
    // point, or the half would be lost.
    static double Centre(const Repair& r) { return (r.first - 1.0 + r.last) / 2.0; }

    // One directory serves the whole run, so a file left by one test is there for the next.
    // FailedSaveLeavesTheResult() expects exactly the two recordings in it, so tests that run
    // earlier must remove what they export.
    QTemporaryDir dir_;
    review_test::RepairedRecording recording_;
    // The repairs in the order in which the list first shows them, so an index here is also a row
    // number until a test sorts, filters or saves.
    std::vector<Repair> sorted_;
    // Kept apart from the window so that a test can close the window and open another on the same
    // session, with what was saved still known to it.
    std::shared_ptr<review::ReviewSession> session_;
    std::unique_ptr<ReviewWindow> window_;
};

// Runs before each test and again before each data row, so what one row saved or made read-only
// does not reach the next.
void ReviewWindowTest::init()
{
    // Written anew over the same two files. The five positions give five clicks, and
    // ListRowsAreTheRepairsOfTheJob() counts one pass-1 repair for each.
    recording_ = review_test::MakeRepairedRecording(
        dir_.path().toStdString(), kFrames, {5000, 12000, 20000}, {7000, 25000}, 2);
    sorted_ = recording_.repairs;
    std::sort(sorted_.begin(), sorted_.end());
    // The tests reach up to row 4, as when N is pressed on row 3, so fewer than five repairs would
    // put their indexes out of range.
    QVERIFY(sorted_.size() >= 5);
    Open();
}

// Dropping the session makes the next Open() build one from the new recording. The write
// permission is given back because FailedSaveLeavesTheResult() takes it away, and init() has to
// write to that file again.
void ReviewWindowTest::cleanup()
{
    window_.reset();
    session_.reset();
    ::chmod(recording_.result.c_str(), 0644);
}

void ReviewWindowTest::Open()
{
    QString error;
    // An existing session is used again, which is how a test reopens the same review. A test that
    // wants other files puts its own session in place before calling this.
    if (!session_) {
        session_ = std::make_shared<review::ReviewSession>(
            review::ReviewedJob{recording_.source, recording_.result, recording_.repairs});
    }
    // A default QAudioDevice is a null device, so the window behaves as on a machine without sound
    // output, whatever the test machine has.
    window_ = ReviewWindow::Open(session_, QAudioDevice(), &error);
    QVERIFY2(window_, qPrintable(error));
    // A fixed size keeps the pixel sums of the tests the same from run to run. Waiting until the
    // window is active matters because keys and focus depend on it.
    window_->resize(1000, 640);
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

// Selects as a user would, with a click on the first cell. The row is a position in the list as
// now sorted and filtered, and it has to be in the visible part of the list for the click to hit
// it.
void ReviewWindowTest::SelectRow(int row)
{
    auto* list = Control<QTableView>("RepairList");
    const QRect cell = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
}

// K toggles, so a second call on the same row ticks it again. The row stays selected, and the view
// moves to it as with any selection.
void ReviewWindowTest::Untick(int row)
{
    SelectRow(row);
    QTest::keyClick(Control<QTableView>("RepairList"), Qt::Key_K);
}

// In frames from 0 and possibly fractional, so it compares directly with Centre().
double ReviewWindowTest::ViewCentre()
{
    auto* view = Control<DetailView>("DetailView1");
    return view->FirstFrame() + view->VisibleFrames() / 2;
}

void ReviewWindowTest::ListRowsAreTheRepairsOfTheJob()
{
    auto* model = Control<QTableView>("RepairList")->model();
    QCOMPARE(model->rowCount(), static_cast<int>(recording_.repairs.size()));
    const QStringList headers{"Time", "Frame", "Channel", "Pass", "Frames", "ms", "keep"};
    for (int c = 0; c < headers.size(); ++c) {
        QCOMPARE(model->headerData(c, Qt::Horizontal).toString(), headers[c]);
    }
    for (int row = 0; row < model->rowCount(); ++row) {
        const Repair& r = sorted_[static_cast<std::size_t>(row)];
        // Reads the text as shown, so the checks below cover the formatting as well as the values.
        // It takes the row from the loop by reference.
        const auto text = [&](int column) { return model->index(row, column).data().toString(); };
        QCOMPARE(text(0), QString::fromStdString(review::TimeText(r.first, 44100)));
        QCOMPARE(text(1), QString::number(r.first));
        QCOMPARE(text(2), r.channel == 1 ? QString("Left") : QString("Right"));
        QCOMPARE(text(3), QString::number(r.pass));
        QCOMPARE(text(4), QString::number(r.Length()));
        QCOMPARE(text(5), QString::fromStdString(review::MillisecondsText(r.Length(), 44100)));
        QCOMPARE(model->index(row, 6).data(Qt::CheckStateRole).toInt(),
                 static_cast<int>(Qt::Checked));
    }
    // The clicks are where the job found them: 1 pass-1 repair per click.
    QCOMPARE(
        std::count_if(sorted_.begin(), sorted_.end(), [](const Repair& r) { return r.pass == 1; }),
        5);
}

// The index counts into sorted_, with -1 for the last repair, because Qt Test calls this function
// before init() has made the recording for these rows.
void ReviewWindowTest::DetailViewShadesTheSpan_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("framesPerPixel");
    QTest::newRow("first repair, a frame a pixel") << 0 << 1.0;
    QTest::newRow("second repair, zoomed in") << 1 << 0.5;
    QTest::newRow("last repair, a frame a pixel") << -1 << 1.0;
    QTest::newRow("third repair, two frames a pixel") << 2 << 2.0;
}

// At a known zoom, the span's shade covers exactly the pixel columns of its frames, in its
// channel's lane and in its pass's colour.
void ReviewWindowTest::DetailViewShadesTheSpan()
{
    QFETCH(int, index);
    QFETCH(double, framesPerPixel);
    const Repair& r = sorted_[index < 0 ? sorted_.size() - 1 : static_cast<std::size_t>(index)];
    auto* view = Control<DetailView>("DetailView1");
    constexpr int kLeftMargin = 100; // pixels before the span begins
    // Places the first frame of the repair at pixel 100. At 0.5 frames a pixel the view starts 50
    // frames before the repair, at 2.0 it starts 200 before.
    view->SetView(r.first - 1.0 - kLeftMargin * framesPerPixel, framesPerPixel);
    view->SetSelection({}); // no outline over the shade's edges
    // Makes sure that the view was not held back at an end of the recording, which would shift all
    // the columns checked below.
    QCOMPARE(view->FirstFrame(), r.first - 1.0 - kLeftMargin * framesPerPixel);
    const QImage image = view->grab().toImage();
    // A column that the span covers in part is shaded too, hence the rounding up. Eleven frames at
    // 2.0 frames a pixel are 5.5 columns, so 6 are shaded, 100 to 105; at 0.5 they are 22, 100 to
    // 121.
    const int lastColumn =
        kLeftMargin + static_cast<int>(std::ceil(r.Length() / framesPerPixel)) - 1;
    const int y = r.channel == 1 ? 2 : view->height() / 2 + 2; // near the top of the lane
    const QColor shade = ui::PassShade(r.pass);
    QCOMPARE(image.pixelColor(kLeftMargin, y), shade);
    QCOMPARE(image.pixelColor(lastColumn, y), shade);
    // The columns just outside must be plain white, so a shade one pixel too wide fails as well as
    // one too narrow.
    QCOMPARE(image.pixelColor(kLeftMargin - 1, y), QColor(Qt::white));
    QCOMPARE(image.pixelColor(lastColumn + 1, y), QColor(Qt::white));
    // The other channel's lane is not shaded there (no repair of the fixture overlaps in both).
    const int other = r.channel == 1 ? view->height() / 2 + 2 : 2;
    QCOMPARE(image.pixelColor(kLeftMargin, other), QColor(Qt::white));
}

void ReviewWindowTest::SelectionAndKeysMoveTheView()
{
    auto* list = Control<QTableView>("RepairList");
    // The window opens on the first repair.
    QCOMPARE(list->selectionModel()->selectedRows().first().row(), 0);
    // Opening has to select the first repair and move the view to it, not just mark the row.
    QCOMPARE(ViewCentre(), Centre(sorted_[0]));

    SelectRow(3);
    QCOMPARE(ViewCentre(), Centre(sorted_[3]));
    // Sent to the window and not to the list, so the keys must work wherever the focus is.
    QTest::keyClick(window_.get(), Qt::Key_N);
    QCOMPARE(list->selectionModel()->selectedRows().first().row(), 4);
    QCOMPARE(ViewCentre(), Centre(sorted_[4]));
    QTest::keyClick(window_.get(), Qt::Key_P);
    QTest::keyClick(window_.get(), Qt::Key_P);
    QCOMPARE(list->selectionModel()->selectedRows().first().row(), 2);
    QCOMPARE(ViewCentre(), Centre(sorted_[2]));
    // P at the first repair stays there.
    SelectRow(0);
    QTest::keyClick(window_.get(), Qt::Key_P);
    QCOMPARE(list->selectionModel()->selectedRows().first().row(), 0);
}

void ReviewWindowTest::OverviewIsComputedAndMovesTheView()
{
    auto* strip = Control<ui::OverviewStrip>("OverviewStrip1");
    // The envelope may arrive after the window is shown, so this keeps the event loop running
    // until it is there or the wait times out.
    QTRY_VERIFY(strip->HasEnvelope());
    auto* view = Control<DetailView>("DetailView1");
    // The box shows where the detail view is.
    const QRectF box = strip->VisibleBox();
    QCOMPARE(box.left(), view->FirstFrame() * strip->width() / kFrames);
    // A click elsewhere centres the view there.
    const int x = strip->width() * 3 / 4;
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(x, strip->height() / 2));
    // The cast keeps the division in floating point. In integers the expected centre would lose
    // its fraction and differ from the one the view reports.
    QCOMPARE(ViewCentre(), x * static_cast<double>(kFrames) / strip->width());
}

void ReviewWindowTest::HomeEndAndWheel()
{
    auto* view = Control<DetailView>("DetailView1");
    // A place well inside the recording at a zoom that shows just a part of it, so that End and
    // Home both have somewhere to go.
    view->SetView(10000, 4.0);
    QTest::keyClick(view, Qt::Key_End);
    QCOMPARE(view->FirstFrame(), kFrames - view->VisibleFrames());
    QTest::keyClick(view, Qt::Key_Home);
    QCOMPARE(view->FirstFrame(), 0.0);

    // One notch in at a pointer: the frame under it stays under it.
    view->SetView(10000, 4.0);
    const QPoint at(300, 20);
    // With the view at 10000 and 4.0 frames a pixel, pixel 300 is over frame 11200. One notch in
    // gives 3.2 frames a pixel, so the view must start at 11200 - 960 = 10240 to keep that frame
    // in place.
    const double under = view->FirstFrame() + at.x() * view->FramesPerPixel();
    // Qt gives wheel angles in eighths of a degree, and 120 is one notch of a common mouse wheel.
    QWheelEvent wheel(
        at, view->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    QCOMPARE(view->FramesPerPixel(), 4.0 / 1.25);
    QCOMPARE(view->FirstFrame() + at.x() * view->FramesPerPixel(), under);

    // Dragging 50 pixels right shows frames 50 pixels earlier.
    const double before = view->FirstFrame();
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(400, 50));
    // Built by hand so that the event says the left button is held down, which is what makes the
    // move a drag. The button that caused the event is none, as for any move.
    QMouseEvent move(QEvent::MouseMove,
                     QPointF(450, 50),
                     view->mapToGlobal(QPointF(450, 50)),
                     Qt::NoButton,
                     Qt::LeftButton,
                     {});
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(450, 50));
    // At 3.2 frames a pixel, 50 pixels are 160 frames, so the view goes from 10240 back to 10080.
    QCOMPARE(view->FirstFrame(), before - 50 * view->FramesPerPixel());
}

void ReviewWindowTest::UntickedRepairsAreTakenBackBySave()
{
    auto* list = Control<QTableView>("RepairList");
    auto* save = Control<QPushButton>("BtnSave");
    QVERIFY(!save->isEnabled());
    const auto resultBefore = testing_support::ReadFile(recording_.result);
    std::vector<Repair> untick{sorted_[1], sorted_[3]};
    // Unticking leaves the row in the list, so row 3 is still the same repair after row 1 has been
    // unticked. Rows go away with the save.
    for (const int row : {1, 3}) {
        Untick(row);
        QCOMPARE(list->model()->index(row, 6).data(Qt::CheckStateRole).toInt(),
                 static_cast<int>(Qt::Unchecked));
    }
    QVERIFY(save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);
    const auto source = testing_support::FramesOf(testing_support::ReadFile(recording_.source));
    // Compares the whole file byte for byte: the result as it was, with the source's samples put
    // back in the two unticked spans. A change anywhere else fails too.
    QCOMPARE(testing_support::ReadFile(recording_.result),
             review_test::TakenBack(resultBefore, source, untick));
    // The result no longer holds those repairs.
    QCOMPARE(list->model()->rowCount(), static_cast<int>(sorted_.size() - 2));
    QVERIFY(!save->isEnabled());
    // And the view shows the saved file, the source's samples there again.
    auto* view = Control<DetailView>("DetailView1");
    for (const Repair& r : untick) {
        // SamplesAt() takes a frame counted from 0. Source and result must agree at the start of
        // the span in the repaired channel, so a view still holding the old result would fail
        // here.
        const auto [shownSource, shownResult] = view->SamplesAt(r.first - 1);
        QCOMPARE(r.channel == 1 ? shownResult.left : shownResult.right,
                 r.channel == 1 ? shownSource.left : shownSource.right);
    }
}

// Closed after a save and opened again, the review lists the repairs the result still holds,
// all kept, and exports exactly those.
void ReviewWindowTest::ReopenedAfterSaveShowsWhatTheResultHolds()
{
    for (const int row : {0, 2}) {
        Untick(row);
    }
    QVERIFY(window_->Save());
    // Nothing is unsaved after Save(), so no question comes up, and none is prepared for.
    window_->close();
    Open();
    std::vector<Repair> held = sorted_;
    // The higher index goes first. Erasing index 0 first would move the repair of row 2 to index
    // 1, and the wrong one would be removed.
    held.erase(held.begin() + 2);
    held.erase(held.begin());
    auto* model = Control<QTableView>("RepairList")->model();
    QCOMPARE(model->rowCount(), static_cast<int>(held.size()));
    for (int row = 0; row < model->rowCount(); ++row) {
        QCOMPARE(model->index(row, 0).data().toString(),
                 QString::fromStdString(review::TimeText(held[row].first, 44100)));
        QCOMPARE(model->index(row, 6).data(Qt::CheckStateRole).toInt(),
                 static_cast<int>(Qt::Checked));
    }
    const QString path = dir_.filePath("held.txt");
    QVERIFY(window_->ExportLabels(path));
    const auto bytes = testing_support::ReadFile(path.toStdString());
    QCOMPARE(std::string(bytes.begin(), bytes.end()), review::LabelsText(held, 44100, 2));
    // Left in place, this file would upset the directory listing that FailedSaveLeavesTheResult()
    // compares.
    QVERIFY(QFile::remove(path));
}

// The save is a step of its own in the undo history. The steps are untick then save, so the first
// undo rewrites the result and brings the row back unticked, and the second one ticks it again.
// Redo goes through them forwards.
void ReviewWindowTest::UndoOfASaveRestoresTheResult()
{
    auto* undo = Control<QPushButton>("BtnUndo");
    auto* redo = Control<QPushButton>("BtnRedo");
    QVERIFY(!undo->isEnabled());
    const auto repaired = testing_support::ReadFile(recording_.result);
    Untick(1);
    QVERIFY(undo->isEnabled());
    QTest::keyClick(window_.get(), Qt::Key_S, Qt::ControlModifier);
    const auto saved = testing_support::ReadFile(recording_.result);
    QVERIFY(saved != repaired);
    auto* model = Control<QTableView>("RepairList")->model();
    QCOMPARE(model->rowCount(), static_cast<int>(sorted_.size() - 1));

    // Undoing the save must give back the very bytes read before it, while the untick made earlier
    // is still in force.
    QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(testing_support::ReadFile(recording_.result), repaired);
    QCOMPARE(model->rowCount(), static_cast<int>(sorted_.size()));
    QCOMPARE(model->index(1, 6).data(Qt::CheckStateRole).toInt(), static_cast<int>(Qt::Unchecked));
    QVERIFY(redo->isEnabled());
    QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(model->index(1, 6).data(Qt::CheckStateRole).toInt(), static_cast<int>(Qt::Checked));
    QVERIFY(!undo->isEnabled());

    // The button redoes the untick and the keys then redo the save, so both ways in are covered
    // and the file ends up as it was saved.
    QTest::mouseClick(redo, Qt::LeftButton);
    QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(testing_support::ReadFile(recording_.result), saved);
    QCOMPARE(model->rowCount(), static_cast<int>(sorted_.size() - 1));
}

void ReviewWindowTest::CloseWithUnsavedChangesAsks_data()
{
    // The answer is passed as an int, and the test casts it back to the button. Only Save changes
    // the result, and only Cancel leaves the window open.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("saved");
    QTest::newRow("Save") << static_cast<int>(QMessageBox::Save) << true << true;
    QTest::newRow("Discard") << static_cast<int>(QMessageBox::Discard) << true << false;
    QTest::newRow("Cancel") << static_cast<int>(QMessageBox::Cancel) << false << false;
}

void ReviewWindowTest::CloseWithUnsavedChangesAsks()
{
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QFETCH(bool, saved);
    const auto repaired = testing_support::ReadFile(recording_.result);
    Untick(2);
    QString asked;
    // Queued before the click, because the click does not return until the question has been
    // answered.
    AnswerNextQuestion(static_cast<QMessageBox::StandardButton>(answer), &asked);
    QTest::mouseClick(Control<QPushButton>("BtnClose"), Qt::LeftButton);
    QVERIFY(asked.contains("changes the result does not hold yet"));
    QCOMPARE(window_->isVisible(), !closes);
    const auto source = testing_support::FramesOf(testing_support::ReadFile(recording_.source));
    QCOMPARE(testing_support::ReadFile(recording_.result),
             saved ? review_test::TakenBack(repaired, source, {sorted_[2]}) : repaired);
    // Cancelled, the untick stays; otherwise nothing is left unsaved and closing asks no more.
    QCOMPARE(window_->Repairs().AnyTakenBack(), !closes);
    // Opens a second window on the same session. If Save or Discard had left the untick behind,
    // closing would ask again, with nobody ready to answer.
    if (closes) {
        Open();
        QTest::mouseClick(Control<QPushButton>("BtnClose"), Qt::LeftButton);
        QVERIFY(!window_->isVisible());
    }
}

void ReviewWindowTest::FailedSaveLeavesTheResult_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("read-only result") << true;
    QTest::newRow("rename refused") << false;
}

void ReviewWindowTest::FailedSaveLeavesTheResult()
{
    QFETCH(bool, readOnly);
    // Declared before the scope that refers to it, so it is destroyed after that scope has ended.
    RefusingFiles refusing;
    std::optional<platform::ScopedFileServices> scope;
    if (readOnly) {
        // The file itself is made read-only, while its directory can still be written to. The save
        // has to refuse in that case too, though a rename over the file could succeed.
        QCOMPARE(::chmod(recording_.result.c_str(), 0444), 0);
    } else {
        scope.emplace(refusing);
    }
    auto* list = Control<QTableView>("RepairList");
    Untick(0);
    const auto resultBefore = testing_support::ReadFile(recording_.result);
    QVERIFY(!window_->Save());
    QCOMPARE(testing_support::ReadFile(recording_.result), resultBefore);
    // The listing is exact, so a temporary file left behind by the failed save shows up here.
    QCOMPARE(QDir(dir_.path()).entryList(QDir::Files), (QStringList{"result.wav", "source.wav"}));
    // Nothing was taken back: the tick and Save stay for another try.
    QCOMPARE(list->model()->rowCount(), static_cast<int>(sorted_.size()));
    QVERIFY(Control<QPushButton>("BtnSave")->isEnabled());
}

void ReviewWindowTest::ExportWritesTheKeptRepairs()
{
    // Unticked but not saved: the export follows the ticks in the list, although the result still
    // holds this repair.
    Untick(2);
    const QString path = dir_.filePath("kept.txt");
    QVERIFY(window_->ExportLabels(path));
    std::vector<Repair> kept = sorted_;
    kept.erase(kept.begin() + 2);
    const auto bytes = testing_support::ReadFile(path.toStdString());
    QCOMPARE(std::string(bytes.begin(), bytes.end()), review::LabelsText(kept, 44100, 2));
}

void ReviewWindowTest::WithoutAudioOutputPlayingIsDisabled()
{
    const QString why = "No audio output device was found, so nothing can be played.";
    // All the controls for playing are disabled together and give the reason as their tooltip, so
    // a user can see why nothing can be played.
    for (const char* name : {"BtnPlay", "RbSource", "RbResult", "RbDifference", "CbLoop"}) {
        auto* control = Control<QWidget>(name);
        QVERIFY2(!control->isEnabled(), name);
        QCOMPARE(control->toolTip(), why);
    }
    // The rest works: keys move, and B still switches what would be heard.
    QTest::keyClick(window_.get(), Qt::Key_N);
    QCOMPARE(Control<QTableView>("RepairList")->selectionModel()->selectedRows().first().row(), 1);
    // The key still flips the choice although the radio buttons are disabled. The first press goes
    // to the source, the second back to the result.
    QTest::keyClick(window_.get(), Qt::Key_B);
    QVERIFY(Control<QRadioButton>("RbSource")->isChecked());
    QTest::keyClick(window_.get(), Qt::Key_B);
    QVERIFY(Control<QRadioButton>("RbResult")->isChecked());
}

// However short, a selected repair is drawn at least 20 pixels wide, whole, with room around it.
void ReviewWindowTest::SelectingARepairZoomsItIn()
{
    auto* view = Control<DetailView>("DetailView1");
    // As the window opens, on its first repair.
    QVERIFY(sorted_[0].Length() / view->FramesPerPixel() >= 20.0);
    for (int row = 0; row < static_cast<int>(sorted_.size()); ++row) {
        SelectRow(row);
        const Repair& r = sorted_[static_cast<std::size_t>(row)];
        // The edges of the repair in pixels. The last frame counts from 1, which makes it the end
        // just past the repair when counting from 0, so nothing is added to it. Eleven frames at
        // 0.5 frames a pixel are 22 pixels wide.
        const double left = (r.first - 1.0 - view->FirstFrame()) / view->FramesPerPixel();
        const double right = (r.last - view->FirstFrame()) / view->FramesPerPixel();
        QVERIFY2(right - left >= 20.0, qPrintable(QString::number(right - left)));
        QVERIFY(left >= 0.0 && right <= view->width());
    }
    // N moves and zooms as well.
    SelectRow(0);
    QTest::keyClick(window_.get(), Qt::Key_N);
    QVERIFY(sorted_[1].Length() / view->FramesPerPixel() >= 20.0);
}

void ReviewWindowTest::ZoomKeysAndTheDifferenceView()
{
    auto* view = Control<DetailView>("DetailView1");
    auto* list = Control<QTableView>("RepairList");
    view->SetView(10000, 4.0);
    const double middle = ViewCentre();
    // A key press halves or doubles the frames a pixel about the middle of the view: 4.0 to 2.0,
    // then by two presses of minus to 4.0 and 8.0.
    QTest::keyClick(list, Qt::Key_Plus);
    QCOMPARE(view->FramesPerPixel(), 2.0);
    QCOMPARE(ViewCentre(), middle);
    QTest::keyClick(list, Qt::Key_Minus);
    QTest::keyClick(list, Qt::Key_Minus);
    QCOMPARE(view->FramesPerPixel(), 8.0);
    QTest::keyClick(list, Qt::Key_F);
    QCOMPARE(view->FirstFrame(), 0.0);
    QCOMPARE(view->VisibleFrames(), static_cast<double>(kFrames));
    // Z: the selected repairs, together.
    SelectRow(0);
    const QRect cell = list->visualRect(list->model()->index(1, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, cell.center());
    // Shows the whole recording first, so that the checks after Z cannot pass on a view that was
    // already close.
    QTest::keyClick(list, Qt::Key_F);
    QTest::keyClick(list, Qt::Key_Z);
    QVERIFY(view->FirstFrame() <= sorted_[0].first - 1.0);
    QVERIFY(view->FirstFrame() + view->VisibleFrames() >= sorted_[1].last);
    // Both repairs must fit, but in a view at most four times as long as the stretch from the
    // start of the first to the end of the second, so Z has to zoom in as well as move.
    QVERIFY(view->VisibleFrames() <= 4.0 * (sorted_[1].last - sorted_[0].first + 1.0));
    // Vertical zoom, by keys and by Ctrl and the wheel.
    QTest::keyClick(list, Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(view->Gain(), 2.0);
    // Two steps down from 2.0 end at 1.0 and not at 0.5, since the gain does not go below 1.
    QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(view->Gain(), 1.0);
    const QPoint at(100, 20);
    QWheelEvent wheel(at,
                      view->mapToGlobal(at),
                      {},
                      QPoint(0, 120),
                      Qt::NoButton,
                      Qt::ControlModifier,
                      Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(view, &wheel);
    QCOMPARE(view->Gain(), 1.25);

    // The difference view: away from the middle line, its colour only where a repair changed
    // the result.
    const Repair& r = sorted_[0];
    // One frame a pixel with the repair starting at pixel 100, so a column number less 100 is an
    // offset into the repair.
    view->SetView(r.first - 1.0 - 100, 1.0);
    QTest::mouseClick(Control<QCheckBox>("CbDifferenceView"), Qt::LeftButton);
    QVERIFY(view->Difference());
    const QImage image = view->grab().toImage();
    const int top = r.channel == 1 ? 0 : view->height() / 2;
    const int middleLine = top + view->height() / 4;
    // Looks for the colour of the difference in columns x0 up to but not including x1. Three rows
    // at each edge of the lane and two on either side of its middle line are left out, as a
    // difference of zero is drawn along the middle.
    const auto drawnIn = [&](int x0, int x1) {
        for (int x = x0; x < x1; ++x) {
            for (int y = top + 3; y < top + view->height() / 2 - 3; ++y) {
                if (std::abs(y - middleLine) > 2 && image.pixelColor(x, y) == QColor(200, 30, 30)) {
                    return true;
                }
            }
        }
        return false;
    };
    QVERIFY(drawnIn(100, 100 + static_cast<int>(r.Length())));
    // Stops ten pixels short of the repair, so that drawing at its very edge does not count as a
    // difference before it.
    QVERIFY(!drawnIn(0, 90));
}

void ReviewWindowTest::ClicksOnSpansAndTicksSelectTheirRows()
{
    auto* list = Control<QTableView>("RepairList");
    auto* view = Control<DetailView>("DetailView1");
    const auto selected = [&] { return list->selectionModel()->selectedRows().first().row(); };
    // A repair in view, clicked in its lane: its row is selected, and it is outlined.
    const Repair& r = sorted_[3];
    view->ShowSpan(r.first - 1.0, r.last);
    SelectRow(0);
    // Asks the view anew at each call, because selecting a repair moves and zooms the view. A
    // pixel worked out earlier would then point at another frame.
    const auto xOf = [&](double frame) {
        return (frame - view->FirstFrame()) / view->FramesPerPixel();
    };
    const QRect lane = view->LaneRect(r.channel);
    QTest::mouseClick(
        view, Qt::LeftButton, {}, QPoint(static_cast<int>(xOf(Centre(r))), lane.center().y()));
    QCOMPARE(selected(), 3);
    const QImage image = view->grab().toImage();
    // The outline lies just outside the span, one pixel to the left of its first column. The row
    // is ten pixels below the middle line, clear of what is drawn along it.
    QCOMPARE(image.pixelColor(static_cast<int>(xOf(r.first - 1.0)) - 1, lane.center().y() + 10),
             QColor(Qt::black));
    // A click in the other channel's lane there selects nothing new.
    SelectRow(0);
    QTest::mouseClick(
        view,
        Qt::LeftButton,
        {},
        QPoint(static_cast<int>(xOf(Centre(r))), view->LaneRect(3 - r.channel).center().y()));
    QCOMPARE(selected(), 0);

    // A tick of the overview.
    auto* strip = Control<ui::OverviewStrip>("OverviewStrip1");
    const Repair& last = sorted_.back();
    // The strip spreads the whole recording over its width, so a frame's tick is at frame * width
    // / kFrames. The click goes to the bottom row, where the ticks are; half way up it would just
    // move the view.
    const int x = static_cast<int>((last.first - 1.0) * strip->width() / kFrames);
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(x, strip->height() - 1));
    QCOMPARE(selected(), static_cast<int>(sorted_.size() - 1));
}

void ReviewWindowTest::RulerAndPointerSayWhere()
{
    auto* view = Control<DetailView>("DetailView1");
    auto* ruler = Control<ui::TimeRuler>("TimeRuler1");
    view->SetView(44100.0, 44.1); // a second on, a millisecond a pixel
    QStringList labels = ruler->Labels();
    QVERIFY(!labels.isEmpty());
    QVERIFY(QRegularExpression("^0:00:0\\d\\.\\d{3}$").match(labels.first()).hasMatch());
    // At four pixels a frame the ruler counts frames instead of giving times.
    view->SetView(1000.0, 0.25);
    labels = ruler->Labels();
    QVERIFY(!labels.isEmpty());
    QVERIFY2(labels.first().startsWith("frame "), qPrintable(labels.first()));

    // The readout under the pointer: frame 1101 (index 1100) of the right channel.
    const QPoint at(static_cast<int>((1100.5 - 1000.0) / 0.25), view->LaneRect(2).center().y());
    // A plain move with no button held. The pointer is at pixel (1100.5 - 1000) / 0.25 = 402, the
    // middle of the four pixels of index 1100, so rounding cannot bring up a neighbour.
    QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, {}, {});
    QApplication::sendEvent(view, &move);
    const auto frames = testing_support::FramesOf(testing_support::ReadFile(recording_.source));
    const QString text = Control<QLabel>("LabelPointer")->text();
    // The readout counts frames from 1, so index 1100 is frame 1101. The second value of the pair
    // is the right channel, read here from the source file itself.
    QVERIFY2(text.contains("frame 1101") && text.contains("Right") &&
                 text.contains(QString("source %1").arg(frames[1100].second)),
             qPrintable(text));
}

void ReviewWindowTest::ListSortsFiltersAndSplits()
{
    auto* list = Control<QTableView>("RepairList");
    auto* model = list->model();
    // The column's values from top to bottom as the list now shows them, so this follows sorting
    // and filtering.
    const auto column = [&](int c) {
        QList<qulonglong> values;
        for (int row = 0; row < model->rowCount(); ++row) {
            values << model->index(row, c).data().toULongLong();
        }
        return values;
    };
    // Frames, by value (not as text), longest first.
    list->sortByColumn(4, Qt::DescendingOrder);
    QList<qulonglong> lengths = column(4);
    // Going backwards, the values must never fall, which allows repairs of equal length. Sorted as
    // text, 9 would come before 11 and this would fail.
    QVERIFY(std::is_sorted(lengths.rbegin(), lengths.rend()));
    QCOMPARE(lengths.size(), static_cast<int>(sorted_.size()));
    // Keys follow the list as shown: N from the first row goes to the second.
    SelectRow(0);
    QTest::keyClick(window_.get(), Qt::Key_N);
    QCOMPARE(list->selectionModel()->selectedRows().first().row(), 1);
    list->sortByColumn(0, Qt::AscendingOrder);
    // Row for row, the frame numbers must again be those of sorted_, so sorting by time undoes the
    // sorting by length.
    QCOMPARE(column(1), [&] {
        QList<qulonglong> firsts;
        for (const Repair& r : sorted_) {
            firsts << r.first;
        }
        return firsts;
    }());

    // Pass 1, right channel only.
    auto* passes = Control<QComboBox>("CbxPass");
    // Found by its text, since the passes on offer depend on the job. The channel below is chosen
    // by position, and the checks on the rows show that position 2 is the right channel.
    passes->setCurrentIndex(passes->findText("1"));
    Control<QComboBox>("CbxChannel")->setCurrentIndex(2);
    const auto shown = std::count_if(sorted_.begin(), sorted_.end(), [](const Repair& r) {
        return r.pass == 1 && r.channel == 2;
    });
    // Without this, an empty list would pass the loop below without checking anything.
    QVERIFY(shown > 0);
    QCOMPARE(model->rowCount(), static_cast<int>(shown));
    for (int row = 0; row < model->rowCount(); ++row) {
        QCOMPARE(model->index(row, 2).data().toString(), QString("Right"));
        QCOMPARE(model->index(row, 3).data().toInt(), 1);
    }
    // A repair chosen in the views that the filter hides shows the whole list again.
    const auto hidden = std::find_if(
        sorted_.begin(), sorted_.end(), [](const Repair& r) { return r.channel == 1; });
    auto* view = Control<DetailView>("DetailView1");
    // Brings the repair into view without selecting it, so the filter is still on when the click
    // comes.
    view->ShowSpan(hidden->first - 1.0, hidden->last);
    const QPoint at(
        static_cast<int>((Centre(*hidden) - view->FirstFrame()) / view->FramesPerPixel()),
        view->LaneRect(1).center().y());
    QTest::mouseClick(view, Qt::LeftButton, {}, at);
    QCOMPARE(model->rowCount(), static_cast<int>(sorted_.size()));
    // Compares the frame number in the selected row and not the row number, so the check holds
    // whatever order the list has.
    QCOMPARE(
        model->index(list->selectionModel()->selectedRows().first().row(), 1).data().toULongLong(),
        static_cast<qulonglong>(hidden->first));

    // The views and the list share the height as the splitter says.
    window_->resize(1000, 900);
    auto* splitter = Control<QSplitter>("SplitterViews");
    // The new size reaches the splitter through the event loop. Moving the handle before that
    // would start from the old heights.
    QTRY_VERIFY(splitter->sizes()[0] + splitter->sizes()[1] > 700);
    const int listHeight = list->height();
    splitter->setSizes({splitter->sizes()[0] - 100, splitter->sizes()[1] + 100});
    QTRY_VERIFY2(list->height() > listHeight, qPrintable(QString::number(list->height())));
}

namespace {

// Shift and a drag over the view from x0 to x1, in the lanes of y0 and y1.
void MarkSpan(DetailView* view, int x0, int x1, int y0, int y1)
{
    // Shift goes with the press, the move and the release. A drag without it moves the view, as
    // HomeEndAndWheel() shows.
    QTest::mousePress(view, Qt::LeftButton, Qt::ShiftModifier, QPoint(x0, y0));
    QMouseEvent move(QEvent::MouseMove,
                     QPointF(x1, y1),
                     view->mapToGlobal(QPointF(x1, y1)),
                     Qt::NoButton,
                     Qt::LeftButton,
                     Qt::ShiftModifier);
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::ShiftModifier, QPoint(x1, y1));
}

} // namespace

// Frames 15001 .. 15010 of the right channel marked and redrawn: once saved, they and the good
// frame after them are the straight line from frame 15000 to frame 15011, in whole steps, and
// no other byte has changed; undone, the result is as it was.
void ReviewWindowTest::MarkedSpanIsRedrawnAsAStraightLine()
{
    auto* view = Control<DetailView>("DetailView1");
    auto* repair = Control<QPushButton>("BtnRepair");
    auto* model = Control<QTableView>("RepairList")->model();
    QVERIFY(!repair->isEnabled());
    auto* fill = Control<QComboBox>("CbxFill");
    QCOMPARE(fill->currentText(), QString("Model"));
    // The model is the default fill, so the straight line has to be chosen before the span is
    // redrawn.
    fill->setCurrentIndex(1);
    // Puts pixel 100 on index 15000, which is frame 15001. The ten pixels dragged below then mark
    // ten frames, 15001 to 15010.
    view->SetView(14900.0, 1.0);
    const int y = view->LaneRect(2).center().y();
    MarkSpan(view, 100, 110, y, y);
    QVERIFY(repair->isEnabled());
    QTest::mouseClick(repair, Qt::LeftButton);
    QCOMPARE(model->rowCount(), static_cast<int>(sorted_.size() + 1));
    // The repair ends at 15011, one frame past the mark, because the line is drawn over the good
    // frame after it as well.
    const Repair manual{15001, 15011, 2, review::kManualPass, review::Fill::Line};
    const auto found = window_->Repairs().FindPending(manual);
    QVERIFY(found.has_value());
    // Finds the row by its Pass text, where a repair made by hand shows its fill instead of a
    // number. It gives -1 when there is none, which the next check catches.
    const int row = [&] {
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->index(r, 3).data().toString() == "manual: line") {
                return r;
            }
        }
        return -1;
    }();
    QVERIFY(row >= 0);
    QCOMPARE(model->index(row, 1).data().toULongLong(), 15001ull);

    const auto before = testing_support::ReadFile(recording_.result);
    QTest::keyClick(window_.get(), Qt::Key_S, Qt::ControlModifier);
    auto expected = testing_support::FramesOf(before);
    const std::int32_t from = expected[15000 - 1].second;
    const std::int32_t to = expected[15011 - 1].second;
    // Integer division drops the remainder, so the line may end a little short of the good frame.
    // From 0 to 100 the step is 9, and the eleventh value is 99 and not 100; this is why frame
    // 15011 is rewritten too.
    const std::int32_t step = (to - from) / 11;
    for (int j = 1; j <= 11; ++j) {
        expected[15000 - 1 + static_cast<std::size_t>(j)].second =
            static_cast<std::int16_t>(from + j * step);
    }
    const auto saved = testing_support::ReadFile(recording_.result);
    // The 44 bytes ahead of the samples must stay as they were, since the save changes samples and
    // neither the format nor the length.
    QVERIFY(std::equal(saved.begin(), saved.begin() + 44, before.begin()));
    QCOMPARE(testing_support::FramesOf(saved), expected);
    QVERIFY(saved != before);
    // The export names it as a repair made by hand.
    const QString path = dir_.filePath("manual.txt");
    QVERIFY(window_->ExportLabels(path));
    const auto labels = testing_support::ReadFile(path.toStdString());
    QVERIFY(std::string(labels.begin(), labels.end())
                .find(review::LabelLine(review::kManualPass, 2, 15001, 15011, 44100, 2)) !=
            std::string::npos);
    QVERIFY(QFile::remove(path));

    // The first undo takes back the save and restores the file, the second takes the redrawn span
    // out of the list.
    QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(testing_support::ReadFile(recording_.result), before);
    QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(model->rowCount(), static_cast<int>(sorted_.size()));
}

// On an AR process with a click of 10 frames, the model fill (the default) is saved exactly as
// the Qt-free fill draws it from the result, and comes far closer to the clean audio than the
// straight line; the list says which fill it used, and undo gives the result back.
void ReviewWindowTest::MarkedSpanIsRedrawnByTheModel()
{
    constexpr std::size_t kClickAt = 20000; // frame 20001, indexed from 0
    // Samples with left and right in turn, so the right sample of index f is at f * 2 + 1. This
    // copy stays clean, to measure both fills against.
    const auto clean = review_test::ArProcess(40000, 2, 8000.0);
    auto clicked = clean;
    for (std::size_t f = kClickAt; f < kClickAt + 10; ++f) {
        // Added to the audio that is there, 15000 on even frames and 9000 on odd ones, so the
        // damage jumps from frame to frame and is not a plain shift.
        clicked[f * 2 + 1] += f % 2 == 0 ? 15000 : 9000;
    }
    const std::string source = dir_.filePath("ar-source.wav").toStdString();
    const std::string result = dir_.filePath("ar-result.wav").toStdString();
    // Source and result start out the same, both with the click, so the span redrawn by hand is
    // the one repair in this session.
    for (const std::string& path : {source, result}) {
        testing_support::WavBuilder().Riff().StereoPcm16().SampleData(clicked, 2).WriteTo(path);
    }
    // The window and session from init() are replaced here. Open() would otherwise go on with the
    // existing session and show the other recording.
    window_.reset();
    session_ = std::make_shared<review::ReviewSession>(review::ReviewedJob{source, result, {}});
    Open();
    auto* view = Control<DetailView>("DetailView1");
    view->SetView(kClickAt - 100.0, 1.0);
    const int y = view->LaneRect(2).center().y();
    MarkSpan(view, 100, 110, y, y);
    QVERIFY(window_->RepairMarked());
    const Repair manual{20001, 20011, 2, review::kManualPass, review::Fill::Model};
    QVERIFY(window_->Repairs().FindPending(manual).has_value());
    auto* model = Control<QTableView>("RepairList")->model();
    QCOMPARE(model->index(0, 3).data().toString(), QString("manual: model"));

    const auto before = testing_support::ReadFile(result);
    // The expected samples are worked out from the result as it is before the save, as afterwards
    // the file would hold the fill itself.
    auto audio = review::WavAudio::Open(result);
    const auto filled = review::FilledSamples(*audio, manual, review::SpanSet({manual}));
    QVERIFY(filled.has_value());
    // Lets go of the result before Save() writes to it.
    audio.reset();
    QVERIFY(window_->Save());
    const auto saved = testing_support::SamplesOf(testing_support::ReadFile(result), 44, 2);
    auto expected = clicked;
    // Frames count from 1, so the index is f - 1, and the fill starts at the first frame of the
    // repair. All other samples must stay as in the clicked audio.
    for (std::uint32_t f = manual.first; f <= manual.last; ++f) {
        expected[(f - 1) * 2 + 1] = (*filled)[f - manual.first];
    }
    QCOMPARE(saved, expected);

    // The line runs between the good samples on either side, frame 20000 at index 19999 and frame
    // 20011 at index 20010, with a value for each of the 11 frames of the repair.
    const auto line = review::LineSamples(
        clicked[(kClickAt - 1) * 2 + 1], clicked[(kClickAt + 10) * 2 + 1], manual.Length());
    double modelError = 0;
    double lineError = 0;
    for (std::size_t i = 0; i < manual.Length(); ++i) {
        const double truth = clean[(kClickAt + i) * 2 + 1];
        modelError += std::pow((*filled)[i] - truth, 2);
        lineError += std::pow(line[i] - truth, 2);
    }
    // The errors are sums of squares, so a factor of 100 means that the model's typical error is
    // less than a tenth of the line's.
    QVERIFY2(modelError * 100 < lineError,
             qPrintable(QString("model %1, line %2").arg(modelError).arg(lineError)));

    QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(testing_support::ReadFile(result), before);
}

void ReviewWindowTest::TooLongASpanIsRefused()
{
    // Stands in for the services that show messages, so the refusal is recorded here instead of
    // waiting in a box for an answer. It has to exist before the repair is tried.
    engine_test::ScriptedServices services;
    auto* view = Control<DetailView>("DetailView1");
    view->SetView(14000.0, 8.0);
    const int y = view->LaneRect(1).center().y();
    // 2208 frames, 50.07 ms, over both lanes.
    MarkSpan(view, 100, 376, y, view->LaneRect(2).center().y());
    // The drag ends in the other lane, which marks both channels. One message must still do for
    // both, and neither channel may be left with a pending repair.
    QCOMPARE(view->Marked()->channels, (std::vector<int>{1, 2}));
    QVERIFY(!window_->RepairMarked());
    QCOMPARE(services.shown.size(), std::size_t{1});
    QVERIFY2(QString::fromStdString(services.shown[0].text).contains("Only spans up to 50 ms"),
             services.shown[0].text.c_str());
    QCOMPARE(Control<QTableView>("RepairList")->model()->rowCount(),
             static_cast<int>(sorted_.size()));
    QVERIFY(!window_->Repairs().AnyPending());
}

void ReviewWindowTest::TabReachesEveryControl()
{
    // With something to save and to undo, so that those buttons are enabled.
    Untick(0);
    auto* list = Control<QTableView>("RepairList");
    list->setFocus();
    QSet<QString> reached;
    // Twice as many steps as there are names to find. The focused widget is asked for at each
    // step, because Tab has just moved the focus.
    for (int i = 0; i < 20; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.insert(QApplication::focusWidget()->objectName());
    }
    // Tab passes over disabled controls, so this names ones that are enabled here. Redo, Repair
    // and the controls for playing are not among them.
    for (const char* name : {"OverviewStrip1",
                             "RepairList",
                             "DetailView1",
                             "CbxPass",
                             "CbxChannel",
                             "BtnSave",
                             "BtnUndo",
                             "BtnExport",
                             "CbDifferenceView",
                             "BtnClose"}) {
        QVERIFY2(reached.contains(name), name);
    }
    // The strip takes keys: Right shows the next stretch.
    auto* view = Control<DetailView>("DetailView1");
    view->SetView(1000.0, 4.0);
    // Read before the key is pressed: one press of Right moves on by exactly what was in view.
    const double visible = view->VisibleFrames();
    auto* strip = Control<ui::OverviewStrip>("OverviewStrip1");
    strip->setFocus();
    QTest::keyClick(strip, Qt::Key_Right);
    QCOMPARE(view->FirstFrame(), 1000.0 + visible);
    // Every button has its mnemonic, none twice.
    QSet<QChar> mnemonics;
    for (QAbstractButton* button : window_->findChildren<QAbstractButton*>()) {
        if (button->text().isEmpty()) {
            continue; // the list's corner button
        }
        const qsizetype at = button->text().indexOf('&');
        QVERIFY2(at >= 0, qPrintable(button->objectName()));
        // Compared in lower case, because Alt with a letter does not tell "&S" from "&s", and two
        // such buttons would clash.
        const QChar key = button->text().at(at + 1).toLower();
        QVERIFY2(!mnemonics.contains(key), qPrintable(button->text()));
        mnemonics.insert(key);
    }
}

void ReviewWindowTest::KeysDriveTheReview()
{
    auto* list = Control<QTableView>("RepairList");
    auto* model = list->model();
    const auto kept = [&](int row) {
        return model->index(row, 6).data(Qt::CheckStateRole).toInt() == Qt::Checked;
    };
    // Taken before anything changes, to show later that a longer or shorter count in the window
    // does not push the controls about.
    const QRect listBefore = list->geometry();
    const QRect closeBefore = Control<QPushButton>("BtnClose")->geometry();
    // K toggles every selected row; the counts below change, the layout does not.
    SelectRow(1);
    const QRect cell = list->visualRect(model->index(3, 0));
    // Ctrl adds row 3 to row 1 and leaves out row 2 between them, so the check below can tell a
    // toggle of the selected rows from one of the whole stretch.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, cell.center());
    QTest::keyClick(list, Qt::Key_K);
    QVERIFY(!kept(1) && kept(2) && !kept(3));
    QCOMPARE(list->geometry(), listBefore);
    QCOMPARE(Control<QPushButton>("BtnClose")->geometry(), closeBefore);
    QTest::keyClick(list, Qt::Key_K);
    QVERIFY(kept(1) && kept(3));
    // Leaves an unsaved change, without which Esc would close the window at once and ask nothing.
    Untick(0);

    QSignalSpy help(window_.get(), &ReviewWindow::HelpRequested);
    QTest::keyClick(list, Qt::Key_F1);
    QCOMPARE(help.count(), 1);
    QCOMPARE(help.first().first().toString(), QString("review.html"));

    // Esc closes, asking first about the untick.
    QString asked;
    AnswerNextQuestion(QMessageBox::Cancel, &asked);
    QTest::keyClick(list, Qt::Key_Escape);
    QVERIFY(!asked.isEmpty());
    QVERIFY(window_->isVisible());
    // The question took the activation away. The window needs it back before the second Esc, or
    // the key might not reach it.
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    // Each answer serves one question, so the second Esc needs its own.
    AnswerNextQuestion(QMessageBox::Discard, &asked);
    QTest::keyClick(list, Qt::Key_Escape);
    QVERIFY(!window_->isVisible());
}

void ReviewWindowTest::UnreadableSourceIsRefused()
{
    QString error;
    const std::string missing = dir_.filePath("gone.wav").toStdString();
    // Only the source is missing; the result is there. Open() must return no window and name the
    // file it could not open, so the caller has something to show.
    QVERIFY(!ReviewWindow::Open(std::make_shared<review::ReviewSession>(
                                    review::ReviewedJob{missing, recording_.result, {}}),
                                QAudioDevice(),
                                &error));
    QCOMPARE(error, QString("Can't open file \"%1\".").arg(QString::fromStdString(missing)));
}

// Supplies main() with the application object that widgets need, and runs the private slots in the
// order in which they are declared.
QTEST_MAIN(ReviewWindowTest)
#include "ReviewWindowTest.moc"

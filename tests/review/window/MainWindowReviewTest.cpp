// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/ui/WindowHarness.h"
#include "ui/review/ReviewWindow.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

using testing_support::WindowHarness;

// Runs jobs through the main window's own controls and checks when their repairs are offered for
// review. The test functions get a fresh harness from init and lose it in cleanup. RunJob enters
// the paths, presses the button and waits for the outcome; a click on the progress label or the
// menu action then leads to the review window, which OpenReview looks up among the application's
// top-level windows.
class MainWindowReviewTest : public QObject
{
    Q_OBJECT

private slots:

    void init() { harness_ = std::make_unique<WindowHarness>(); }

    void cleanup() { harness_.reset(); }

    void CompletedJobIsOfferedForReview();
    void FailedJobKeepsTheLastCompletedOne();

private:
    template <class Widget> Widget* Control(const char* name)
    {
        return harness_->Control<Widget>(name);
    }

    QLabel* Stage() { return Control<QLabel>("PanelProgress"); }

    // An action is not a widget, so it is looked up on the form; the result is null if there is
    // none, which the first test checks.
    QAction* Menu() { return harness_->Form().findChild<QAction*>("ReviewRepairs1"); }

    void RunJob(const QString& source, const QString& target, const QString& outcome)
    {
        Control<QLineEdit>("Edit1")->setText(source);
        Control<QLineEdit>("Edit2")->setText(target);
        QTest::mouseClick(Control<QPushButton>("BitBtn3"), Qt::LeftButton);
        // The job must be running as soon as the click returns; otherwise the wait below would be
        // satisfied by a job that never began.
        QVERIFY(harness_->Form().JobRunning());
        QTRY_VERIFY(!harness_->Form().JobRunning());
        QCOMPARE(Stage()->text(), outcome);
    }

    // Presses the button of the question about to be asked, once it is up.
    static void AnswerNextQuestion(QMessageBox::StandardButton button)
    {
        // Has to be called before the click that raises the question: the modal box holds up that
        // click, and the timer fires from the event loop while the box is showing.
        QTimer::singleShot(0, [=] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            box->button(button)->click();
        });
    }

    // A closed review may still be among the top-level widgets, so only a visible one counts; null
    // means that none is open.
    static ui::ReviewWindow* OpenReview()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* review = qobject_cast<ui::ReviewWindow*>(widget);
                review && review->isVisible()) {
                return review;
            }
        }
        return nullptr;
    }

    std::unique_ptr<WindowHarness> harness_;
};

void MainWindowReviewTest::CompletedJobIsOfferedForReview()
{
    harness_->Start();
    QVERIFY(Menu() != nullptr);
    QCOMPARE(Menu()->text(), QStringLiteral("Review Repairs"));
    QVERIFY(!Menu()->isEnabled());
    QCOMPARE(Stage()->toolTip(), QStringLiteral("Current processing stage"));
    // Before a job has completed, a click on the label must open nothing.
    QTest::mouseClick(Stage(), Qt::LeftButton);
    QVERIFY(OpenReview() == nullptr);

    // One pass at the defaults over clicks far apart: 9 in each channel, one repair each.
    QTest::mouseClick(Control<QRadioButton>("RadioButton1"), Qt::LeftButton);
    RunJob(harness_->WriteWav("song.wav", 44100, 100000, 10000),
           harness_->FilePath("clean.wav"),
           "Complete");
    QVERIFY(Menu()->isEnabled());
    QCOMPARE(Stage()->toolTip(),
             QStringLiteral("Current processing stage; click to review the repairs"));

    QTest::mouseClick(Stage(), Qt::LeftButton);
    ui::ReviewWindow* review = OpenReview();
    QVERIFY(review != nullptr);
    QCOMPARE(review->windowTitle(), QStringLiteral("Review Repairs - clean.wav"));
    auto* model = review->findChild<QTableView*>("RepairList")->model();
    // The list must agree with the main window's own counts, Edit6 for the left channel and Edit7
    // for the right.
    QCOMPARE(model->rowCount(),
             Control<QLineEdit>("Edit6")->text().toInt() +
                 Control<QLineEdit>("Edit7")->text().toInt());
    int left = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        left += model->index(row, 2).data().toString() == "Left";
    }
    QCOMPARE(left, Control<QLineEdit>("Edit6")->text().toInt());

    // Saved with one repair taken back, closed and opened again: the result no longer holds it.
    const int before = model->rowCount();
    // Column 6 holds the tick; setting its check state through the model unticks the repair as a
    // user would.
    QVERIFY(model->setData(model->index(0, 6), Qt::Unchecked, Qt::CheckStateRole));
    QVERIFY(review->Save());
    review->close();
    QTest::mouseClick(Stage(), Qt::LeftButton);
    // The window and its model are fetched again after reopening, as the earlier pointers belong
    // to the review that was closed.
    review = OpenReview();
    QVERIFY(review != nullptr);
    model = review->findChild<QTableView*>("RepairList")->model();
    QCOMPARE(model->rowCount(), before - 1);

    // Go with a repair unticked but not saved asks first; Cancel starts nothing.
    QVERIFY(model->setData(model->index(0, 6), Qt::Unchecked, Qt::CheckStateRole));
    AnswerNextQuestion(QMessageBox::Cancel);
    QTest::mouseClick(Control<QPushButton>("BitBtn3"), Qt::LeftButton);
    QVERIFY(!harness_->Form().JobRunning());
    // Cancel must also leave the review's unsaved change in place.
    QVERIFY(review->Repairs().AnyTakenBack());
    // Queued for the question that the button press inside RunJob will raise, since the repair is
    // still unticked and unsaved.
    AnswerNextQuestion(QMessageBox::Discard);

    // The next completed job is the one reviewed from then on.
    RunJob(harness_->WriteWav("other.wav", 44100, 30000, 10000),
           harness_->FilePath("other-clean.wav"),
           "Complete");
    // Going on with the new job has closed the old review, and its completion does not open
    // another by itself.
    QVERIFY(OpenReview() == nullptr);
    QTest::mouseClick(Stage(), Qt::LeftButton);
    QVERIFY(OpenReview() != nullptr);
    QCOMPARE(OpenReview()->windowTitle(), QStringLiteral("Review Repairs - other-clean.wav"));
}

void MainWindowReviewTest::FailedJobKeepsTheLastCompletedOne()
{
    harness_->Start();
    QTest::mouseClick(Control<QRadioButton>("RadioButton1"), Qt::LeftButton);
    RunJob(harness_->WriteWav("song.wav", 44100, 50000, 10000),
           harness_->FilePath("clean.wav"),
           "Complete");

    // A job that fails: its message is dismissed, then it ends in Error.
    Control<QLineEdit>("Edit1")->setText(harness_->WriteWav("song.aif", 44100, 100));
    // RunJob is not used here, because this job stops at a message that has to be dismissed before
    // it can end.
    QTest::mouseClick(Control<QPushButton>("BitBtn3"), Qt::LeftButton);
    QTRY_VERIFY(WindowHarness::VisibleMessageBox() != nullptr);
    WindowHarness::VisibleMessageBox()->accept();
    QTRY_COMPARE(Stage()->text(), QStringLiteral("Error"));
    QTRY_VERIFY(Menu()->isEnabled());
    // While the label shows the error it neither offers nor opens a review; the menu still does,
    // for the job completed earlier.
    QCOMPARE(Stage()->toolTip(), QStringLiteral("Current processing stage"));
    QTest::mouseClick(Stage(), Qt::LeftButton);
    QVERIFY(OpenReview() == nullptr);

    Menu()->trigger();
    ui::ReviewWindow* review = OpenReview();
    QVERIFY(review != nullptr);
    QCOMPARE(review->windowTitle(), QStringLiteral("Review Repairs - clean.wav"));
}

// Supplies main. The class with Q_OBJECT is defined in a source file, so its generated moc code
// has to be included after it.
QTEST_MAIN(MainWindowReviewTest)
#include "MainWindowReviewTest.moc"

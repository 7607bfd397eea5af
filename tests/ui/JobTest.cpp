// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModalBoxAnswer.h"
#include "WindowHarness.h"
#include "platform/Services.h"
#include "platform/SettingsStore.h"
#include "platform/TempDirectory.h"
#include "tests/support/WavBuilder.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <condition_variable>
#include <mutex>

using testing_support::Background;
using testing_support::WindowHarness;

namespace {

// The stage panel's colours: aqua while a job runs, yellow after an abort, red after an error,
// lime on completion.
const QColor kAqua(0, 255, 255);
const QColor kYellow(255, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kLime(0, 255, 0);

// Long enough for several progress postings per pass at this rate (one every 7999 frames), so an
// Abort made during any posting but the last is noticed at a later one.
constexpr std::uint32_t kLongRate = 8000;
// At one posting every 7999 frames, 40000 frames leave room for five a pass. Far fewer frames
// would give an abort no later posting to be noticed at.
constexpr std::size_t kLongFrames = 40000;

// The services of a job that is held at its first posting until released, so that it is still
// running whatever the window does meanwhile on a machine of any speed.
class HeldJobServices : public platform::Services
{
public:
    explicit HeldJobServices(platform::Services& next)
        : next_(next)
    {}

    void Release()
    {
        // The flag is set under the lock that the waiting thread tests it with, so a release
        // cannot slip in between its test and its sleep. Nothing resets the flag: later postings
        // pass straight through, and a second call, as from cleanup, does no harm.
        const std::lock_guard lock(guard_);
        released_ = true;
        releasedChanged_.notify_all();
    }

    void RunOnMainThread(const std::function<void()>& work) override
    {
        // Blocks the thread that posts, before the work is handed on, so the window sees none of a
        // held job's postings. The main thread must not come through here before the release, as
        // it is the one that calls Release.
        WaitForRelease();
        next_.RunOnMainThread(work);
    }

    void PostToMainThread(std::function<void()> work) override
    {
        WaitForRelease();
        next_.PostToMainThread(std::move(work));
    }

    platform::MessageAnswer ShowMessage(const std::string& text,
                                        const std::string& detail,
                                        platform::MessageIcon icon) override
    {
        // Messages are not held: a job that asks or reports something before its first posting
        // still gets through.
        return next_.ShowMessage(text, detail, icon);
    }

private:
    void WaitForRelease()
    {
        std::unique_lock lock(guard_);
        // The predicate copes with spurious wakeups and with a release that came before the wait.
        releasedChanged_.wait(lock, [this] { return released_; });
    }

    platform::Services& next_;
    std::mutex guard_;
    std::condition_variable releasedChanged_;
    bool released_ = false;
};

} // namespace

// Each test drives a real window through the harness: it names files in the fields, starts a job
// and watches the controls while the event loop runs. The job works on a thread of its own and
// reaches the window through the posting services, so a check made before the event loop runs
// again sees the state just after the click.
class JobTest : public QObject
{
    Q_OBJECT

private slots:

    void init()
    {
        harness_ = std::make_unique<WindowHarness>();
        // Directs temporary files into the harness's own folder, where TempDirEmpty can tell
        // whether a job left one behind.
        platform::SetTempDirectory(harness_->TempDir().toStdString());
    }

    void cleanup()
    {
        // The window waits for its job when it is destroyed, and a held job waits for this.
        if (held_) {
            held_->Release();
        }
        harness_.reset();
        // Goes last: until the window has waited for its job, the job's thread may still call into
        // these services.
        held_.reset();
    }

    void jobRunsToComplete();
    void barShowsFullWhenPastItsEnd();
    void rejectedSourceEndsInError();
    void reasonStandsUnderTheMessage();
    void enterStartsAndEscapeAborts();
    void abortDuringSecondPass();
    void questionWhileWindowStaysUsable_data();
    void questionWhileWindowStaysUsable();
    void goStaysDisabledForWholeJob_data();
    void goStaysDisabledForWholeJob();
    void closeDuringJob_data();
    void closeDuringJob();
    void refusedJobShowsNoEarlierFigures();
    void panelFollowsTheSource();

private:
    template <class Widget> Widget* Control(const char* name)
    {
        return harness_->Control<Widget>(name);
    }

    QPushButton* Go() { return Control<QPushButton>("BitBtn3"); }

    QPushButton* Abort() { return Control<QPushButton>("BitBtn2"); }

    QPushButton* Exit() { return Control<QPushButton>("BitBtn1"); }

    QLabel* Stage() { return Control<QLabel>("PanelProgress"); }

    QAction* ExitItem() { return harness_->Form().findChild<QAction*>(QStringLiteral("Exit1")); }

    void Name(const QString& source, const QString& target)
    {
        Control<QLineEdit>("Edit1")->setText(source);
        Control<QLineEdit>("Edit2")->setText(target);
    }

    bool TempDirEmpty() const
    {
        return QDir(harness_->TempDir())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
            .isEmpty();
    }

    QLineEdit* LeftPops() { return Control<QLineEdit>("Edit6"); }

    QLineEdit* RightPops() { return Control<QLineEdit>("Edit7"); }

    QProgressBar* Bar() { return Control<QProgressBar>("ProgressBar1"); }

    // A mono 16-bit file at 44100 Hz with a click every 10000 frames.
    QString WriteMonoWav(const QString& name, std::size_t frames)
    {
        std::vector<std::size_t> clicks;
        // For 100000 frames the clicks fall at 10000 to 90000, nine in all, each with more than
        // 5000 frames from it to the end. Adding on the left, and not subtracting on the right,
        // keeps a length under 5000 from wrapping round.
        for (std::size_t frame = 10000; frame + 5000 < frames; frame += 10000) {
            clicks.push_back(frame);
        }
        std::vector<std::int32_t> samples;
        for (const auto& frame : testing_support::MusicWithClicks(frames, clicks, {})) {
            samples.push_back(frame.first);
        }
        const QString path = harness_->FilePath(name);
        testing_support::WavBuilder()
            .Riff()
            .Format(1, 1, 44100, 2, 16)
            .SampleData(samples, 2)
            .WriteTo(path.toStdString());
        return path;
    }

    static int VisibleWindows()
    {
        // Counts the main window as well, so 1 means that nothing else is open.
        const auto windows = QApplication::topLevelWidgets();
        return static_cast<int>(std::count_if(
            windows.begin(), windows.end(), [](QWidget* w) { return w->isVisible(); }));
    }

    // What the status group shows of no job: the first stage text, no bar and no counts.
    void VerifyNoFigures()
    {
        QCOMPARE(Stage()->text(), QStringLiteral("Progress"));
        QCOMPARE(Bar()->value(), 0);
        QCOMPARE(LeftPops()->text(), QString());
        QCOMPARE(RightPops()->text(), QString());
    }

    void RunToComplete()
    {
        Go()->click();
        // A "Complete" left from an earlier job would satisfy the wait at once, so the stage must
        // no longer say so when the click returns.
        QTRY_COMPARE(Stage()->text(), QStringLiteral("Complete"));
    }

    // The buttons of a window with no job, both names given.
    void VerifyIdle()
    {
        QVERIFY(!harness_->Form().JobRunning());
        QVERIFY(Go()->isEnabled());
        QVERIFY(Exit()->isEnabled());
        QVERIFY(ExitItem()->isEnabled());
        QVERIFY(!Abort()->isEnabled());
    }

    // Starts the job held at its first posting.
    HeldJobServices& GoHeld()
    {
        // The services to pass on to are looked up before the scope below installs the new ones;
        // looked up after it, the wrapper would forward to itself.
        held_ = std::make_unique<HeldJobServices>(platform::CurrentServices());
        // The scope ends with this function, so the job has to take up its services during the
        // click. The returned object stays in held_ until cleanup.
        const platform::ThreadServicesScope jobServices(*held_);
        Go()->click();
        return *held_;
    }

    // Declared before harness_, so the window, and the job it waits for, are gone before these
    // services are.
    std::unique_ptr<HeldJobServices> held_;
    std::unique_ptr<WindowHarness> harness_;
};

void JobTest::jobRunsToComplete()
{
    harness_->Start();
    // One pass at the defaults, over clicks far apart: each one is found once.
    QTest::mouseClick(Control<QRadioButton>("RadioButton1"), Qt::LeftButton);
    const QString source = harness_->WriteWav("song.wav", 44100, 100000, 10000);
    const QString target = harness_->FilePath("clean.wav");
    Name(source, target);

    QTest::mouseClick(Go(), Qt::LeftButton);
    // Before the job has posted anything.
    QVERIFY(!Go()->isEnabled());
    QVERIFY(!Exit()->isEnabled());
    QVERIFY(!ExitItem()->isEnabled());
    QVERIFY(Abort()->isEnabled());
    QCOMPARE(Background(Stage()), kAqua);
    QCOMPARE(Stage()->text(), QStringLiteral("Progress"));

    QTRY_COMPARE(Stage()->text(), QStringLiteral("Complete"));
    QCOMPARE(Background(Stage()), kLime);
    // A click every 10000 frames in 100000 makes nine a channel, as none falls at the very start
    // or end.
    QCOMPARE(Control<QLineEdit>("Edit6")->text(), QStringLiteral("9"));
    QCOMPARE(Control<QLineEdit>("Edit7")->text(), QStringLiteral("9"));
    auto* bar = Control<QProgressBar>("ProgressBar1");
    QCOMPARE(bar->maximum(), 32767);
    QCOMPARE(bar->value(), bar->maximum());
    VerifyIdle();
    QVERIFY(QFileInfo(target).size() == QFileInfo(source).size());
    QVERIFY(TempDirEmpty());

    // The next job starts afresh from the same window.
    QTest::mouseClick(Go(), Qt::LeftButton);
    // Checked before waiting for lime, which was still on the panel from the first job: the click
    // must have cleared it. The target exists by now, and the job completes without anyone
    // answering a question about it.
    QCOMPARE(Background(Stage()), kAqua);
    QTRY_COMPARE(Background(Stage()), kLime);
    QCOMPARE(Control<QLineEdit>("Edit6")->text(), QStringLiteral("9"));
}

void JobTest::barShowsFullWhenPastItsEnd()
{
    harness_->Start();
    QTest::mouseClick(Control<QRadioButton>("RadioButton1"), Qt::LeftButton);
    // Three frames: the scale rounds below a third, the bar's top is 32766, and the last
    // posting lands past it.
    Name(harness_->WriteWav("tiny.wav", 44100, 3), harness_->FilePath("out.wav"));
    Go()->click();
    QTRY_COMPARE(Stage()->text(), QStringLiteral("Complete"));
    auto* bar = Control<QProgressBar>("ProgressBar1");
    // QProgressBar ignores a value beyond its maximum, so a last posting passed on as it is would
    // leave the bar short of full. The top also depends on the length: it is 32767 for the 100000
    // frames of jobRunsToComplete.
    QCOMPARE(bar->maximum(), 32766);
    QCOMPARE(bar->value(), 32766);
}

void JobTest::reasonStandsUnderTheMessage()
{
    harness_->Start();
    const QString source = harness_->FilePath("eight.wav");
    // The header is consistent, two channels of one byte each making blocks of 2, which leaves the
    // sample size as the ground for refusal.
    testing_support::WavBuilder()
        .Riff()
        .Format(1, 2, 44100, 2, 8)
        .Data({})
        .WriteTo(source.toStdString());
    Name(source, harness_->FilePath("out.wav"));
    QTest::mouseClick(Go(), Qt::LeftButton);

    QMessageBox* box = nullptr;
    QTRY_VERIFY((box = WindowHarness::VisibleMessageBox()) != nullptr);
    QCOMPARE(box->text(),
             QStringLiteral("File \"%1\" is not a compatible format.\n\nSee Tamrel Help for "
                            "details on supported formats.")
                 .arg(source));
    QCOMPARE(box->informativeText(), QStringLiteral("8 bits per sample; 16 or 24 are needed"));
    box->button(QMessageBox::Ok)->click();
    QTRY_COMPARE(Stage()->text(), QStringLiteral("Error"));
}

void JobTest::rejectedSourceEndsInError()
{
    harness_->Start();
    const QString source = harness_->WriteWav("song.aif", 44100, 100);
    Name(source, harness_->FilePath("out.wav"));
    QTest::mouseClick(Go(), Qt::LeftButton);

    QMessageBox* box = nullptr;
    QTRY_VERIFY((box = WindowHarness::VisibleMessageBox()) != nullptr);
    QCOMPARE(box->windowTitle(), QStringLiteral("Tamrel"));
    QCOMPARE(box->icon(), QMessageBox::Critical);
    QCOMPARE(box->text(), QStringLiteral("File \"%1\" is not a .WAV file.").arg(source));
    // The job waits for the answer, so the stage turns to Error after the box is closed, not while
    // it is up.
    QCOMPARE(Stage()->text(), QStringLiteral("Progress"));
    box->button(QMessageBox::Ok)->click();

    QTRY_COMPARE(Stage()->text(), QStringLiteral("Error"));
    QCOMPARE(Background(Stage()), kRed);
    VerifyIdle();
}

void JobTest::enterStartsAndEscapeAborts()
{
    harness_->Start();
    const QString target = harness_->FilePath("clean.wav");
    Name(harness_->WriteWav("long.wav", kLongRate, kLongFrames, 1000), target);

    // Return goes to the target field and Escape to the source field: both keys have to work from
    // the text fields, without the focus being on Go or Abort.
    QTest::keyClick(Control<QLineEdit>("Edit2"), Qt::Key_Return);
    QVERIFY(harness_->Form().JobRunning());
    QVERIFY(Abort()->isEnabled());
    // Nothing has been handed to the window yet, so the job cannot have passed a later posting.
    QTest::keyClick(Control<QLineEdit>("Edit1"), Qt::Key_Escape);
    // Abort goes off as soon as it is used, while Go and Exit stay off until the job has really
    // stopped.
    QVERIFY(!Abort()->isEnabled());
    QVERIFY(!Go()->isEnabled());
    QVERIFY(!Exit()->isEnabled());

    QTRY_COMPARE(Stage()->text(), QStringLiteral("Aborted"));
    QCOMPARE(Background(Stage()), kYellow);
    VerifyIdle();
    QVERIFY(TempDirEmpty());
    QVERIFY(!QFileInfo::exists(target));
}

void JobTest::abortDuringSecondPass()
{
    harness_->Start();
    const QString target = harness_->FilePath("clean.wav");
    Name(harness_->WriteWav("long.wav", kLongRate, kLongFrames, 1000), target);

    // Pressed from within a posting of pass 2, while the job waits for the window: the pass
    // notices it at its next posting.
    QString leftAtAbort;
    // The job needs a second pass, so unlike the one-pass tests this one leaves RadioButton1
    // alone.
    auto* bar = Control<QProgressBar>("ProgressBar1");
    connect(bar, &QProgressBar::valueChanged, this, [&] {
        // The stage text limits the press to pass 2, and the empty string limits it to the first
        // such change of the bar.
        if (Stage()->text() == QLatin1String("Pass 2") && leftAtAbort.isEmpty()) {
            leftAtAbort = Control<QLineEdit>("Edit6")->text();
            Abort()->click();
        }
    });
    Go()->click();

    QTRY_COMPARE(Stage()->text(), QStringLiteral("Aborted"));
    QVERIFY(!leftAtAbort.isEmpty());
    QCOMPARE(Background(Stage()), kYellow);
    VerifyIdle();
    QVERIFY2(TempDirEmpty(), "a temporary file was left behind");
    QVERIFY(!QFileInfo::exists(target));
    // The counters keep the totals reached, pass 1's pops included.
    QVERIFY(Control<QLineEdit>("Edit6")->text().toInt() >= leftAtAbort.toInt());
    // Above zero at the press, and at least as much at the end: the abort does not clear the
    // counters, and the pass may count more pops before it notices.
    QVERIFY(leftAtAbort.toInt() > 0);
}

void JobTest::questionWhileWindowStaysUsable_data()
{
    QTest::addColumn<bool>("abortFirst");
    QTest::addColumn<bool>("agree");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("declined") << false << false << "Aborted";
    QTest::newRow("Abort pressed, then agreed") << true << true << "Aborted";
    QTest::newRow("agreed") << false << true << "Complete";
}

void JobTest::questionWhileWindowStaysUsable()
{
    QFETCH(bool, abortFirst);
    QFETCH(bool, agree);
    QFETCH(QString, outcome);
    harness_->Start();
    const QString source = harness_->WriteWav("take.wav", kLongRate, kLongFrames, 1000);
    const QByteArray original = [&] {
        QFile file(source);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    // Source and target are the same file, which is what makes the job ask.
    Name(source, source);
    QTest::mouseClick(Go(), Qt::LeftButton);

    QMessageBox* box = nullptr;
    QTRY_VERIFY((box = WindowHarness::VisibleMessageBox()) != nullptr);
    QCOMPARE(box->text(), QStringLiteral("Are you sure you want to overwrite the source file?"));
    QCOMPARE(box->icon(), QMessageBox::Question);
    QVERIFY(!box->isModal());

    // The window goes on working while the job waits: a name can change, but Go stays off.
    Control<QLineEdit>("Edit2")->setText(harness_->FilePath("other.wav"));
    QVERIFY(!Go()->isEnabled());
    QCOMPARE(WindowHarness::VisibleMessageBox(), box);
    QVERIFY(!Exit()->isEnabled());
    if (abortFirst) {
        QTest::mouseClick(Abort(), Qt::LeftButton);
        QVERIFY(!Abort()->isEnabled());
    }
    box->button(agree ? QMessageBox::Yes : QMessageBox::No)->click();

    QTRY_COMPARE(Stage()->text(), outcome);
    QCOMPARE(Background(Stage()), outcome == "Complete" ? kLime : kYellow);
    VerifyIdle();
    QVERIFY(TempDirEmpty());
    QFile file(source);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file is the same byte for byte unless the job completed. In the agreed case the source
    // has changed although the target field names other.wav by then: the job keeps the names it
    // was started with.
    QCOMPARE(file.readAll() == original, outcome != "Complete");
}

void JobTest::goStaysDisabledForWholeJob_data()
{
    QTest::addColumn<bool>("abortFirst");
    QTest::addColumn<QString>("edited");
    QTest::newRow("source edited while running") << false << "Edit1";
    QTest::newRow("target edited while running") << false << "Edit2";
    QTest::newRow("target edited while stopping") << true << "Edit2";
}

void JobTest::goStaysDisabledForWholeJob()
{
    QFETCH(bool, abortFirst);
    QFETCH(QString, edited);
    harness_->Start();
    Name(harness_->WriteWav("long.wav", kLongRate, kLongFrames, 1000), harness_->FilePath("a.wav"));
    Go()->click();
    if (abortFirst) {
        Abort()->click();
    }
    // Nothing has been handed to the window yet, so the job is still on.
    auto* edit = Control<QLineEdit>(qPrintable(edited));
    // Typing changes a name while the job runs. Both fields stay filled, which must not be enough
    // to enable Go.
    QTest::keyClick(edit, Qt::Key_X);
    QVERIFY(harness_->Form().JobRunning());
    QVERIFY(!Go()->isEnabled());
    // Return starts a job from an idle window, as enterStartsAndEscapeAborts shows; here it must
    // not.
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(!Go()->isEnabled());

    // Whether the job completes or aborts does not matter here. With the source edited, the extra
    // letter makes the name lead to no file, yet VerifyIdle expects Go to be on: it asks for
    // filled fields, not for existing files.
    QTRY_VERIFY(!harness_->Form().JobRunning());
    VerifyIdle();
}

void JobTest::closeDuringJob_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("agree");
    QTest::newRow("closed while running, Yes") << "close" << true;
    QTest::newRow("closed while running, No") << "close" << false;
    QTest::newRow("closed while the job asks, Yes") << "close question" << true;
    QTest::newRow("destroyed while running") << "destroy" << true;
}

void JobTest::closeDuringJob()
{
    QFETCH(QString, how);
    QFETCH(bool, agree);
    TForm1& form = harness_->Start();
    const QString source = harness_->WriteWav("long.wav", kLongRate, kLongFrames, 1000);
    // One name for both makes the job stop at its overwrite question.
    const QString target = how == "close question" ? source : harness_->FilePath("clean.wav");
    Name(source, target);
    // Closed while running: the job must not end before the question is answered.
    HeldJobServices* held = nullptr;
    // Held just for the plain close. In the question case the job already waits for its own
    // answer, and in the destroy case the window waits for the job, which would not return if the
    // job were held.
    if (how == "close") {
        held = &GoHeld();
    } else {
        Go()->click();
    }

    if (how == "destroy") {
        // Destroys the window, which waits for its job first, so the folder can be checked at
        // once. The form reference must not be used after this.
        harness_->Exit();
        QVERIFY(TempDirEmpty());
        QVERIFY(!platform::SettingsStore(harness_->SettingsPath())
                     .ReadString("Presets", "Last exit", "")
                     .empty());
        return;
    }
    if (how == "close question") {
        QTRY_VERIFY(WindowHarness::VisibleMessageBox() != nullptr);
    }
    testing_support::SeenMessage asked;
    // Arranged before close, which does not return until the box is answered.
    testing_support::AnswerNextMessageBox(asked, agree ? QMessageBox::Yes : QMessageBox::No);
    // Refused even after Yes: closing is put off until the job has ended, so the window is still
    // visible just below and vanishes later.
    QVERIFY(!form.close());
    if (held != nullptr) {
        // Released once the answer is in, so the job could not finish by itself while the question
        // was up.
        held->Release();
    }
    QVERIFY(asked.shown);
    QCOMPARE(asked.title, QStringLiteral("Tamrel"));
    QCOMPARE(asked.text, QStringLiteral("A job is running. Abort it and exit?"));
    QCOMPARE(asked.icon, QMessageBox::Question);
    QVERIFY(form.isVisible());
    if (!agree) {
        // The job goes on to its end and the window stays.
        QTRY_COMPARE(Stage()->text(), QStringLiteral("Complete"));
        QVERIFY(form.isVisible());
        VerifyIdle();
        QVERIFY(QFileInfo::exists(target));
        return;
    }
    QTRY_VERIFY(!form.isVisible());
    // Agreeing also clears away the job's own overwrite question, which nobody answered.
    QVERIFY(WindowHarness::VisibleMessageBox() == nullptr);
    // The final posting reached the window before it closed.
    QCOMPARE(Stage()->text(), QStringLiteral("Aborted"));
    QVERIFY(!form.JobRunning());
    QVERIFY(TempDirEmpty());
    QVERIFY(QFileInfo::exists(source));
}

void JobTest::refusedJobShowsNoEarlierFigures()
{
    harness_->Start();
    const QString source = harness_->WriteWav("song.wav", 44100, 100000, 10000);
    Name(source, harness_->FilePath("clean.wav"));
    RunToComplete();
    QCOMPARE(LeftPops()->text(), QStringLiteral("9"));
    QCOMPARE(Bar()->value(), Bar()->maximum());

    // The same name, but the file is gone: the job is refused before its first pass.
    QVERIFY(QFile::remove(source));
    Go()->click();
    QMessageBox* box = nullptr;
    QTRY_VERIFY((box = WindowHarness::VisibleMessageBox()) != nullptr);
    // While the message is up: a job on its way, not the last one's Complete.
    VerifyNoFigures();
    QCOMPARE(Background(Stage()), kAqua);
    box->button(QMessageBox::Ok)->click();
    QTRY_COMPARE(Stage()->text(), QStringLiteral("Error"));
    QCOMPARE(Background(Stage()), kRed);
    QCOMPARE(Bar()->value(), 0);
    QCOMPARE(LeftPops()->text(), QString());
    QCOMPARE(RightPops()->text(), QString());
}

void JobTest::panelFollowsTheSource()
{
    harness_->Start();
    QTest::mouseClick(Control<QRadioButton>("RadioButton1"), Qt::LeftButton);
    auto* leftCaption = Control<QLabel>("Label9");
    auto* rightCaption = Control<QLabel>("Label10");
    // Taken before any job has run, as the idle colour has no constant here.
    const QColor idle = Background(Stage());
    const QString stereo = harness_->WriteWav("song.wav", 44100, 100000, 10000);
    const QString mono = WriteMonoWav("voice.wav", 100000);
    Name(stereo, harness_->FilePath("clean.wav"));
    RunToComplete();

    QCOMPARE(Stage()->toolTip(),
             QStringLiteral("Current processing stage; click to review the repairs"));

    // Another source: the figures were of the last one, and so is the review the panel offered.
    Control<QLineEdit>("Edit1")->setText(mono);
    VerifyNoFigures();
    QCOMPARE(Background(Stage()), idle);
    QCOMPARE(Stage()->toolTip(), QStringLiteral("Current processing stage"));
    // With a review on offer this click would open it; after the change of source it must open
    // nothing.
    QTest::mouseClick(Stage(), Qt::LeftButton);
    QCOMPARE(VisibleWindows(), 1);
    // One channel, one counter.
    QCOMPARE(leftCaption->text(), QStringLiteral("Mono"));
    QVERIFY(rightCaption->isHidden());
    QVERIFY(RightPops()->isHidden());
    RunToComplete();
    QCOMPARE(LeftPops()->text(), QStringLiteral("9"));

    Control<QLineEdit>("Edit1")->setText(stereo);
    VerifyNoFigures();
    // Checked straight after setText: the captions follow the named file at once, without a job
    // being run.
    QCOMPARE(leftCaption->text(), QStringLiteral("Left Channel"));
    QVERIFY(!rightCaption->isHidden());
    QVERIFY(!RightPops()->isHidden());
}

QTEST_MAIN(JobTest)
#include "JobTest.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's group of model-based passes: each pass's switch and strength, what they do to
// the title, the presets and the request a job is started with.

#include "WindowHarness.h"
#include "platform/SettingsStore.h"
#include "tests/support/WavBuilder.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <cmath>
#include <numbers>

using testing_support::WindowHarness;

// Drives the main window through its own controls and checks four outcomes: what the controls
// show, the title, the stored presets and the request a job would start with. Each test starts the
// window through the harness, acts by mouse, key or setter, then compares Shown() with
// Requested(), which differ on purpose: the controls remember a strength while its pass is off,
// whereas the request then holds 0. The last test goes further and runs jobs on generated music
// with known damage, measuring how much of it is left. The metatype declarations let the tests'
// own value types travel through QTest's data tables.
Q_DECLARE_METATYPE(engine::RestorationPasses)
enum class Damage
{
    None,
    Thump,   // one in the left channel: a sharp onset and a slow swing that dies away
    Crackle, // impulses of 1 to 3 frames some 35 dB below full scale, in the left channel
};

// The table of jobRunsTheModelBasedPass carries this enum as a column, which QTest stores by its
// metatype. The declaration has to follow the complete enum and stay at global scope.
Q_DECLARE_METATYPE(Damage)

namespace engine {

// How a failed comparison shows the strengths and the fill.
char* toString(const RestorationPasses& passes)
{
    // QCOMPARE finds this function by argument-dependent lookup, so it has to stay in the
    // namespace of RestorationPasses; elsewhere a failure would print no values. QTest frees the
    // returned text itself, which is why it comes from QTest::toString and not from a local
    // buffer.
    return QTest::toString(QStringLiteral("thumps %1, crackle %2, %3 fill")
                               .arg(passes.ThumpStrength)
                               .arg(passes.CrackleStrength)
                               .arg(passes.ModelFill ? "model" : "line"));
}

} // namespace engine

namespace {

constexpr std::uint32_t kRate = 44100;
// Three seconds, 132300 frames.
constexpr std::size_t kFrames = 3 * kRate;
constexpr std::size_t kOnset = 50000;
// At 44100 Hz the thump lasts about 5.7 ms, from frame 50000 up to but not including 50250.
constexpr std::size_t kThumpLength = 250;
constexpr std::size_t kCrackleEvery = 397; // frames between crackle impulses

// Two tones and a little noise in both channels, and the damage.
testing_support::Frames Music(Damage damage)
{
    // The music is built afresh on each call from a fixed seed, so two calls give the same tones
    // and noise and differ only by the damage. Error() depends on this: it subtracts
    // Music(Damage::None) from a damaged or repaired copy.
    testing_support::Frames frames;
    std::uint32_t state = 99;
    // The noise state is shared by both channels and advances once per call. The number and order
    // of calls must therefore not depend on the damage, or the clean and the damaged noise would
    // drift apart.
    const auto sample = [&state](double t, int c) {
        state = state * 1664525U + 1013904223U;
        // The shifted state lies in 0..2^24-1, so the noise stays between -40 and 40. The tones
        // add at most 4500, which leaves room for the thump's 12000: the sum stays below 16600 and
        // fits 16 bits without clipping.
        return 3000 * std::sin(2 * std::numbers::pi * (196 + 50 * c) * t) +
               1500 * std::sin(2 * std::numbers::pi * 329.6 * t + c) +
               40.0 * (static_cast<double>(state >> 8) / double(1U << 23) - 1.0);
    };
    for (std::size_t n = 0; n < kFrames; ++n) {
        const double t = static_cast<double>(n) / kRate;
        // Left is drawn before right in separate statements, which fixes the order in which the
        // noise state is used.
        double left = sample(t, 0);
        const double right = sample(t, 1);
        if (damage == Damage::Thump && n >= kOnset && n < kOnset + kThumpLength) {
            const double u = static_cast<double>(n - kOnset) / kThumpLength;
            // With u running from 0 to 1, the swing starts at its full +12000, crosses zero at u =
            // 0.3 and reaches about -1920 at u = 0.6 (0.4 squared times 12000, negated), then
            // fades to nothing.
            left += 12000 * (1 - u) * (1 - u) * std::cos(2 * std::numbers::pi * u / 1.2);
        }
        const std::size_t impulse = n % kCrackleEvery;
        // Division and remainder group from the left, so this is (n / 397) % 3 + 1. The widths run
        // 2, 3, 1, 2, 3, 1 from the second stretch of 397 frames on.
        const std::size_t width = 1 + n / kCrackleEvery % 3;
        // The first stretch stays clean, and so does frame 397 itself. At frame 794 the stretch
        // number is 2, so the width is 3 and the sign positive: frames 794, 795 and 796 gain 500,
        // 550 and 600. Odd stretches go negative.
        if (damage == Damage::Crackle && n > kCrackleEvery && impulse < width) {
            left += (n / kCrackleEvery % 2 == 0 ? 1 : -1) * (500.0 + 50.0 * impulse);
        }
        frames.emplace_back(static_cast<std::int16_t>(std::lround(left)),
                            static_cast<std::int16_t>(std::lround(right)));
    }
    return frames;
}

// The energy by which the left channel differs from the clean music.
double Error(const testing_support::Frames& frames)
{
    // The loop runs over the length of the clean music, so the frames passed in must be at least
    // as many. The right channel is not compared, as no damage is put there.
    const testing_support::Frames clean = Music(Damage::None);
    double error = 0;
    for (std::size_t n = 0; n < clean.size(); ++n) {
        // The 16-bit samples are promoted to int before the subtraction, so the difference can't
        // overflow.
        const double d = frames[n].first - clean[n].first;
        error += d * d;
    }
    return error;
}

} // namespace

class RestorationTest : public QObject
{
    Q_OBJECT

private slots:

    // QTest calls this before each test function and before each row of a data table, so no row
    // inherits settings or files that another left in its harness.
    void init() { harness_ = std::make_unique<WindowHarness>(); }

    void cleanup() { harness_.reset(); }

    void offAtFirstStart();
    void switchEnablesItsStrength_data();
    void switchEnablesItsStrength();
    void strengthTypedOrScrolled_data();
    void strengthTypedOrScrolled();
    void savedLoadedAndDefaults();
    void keptFromExitToStart();
    void wornRecordPresetRunsBoth();
    void modelFillReachesTheRequestAndPresets();
    void jobRunsTheModelBasedPass_data();
    void jobRunsTheModelBasedPass();

private:
    template <class Widget> Widget* Control(const char* name)
    {
        return harness_->Control<Widget>(name);
    }

    // Asks the window for a complete job request without starting a job.
    engine::RestorationPasses Requested() { return harness_->Form().Request().Restoration; }

    // "on/strength" of both passes as the controls show them, thumps first.
    QString Shown()
    {
        const auto pass = [this](const char* box, const char* bar, const char* edit) {
            const QScrollBar* strength = Control<QScrollBar>(bar);
            // The value box is checked against its scroll bar here, so each comparison of Shown()
            // also proves that the two agree; a mismatch replaces the pass's text and fails the
            // comparison.
            if (Control<QLineEdit>(edit)->text() != QString::number(strength->value())) {
                return QStringLiteral("value box differs");
            }
            return QStringLiteral("%1/%2")
                .arg(Control<QCheckBox>(box)->isChecked() ? "on" : "off")
                .arg(strength->value());
        };
        return pass("CheckBox1", "ScrollBar4", "Edit9") + " " +
               pass("CheckBox2", "ScrollBar5", "Edit10");
    }

    // Demands exactly one entry of that name, so a missing preset fails here and so does one
    // listed twice. A failed check leaves only this helper, not the test that called it.
    void LoadEntry(const QString& name)
    {
        auto* list = Control<QListWidget>("LbPresets");
        const auto found = list->findItems(name, Qt::MatchExactly);
        QVERIFY2(found.size() == 1, qPrintable(name));
        // Item views take mouse events on their viewport, and visualItemRect is given in the
        // viewport's coordinates.
        QTest::mouseClick(
            list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
        QTest::mouseClick(Control<QPushButton>("BtnLoad"), Qt::LeftButton);
    }

    void RunToComplete()
    {
        Control<QPushButton>("BitBtn3")->click();
        // The macro keeps the event loop running while it waits, so the window can go on updating
        // its progress. After 60 seconds it records a failure and returns from this helper only;
        // the caller has to look at currentTestFailed() itself.
        QTRY_COMPARE_WITH_TIMEOUT(
            Control<QLabel>("PanelProgress")->text(), QStringLiteral("Complete"), 60000);
    }

    void SaveAs(const QString& name)
    {
        Control<QLineEdit>("Edit8")->setText(name);
        QTest::mouseClick(Control<QPushButton>("BtnAdd"), Qt::LeftButton);
    }

    std::unique_ptr<WindowHarness> harness_;
};

void RestorationTest::offAtFirstStart()
{
    TForm1& form = harness_->Start();
    // The strengths show 5 although both passes are off; the request below must not carry those
    // fives.
    QCOMPARE(Shown(), QStringLiteral("off/5 off/5"));
    for (const char* name : {"ScrollBar4", "Edit9", "ScrollBar5", "Edit10"}) {
        QVERIFY2(!Control<QWidget>(name)->isEnabled(), name);
    }
    QCOMPARE(Requested(), engine::RestorationPasses{});
    QCOMPARE(form.windowTitle(), QStringLiteral("Tamrel - Defaults"));
}

void RestorationTest::switchEnablesItsStrength_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("bar");
    QTest::addColumn<QString>("edit");
    // The bar of the pass that is not clicked, which has to stay disabled: each switch governs its
    // own strength alone.
    QTest::addColumn<QString>("other");
    QTest::addColumn<engine::RestorationPasses>("requested");
    QTest::newRow("thumps") << "CheckBox1"
                            << "ScrollBar4"
                            << "Edit9"
                            << "ScrollBar5" << engine::RestorationPasses{5, 0};
    QTest::newRow("crackle") << "CheckBox2"
                             << "ScrollBar5"
                             << "Edit10"
                             << "ScrollBar4" << engine::RestorationPasses{0, 5};
}

void RestorationTest::switchEnablesItsStrength()
{
    QFETCH(QString, box);
    QFETCH(QString, bar);
    QFETCH(QString, edit);
    QFETCH(QString, other);
    QFETCH(engine::RestorationPasses, requested);
    TForm1& form = harness_->Start();
    auto* check = Control<QCheckBox>(qPrintable(box));
    QTest::mouseClick(check, Qt::LeftButton);
    QVERIFY(check->isChecked());
    QVERIFY(Control<QScrollBar>(qPrintable(bar))->isEnabled());
    QVERIFY(Control<QLineEdit>(qPrintable(edit))->isEnabled());
    QVERIFY(!Control<QScrollBar>(qPrintable(other))->isEnabled());
    QCOMPARE(form.windowTitle(), QStringLiteral("Tamrel - Defaults (modified)"));
    // Only the clicked pass brings its 5 into the request; the other one's 5 is still shown but
    // goes in as 0.
    QCOMPARE(Requested(), requested);
    // Switched off again it asks for nothing, and the title keeps its one marker.
    QTest::keyClick(check, Qt::Key_Space);
    QVERIFY(!check->isChecked());
    QVERIFY(!Control<QScrollBar>(qPrintable(bar))->isEnabled());
    QCOMPARE(Requested(), engine::RestorationPasses{});
    QCOMPARE(form.windowTitle(), QStringLiteral("Tamrel - Defaults (modified)"));
    // The widths still hold the defaults, so a source of another rate still recomputes them.
    QVERIFY(form.Parameters().AtDefaults);
}

void RestorationTest::strengthTypedOrScrolled_data()
{
    // Shares the rows of the switch test; the columns for the other bar and the request are simply
    // not fetched.
    switchEnablesItsStrength_data();
}

void RestorationTest::strengthTypedOrScrolled()
{
    QFETCH(QString, box);
    QFETCH(QString, bar);
    QFETCH(QString, edit);
    const bool thumps = box == QLatin1String("CheckBox1");
    // Reads the strength from the request and not from the control, so the checks below follow a
    // value all the way to what a job would get.
    const auto strength = [this, thumps] {
        const engine::RestorationPasses asked = Requested();
        return thumps ? asked.ThumpStrength : asked.CrackleStrength;
    };
    harness_->Start();
    QTest::mouseClick(Control<QCheckBox>(qPrintable(box)), Qt::LeftButton);
    auto* scroll = Control<QScrollBar>(qPrintable(bar));
    auto* value = Control<QLineEdit>(qPrintable(edit));

    // The starting strength is 5, so one step gives 6.
    QTest::keyClick(scroll, Qt::Key_Right);
    QCOMPARE(value->text(), QStringLiteral("6"));
    QCOMPARE(strength(), 6);
    // PageDown lowers a Qt slider by its page step, here from 6 to 4, and End then goes to the
    // maximum.
    QTest::keyClick(scroll, Qt::Key_PageDown);
    QCOMPARE(value->text(), QStringLiteral("4"));
    QTest::keyClick(scroll, Qt::Key_End);
    QCOMPARE(strength(), 10);

    // Typed values are taken at Enter, held to 1..10.
    value->setFocus();
    value->selectAll();
    QTest::keyClicks(value, QStringLiteral("3"));
    QCOMPARE(strength(), 10); // not while typing
    QTest::keyClick(value, Qt::Key_Return);
    QCOMPARE(scroll->value(), 3);
    QCOMPARE(strength(), 3);
    // An entry out of range is replaced by the nearest limit in the box as well as in the request:
    // 42 becomes 10. It is typed while the strength is 3, so the change to 10 can be seen.
    value->selectAll();
    QTest::keyClicks(value, QStringLiteral("42"));
    QTest::keyClick(value, Qt::Key_Return);
    QCOMPARE(value->text(), QStringLiteral("10"));
    QCOMPARE(strength(), 10);
    value->selectAll();
    // A strength of 0 in the request stands for a pass that is off, so a typed 0 has to become 1
    // while the pass is on.
    QTest::keyClicks(value, QStringLiteral("0"));
    QTest::keyClick(value, Qt::Key_Return);
    QCOMPARE(value->text(), QStringLiteral("1"));
    QCOMPARE(strength(), 1);
}

void RestorationTest::savedLoadedAndDefaults()
{
    TForm1& form = harness_->Start();
    QTest::mouseClick(Control<QCheckBox>("CheckBox1"), Qt::LeftButton);
    // Home takes the strength to its minimum, 1.
    QTest::keyClick(Control<QScrollBar>("ScrollBar4"), Qt::Key_Home);
    Control<QScrollBar>("ScrollBar5")->setValue(8); // remembered while the pass is off
    QCOMPARE(Shown(), QStringLiteral("on/1 off/8"));
    SaveAs(QStringLiteral("Worn"));
    // The last five numbers belong to these passes: switch and strength of the thumps (1,1),
    // switch and strength of the crackle (0,8), then the fill (0). The crackle's 8 is saved
    // although the pass is off.
    QCOMPARE(platform::SettingsStore(harness_->SettingsPath()).ReadString("Presets", "Worn", ""),
             std::string("2,300,50,80,60,20,65,20,6,65,1,1,0,8,0"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Tamrel - Worn"));

    // The defaults also put back the strength of the pass that is off, 8 to 5, so the 8 seen after
    // loading can only come from the preset.
    QTest::mouseClick(Control<QPushButton>("BtnDefaults"), Qt::LeftButton);
    QCOMPARE(Shown(), QStringLiteral("off/5 off/5"));
    QCOMPARE(Requested(), engine::RestorationPasses{});
    QCOMPARE(form.windowTitle(), QStringLiteral("Tamrel - Defaults"));

    LoadEntry(QStringLiteral("Worn"));
    QCOMPARE(Shown(), QStringLiteral("on/1 off/8"));
    QVERIFY(Control<QScrollBar>("ScrollBar4")->isEnabled());
    QVERIFY(!Control<QScrollBar>("ScrollBar5")->isEnabled());
    QCOMPARE(Requested(), (engine::RestorationPasses{1, 0}));
    QCOMPARE(form.windowTitle(), QStringLiteral("Tamrel - Worn"));
}

void RestorationTest::keptFromExitToStart()
{
    // A preset saved before the passes existed turns them off when loaded.
    platform::SettingsStore(harness_->SettingsPath())
        .WriteString("Presets", "Old", "3,100,20,50,70,21,66,30,7,60");
    harness_->Start();
    QTest::mouseClick(Control<QCheckBox>("CheckBox2"), Qt::LeftButton);
    QTest::keyClick(Control<QScrollBar>("ScrollBar5"), Qt::Key_Left);
    TForm1& form = harness_->Restart();
    QCOMPARE(Shown(), QStringLiteral("off/5 on/4"));
    QCOMPARE(Requested(), (engine::RestorationPasses{0, 4}));
    QCOMPARE(form.windowTitle(), QStringLiteral("Tamrel - Defaults (modified)"));
    LoadEntry(QStringLiteral("Old"));
    // The old preset has ten numbers and none for the passes. Loading it clears the switches but
    // leaves the strengths as they were, so the crackle keeps the 4 set before the restart.
    QCOMPARE(Shown(), QStringLiteral("off/5 off/4"));
    QCOMPARE(Requested(), engine::RestorationPasses{});
    QCOMPARE(form.windowTitle(), QStringLiteral("Tamrel - Old"));
}

void RestorationTest::wornRecordPresetRunsBoth()
{
    TForm1& form = harness_->Start();
    LoadEntry(QStringLiteral("Suggested: worn record"));
    QCOMPARE(Shown(), QStringLiteral("on/7 on/2"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Tamrel - Suggested: worn record"));
    const engine::JobRequest request = form.Request();
    // The strengths 7 and 2 reach the request together with the model fill, the third member.
    QCOMPARE(request.Restoration, (engine::RestorationPasses{7, 2, true}));
    QVERIFY(Control<QCheckBox>("CheckBox3")->isChecked());
    QCOMPARE(request.PassCount, 3);
    QVERIFY((request.Passes[0] == engine::PassParameters{150, 5, 40}));
    // Nothing of it is stored; the exit preset keeps it.
    QVERIFY(platform::SettingsStore(harness_->SettingsPath()).ValueNames("Presets").empty());
    // Only the harness is asked for the window after this, as the restart may have replaced the
    // one that form refers to.
    harness_->Restart();
    QCOMPARE(Shown(), QStringLiteral("on/7 on/2"));
    QCOMPARE(harness_->Form().windowTitle(), QStringLiteral("Tamrel - Suggested: worn record"));
    QVERIFY(Control<QCheckBox>("CheckBox3")->isChecked());
    // The other suggested presets draw lines.
    for (const char* preset : {"Suggested: clicks", "Suggested: crackle"}) {
        // The worn record preset has left the fill ticked, so these presets must actively clear
        // it.
        LoadEntry(QString::fromLatin1(preset));
        QVERIFY2(!Control<QCheckBox>("CheckBox3")->isChecked(), preset);
        QVERIFY2(!Requested().ModelFill, preset);
    }
}

void RestorationTest::modelFillReachesTheRequestAndPresets()
{
    TForm1& form = harness_->Start();
    auto* fill = Control<QCheckBox>("CheckBox3");
    QVERIFY(!fill->isChecked());
    QVERIFY(fill->isEnabled());
    QVERIFY(!Requested().ModelFill);
    // Its key ticks it from anywhere in the window.
    QTest::keyClick(Control<QLineEdit>("Edit1"), Qt::Key_I, Qt::AltModifier);
    QTRY_VERIFY(fill->isChecked());
    QCOMPARE(Control<QLineEdit>("Edit1")->text(), QString());
    QCOMPARE(Requested(), (engine::RestorationPasses{0, 0, true}));
    QCOMPARE(form.windowTitle(), QStringLiteral("Tamrel - Defaults (modified)"));
    // It needs neither model-based pass.
    QCOMPARE(Shown(), QStringLiteral("off/5 off/5"));
    SaveAs(QStringLiteral("Filled"));
    // The fill is the last number. The passes are stored as off with their strengths of 5.
    QCOMPARE(platform::SettingsStore(harness_->SettingsPath()).ReadString("Presets", "Filled", ""),
             std::string("2,300,50,80,60,20,65,20,6,65,0,5,0,5,1"));

    QTest::mouseClick(Control<QPushButton>("BtnDefaults"), Qt::LeftButton);
    QVERIFY(!fill->isChecked());
    QVERIFY(!Requested().ModelFill);
    LoadEntry(QStringLiteral("Filled"));
    QVERIFY(fill->isChecked());
    QCOMPARE(Requested(), (engine::RestorationPasses{0, 0, true}));
    QCOMPARE(form.windowTitle(), QStringLiteral("Tamrel - Filled"));

    // Unticked, the window keeps the choice from exit to the next start.
    QTest::mouseClick(fill, Qt::LeftButton);
    QVERIFY(!Requested().ModelFill);
    QCOMPARE(form.windowTitle(), QStringLiteral("Tamrel - Filled (modified)"));
    harness_->Restart();
    QVERIFY(!Control<QCheckBox>("CheckBox3")->isChecked());
    QTest::mouseClick(Control<QCheckBox>("CheckBox3"), Qt::LeftButton);
    harness_->Restart();
    QVERIFY(Control<QCheckBox>("CheckBox3")->isChecked());
    QVERIFY(Requested().ModelFill);
}

void RestorationTest::jobRunsTheModelBasedPass_data()
{
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<QString>("box");
    QTest::newRow("thumps") << Damage::Thump << "CheckBox1";
    QTest::newRow("crackle") << Damage::Crackle << "CheckBox2";
}

void RestorationTest::jobRunsTheModelBasedPass()
{
    QFETCH(Damage, damage);
    QFETCH(QString, box);
    harness_->Start();
    const testing_support::Frames damaged = Music(damage);
    // Both jobs read this one file and write to the same output name, so they differ only in the
    // pass's switch.
    Control<QLineEdit>("Edit1")->setText(
        harness_->WriteBytes("damaged.wav", testing_support::CanonicalWav(damaged, kRate)));
    Control<QLineEdit>("Edit2")->setText(harness_->FilePath("out.wav"));
    Control<QRadioButton>("RadioButton1")->click();
    // Returns the error left in the output and the number shown in Edit6. Text that is no number
    // converts to 0 and so fails the check for at least one pop.
    const auto errorOfAJob = [this] {
        RunToComplete();
        return std::pair{Error(testing_support::FramesOf(testing_support::ReadFile(
                             harness_->FilePath("out.wav").toStdString()))),
                         Control<QLineEdit>("Edit6")->text().toInt()};
    };
    // This job has to run before the box is clicked: it gives the error with the model-based pass
    // still off.
    const double detectionOnly = errorOfAJob().first;
    QTest::mouseClick(Control<QCheckBox>(qPrintable(box)), Qt::LeftButton);
    const auto [withThePass, pops] = errorOfAJob();
    // A timeout inside RunToComplete has already been recorded but did not stop this function, so
    // the figures may be meaningless and are not judged.
    if (QTest::currentTestFailed()) {
        return;
    }
    // The pass's repairs are counted as the pops of their channel.
    QVERIFY(pops >= 1);
    // It takes what the detection pass leaves: the thump's swing, the faint crackle.
    const double before = Error(damaged);
    // Both limits are needed. Were the error 100 before, 2000 without the pass and 150 with it,
    // the first comparison would hold although the job had made the music worse; the second
    // catches that.
    QVERIFY2(withThePass < detectionOnly / 10 && withThePass < before / 10,
             qPrintable(QStringLiteral("error %1, %2 without the pass, %3 before")
                            .arg(withThePass)
                            .arg(detectionOnly)
                            .arg(before)));
}

QTEST_MAIN(RestorationTest)
#include "RestorationTest.moc"

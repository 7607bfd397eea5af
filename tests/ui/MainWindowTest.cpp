// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowHarness.h"
#include "platform/FileServices.h"
#include "platform/SettingsStore.h"
#include "platform/TempDirectory.h"
#include "ui/HelpWindow.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <QWheelEvent>

#include <functional>

using testing_support::Background;
using testing_support::WindowHarness;

namespace {

// The caption or text a control shows; none for the kinds that have neither.
QString Text(const QWidget* widget)
{
    // Anything that is neither edit, label, button nor group box falls through to a null string.
    // Bars, the preset list and the progress bar therefore match the empty captions of
    // controls_data, since Qt compares null and empty strings as equal.
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        return edit->text();
    }
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return button->text();
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
        return group->title();
    }
    return QString();
}

// The width a control needs to show its caption whole.
int NeededWidth(const QWidget* widget)
{
    // A push button's size hint can include the style's own padding and minimum width, so the
    // caption is measured directly instead. Other widgets, such as radio buttons, check boxes and
    // labels, go by their size hint.
    if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
        QString text = button->text();
        // The ampersand marks the shortcut letter and takes no room on the button, so it must not
        // be measured.
        text.remove(QLatin1Char('&'));
        const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        // A caption 60 pixels wide beside a 16-pixel icon needs 60 + 16 + 4 + 8 = 88 pixels: 4
        // between icon and text, 8 for the margins. Without an icon it needs 68.
        return button->fontMetrics().horizontalAdvance(text) + icon + 8;
    }
    return widget->sizeHint().width();
}

// Compared as a whole list by the tests of the open and save dialogs, so both the wording and the
// order count.
const QStringList kFilters = {"Audio files (*.wav *.flac)", "All files (*)"};

// Runs `handle` on the file dialog the window is about to open, once it is up.
void OnFileDialog(const std::function<void(QFileDialog*)>& handle)
{
    // A zero timer fires when an event loop next runs. Call this before the click or trigger that
    // opens the dialog: that call blocks in the dialog's own loop, which then runs the handler.
    // Called afterwards, it would come too late to close the dialog. The callback is copied into
    // the timer, so a temporary lambda may be passed.
    QTimer::singleShot(0, [handle] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // The check macros return from the function they stand in, here the lambda. A failure is
        // recorded, but the test function that opened the dialog goes on after its click.
        QVERIFY2(dialog != nullptr, "no file dialog is up");
        // Closed after a failed check too, which would otherwise leave the test waiting.
        const auto close = qScopeGuard([dialog] {
            // Handlers normally accept or reject the dialog themselves, so this acts when a check
            // made them return early or an accept left the dialog open.
            if (dialog->isVisible()) {
                dialog->reject();
            }
        });
        handle(dialog);
    });
}

} // namespace

// QtTest finds the private slots through the meta-object and runs them in the order declared. A
// slot ending in _data fills the table for the test of the same name, which then runs once for
// each row and reads its columns with QFETCH. Column names and types in the two must agree.
// Controls are addressed by object name throughout, so renaming one in the window breaks the tests
// that name it.
class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:

    // Runs before each test and also before each data row, so every row gets its own harness. No
    // window is opened here: tests that need stored settings write them first and then call Start.
    void init() { harness_ = std::make_unique<WindowHarness>(); }

    // Runs after a failed test as well, so the old harness is destroyed before the next one is
    // built.
    void cleanup() { harness_.reset(); }

    void firstStartWithoutSettings();
    void controls_data();
    void controls();
    void tabOrderSkipsValueFields();
    void goRule_data();
    void goRule();
    void passCountAndCycling_data();
    void passCountAndCycling();
    void handMovedBarMarksModifiedOnce_data();
    void handMovedBarMarksModifiedOnce();
    void defaultsFollowSourceRate_data();
    void defaultsFollowSourceRate();
    void handChangedParametersIgnoreSourceRate();
    void hintsSwitchForWholeWindow();
    void hintsSetting_data();
    void hintsSetting();
    void exitWritesSettings();
    void startRestoresDirectoryButHelpStaysAtStart();
    void removedCurrentPathIsIgnored();
    void oddSettingTextsRoundTrip();
    void storedTempDirLength_data();
    void storedTempDirLength();
    void openDialog();
    void saveDialogAddsExtensionWithoutAsking();
    void droppedFileBecomesSource();
    void enterInPresetNameSaves_data();
    void enterInPresetNameSaves();
    void altKeys_data();
    void altKeys();
    void typedValues_data();
    void typedValues();
    void fileMenu_data();
    void fileMenu();
    void fileMenuExit();
    void barDirections_data();
    void barDirections();
    void focusedBarShowsFrame_data();
    void focusedBarShowsFrame();
    void f1ShowsTopicOfFocusedControl_data();
    void f1ShowsTopicOfFocusedControl();
    void helpOpensBesideWindow();
    void fileDialogsOfferAllFilesAndShowAllColumns_data();
    void fileDialogsOfferAllFilesAndShowAllColumns();
    void suggestedNamesShownWhole();
    void widthGoesToListAndNames();
    void exitWritesSettingsOnce();
    void startsWithNamedSource_data();
    void startsWithNamedSource();

private:
    // Looks the control up afresh at each call. Ask for QWidget where the row may name any kind of
    // control, and for the concrete class where its own methods are needed.
    template <class Widget> Widget* Control(const char* name)
    {
        return harness_->Control<Widget>(name);
    }

    // The value boxes of the pass on show, joined in the order shoulders, pop window, sensitivity,
    // as in "300,50,80". It reads what the user sees, not the record behind it; tests compare
    // form.Parameters() separately for that.
    QString Values()
    {
        return Text(Control<QLineEdit>("Edit3")) + "," + Text(Control<QLineEdit>("Edit4")) + "," +
               Text(Control<QLineEdit>("Edit5"));
    }

    std::unique_ptr<WindowHarness> harness_;
};

// Fixes the state that other tests take as their starting point: two passes, pass 1 on show with
// 300,50,80, no file names and three presets in the list.
void MainWindowTest::firstStartWithoutSettings()
{
    TForm1& form = harness_->Start();
    QCOMPARE(form.windowTitle(), QStringLiteral("Tamrel - Defaults"));
    QCOMPARE(Control<QLabel>("PanelCurrentPass")->text(), QStringLiteral("Pass 1"));
    QCOMPARE(Values(), QStringLiteral("300,50,80"));
    QVERIFY(Control<QRadioButton>("RadioButton2")->isChecked());
    // With both names empty Go is off, as goRule checks in detail. Abort is off as well, while
    // Exit can be used from the start.
    QVERIFY(!Control<QPushButton>("BitBtn3")->isEnabled());
    QVERIFY(!Control<QPushButton>("BitBtn2")->isEnabled());
    QVERIFY(Control<QPushButton>("BitBtn1")->isEnabled());
    QVERIFY(Control<QLineEdit>("Edit1")->text().isEmpty());
    QVERIFY(Control<QLineEdit>("Edit2")->text().isEmpty());
    QVERIFY(Control<QLabel>("Format")->text().isEmpty());
    QVERIFY(form.findChild<QAction*>("HelpHints1")->isChecked());
    QVERIFY(form.HintsShown());
    QCOMPARE(QApplication::focusWidget(), Control<QLineEdit>("Edit1"));
    // The height is an exact figure because the form's height is fixed; widthGoesToListAndNames
    // expects the same 522 after a resize. The width is checked as a lower bound.
    QCOMPARE(form.centralWidget()->height(), 522);
    QVERIFY(form.centralWidget()->width() >= 516);
    // Only the three suggested presets, which are built in.
    QCOMPARE(Control<QListWidget>("LbPresets")->count(), 3);
    QCOMPARE(form.Parameters().AtDefaults, true);
    QCOMPARE(form.Parameters().PassCount, 2);
}

// One row for each control: object name, caption with its shortcut ampersand, and hint. A new
// control or a changed wording needs its row here. Controls that show no caption of their own have
// an empty one.
void MainWindowTest::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    // The parameters' hints also say where to find guidance.
    const QString guidance = "\nGood values: Help > Contents > Choosing settings";
    // Each of these three hints is shared by a bar and the value box that belongs to it, so the
    // two cannot drift apart in the table.
    const QString shoulders = "Width of reference waveform each side of pop window" + guidance;
    const QString popWindow = "Width of waveform to scan for pops" + guidance;
    const QString sensitivity = "Pop detection sensitivity" + guidance;
    QTest::newRow("Label1") << "Label1"
                            << "&Source"
                            << "";
    QTest::newRow("Edit1") << "Edit1"
                           << ""
                           << "Input file name";
    QTest::newRow("Button1") << "Button1"
                             << ":::"
                             << "Browse";
    QTest::newRow("Label11") << "Label11"
                             << "File format - "
                             << "";
    QTest::newRow("Label2") << "Label2"
                            << "&Target"
                            << "";
    QTest::newRow("Edit2") << "Edit2"
                           << ""
                           << "Output file name";
    QTest::newRow("Button2") << "Button2"
                             << ":::"
                             << "Browse";
    QTest::newRow("GroupBox1") << "GroupBox1"
                               << " Detection parameters "
                               << "";
    QTest::newRow("Label4") << "Label4"
                            << "&Number of passes:"
                            << "";
    QTest::newRow("RadioButton1") << "RadioButton1"
                                  << "&1"
                                  << "Do one pass";
    QTest::newRow("RadioButton2") << "RadioButton2"
                                  << "&2"
                                  << "Do two passes";
    QTest::newRow("RadioButton3") << "RadioButton3"
                                  << "&3"
                                  << "Do three passes";
    QTest::newRow("ScrollBar1") << "ScrollBar1"
                                << "" << shoulders;
    QTest::newRow("ScrollBar2") << "ScrollBar2"
                                << "" << popWindow;
    QTest::newRow("ScrollBar3") << "ScrollBar3"
                                << "" << sensitivity;
    QTest::newRow("BtnNextPass") << "BtnNextPass"
                                 << "Show next &pass"
                                 << "Display next pass' parameters";
    QTest::newRow("GroupBox3") << "GroupBox3"
                               << " Presets "
                               << "";
    QTest::newRow("BtnDefaults") << "BtnDefaults"
                                 << "&Defaults"
                                 << "Load Tamrel default parameters";
    QTest::newRow("LbPresets") << "LbPresets"
                               << ""
                               << "Names of existing presets";
    QTest::newRow("Edit8") << "Edit8"
                           << ""
                           << "Name of preset to save current parameters to";
    QTest::newRow("BtnLoad") << "BtnLoad"
                             << "&Load"
                             << "Load selected preset parameters";
    QTest::newRow("BtnDelete") << "BtnDelete"
                               << "Dele&te"
                               << "Delete selected preset parameters";
    QTest::newRow("BtnAdd") << "BtnAdd"
                            << "S&ave As"
                            << "Save current parameters to named preset";
    // For a value box the caption column holds its text on a first start, here pass 1's shoulders.
    // Changing a default means changing these rows too.
    QTest::newRow("Edit3") << "Edit3"
                           << "300" << shoulders;
    QTest::newRow("Edit4") << "Edit4"
                           << "50" << popWindow;
    QTest::newRow("Edit5") << "Edit5"
                           << "80" << sensitivity;
    QTest::newRow("PanelCurrentPass") << "PanelCurrentPass"
                                      << "Pass 1"
                                      << "Current parameters are for this pass";
    QTest::newRow("Label3") << "Label3"
                            << "Sho&ulders"
                            << "";
    QTest::newRow("Label6") << "Label6"
                            << "Pop &Window"
                            << "";
    QTest::newRow("Label7") << "Label7"
                            << "S&ensitivity"
                            << "";
    // Shared by the strength bar and its box, like the three detection hints above.
    const QString thumpStrength =
        "Thump removal strength: 1 takes only what is certainly a thump, 10 the most" + guidance;
    const QString crackleStrength =
        "Crackle removal strength: 1 takes only what is certainly crackle, 10 the most" + guidance;
    QTest::newRow("GroupBox4") << "GroupBox4"
                               << " Restoration passes "
                               << "";
    QTest::newRow("CheckBox1") << "CheckBox1"
                               << "Thu&mps"
                               << "Remove thumps: wide pops whose slow swing is taken out and "
                                  "whose onset is redrawn from the music around it";
    QTest::newRow("ScrollBar4") << "ScrollBar4"
                                << "" << thumpStrength;
    QTest::newRow("Edit9") << "Edit9"
                           << "5" << thumpStrength;
    QTest::newRow("CheckBox2") << "CheckBox2"
                               << "&Crackle"
                               << "Remove crackle: short faint clicks, each found and redrawn "
                                  "with a model of the music";
    QTest::newRow("ScrollBar5") << "ScrollBar5"
                                << "" << crackleStrength;
    QTest::newRow("Edit10") << "Edit10"
                            << "5" << crackleStrength;
    QTest::newRow("CheckBox3") << "CheckBox3"
                               << "Model f&ill"
                               << "Redraw the passes' repairs from a model of the music around "
                                  "them instead of straight lines (better on wide clicks and "
                                  "loud music; slower)";
    QTest::newRow("GroupBox2") << "GroupBox2"
                               << " Status "
                               << "";
    QTest::newRow("Edit6") << "Edit6"
                           << ""
                           << "Pops found in left channel";
    QTest::newRow("Edit7") << "Edit7"
                           << ""
                           << "Pops found in right channel";
    QTest::newRow("ProgressBar1") << "ProgressBar1"
                                  << ""
                                  << "Percent completion";
    QTest::newRow("PanelProgress") << "PanelProgress"
                                   << "Progress"
                                   << "Current processing stage";
    QTest::newRow("Label8") << "Label8"
                            << "Pops Found -"
                            << "";
    QTest::newRow("Label9") << "Label9"
                            << "Left Channel"
                            << "";
    QTest::newRow("Label10") << "Label10"
                             << "Right Channel"
                             << "";
    QTest::newRow("BitBtn3") << "BitBtn3"
                             << "&Go !"
                             << "Start processing";
    QTest::newRow("BitBtn2") << "BitBtn2"
                             << "A&bort"
                             << "Abort processing";
    QTest::newRow("BitBtn1") << "BitBtn1"
                             << "E&xit"
                             << "Exit Tamrel";
}

// Runs on a first start with no stored settings, which is what makes the numbers expected in the
// value boxes hold.
void MainWindowTest::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    harness_->Start();
    // qPrintable points into a temporary that lives until the end of the statement. It may be
    // passed on directly like this, but must not be kept in a variable.
    const QWidget* widget = Control<QWidget>(qPrintable(name));
    QCOMPARE(Text(widget), caption);
    QCOMPARE(widget->toolTip(), hint);
    // Every caption fits its control: nothing is cut off at the fixed window size.
    const bool captioned = qobject_cast<const QAbstractButton*>(widget) != nullptr ||
                           qobject_cast<const QLabel*>(widget) != nullptr;
    // Radio buttons and check boxes count as buttons here. Line edits and group boxes are compared
    // by text but not measured, and an empty caption has nothing to cut off.
    if (captioned && !caption.isEmpty()) {
        QVERIFY2(NeededWidth(widget) <= widget->width(),
                 qPrintable(QStringLiteral("%1 needs %2 pixels, has %3")
                                .arg(name)
                                .arg(NeededWidth(widget))
                                .arg(widget->width())));
    }
}

// Walks Qt's focus chain once round from the source box and compares the names met with the
// expected order. The value boxes Edit3, Edit4, Edit5, Edit9 and Edit10 must be missing from it;
// typedValues reaches the first three by mouse instead.
void MainWindowTest::tabOrderSkipsValueFields()
{
    TForm1& form = harness_->Start();
    const QStringList expected = {
        "Edit1",        "Button1",      "Edit2",      "Button2",    "RadioButton1",
        "RadioButton2", "RadioButton3", "ScrollBar1", "ScrollBar2", "ScrollBar3",
        "BtnNextPass",  "BtnDefaults",  "LbPresets",  "Edit8",      "BtnLoad",
        "BtnDelete",    "BtnAdd",       "CheckBox1",  "ScrollBar4", "CheckBox2",
        "ScrollBar5",   "CheckBox3",    "BitBtn3",    "BitBtn2",    "BitBtn1"};
    QStringList chain;
    QWidget* widget = Control<QWidget>("Edit1");
    // The chain is a ring, so the walk ends when it is back at Edit1. The test stands at the end
    // because the starting widget is also the stopping mark.
    do {
        // Keeps widgets that Tab can reach, in this window, with a name of their own. The qt_
        // prefix belongs to Qt's internal children, such as the viewport of a list. Whether a
        // control is enabled is not asked, so BitBtn3 and BitBtn2 are listed although both are off
        // at the start.
        if ((widget->focusPolicy() & Qt::TabFocus) != 0 && widget->window() == &form &&
            !widget->objectName().isEmpty() && !widget->objectName().startsWith("qt_")) {
            chain.append(widget->objectName());
        }
        widget = widget->nextInFocusChain();
    } while (widget != Control<QWidget>("Edit1"));
    QCOMPARE(chain, expected);
}

// Go needs some text in both boxes and nothing more. The row with blanks fixes that names are not
// trimmed before the decision.
void MainWindowTest::goRule_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("no names") << ""
                              << "" << false;
    QTest::newRow("source only") << "a.wav"
                                 << "" << false;
    QTest::newRow("target only") << ""
                                 << "b.wav" << false;
    QTest::newRow("both") << "a.wav"
                          << "b.wav" << true;
    QTest::newRow("blanks count as names") << " "
                                           << " " << true;
}

void MainWindowTest::goRule()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(bool, enabled);
    harness_->Start();
    // Real key events are sent, so the button must follow the typing itself. An empty string sends
    // no key and leaves the box as it was.
    QTest::keyClicks(Control<QLineEdit>("Edit1"), source);
    QTest::keyClicks(Control<QLineEdit>("Edit2"), target);
    QCOMPARE(Control<QPushButton>("BitBtn3")->isEnabled(), enabled);

    // One character typed into an empty target decides, and deleting it undoes that.
    if (!source.isEmpty() && target.isEmpty()) {
        // Reached by the "source only" row. The target goes from empty to "x" and back to empty,
        // so Go must switch on and then off again.
        QTest::keyClick(Control<QLineEdit>("Edit2"), Qt::Key_X);
        QVERIFY(Control<QPushButton>("BitBtn3")->isEnabled());
        QTest::keyClick(Control<QLineEdit>("Edit2"), Qt::Key_Backspace);
        QVERIFY(!Control<QPushButton>("BitBtn3")->isEnabled());
    }
    // Enter presses Go only when it is enabled; with no job to run it must do nothing at all.
    if (!enabled) {
        // The step above has put the target back to empty, so Go is off here in each row that gets
        // this far.
        QTest::keyClick(Control<QLineEdit>("Edit1"), Qt::Key_Return);
        QVERIFY(!harness_->Form().JobRunning());
        QVERIFY(Control<QPushButton>("BitBtn1")->isEnabled());
    }
}

// Each row starts from two passes with pass 1 on show. The values tell the passes apart: 300,50,80
// is pass 1, 60,20,65 pass 2 and 20,6,65 pass 3. The title gains its mark from a changed pass
// count, not from merely looking at another pass.
void MainWindowTest::passCountAndCycling_data()
{
    // Steps: 1, 2, 3 click that pass-count button; n presses "Show next pass"; p clicks the
    // pass panel.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("pass");
    QTest::addColumn<QString>("values");
    QTest::addColumn<bool>("nextEnabled");
    QTest::addColumn<QString>("title");
    const QString defaults = "Tamrel - Defaults";
    const QString modified = "Tamrel - Defaults (modified)";
    QTest::newRow("next shows pass 2") << "n"
                                       << "Pass 2"
                                       << "60,20,65" << true << defaults;
    // Two presses with two passes go from pass 1 to 2 and round to 1 again.
    QTest::newRow("two passes cycle") << "nn"
                                      << "Pass 1"
                                      << "300,50,80" << true << defaults;
    // Choosing three passes leaves pass 1 on show but marks the title; the two presses then lead
    // to pass 2 and pass 3.
    QTest::newRow("three passes: 2, 3") << "3nn"
                                        << "Pass 3"
                                        << "20,6,65" << true << modified;
    QTest::newRow("three passes: 2, 3, 1") << "3nnn"
                                           << "Pass 1"
                                           << "300,50,80" << true << modified;
    // Pass 3 is on show when the count drops to two, so the display falls back to the highest pass
    // that is left, pass 2.
    QTest::newRow("2 from pass 3 shows pass 2") << "3nn2"
                                                << "Pass 2"
                                                << "60,20,65" << true << modified;
    QTest::newRow("1 shows pass 1, no next") << "3n1"
                                             << "Pass 1"
                                             << "300,50,80" << false << modified;
    // With one pass the button is disabled and the click on it is ignored.
    QTest::newRow("one pass stays") << "1n"
                                    << "Pass 1"
                                    << "300,50,80" << false << modified;
    QTest::newRow("panel acts as next") << "p"
                                        << "Pass 2"
                                        << "60,20,65" << true << defaults;
    // The panel still takes the click while the button is off, but the pass after the only pass is
    // that pass again, so pass 1 stays.
    QTest::newRow("panel acts while next is off") << "1p"
                                                  << "Pass 1"
                                                  << "300,50,80" << false << modified;
    // Two passes are already selected on a first start, so clicking that button changes nothing
    // and must not mark the title.
    QTest::newRow("selected button runs nothing") << "2"
                                                  << "Pass 1"
                                                  << "300,50,80" << true << defaults;
}

void MainWindowTest::passCountAndCycling()
{
    QFETCH(QString, steps);
    QFETCH(QString, pass);
    QFETCH(QString, values);
    QFETCH(bool, nextEnabled);
    QFETCH(QString, title);
    TForm1& form = harness_->Start();
    for (const QChar step : steps) {
        // A new step letter needs its own case here: letters without one do nothing.
        switch (step.toLatin1()) {
        case '1':
            QTest::mouseClick(Control<QRadioButton>("RadioButton1"), Qt::LeftButton);
            break;
        case '2':
            QTest::mouseClick(Control<QRadioButton>("RadioButton2"), Qt::LeftButton);
            break;
        case '3':
            QTest::mouseClick(Control<QRadioButton>("RadioButton3"), Qt::LeftButton);
            break;
        case 'n':
            QTest::mouseClick(Control<QPushButton>("BtnNextPass"), Qt::LeftButton);
            break;
        case 'p':
            QTest::mouseClick(Control<QLabel>("PanelCurrentPass"), Qt::LeftButton);
            break;
        }
    }
    QCOMPARE(Control<QLabel>("PanelCurrentPass")->text(), pass);
    QCOMPARE(Values(), values);
    QCOMPARE(Control<QPushButton>("BtnNextPass")->isEnabled(), nextEnabled);
    QCOMPARE(form.windowTitle(), title);
    // A new pass count never clears the defaults: naming a source may still recompute them.
    QCOMPARE(form.Parameters().AtDefaults, true);
}

// The start column holds pass 1's default, because the expected numbers in the test are counted
// from it.
void MainWindowTest::handMovedBarMarksModifiedOnce_data()
{
    QTest::addColumn<QString>("bar");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("start");
    QTest::newRow("shoulders") << "ScrollBar1"
                               << "Edit3" << 300;
    QTest::newRow("pop window") << "ScrollBar2"
                                << "Edit4" << 50;
    QTest::newRow("sensitivity") << "ScrollBar3"
                                 << "Edit5" << 80;
}

// Moves one bar by keyboard and follows the value through its box, the title, the AtDefaults flag,
// a change of pass and the Defaults button.
void MainWindowTest::handMovedBarMarksModifiedOnce()
{
    QFETCH(QString, bar);
    QFETCH(QString, field);
    QFETCH(int, start);
    TForm1& form = harness_->Start();
    auto* scrollBar = Control<QScrollBar>(qPrintable(bar));

    // An arrow step is 1 and a page step is 5. For the shoulders, Right gives 300 + 1 = 301 and
    // Page Down then 301 - 5 = 296, which is start - 4.
    QTest::keyClick(scrollBar, Qt::Key_Right);
    QCOMPARE(Control<QLineEdit>(qPrintable(field))->text(), QString::number(start + 1));
    QCOMPARE(form.windowTitle(), QStringLiteral("Tamrel - Defaults (modified)"));
    QCOMPARE(form.Parameters().AtDefaults, false);
    QTest::keyClick(scrollBar, Qt::Key_PageDown);
    QCOMPARE(Control<QLineEdit>(qPrintable(field))->text(), QString::number(start - 4));
    // The second move must leave one mark in the title, not append another.
    QCOMPARE(form.windowTitle(), QStringLiteral("Tamrel - Defaults (modified)"));

    // The moved value is pass 1's; showing pass 2 and coming back brings it again, unmarked.
    QTest::mouseClick(Control<QPushButton>("BtnNextPass"), Qt::LeftButton);
    QTest::mouseClick(Control<QPushButton>("BtnNextPass"), Qt::LeftButton);
    QCOMPARE(Control<QLineEdit>(qPrintable(field))->text(), QString::number(start - 4));

    // Moving past the end clamps, and the record takes the clamped value.
    QTest::keyClick(scrollBar, Qt::Key_End);
    QCOMPARE(scrollBar->value(), scrollBar->maximum());

    // The reset covers the record as well as the display: AtDefaults is true again, so a source
    // named later may recompute the values.
    QTest::mouseClick(Control<QPushButton>("BtnDefaults"), Qt::LeftButton);
    QCOMPARE(form.windowTitle(), QStringLiteral("Tamrel - Defaults"));
    QCOMPARE(Values(), QStringLiteral("300,50,80"));
    QCOMPARE(form.Parameters().AtDefaults, true);
}

// Shoulders and pop window scale with the rate against 44100 Hz and lose their fraction;
// sensitivity stays. At 22050 Hz pass 1 is 300 / 2 = 150 and 50 / 2 = 25. The results have floors
// of 5 and 3, which are separate from the ranges of the bars.
void MainWindowTest::defaultsFollowSourceRate_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<QString>("pass1Shown");
    QTest::addColumn<QString>("pass2Shown");
    QTest::addColumn<engine::PassParameters>("pass1");
    QTest::addColumn<engine::PassParameters>("pass3");
    QTest::newRow("22050 Hz") << 22050 << "150,25,80"
                              << "30,10,65" << engine::PassParameters{150, 25, 80}
                              << engine::PassParameters{10, 3, 65};
    // Pass 1: 300 * 8000 / 44100 = 54.4 gives 54, and 50 gives 9.07, so 9. Pass 2: 60 gives 10.9,
    // so 10, and 20 gives 3.6, so 3. Pass 3 would be 3 and 1 and is lifted to the floors 5 and 3.
    QTest::newRow("8000 Hz: floors")
        << 8000 << "54,9,80"
        << "10,3,65" << engine::PassParameters{54, 9, 80} << engine::PassParameters{5, 3, 65};
    QTest::newRow("1 Hz: floors only")
        << 1 << "5,3,80"
        << "5,3,65" << engine::PassParameters{5, 3, 80} << engine::PassParameters{5, 3, 65};
    // Beyond the bars: the shown pass's record takes the clamped positions, the others stay.
    QTest::newRow("192000 Hz") << 192000 << "1000,200,80"
                               << "261,87,65" << engine::PassParameters{1000, 200, 80}
                               << engine::PassParameters{87, 26, 65};
}

// Names a source with a given rate and checks the display, the records of passes 1 and 3, and then
// pass 2 through the display. The title must stay unmarked, because recomputed defaults are still
// defaults.
void MainWindowTest::defaultsFollowSourceRate()
{
    QFETCH(int, rate);
    QFETCH(QString, pass1Shown);
    QFETCH(QString, pass2Shown);
    QFETCH(engine::PassParameters, pass1);
    QFETCH(engine::PassParameters, pass3);
    TForm1& form = harness_->Start();
    // setText hands over the whole path in one change; typed key by key, the box would hold a row
    // of partial names first.
    Control<QLineEdit>("Edit1")->setText(harness_->WriteWav("source.wav", rate, 16));

    QCOMPARE(form.Parameters().SampleRate, rate);
    QCOMPARE(Values(), pass1Shown);
    QVERIFY(form.Parameters().Pass(1) == pass1);
    QVERIFY(form.Parameters().Pass(3) == pass3);
    QCOMPARE(form.windowTitle(), QStringLiteral("Tamrel - Defaults"));
    QCOMPARE(form.Parameters().AtDefaults, true);
    QTest::mouseClick(Control<QPushButton>("BtnNextPass"), Qt::LeftButton);
    QCOMPARE(Values(), pass2Shown);
}

// Once a value is set by hand, a source still sets SampleRate but leaves the parameters alone, in
// the passes not touched as well.
void MainWindowTest::handChangedParametersIgnoreSourceRate()
{
    TForm1& form = harness_->Start();
    QTest::keyClick(Control<QScrollBar>("ScrollBar1"), Qt::Key_Left);
    Control<QLineEdit>("Edit1")->setText(harness_->WriteWav("source.wav", 48000, 16));
    QCOMPARE(form.Parameters().SampleRate, 48000);
    QCOMPARE(Values(), QStringLiteral("299,50,80"));
    // Scaled to 48000 Hz pass 2 would have become 65,21,65. The inner parentheses are needed: the
    // commas inside the braces would otherwise split the macro's argument.
    QVERIFY((form.Parameters().Pass(2) == engine::PassParameters{60, 20, 65}));
}

// Checks that the menu item works on tips in the whole window, by asking for tips on an edit box
// and on a bar before and after switching.
void MainWindowTest::hintsSwitchForWholeWindow()
{
    TForm1& form = harness_->Start();
    auto* hints = form.findChild<QAction*>("HelpHints1");
    // Returns the tip a widget brings up, or an empty string if it brings up none. Sending the
    // help event directly avoids waiting for the mouse to rest over the widget.
    auto tipShownFor = [](QWidget* widget) {
        QToolTip::hideText();
        // Qt may take a moment to hide a tip. Without the wait the previous tip could still be up
        // and be read as the answer for this widget.
        if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); })) {
            // This text equals none of the expected results, so a tip that will not go away fails
            // the comparison instead of passing as "no tip".
            return QStringLiteral("(the last tip stays up)");
        }
        const QPoint centre = widget->rect().center();
        QHelpEvent event(QEvent::ToolTip, centre, widget->mapToGlobal(centre));
        // sendEvent delivers at once, so the tip, if there is one, is up when the next line looks.
        QApplication::sendEvent(widget, &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QCOMPARE(tipShownFor(Control<QLineEdit>("Edit1")), QStringLiteral("Input file name"));

    hints->trigger();
    QVERIFY(!hints->isChecked());
    QVERIFY(!form.HintsShown());
    QCOMPARE(tipShownFor(Control<QLineEdit>("Edit1")), QString());
    QCOMPARE(tipShownFor(Control<QScrollBar>("ScrollBar3")), QString());

    hints->trigger();
    QVERIFY(hints->isChecked());
    QCOMPARE(tipShownFor(Control<QScrollBar>("ScrollBar3")),
             QStringLiteral(
                 "Pop detection sensitivity\nGood values: Help > Contents > Choosing settings"));
}

// Numbers other than 0 switch the hints on; a missing value or a text that is no number gives the
// default, which is on.
void MainWindowTest::hintsSetting_data()
{
    QTest::addColumn<QString>("stored"); // empty: no value
    QTest::addColumn<bool>("shown");
    QTest::newRow("missing") << "" << true;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("1") << "1" << true;
    QTest::newRow("2 counts as on") << "2" << true;
    QTest::newRow("not a number: default") << "off" << true;
}

void MainWindowTest::hintsSetting()
{
    QFETCH(QString, stored);
    QFETCH(bool, shown);
    // The setting has to be in the file before Start, which is when the window reads it. For the
    // "missing" row nothing is written at all.
    if (!stored.isEmpty()) {
        platform::SettingsStore(harness_->SettingsPath())
            .WriteString("Path", "Help Hints", stored.toStdString());
    }
    TForm1& form = harness_->Start();
    QCOMPARE(form.HintsShown(), shown);
    QCOMPARE(form.findChild<QAction*>("HelpHints1")->isChecked(), shown);

    // Whatever was found, the state seen at exit is the one found at the next start.
    form.findChild<QAction*>("HelpHints1")->trigger();
    // Restart goes through an exit and a new start, so the flipped state must travel through the
    // settings file. After it the window is fetched again from the harness instead of using the
    // earlier reference.
    harness_->Restart();
    QCOMPARE(harness_->Form().HintsShown(), !shown);
    QCOMPARE(harness_->Form().findChild<QAction*>("HelpHints1")->isChecked(), !shown);
}

// Lists what the exit leaves in the settings file, value by value, and then checks that the
// temporary directory is taken up again by the next start.
void MainWindowTest::exitWritesSettings()
{
    // An outdated version text is put in beforehand to show that the exit overwrites it.
    platform::SettingsStore(harness_->SettingsPath()).WriteString("Path", "Version", "old");
    harness_->Start();
    // Has to come after Start, because starting sets the temporary directory from the settings and
    // would replace a value given earlier.
    platform::SetTempDirectory(harness_->TempDir().toStdString());
    harness_->Exit();

    // Opened after the exit, so it reads what was really written to the file.
    const platform::SettingsStore store(harness_->SettingsPath());
    QCOMPARE(store.ReadString("Path", "Current Disk", ""), std::string("99"));
    QCOMPARE(store.ReadString("Path", "Current Path", ""), QDir::currentPath().toStdString());
    QCOMPARE(store.ReadString("Path", "Temp Dir", ""), harness_->TempDir().toStdString());
    QCOMPARE(store.ReadString("Path", "Version", ""), std::string("Version 1.03a"));
    QCOMPARE(store.ReadString("Path", "Help Hints", ""), std::string("1"));
    QCOMPARE(store.ReadString("Path", "Last preset", ""), std::string("Defaults"));
    // The pass count comes first, then three numbers for each pass: 2, then 300,50,80, then
    // 60,20,65, then 20,6,65. Pass 3 is written although two passes are in use. Adding a field
    // changes this text and the one in exitWritesSettingsOnce.
    QCOMPARE(store.ReadString("Presets", "Last exit", ""),
             std::string("2,300,50,80,60,20,65,20,6,65,0,5,0,5,0"));

    // And the next start takes the temporary directory back.
    platform::SetTempDirectory("");
    harness_->Start();
    QCOMPARE(platform::TempDirectory(), harness_->TempDir().toStdString());
}

// A stored directory becomes the current one at the start, while the help file is still looked for
// where the program was started.
void MainWindowTest::startRestoresDirectoryButHelpStaysAtStart()
{
    // Taken before Start, which changes the current directory of the whole process.
    const QString startDir = QDir::currentPath();
    platform::SettingsStore(harness_->SettingsPath())
        .WriteString("Path", "Current Path", harness_->FilesDir().toStdString());
    TForm1& form = harness_->Start();
    QCOMPARE(QDir::currentPath(), harness_->FilesDir());
    QCOMPARE(form.HelpFileName(), startDir + "/TAMREL.HLP");
}

// A stored directory that does not exist leaves the current one as it is, and the exit then writes
// the real directory over the stored one.
void MainWindowTest::removedCurrentPathIsIgnored()
{
    const QString startDir = QDir::currentPath();
    // Just a path inside the harness's directory; nothing creates it.
    const QString removed = harness_->FilePath("gone");
    platform::SettingsStore(harness_->SettingsPath())
        .WriteString("Path", "Current Path", removed.toStdString());
    harness_->Start();
    QCOMPARE(QDir::currentPath(), startDir);
    harness_->Exit();
    QCOMPARE(
        platform::SettingsStore(harness_->SettingsPath()).ReadString("Path", "Current Path", ""),
        startDir.toStdString());
}

void MainWindowTest::oddSettingTextsRoundTrip()
{
    // Characters the settings file itself uses, in a directory name that must come back whole.
    const QString odd = harness_->FilePath(" [odd] = dir\\ ");
    QVERIFY(QDir().mkpath(odd));
    harness_->Start();
    // Both directories are changed after Start, so that the exit is what writes them.
    platform::SetTempDirectory(odd.toStdString());
    QDir::setCurrent(odd);
    harness_->Exit();
    platform::SetTempDirectory("");
    // Moves away from both values, so the checks below pass only if the second start brings them
    // back.
    QDir::setCurrent(harness_->FilesDir());

    harness_->Start();
    QCOMPARE(platform::TempDirectory(), odd.toStdString());
    QCOMPARE(QDir::currentPath(), odd);
}

// The limit is 255 characters, not bytes. The two-byte rows tell the two apart: 255 such
// characters take up more than 255 bytes and must still be accepted.
void MainWindowTest::storedTempDirLength_data()
{
    QTest::addColumn<QString>("character");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("taken");
    QTest::newRow("255 characters") << "d" << 255 << true;
    QTest::newRow("256 characters: ignored") << "d" << 256 << false;
    QTest::newRow("255 two-byte characters") << QString::fromUtf8("\xC3\xA9") << 255 << true;
    QTest::newRow("256 two-byte characters: ignored")
        << QString::fromUtf8("\xC3\xA9") << 256 << false;
}

void MainWindowTest::storedTempDirLength()
{
    // Longer than the setting holds is none the program wrote; cut short it would name another
    // directory, so the start-up takes the system's temporary directory instead.
    QFETCH(QString, character);
    QFETCH(int, length);
    QFETCH(bool, taken);
    // The leading slash counts towards the length: for 255 it is one slash and 254 repeated
    // characters. With the two-byte character that makes 1 + 254 * 2 = 509 bytes.
    const std::string stored = ("/" + character.repeated(length - 1)).toStdString();
    platform::SettingsStore(harness_->SettingsPath()).WriteString("Path", "Temp Dir", stored);
    // A value that matches neither outcome, so both kinds of row show that Start really set the
    // directory: to the stored text, or to empty when that was too long.
    platform::SetTempDirectory("/before");
    harness_->Start();
    QCOMPARE(platform::TempDirectory(), taken ? stored : std::string());
}

// Three rounds with the same button: cancelled, a file chosen, and the same file chosen again.
void MainWindowTest::openDialog()
{
    TForm1& form = harness_->Start();
    const QString first = harness_->WriteWav("first.wav", 22050, 16);
    auto* edit = Control<QLineEdit>("Edit1");

    // Cancelling must leave both the name and the format line empty.
    OnFileDialog([](QFileDialog* dialog) { dialog->reject(); });
    QTest::mouseClick(Control<QPushButton>("Button1"), Qt::LeftButton);
    QVERIFY(edit->text().isEmpty());
    QVERIFY(Control<QLabel>("Format")->text().isEmpty());

    OnFileDialog([first](QFileDialog* dialog) {
        QCOMPARE(dialog->nameFilters(), kFilters);
        dialog->selectFile(first);
        // QFileDialog makes its accept protected while QDialog's is public. Calling through the
        // base still runs the file dialog's own version, because the method is virtual.
        static_cast<QDialog*>(dialog)->accept();
    });
    QTest::mouseClick(Control<QPushButton>("Button1"), Qt::LeftButton);
    QCOMPARE(edit->text(), first);
    QCOMPARE(Control<QLabel>("Format")->text(), QStringLiteral(" 22050 Hz, 16 bit, Stereo "));

    // The dialog starts with the name last chosen; choosing it again changes nothing, so the
    // format line is not read again (the file has gone meanwhile and still shows as it was).
    QFile::rename(first, first + ".kept");
    // Puts an empty file under the old name, so the dialog can still select it. It has no header
    // to read: had the window read it again, the format line could not still show 22050 Hz.
    QFile(first).open(QIODevice::WriteOnly);
    OnFileDialog([first](QFileDialog* dialog) {
        QCOMPARE(dialog->selectedFiles(), QStringList{first});
        static_cast<QDialog*>(dialog)->accept();
    });
    QTest::mouseClick(Control<QPushButton>("Button1"), Qt::LeftButton);
    QCOMPARE(edit->text(), first);
    QCOMPARE(Control<QLabel>("Format")->text(), QStringLiteral(" 22050 Hz, 16 bit, Stereo "));
    QCOMPARE(form.Parameters().SampleRate, 22050);
}

// A name without an extension gets .wav, and a name that exists is taken without a question about
// overwriting.
void MainWindowTest::saveDialogAddsExtensionWithoutAsking()
{
    harness_->Start();
    const QString existing = harness_->WriteWav("existing.wav", 44100, 4);
    auto* edit = Control<QLineEdit>("Edit2");

    OnFileDialog([this](QFileDialog* dialog) {
        QCOMPARE(dialog->nameFilters(), kFilters);
        dialog->setDirectory(harness_->FilesDir());
        // The bare name resolves against the directory set just before, which gives the full path
        // expected in the box.
        dialog->selectFile("take");
        static_cast<QDialog*>(dialog)->accept();
    });
    QTest::mouseClick(Control<QPushButton>("Button2"), Qt::LeftButton);
    QCOMPARE(edit->text(), harness_->FilePath("take.wav"));

    // An existing name is taken as it is: the job asks only when the target is the source.
    OnFileDialog([existing](QFileDialog* dialog) {
        dialog->selectFile(existing);
        static_cast<QDialog*>(dialog)->accept();
        QVERIFY(WindowHarness::VisibleMessageBox() == nullptr);
    });
    QTest::mouseClick(Control<QPushButton>("Button2"), Qt::LeftButton);
    QCOMPARE(edit->text(), existing);
}

// Sends the two events a real drop consists of straight to the form. The window must accept the
// first, or the desktop would never deliver the second.
void MainWindowTest::droppedFileBecomesSource()
{
    TForm1& form = harness_->Start();
    const QString file = harness_->WriteWav("dropped.wav", 22050, 16);
    // The events hold a pointer to this data without owning it, so it has to outlive both of them.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file)});
    const QPoint at = form.rect().center();

    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);

    QCOMPARE(Control<QLineEdit>("Edit1")->text(), file);
    QVERIFY(Control<QLineEdit>("Edit2")->text().isEmpty());
    QCOMPARE(Control<QLabel>("Format")->text(), QStringLiteral(" 22050 Hz, 16 bit, Stereo "));
    // For a file whose format could be read, the format line keeps the plain button colour as its
    // background.
    QCOMPARE(Background(Control<QLabel>("Format")),
             QApplication::palette().color(QPalette::Button));
}

// The keys are stored as int, a type the test table takes as it is, and turned back into Qt::Key
// in the test.
void MainWindowTest::enterInPresetNameSaves_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("name");
    QTest::newRow("Return") << int(Qt::Key_Return) << "Rock";
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << "Rock";
    QTest::newRow("Return with no name: nothing") << int(Qt::Key_Return) << "";
}

// Enter in the preset name box must save the preset and go no further. The case with no name must
// neither save nor pass the key on to Go.
void MainWindowTest::enterInPresetNameSaves()
{
    QFETCH(int, key);
    QFETCH(QString, name);
    TForm1& form = harness_->Start();
    // Go is enabled, so an Enter that reached it would start a job.
    Control<QLineEdit>("Edit1")->setText(harness_->FilePath("missing.wav"));
    Control<QLineEdit>("Edit2")->setText(harness_->FilePath("out.wav"));
    auto* edit = Control<QLineEdit>("Edit8");
    QTest::keyClicks(edit, name);
    QTest::keyClick(edit, Qt::Key(key));

    QVERIFY(!form.JobRunning());
    QVERIFY(edit->text().isEmpty());
    // The three suggested presets stand first; the user's own follow.
    auto* list = Control<QListWidget>("LbPresets");
    // Rows count from 0, so with the built-in presets in rows 0 to 2 the new one is item 3 and the
    // count is 4.
    QCOMPARE(list->count(), name.isEmpty() ? 3 : 4);
    if (!name.isEmpty()) {
        QCOMPARE(list->item(3)->text(), name);
        // Saving also makes the new preset the current one, which the title shows.
        QCOMPARE(form.windowTitle(), "Tamrel - " + name);
    }
}

// The letters for the bars are the ones marked in the captions of Label3, Label6 and Label7. A new
// caption that uses one of these letters would make the key ambiguous and fail its row.
void MainWindowTest::altKeys_data()
{
    // Either a menu opens or the focus moves to a control.
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("focused");
    QTest::newRow("Alt+F: File menu") << int(Qt::Key_F) << "File1"
                                      << "";
    QTest::newRow("Alt+O: Options menu") << int(Qt::Key_O) << "Options1"
                                         << "";
    QTest::newRow("Alt+V: View menu") << int(Qt::Key_V) << "View1"
                                      << "";
    QTest::newRow("Alt+H: Help menu") << int(Qt::Key_H) << "Help1"
                                      << "";
    QTest::newRow("Alt+U: shoulders") << int(Qt::Key_U) << ""
                                      << "ScrollBar1";
    QTest::newRow("Alt+W: pop window") << int(Qt::Key_W) << ""
                                       << "ScrollBar2";
    QTest::newRow("Alt+E: sensitivity") << int(Qt::Key_E) << ""
                                        << "ScrollBar3";
}

void MainWindowTest::altKeys()
{
    QFETCH(int, key);
    QFETCH(QString, menu);
    QFETCH(QString, focused);
    TForm1& form = harness_->Start();
    // Sent to the source box, which has the focus after a start, so the shortcut has to win over
    // ordinary typing.
    QTest::keyClick(Control<QLineEdit>("Edit1"), Qt::Key(key), Qt::AltModifier);
    // Taken by the window, not typed into the box that had the focus.
    QCOMPARE(Control<QLineEdit>("Edit1")->text(), QString());
    if (!menu.isEmpty()) {
        auto* opened = form.findChild<QMenu*>(menu);
        QVERIFY(opened != nullptr);
        // The menu may need a turn of the event loop to appear, so this check is repeated until it
        // holds or the time runs out.
        QTRY_VERIFY(opened->isVisible());
        // An open menu keeps hold of keyboard and mouse, so it is closed before the test ends.
        opened->close();
    } else {
        QCOMPARE(QApplication::focusWidget(), Control<QWidget>(qPrintable(focused)));
    }
}

// The expected values show the limits: the pop window goes no lower than 2, and sensitivity no
// higher than 100.
void MainWindowTest::typedValues_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("bar");
    QTest::addColumn<QString>("typed"); // after the box's text is selected
    QTest::addColumn<QString>("taken"); // "Enter" or "leave"
    QTest::addColumn<int>("value");
    QTest::newRow("shoulders, Enter") << "Edit3"
                                      << "ScrollBar1"
                                      << "450"
                                      << "Enter" << 450;
    QTest::newRow("pop window, focus leaves") << "Edit4"
                                              << "ScrollBar2"
                                              << "35"
                                              << "leave" << 35;
    QTest::newRow("below the range") << "Edit4"
                                     << "ScrollBar2"
                                     << "1"
                                     << "Enter" << 2;
    QTest::newRow("above the range") << "Edit5"
                                     << "ScrollBar3"
                                     << "250"
                                     << "leave" << 100;
    // The letter is refused as it is typed while the digits around it stay, so "4x5" leaves 45 in
    // the box.
    QTest::newRow("letters are not taken") << "Edit3"
                                           << "ScrollBar1"
                                           << "4x5"
                                           << "Enter" << 45;
    // An empty box is not read as zero; the bar's value is written back into it.
    QTest::newRow("emptied box keeps the value") << "Edit4"
                                                 << "ScrollBar2"
                                                 << ""
                                                 << "Enter" << 50;
}

void MainWindowTest::typedValues()
{
    QFETCH(QString, box);
    QFETCH(QString, bar);
    QFETCH(QString, typed);
    QFETCH(QString, taken);
    QFETCH(int, value);
    TForm1& form = harness_->Start();
    // With both names given, Enter elsewhere would start a job.
    Control<QLineEdit>("Edit1")->setText(harness_->WriteWav("song.wav", 44100, 16));
    Control<QLineEdit>("Edit2")->setText(harness_->FilePath("clean.wav"));
    auto* edit = Control<QLineEdit>(qPrintable(box));
    auto* scrollBar = Control<QScrollBar>(qPrintable(bar));
    // Read after the source is named, because naming one may recompute the defaults and so move
    // the bars.
    const int before = scrollBar->value();
    QVERIFY(!edit->isReadOnly());

    // The boxes are not in the tab order, so a click is the way to give them the focus.
    QTest::mouseClick(edit, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), edit);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, typed);
    // Nothing is taken while the number is being typed.
    QCOMPARE(scrollBar->value(), before);
    if (taken == "Enter") {
        QTest::keyClick(edit, Qt::Key_Return);
    } else {
        // A click into another box takes the focus away, which is the second way a number is
        // accepted.
        QTest::mouseClick(Control<QLineEdit>("Edit1"), Qt::LeftButton);
    }
    QVERIFY(!form.JobRunning());
    QCOMPARE(scrollBar->value(), value);
    // The box is rewritten with the value actually taken: 250 typed for sensitivity shows as 100.
    QCOMPARE(edit->text(), QString::number(value));
    // The mark depends on a real change. The emptied box ends at 50 as before and leaves the title
    // unmarked; the other rows change the value and mark it.
    QCOMPARE(form.windowTitle().endsWith(QStringLiteral(" (modified)")), value != before);
}

void MainWindowTest::fileMenu_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("shortcut");
    QTest::newRow("Open Source") << "OpenSource1"
                                 << "Edit1"
                                 << "Ctrl+O";
    // The empty text gives an empty key sequence, so this row also checks that the item has no
    // shortcut.
    QTest::newRow("Choose Target") << "ChooseTarget1"
                                   << "Edit2"
                                   << "";
}

// Each menu item must do the same as the browse button beside the name: same filters, and the
// chosen file ends up in the same box.
void MainWindowTest::fileMenu()
{
    QFETCH(QString, action);
    QFETCH(QString, named);
    QFETCH(QString, shortcut);
    TForm1& form = harness_->Start();
    const QString file = harness_->WriteWav("song.wav", 44100, 16);
    auto* item = form.findChild<QAction*>(action);
    QVERIFY(item != nullptr);
    // Finding the action in the form is not enough; it must also stand in the File menu.
    QVERIFY(form.findChild<QMenu*>(QStringLiteral("File1"))->actions().contains(item));
    QCOMPARE(item->shortcut(), QKeySequence(shortcut));

    // The dialog of the button beside the name: what is chosen there names the file.
    OnFileDialog([file](QFileDialog* dialog) {
        QCOMPARE(dialog->nameFilters(), kFilters);
        dialog->selectFile(file);
        static_cast<QDialog*>(dialog)->accept();
    });
    // Does not return until the dialog is closed, which is why the handler was set up before it.
    item->trigger();
    QCOMPARE(Control<QLineEdit>(qPrintable(named))->text(), file);
}

// The Exit item must close the window. The form object is still used after that, so closing has to
// hide it without destroying it at once.
void MainWindowTest::fileMenuExit()
{
    TForm1& form = harness_->Start();
    auto* exit = form.findChild<QAction*>(QStringLiteral("Exit1"));
    QVERIFY(exit != nullptr);
    QCOMPARE(exit->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    QVERIFY(exit->isEnabled());
    exit->trigger();
    QVERIFY(!form.isVisible());
}

// The change is counted from the value before the input: 1 for an arrow or a wheel notch, 5 for a
// page. Most rows use one bar; the last two check that the wheel works the same way on the others.
void MainWindowTest::barDirections_data()
{
    QTest::addColumn<QString>("bar");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("change");
    // Up is more, as the wheel turned up is; one notch of the wheel is one arrow step.
    QTest::newRow("Right") << "ScrollBar2"
                           << "Right" << 1;
    QTest::newRow("Left") << "ScrollBar2"
                          << "Left" << -1;
    QTest::newRow("Up") << "ScrollBar2"
                        << "Up" << 1;
    QTest::newRow("Down") << "ScrollBar2"
                          << "Down" << -1;
    QTest::newRow("Page Up") << "ScrollBar2"
                             << "PageUp" << 5;
    QTest::newRow("Page Down") << "ScrollBar2"
                               << "PageDown" << -5;
    QTest::newRow("wheel up") << "ScrollBar2"
                              << "WheelUp" << 1;
    QTest::newRow("wheel down") << "ScrollBar2"
                                << "WheelDown" << -1;
    QTest::newRow("two notches at once") << "ScrollBar2"
                                         << "WheelUp2" << 2;
    QTest::newRow("half notches add up") << "ScrollBar2"
                                         << "WheelHalfHalf" << 1;
    QTest::newRow("wheel up, shoulders") << "ScrollBar1"
                                         << "WheelUp" << 1;
    QTest::newRow("wheel up, sensitivity") << "ScrollBar3"
                                           << "WheelUp" << 1;
}

void MainWindowTest::barDirections()
{
    QFETCH(QString, bar);
    QFETCH(QString, input);
    QFETCH(int, change);
    harness_->Start();
    auto* scrollBar = Control<QScrollBar>(qPrintable(bar));
    const int before = scrollBar->value();
    // Sends one vertical wheel event to the middle of the bar. Qt counts wheel angles in eighths
    // of a degree and a usual notch is 15 degrees, so 120 is one notch and 240 two. The pixel
    // delta stays empty, leaving the angle as the one measure of the turn.
    const auto wheel = [scrollBar](int delta) {
        const QPointF centre = scrollBar->rect().center();
        QWheelEvent event(centre,
                          scrollBar->mapToGlobal(centre),
                          QPoint(),
                          QPoint(0, delta),
                          Qt::NoButton,
                          Qt::NoModifier,
                          Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(scrollBar, &event);
    };
    const QMap<QString, Qt::Key> keys = {{"Right", Qt::Key_Right},
                                         {"Left", Qt::Key_Left},
                                         {"Up", Qt::Key_Up},
                                         {"Down", Qt::Key_Down},
                                         {"PageUp", Qt::Key_PageUp},
                                         {"PageDown", Qt::Key_PageDown}};
    if (keys.contains(input)) {
        QTest::keyClick(scrollBar, keys[input]);
    } else if (input == "WheelUp") {
        wheel(120);
    } else if (input == "WheelDown") {
        wheel(-120);
    } else if (input == "WheelUp2") {
        wheel(240);
    } else if (input == "WheelHalfHalf") {
        wheel(60);
        // Half a notch must not move the bar, but it has to be remembered: 60 + 60 = 120 then
        // makes one step.
        QCOMPARE(scrollBar->value(), before);
        wheel(60);
    }
    QCOMPARE(scrollBar->value() - before, change);
    // The box beside the bar must follow each kind of input, not just the bar itself.
    QCOMPARE(Control<QLineEdit>(qPrintable(bar == "ScrollBar1"   ? "Edit3"
                                           : bar == "ScrollBar2" ? "Edit4"
                                                                 : "Edit5"))
                 ->text(),
             QString::number(scrollBar->value()));
}

void MainWindowTest::focusedBarShowsFrame_data()
{
    QTest::addColumn<QString>("bar");
    QTest::newRow("shoulders") << "ScrollBar1";
    QTest::newRow("pop window") << "ScrollBar2";
    QTest::newRow("sensitivity") << "ScrollBar3";
}

// Compares one pixel of the bar's edge with the highlight colour without focus, with it, and after
// the focus has gone again.
void MainWindowTest::focusedBarShowsFrame()
{
    QFETCH(QString, bar);
    harness_->Start();
    auto* scrollBar = Control<QScrollBar>(qPrintable(bar));
    const QColor mark = scrollBar->palette().color(QPalette::Highlight);
    const auto edgeColour = [scrollBar] {
        // Renders the bar afresh at each call and takes the leftmost pixel at half height, where
        // the frame runs.
        return scrollBar->grab().toImage().pixelColor(0, scrollBar->height() / 2);
    };
    QVERIFY(!scrollBar->hasFocus());
    QVERIFY(edgeColour() != mark);
    // Focus gained by mouse must show the frame as well; some styles draw a focus mark for
    // keyboard focus alone.
    scrollBar->setFocus(Qt::MouseFocusReason);
    QVERIFY(scrollBar->hasFocus());
    QCOMPARE(edgeColour(), mark);
    Control<QLineEdit>("Edit1")->setFocus();
    QVERIFY(edgeColour() != mark);
}

// Topics are a page and an anchor, relative to the built-in contents. Several controls may share
// one, as Edit8 and BtnAdd do.
void MainWindowTest::f1ShowsTopicOfFocusedControl_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("topic");
    QTest::newRow("Edit1") << "Edit1"
                           << "window.html#files";
    QTest::newRow("Button2") << "Button2"
                             << "window.html#files";
    QTest::newRow("RadioButton3") << "RadioButton3"
                                  << "passes.html#count";
    QTest::newRow("ScrollBar1") << "ScrollBar1"
                                << "parameters.html#shoulders";
    QTest::newRow("ScrollBar2") << "ScrollBar2"
                                << "parameters.html#popwindow";
    QTest::newRow("ScrollBar3") << "ScrollBar3"
                                << "parameters.html#sensitivity";
    QTest::newRow("BtnNextPass") << "BtnNextPass"
                                 << "passes.html#count";
    QTest::newRow("BtnDefaults") << "BtnDefaults"
                                 << "passes.html#defaults";
    QTest::newRow("LbPresets") << "LbPresets"
                               << "presets.html#load";
    QTest::newRow("Edit8") << "Edit8"
                           << "presets.html#save";
    QTest::newRow("BtnAdd") << "BtnAdd"
                            << "presets.html#save";
    QTest::newRow("CheckBox1") << "CheckBox1"
                               << "settings.html#thumps";
    QTest::newRow("CheckBox2") << "CheckBox2"
                               << "settings.html#crackle";
    QTest::newRow("CheckBox3") << "CheckBox3"
                               << "settings.html#modelfill";
    QTest::newRow("BitBtn1") << "BitBtn1"
                             << "window.html#buttons";
}

void MainWindowTest::f1ShowsTopicOfFocusedControl()
{
    QFETCH(QString, control);
    QFETCH(QString, topic);
    TForm1& form = harness_->Start();
    // Disabled at start; F1 on them must still reach their topic.
    Control<QLineEdit>("Edit8")->setText("x");
    auto* widget = Control<QWidget>(qPrintable(control));
    widget->setFocus();
    // A disabled control cannot take the focus, and F1 would then be tested on the wrong one. This
    // stops the row before that happens.
    QCOMPARE(QApplication::focusWidget(), widget);
    QTest::keyClick(widget, Qt::Key_F1);

    // The help window is looked up as a child of the form, so it must be created with the form as
    // its parent.
    auto* help = form.findChild<ui::HelpWindow*>();
    QVERIFY(help != nullptr);
    QVERIFY(help->isVisible());
    // Resolving the relative topic gives the full address, so both page and anchor must match.
    QCOMPARE(help->Page(), ui::kBuiltInContents.resolved(QUrl(topic)));
}

void MainWindowTest::helpOpensBesideWindow()
{
    TForm1& form = harness_->Start();
    // The form is at least 516 pixels wide, so from 200 it reaches past 716. A screen 800 wide
    // would leave fewer than 84 beside it, hence the wider screen set up in main.
    form.move(200, 100);
    QTest::keyClick(Control<QLineEdit>("Edit1"), Qt::Key_F1);
    auto* help = form.findChild<ui::HelpWindow*>();
    QVERIFY(help != nullptr);
    QTRY_VERIFY(help->isVisible());
    // Frame geometry includes the title bar and borders, so the windows may not overlap there
    // either.
    QVERIFY2(!help->frameGeometry().intersects(form.frameGeometry()),
             qPrintable(QStringLiteral("help at %1,%2 %3x%4 over the window")
                            .arg(help->x())
                            .arg(help->y())
                            .arg(help->width())
                            .arg(help->height())));
    QVERIFY(form.screen()->availableGeometry().contains(help->frameGeometry()));
}

void MainWindowTest::fileDialogsOfferAllFilesAndShowAllColumns_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("Open") << "Button1";
    QTest::newRow("Save") << "Button2";
}

void MainWindowTest::fileDialogsOfferAllFilesAndShowAllColumns()
{
    QFETCH(QString, button);
    harness_->Start();
    // The long name makes the name column compete for width, which is when the other columns would
    // be squeezed.
    harness_->WriteWav("a long name of a recording from the attic.wav", 44100, 4);
    OnFileDialog([this](QFileDialog* dialog) {
        QCOMPARE(dialog->nameFilters(), kFilters);
        dialog->setDirectory(harness_->FilesDir());
        // This is the object name of the details view in Qt's own file dialog. A dialog drawn by
        // the system has no such child, so the test relies on Qt's being used.
        auto* details = dialog->findChild<QTreeView*>("treeView");
        QVERIFY(details != nullptr);
        QTRY_VERIFY(details->isVisible());
        // The dialog lists the directory in the background, so the row may arrive late. Exactly
        // one is expected: a second matching file written to this directory would break the check.
        QTRY_COMPARE(details->model()->rowCount(details->rootIndex()), 1);
        // Size, type and date each show their whole heading and text (the view's own measure of
        // a column's texts is public in its base only), and no column runs past the view.
        QHeaderView* header = details->header();
        QVERIFY(header->count() >= 4);
        // Starts at 1 because the name in column 0 may be shortened to make room for the rest.
        for (int column = 1; column < header->count(); ++column) {
            const int needed =
                std::max(header->sectionSizeHint(column),
                         static_cast<QAbstractItemView*>(details)->sizeHintForColumn(column));
            QTRY_VERIFY2(header->sectionSize(column) >= needed,
                         qPrintable(QStringLiteral("column %1 has %2 of %3")
                                        .arg(column)
                                        .arg(header->sectionSize(column))
                                        .arg(needed)));
        }
        // The header's length is the sum of all its columns, so fitting the viewport means there
        // is no need to scroll sideways.
        QVERIFY2(header->length() <= details->viewport()->width(),
                 qPrintable(QStringLiteral("columns need %1, view has %2")
                                .arg(header->length())
                                .arg(details->viewport()->width())));
        dialog->reject();
    });
    QTest::mouseClick(Control<QPushButton>(qPrintable(button)), Qt::LeftButton);
}

void MainWindowTest::suggestedNamesShownWhole()
{
    harness_->Start();
    auto* list = Control<QListWidget>("LbPresets");
    // Room for the longest, beside the scroll bar that a list of many presets shows.
    const int room = list->viewport()->width() - list->verticalScrollBar()->sizeHint().width();
    for (int row = 0; row < 2; ++row) {
        QVERIFY(list->item(row)->font().italic());
        QVERIFY2(list->sizeHintForIndex(list->model()->index(row, 0)).width() <= room,
                 qPrintable(list->item(row)->text()));
    }
}

// Extra width is shared out by a fixed rule: some controls grow, those to the right of them move,
// and the height stays as it is.
void MainWindowTest::widthGoesToListAndNames()
{
    TForm1& form = harness_->Start();
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    // The height is the form's; it cannot be made narrower than it starts.
    QCOMPARE(form.minimumHeight(), form.maximumHeight());
    QCOMPARE(form.minimumWidth(), form.width());
    QVERIFY(form.maximumWidth() > form.width());

    const QStringList widened = {"LbPresets", "Edit8", "Edit1", "Edit2", "ProgressBar1"};
    const QStringList moved = {
        "BtnLoad", "BtnAdd", "Button1", "Button2", "BitBtn3", "PanelProgress"};
    QMap<QString, QRect> before;
    for (const QString& name : widened + moved) {
        // The positions are recorded at the starting width, before the resize, as the base for
        // both comparisons below.
        before[name] = Control<QWidget>(qPrintable(name))->geometry();
    }
    // Asks for more height as well, to show that only the width gives way.
    form.resize(form.width() + 100, form.height() + 100);
    // The layout may follow the resize a little later, so the comparison is retried; the geometry
    // checks below depend on it having settled.
    QTRY_COMPARE(form.centralWidget()->width(), form.minimumWidth() + 100);
    QCOMPARE(form.centralWidget()->height(), 522);
    for (const QString& name : widened) {
        // Moves the right edge alone: a box from 10 to 110 must now run from 10 to 210 in width
        // terms, with its left edge, top and height unchanged.
        QCOMPARE(Control<QWidget>(qPrintable(name))->geometry(),
                 before[name].adjusted(0, 0, 100, 0));
    }
    for (const QString& name : moved) {
        QCOMPARE(Control<QWidget>(qPrintable(name))->geometry(), before[name].translated(100, 0));
    }
    // Every control stays inside the window.
    for (auto* control : form.centralWidget()->findChildren<QWidget*>()) {
        // Restricted to direct children, because a geometry is given in the parent's coordinates
        // and could not be compared with this rectangle for deeper ones.
        if (control->isVisibleTo(&form) && control->parentWidget() == form.centralWidget()) {
            QVERIFY2(form.centralWidget()->rect().contains(control->geometry()),
                     qPrintable(control->objectName()));
        }
    }
}

namespace {

// Counts the writes of one file; each one waits for the disk to take it.
class WriteCount : public platform::FileServices
{
public:
    explicit WriteCount(std::string path)
        : path_(std::move(path))
    {}

    bool MayReplace(const std::string& path) override
    {
        // Other files may be written during the same exit; they are let through without being
        // counted.
        writes += path == path_ ? 1 : 0;
        return FileServices::MayReplace(path);
    }

    int writes = 0;

private:
    std::string path_;
    // Puts this object in place as the file services for as long as it lives. Declared last, it is
    // set up after path_ and taken down before it, so a call that arrives in between finds the
    // path intact.
    platform::ScopedFileServices scope_{*this};
};

} // namespace

// All settings and the exit preset must reach the disk in a single write, however many values they
// consist of.
void MainWindowTest::exitWritesSettingsOnce()
{
    harness_->Start();
    // Changes something first, so that the stored preset and its title differ from the defaults:
    // 300 becomes 301.
    QTest::keyClick(Control<QScrollBar>("ScrollBar1"), Qt::Key_Right);
    // Created after Start, so that writes made while starting are not counted.
    WriteCount count(harness_->SettingsPath());
    harness_->Exit();
    QCOMPARE(count.writes, 1);

    // All of it is there: the settings and the exit preset with its title.
    const platform::SettingsStore store(harness_->SettingsPath());
    QCOMPARE(store.ReadString("Path", "Help Hints", ""), std::string("1"));
    QCOMPARE(store.ReadString("Path", "Version", ""), std::string("Version 1.03a"));
    QCOMPARE(store.ReadString("Path", "Last preset", ""), std::string("Defaults (modified)"));
    QCOMPARE(store.ReadString("Presets", "Last exit", ""),
             std::string("2,301,50,80,60,20,65,20,6,65,0,5,0,5,0"));
}

// The flag says whether the defaults are in force when the source is named at the start; without
// them an earlier session leaves a value set by hand.
void MainWindowTest::startsWithNamedSource_data()
{
    QTest::addColumn<bool>("exitPresetAtDefaults");
    QTest::newRow("first start") << true;
    QTest::newRow("hand-set parameters kept") << false;
}

void MainWindowTest::startsWithNamedSource()
{
    // As when the file is dropped on the window: the source named and read, the target empty,
    // and the defaults following the file's rate only while they are in force.
    QFETCH(bool, exitPresetAtDefaults);
    if (!exitPresetAtDefaults) {
        // A first session moves the shoulders from 300 to 299 and exits. The next start takes
        // these parameters up again, including that they are no longer the defaults.
        harness_->Start();
        QTest::keyClick(Control<QScrollBar>("ScrollBar1"), Qt::Key_Left);
        harness_->Exit();
    }
    const QString file = harness_->WriteWav("named.wav", 22050, 16);
    TForm1& form = harness_->Start(file);
    QCOMPARE(Control<QLineEdit>("Edit1")->text(), file);
    QVERIFY(Control<QLineEdit>("Edit2")->text().isEmpty());
    QCOMPARE(Control<QLabel>("Format")->text(), QStringLiteral(" 22050 Hz, 16 bit, Stereo "));
    QVERIFY(!Control<QPushButton>("BitBtn3")->isEnabled());
    // With the defaults in force the 22050 Hz file halves 300 and 50 to 150 and 25. Parameters set
    // by hand stay at 299,50,80.
    QCOMPARE(Values(),
             exitPresetAtDefaults ? QStringLiteral("150,25,80") : QStringLiteral("299,50,80"));
    QCOMPARE(form.windowTitle(),
             exitPresetAtDefaults ? QStringLiteral("Tamrel - Defaults")
                                  : QStringLiteral("Tamrel - Defaults (modified)"));

    // The Open dialog then starts with it.
    OnFileDialog([file](QFileDialog* dialog) {
        QCOMPARE(dialog->selectedFiles(), QStringList{file});
        dialog->reject();
    });
    QTest::mouseClick(Control<QPushButton>("Button1"), Qt::LeftButton);
}

int main(int argc, char* argv[])
{
    // The offscreen platform's own screen is 800 pixels wide, too narrow for the help window
    // beside the main window; the screens users have are wider.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        // Has to happen before the QApplication is built, which is when the platform is chosen. It
        // applies when the variable is exactly "offscreen"; other platforms and settings stay as
        // given. The macro must be a string literal, since it is joined to the text in front of
        // it.
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" TAMREL_WIDE_SCREEN);
    }
    QApplication application(argc, argv);
    MainWindowTest test;
    // The result is the number of failed tests, so the process ends with 0 when all pass.
    return QTest::qExec(&test, argc, argv);
}

#include "MainWindowTest.moc"

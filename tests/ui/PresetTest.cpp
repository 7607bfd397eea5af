// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowHarness.h"
#include "platform/SettingsStore.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using testing_support::WindowHarness;

namespace {

// Ten numbers: the pass count, here 2, then three for each of the three passes: 300,50,80, then
// 60,20,65, then 20,6,65. The values of pass 3 are present although only two passes are in use.
constexpr const char* kDefaultsValue = "2,300,50,80,60,20,65,20,6,65";
// As the window saves them, with both model-based passes off at their default strength.
constexpr const char* kDefaultsSaved = "2,300,50,80,60,20,65,20,6,65,0,5,0,5,0";

// Answers every modal message box of the window while it lives, and remembers what was asked.
class QuestionWatch
{
public:
    // Polls with a timer because the box appears inside the click that opens it, and that click
    // returns only when the box is closed; the timer goes on firing in the box's own event loop.
    // The answer must be a button the box has, since button() returns null for others.
    explicit QuestionWatch(QMessageBox::StandardButton answer)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this, answer] {
            // Null when no modal widget is up, and also when the modal widget is not a message
            // box. In both cases the next tick looks again.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            // Read before the click below, which ends the box.
            asked.append(box->windowTitle() + ": " + box->text());
            icon = box->icon();
            box->button(answer)->click();
        });
        timer_.start(5);
    }

    // One entry for each box answered, as "title: text". Tests that expect no question check that
    // it stays empty.
    QStringList asked;
    QMessageBox::Icon icon = QMessageBox::NoIcon;

private:
    // Declared last and so destroyed first: the timer, and with it the connection to the lambda,
    // is gone before the members that the lambda writes to.
    QTimer timer_;
};

} // namespace

// Works the main window through its controls and checks three places against each other: the list
// and fields on screen, the window title, and the settings file. Store() puts presets in the file
// before Start() or Restart() brings up the window that lists them. Restart() stands for an exit
// and a new start, so it leaves a "Last exit" entry behind.
class PresetTest : public QObject
{
    Q_OBJECT

private slots:

    // A new harness for each data row: tests compare whole lists of entries and count on no
    // presets being stored at the start.
    void init() { harness_ = std::make_unique<WindowHarness>(); }

    void cleanup() { harness_.reset(); }

    void saveUnderNewName();
    void saveOverExisting_data();
    void saveOverExisting();
    void selectLoadAndDelete();
    void doubleClickLoads();
    void storedValueReadAsFarAsItGoes_data();
    void storedValueReadAsFarAsItGoes();
    void lastExitKeepsModifiedTitle();
    void lastExitAfterDefaultsKeepsFollowingTheRate();
    void lastExitWithoutRecordedName();
    void listSortedAndOddNamesRoundTrip();
    void nameFieldHoldsAtMost79Characters();
    void suggestedListedFirstUnlessTheUsersOwn();
    void suggestedLoadScaledForTheSource_data();
    void suggestedLoadScaledForTheSource();
    void suggestedFollowTheSourceUntilModified_data();
    void suggestedFollowTheSourceUntilModified();
    void suggestedNeverStoredButExitPresetKeepsThem();
    void suggestedSaveAsMakesTheUsersCopy();
    void suggestedCannotBeDeletedOrSavedOver();
    void usersOwnUnderSuggestedNameIsSavedOver();
    void deleteLeavesTheTitleTrue_data();
    void deleteLeavesTheTitleTrue();

private:
    // Looks the control up on each use instead of keeping a pointer, so that a helper called after
    // Restart() asks the harness again.
    template <class Widget> Widget* Control(const char* name)
    {
        return harness_->Control<Widget>(name);
    }

    QListWidget* List() { return Control<QListWidget>("LbPresets"); }

    QPushButton* Add() { return Control<QPushButton>("BtnAdd"); }

    QLineEdit* NameField() { return Control<QLineEdit>("Edit8"); }

    // Every entry in list order, a suggested preset's (set apart in italics) marked with '*'.
    QStringList AllEntries()
    {
        QStringList names;
        for (int row = 0; row < List()->count(); ++row) {
            const QListWidgetItem* item = List()->item(row);
            names.append((item->font().italic() ? "*" : "") + item->text());
        }
        return names;
    }

    // The user's own entries, in list order.
    QStringList Entries()
    {
        QStringList names;
        for (const QString& name : AllEntries()) {
            // The '*' is the mark AllEntries() adds, so a user's preset whose own name began with
            // '*' would be dropped as well. Names used in these tests must not begin with it.
            if (!name.startsWith('*')) {
                names.append(name);
            }
        }
        return names;
    }

    // Clicks the middle of the entry's rectangle in the viewport, since list items are not
    // widgets. The name must match in letter case and occur once. A failure here is recorded, but
    // QVERIFY2 returns only from this helper and the test goes on.
    void ClickEntry(const QString& name)
    {
        const auto found = List()->findItems(name, Qt::MatchExactly);
        QVERIFY2(found.size() == 1, qPrintable(name));
        QTest::mouseClick(
            List()->viewport(), Qt::LeftButton, {}, List()->visualItemRect(found.first()).center());
    }

    // The plain click first checks the name and selects the entry; the double click then follows
    // on the same spot. The entry must be in the list, as the first match is used directly.
    void DoubleClickEntry(const QString& name)
    {
        ClickEntry(name);
        const auto found = List()->findItems(name, Qt::MatchExactly);
        QTest::mouseDClick(
            List()->viewport(), Qt::LeftButton, {}, List()->visualItemRect(found.first()).center());
    }

    // The three values of the pass now shown, in the order in which a preset stores them, for
    // example "300,50,80".
    QString Values()
    {
        return Control<QLineEdit>("Edit3")->text() + "," + Control<QLineEdit>("Edit4")->text() +
               "," + Control<QLineEdit>("Edit5")->text();
    }

    // Opens the settings file anew, so it tells what was really written and not what the window
    // holds. A missing preset reads as an empty string, which is how the tests recognise a deleted
    // one.
    std::string Stored(const std::string& name)
    {
        return platform::SettingsStore(harness_->SettingsPath()).ReadString("Presets", name, "");
    }

    // Writes to the file behind the window's back, so it has to be called before the Start() or
    // Restart() that is to list the preset.
    void Store(const std::string& name, const std::string& value)
    {
        platform::SettingsStore(harness_->SettingsPath()).WriteString("Presets", name, value);
    }

    // For the cases where both buttons change together: on for a selected preset of the user's,
    // off with no selection. A suggested preset enables only Load and is checked separately.
    void VerifyLoadAndDelete(bool enabled)
    {
        QCOMPARE(Control<QPushButton>("BtnLoad")->isEnabled(), enabled);
        QCOMPARE(Control<QPushButton>("BtnDelete")->isEnabled(), enabled);
    }

    // The values of every pass in use, "H,W,S" each, stepped through with "Show next pass",
    // which ends on pass 1 again.
    QStringList ShownPasses()
    {
        QStringList passes;
        for (int pass = 1; pass <= harness_->Form().Parameters().PassCount; ++pass) {
            passes.append(Values());
            QTest::mouseClick(Control<QPushButton>("BtnNextPass"), Qt::LeftButton);
        }
        return passes;
    }

    // Names a stereo 16-bit source of that rate, as the user types it.
    void NameSource(int rate)
    {
        const QString name = QStringLiteral("source%1.wav").arg(rate);
        Control<QLineEdit>("Edit1")->setText(harness_->WriteWav(name, rate, 16));
    }

    void LoadEntry(const QString& name)
    {
        ClickEntry(name);
        QTest::mouseClick(Control<QPushButton>("BtnLoad"), Qt::LeftButton);
    }

    std::vector<std::string> StoredNames()
    {
        return platform::SettingsStore(harness_->SettingsPath()).ValueNames("Presets");
    }

    std::unique_ptr<WindowHarness> harness_;
};

namespace {

const QStringList kClicks44k{"150,5,40", "150,8,45", "50,3,20"};
const QStringList kClicks48k{"163,5,40", "163,9,45", "54,3,20"};
const QStringList kClicks96k{"327,11,40", "327,17,45", "109,7,20"};
// Scaled in the same way: 40 at 44.1 kHz becomes 43.54 and so 44 at 48 kHz, and 87.07 and so 87 at
// 96 kHz.
const QStringList kCrackle44k{"40,3,45", "30,3,40", "20,3,35"};
const QStringList kCrackle48k{"44,3,45", "33,3,40", "22,3,35"};
const QStringList kCrackle96k{"87,7,45", "65,7,40", "44,7,35"};

} // namespace

void PresetTest::saveUnderNewName()
{
    TForm1& form = harness_->Start();
    QVERIFY(!Add()->isEnabled());
    // One step to the right raises the first value of pass 1 from 300 to 301, so the stored text
    // can be told from the defaults.
    QTest::keyClick(Control<QScrollBar>("ScrollBar1"), Qt::Key_Right);
    QTest::keyClicks(NameField(), "Rock");
    QCOMPARE(Add()->text(), QStringLiteral("S&ave As"));
    QVERIFY(Add()->isEnabled());

    // No question is expected for a new name. If one came, it would be answered with No and show
    // up in asked, instead of blocking the test.
    QuestionWatch watch(QMessageBox::No);
    QTest::mouseClick(Add(), Qt::LeftButton);
    QVERIFY(watch.asked.isEmpty());
    QCOMPARE(Entries(), QStringList{"Rock"});
    // Saving writes fifteen numbers: the ten of a short value and five more.
    QCOMPARE(Stored("Rock"), std::string("2,301,50,80,60,20,65,20,6,65,0,5,0,5,0"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Tamrel - Rock"));
    QVERIFY(NameField()->text().isEmpty());
    QCOMPARE(Add()->text(), QStringLiteral("S&ave As"));
    QVERIFY(!Add()->isEnabled());
    VerifyLoadAndDelete(false);
    QVERIFY(List()->selectedItems().isEmpty());
    // Saving does not say the records are defaults or not: the flag is as the hand move left it.
    QCOMPARE(form.Parameters().AtDefaults, false);
}

void PresetTest::saveOverExisting_data()
{
    QTest::addColumn<bool>("select"); // select the entry, else type the name in another case
    QTest::addColumn<bool>("agree");
    QTest::newRow("typed in other case, Yes") << false << true;
    QTest::newRow("typed in other case, No") << false << false;
    QTest::newRow("selected, Yes") << true << true;
    QTest::newRow("selected, No") << true << false;
}

void PresetTest::saveOverExisting()
{
    QFETCH(bool, select);
    QFETCH(bool, agree);
    // Stored in the short form of ten numbers. A save would write fifteen, so after No the
    // unchanged text also proves that the entry was not rewritten with equal values.
    Store("Rock", kDefaultsValue);
    TForm1& form = harness_->Start();
    QTest::keyClick(Control<QScrollBar>("ScrollBar2"), Qt::Key_Right);
    const QString title = form.windowTitle();
    const QString name = select ? "Rock" : "rOCK";
    if (select) {
        ClickEntry("Rock");
    } else {
        // A name that differs only in letter case counts as the existing preset: the button says
        // "Save" and the question is asked.
        QTest::keyClicks(NameField(), name);
    }
    QCOMPARE(NameField()->text(), name);
    QCOMPARE(Add()->text(), QStringLiteral("S&ave"));
    QVERIFY(Add()->isEnabled());

    QuestionWatch watch(agree ? QMessageBox::Yes : QMessageBox::No);
    QTest::mouseClick(Add(), Qt::LeftButton);
    QCOMPARE(watch.asked,
             QStringList{"Tamrel: Are you sure you want to modify this existing Preset?"});
    QCOMPARE(watch.icon, QMessageBox::Question);

    if (agree) {
        // The entry takes over the spelling just typed, so "Rock" is listed as "rOCK" after Yes,
        // and there is still one entry.
        QCOMPARE(Entries(), QStringList{name});
        // Read back as "Rock" even when it was saved as "rOCK", so finding a stored name must not
        // depend on letter case either.
        QCOMPARE(Stored("Rock"), std::string("2,300,51,80,60,20,65,20,6,65,0,5,0,5,0"));
        QCOMPARE(form.windowTitle(), "Tamrel - " + name);
        QVERIFY(NameField()->text().isEmpty());
        QVERIFY(!Add()->isEnabled());
        VerifyLoadAndDelete(false);
    } else {
        QCOMPARE(Entries(), QStringList{"Rock"});
        QCOMPARE(Stored("Rock"), std::string(kDefaultsValue));
        QCOMPARE(form.windowTitle(), title);
        QCOMPARE(NameField()->text(), name);
        QCOMPARE(Add()->text(), QStringLiteral("S&ave"));
        QVERIFY(Add()->isEnabled());
        // No changes nothing, the selection included: the buttons stay on if the entry was clicked
        // and off if the name was only typed.
        VerifyLoadAndDelete(select);
    }
}

void PresetTest::selectLoadAndDelete()
{
    Store("Rock", "3,100,20,50,70,21,66,30,7,60");
    Store("Jazz", kDefaultsValue);
    TForm1& form = harness_->Start();
    QCOMPARE(Entries(), (QStringList{"Jazz", "Rock"}));
    VerifyLoadAndDelete(false);

    ClickEntry("Rock");
    QCOMPARE(NameField()->text(), QStringLiteral("Rock"));
    QCOMPARE(Add()->text(), QStringLiteral("S&ave"));
    VerifyLoadAndDelete(true);

    QTest::mouseClick(Control<QPushButton>("BtnLoad"), Qt::LeftButton);
    QCOMPARE(form.windowTitle(), QStringLiteral("Tamrel - Rock"));
    QVERIFY(Control<QRadioButton>("RadioButton3")->isChecked());
    QCOMPARE(Control<QLabel>("PanelCurrentPass")->text(), QStringLiteral("Pass 1"));
    QCOMPARE(Values(), QStringLiteral("100,20,50"));
    // The last three of the ten numbers belong to pass 3, which is not on screen, so the record
    // itself is checked.
    QVERIFY((form.Parameters().Pass(3) == engine::PassParameters{30, 7, 60}));
    QCOMPARE(form.Parameters().AtDefaults, false);
    // The selection and the buttons stay as they were.
    QCOMPARE(List()->selectedItems().value(0)->text(), QStringLiteral("Rock"));
    VerifyLoadAndDelete(true);

    // No watch is running yet, so Delete is expected to act without asking.
    QTest::mouseClick(Control<QPushButton>("BtnDelete"), Qt::LeftButton);
    QCOMPARE(Entries(), QStringList{"Jazz"});
    QVERIFY(Stored("Rock").empty());
    VerifyLoadAndDelete(false);
    // Nothing else changes: the name stays, and saving it asks as for an existing preset.
    QCOMPARE(form.windowTitle(), QStringLiteral("Tamrel - Rock"));
    QCOMPARE(NameField()->text(), QStringLiteral("Rock"));
    QCOMPARE(Add()->text(), QStringLiteral("S&ave"));
    QuestionWatch watch(QMessageBox::Yes);
    QTest::mouseClick(Add(), Qt::LeftButton);
    QCOMPARE(watch.asked.size(), 1);
    QCOMPARE(Entries(), (QStringList{"Jazz", "Rock"}));
    // The values come from the window, where they stayed after the delete, so saving brings the
    // preset back, now with fifteen numbers.
    QCOMPARE(Stored("Rock"), std::string("3,100,20,50,70,21,66,30,7,60,0,5,0,5,0"));
}

void PresetTest::doubleClickLoads()
{
    Store("Solo", "1,400,30,90,60,20,65,20,6,65");
    TForm1& form = harness_->Start();
    DoubleClickEntry("Solo");
    QCOMPARE(form.windowTitle(), QStringLiteral("Tamrel - Solo"));
    QVERIFY(Control<QRadioButton>("RadioButton1")->isChecked());
    // With one pass there is no next one to show, although the stored value has numbers for all
    // three.
    QVERIFY(!Control<QPushButton>("BtnNextPass")->isEnabled());
    QCOMPARE(Values(), QStringLiteral("400,30,90"));
}

// Numbers are taken from left to right until one cannot be read, and the places not reached keep
// their defaults. "3,100" sets the pass count and the first value and leaves 50 and 80. In "2,300
// ,1" the blank before the comma ends the reading, so the second value stays 50.
void PresetTest::storedValueReadAsFarAsItGoes_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("passCount");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<engine::PassParameters>("pass2");
    const engine::PassParameters pass2Default{60, 20, 65};
    QTest::newRow("3,100") << "3,100" << 3 << "100,50,80" << pass2Default;
    QTest::newRow("blanks before numbers") << " 1, 200,\t30" << 1 << "200,30,80" << pass2Default;
    QTest::newRow("blank before a comma stops") << "2,300 ,1" << 2 << "300,50,80" << pass2Default;
    QTest::newRow("all ten, the rest ignored")
        << "1,10,3,20,11,4,21,12,5,22,999,x" << 1 << "10,3,20" << engine::PassParameters{11, 4, 21};
    // An unusable pass count is passed over without ending the reading: the count stays 2, but 150
    // and 20 are still taken.
    QTest::newRow("pass count 7 not taken") << "7,150,20" << 2 << "150,20,80" << pass2Default;
    QTest::newRow("pass count 0 not taken") << "0" << 2 << "300,50,80" << pass2Default;
    QTest::newRow("no number at all") << "x,1,2" << 2 << "300,50,80" << pass2Default;
    // Numbers beyond 32 bits are held at the limit, which the bars then clamp; cut to their low
    // bits they would read 1 (the pass count), 50, 30 and 60.
    QTest::newRow("beyond 32 bits held, not wrapped")
        << "4294967297,4294967346,-4294967266,4294967356,9999999999999" << 2 << "1000,2,100"
        << engine::PassParameters{2147483647, 20, 65};
}

void PresetTest::storedValueReadAsFarAsItGoes()
{
    QFETCH(QString, stored);
    QFETCH(int, passCount);
    QFETCH(QString, shown);
    QFETCH(engine::PassParameters, pass2);
    Store("odd", stored.toStdString());
    TForm1& form = harness_->Start();
    // Moves to pass 2 first, so that "Pass 1" after the load shows that loading goes back to the
    // first pass.
    QTest::mouseClick(Control<QPushButton>("BtnNextPass"), Qt::LeftButton);
    DoubleClickEntry("odd");
    QCOMPARE(form.Parameters().PassCount, passCount);
    QVERIFY(Control<QRadioButton>(qPrintable(QStringLiteral("RadioButton%1").arg(passCount)))
                ->isChecked());
    QCOMPARE(Control<QLabel>("PanelCurrentPass")->text(), QStringLiteral("Pass 1"));
    // In the row beyond 32 bits the three values are held at the highest, lowest and highest
    // number, and the bars bring them to 1000, 2 and 100.
    QCOMPARE(Values(), shown);
    // Pass 2 is not on screen and its values have not gone through the bars, so in the last row
    // its record still holds 2147483647.
    QVERIFY(form.Parameters().Pass(2) == pass2);
    QCOMPARE(form.windowTitle(), QStringLiteral("Tamrel - odd"));
}

void PresetTest::lastExitKeepsModifiedTitle()
{
    Store("Rock", "3,100,20,50,70,21,66,30,7,60");
    harness_->Start();
    DoubleClickEntry("Rock");
    // Raises the third value from 50 to 51, which marks the title as modified. Both the value and
    // the mark have to survive the restart.
    QTest::keyClick(Control<QScrollBar>("ScrollBar3"), Qt::Key_Right);
    QCOMPARE(harness_->Form().windowTitle(), QStringLiteral("Tamrel - Rock (modified)"));

    TForm1& form = harness_->Restart();
    QCOMPARE(form.windowTitle(), QStringLiteral("Tamrel - Rock (modified)"));
    QCOMPARE(Values(), QStringLiteral("100,20,51"));
    QVERIFY(Control<QRadioButton>("RadioButton3")->isChecked());
    QCOMPARE(Entries(), (QStringList{"Last exit", "Rock"}));
    QCOMPARE(form.Parameters().AtDefaults, false);
    // The records are Rock's, and they no longer follow a source's rate.
    Control<QLineEdit>("Edit1")->setText(harness_->WriteWav("low.wav", 22050, 16));
    // A rate of 22050 would halve the first two values if they still followed the source, giving
    // 50 and 10.
    QCOMPARE(Values(), QStringLiteral("100,20,51"));
}

void PresetTest::lastExitAfterDefaultsKeepsFollowingTheRate()
{
    harness_->Start();
    // A change by hand first, so that the Defaults button has something to undo and following the
    // rate must be switched on again.
    QTest::keyClick(Control<QScrollBar>("ScrollBar1"), Qt::Key_Right);
    QTest::mouseClick(Control<QPushButton>("BtnDefaults"), Qt::LeftButton);

    TForm1& form = harness_->Restart();
    QCOMPARE(form.windowTitle(), QStringLiteral("Tamrel - Defaults"));
    QCOMPARE(form.Parameters().AtDefaults, true);
    Control<QLineEdit>("Edit1")->setText(harness_->WriteWav("low.wav", 22050, 16));
    // Half of 44.1 kHz halves the first two defaults, 300 to 150 and 50 to 25, while 80 stays. So
    // the restart kept the state of being at the defaults, not just the numbers.
    QCOMPARE(Values(), QStringLiteral("150,25,80"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Tamrel - Defaults"));
}

void PresetTest::lastExitWithoutRecordedName()
{
    Store("Last exit", "1,100,20,50,70,21,66,30,7,60");
    TForm1& form = harness_->Start();
    // Only the preset is in the file, without the name that an exit records beside it, so the
    // entry's own name serves for the title.
    QCOMPARE(form.windowTitle(), QStringLiteral("Tamrel - Last exit"));
    QCOMPARE(Values(), QStringLiteral("100,20,50"));

    // Saving under that name by hand records the title's name too.
    QTest::keyClick(Control<QScrollBar>("ScrollBar1"), Qt::Key_Right);
    ClickEntry("Last exit");
    QuestionWatch watch(QMessageBox::Yes);
    QTest::mouseClick(Add(), Qt::LeftButton);
    // What is recorded is the name as it stood before the save, with its mark. The title drops the
    // mark only because the values now are those of the entry.
    QCOMPARE(
        platform::SettingsStore(harness_->SettingsPath()).ReadString("Path", "Last preset", ""),
        std::string("Last exit (modified)"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Tamrel - Last exit"));
}

void PresetTest::listSortedAndOddNamesRoundTrip()
{
    for (const char* name : {"beta", "Alpha", "gamma", "Delta"}) {
        Store(name, kDefaultsValue);
    }
    harness_->Start();
    // Sorted without regard to letter case; by plain character codes "Delta" would come before
    // "beta".
    QCOMPARE(Entries(), (QStringList{"Alpha", "beta", "Delta", "gamma"}));

    // Characters the settings file itself uses, and the marker's own text.
    const QString odd = " a=b [x] \\y (modified) ";
    QTest::keyClick(Control<QScrollBar>("ScrollBar1"), Qt::Key_Right);
    QTest::keyClicks(NameField(), odd);
    QTest::mouseClick(Add(), Qt::LeftButton);
    QCOMPARE(harness_->Form().windowTitle(), "Tamrel - " + odd);
    QTest::keyClick(Control<QScrollBar>("ScrollBar1"), Qt::Key_Right);
    // The name already holds the text of the mark, so another change adds no second one and the
    // title stays the same.
    QCOMPARE(harness_->Form().windowTitle(), "Tamrel - " + odd);

    TForm1& form = harness_->Restart();
    QCOMPARE(Entries(), (QStringList{odd, "Alpha", "beta", "Delta", "gamma", "Last exit"}));
    QCOMPARE(form.windowTitle(), "Tamrel - " + odd);
    // 302 is the state at exit, kept in "Last exit". The preset itself was saved one step earlier,
    // with 301, and loading it below has to bring that back.
    QCOMPARE(Values(), QStringLiteral("302,50,80"));
    // Takes both title and values away from the preset, so that the double click has to restore
    // them.
    QTest::mouseClick(Control<QPushButton>("BtnDefaults"), Qt::LeftButton);
    DoubleClickEntry(odd);
    QCOMPARE(form.windowTitle(), "Tamrel - " + odd);
    QCOMPARE(Values(), QStringLiteral("301,50,80"));
}

void PresetTest::nameFieldHoldsAtMost79Characters()
{
    harness_->Start();
    // Typed key by key, so the field itself has to refuse what goes beyond 79 characters. The full
    // 79 are then accepted as a name.
    QTest::keyClicks(NameField(), QString(100, QLatin1Char('n')));
    QCOMPARE(NameField()->text(), QString(79, QLatin1Char('n')));
    QTest::mouseClick(Add(), Qt::LeftButton);
    QCOMPARE(harness_->Form().windowTitle(), "Tamrel - " + QString(79, QLatin1Char('n')));
}

void PresetTest::suggestedListedFirstUnlessTheUsersOwn()
{
    harness_->Start();
    QCOMPARE(AllEntries(),
             (QStringList{"*Suggested: clicks", "*Suggested: crackle", "*Suggested: worn record"}));
    QCOMPARE(List()->item(0)->toolTip(),
             QStringLiteral("Suggested preset, built in: its widths follow the source's sample "
                            "rate.\nWhy and when to use it: Help > Contents > Choosing settings"));

    Store("Zed", kDefaultsValue);
    Store("alpha", kDefaultsValue);
    // Differs from the built-in name only in letter case, and that is enough to take its place in
    // the list.
    Store("suggested: CLICKS", "1,10,3,20");
    TForm1& form = harness_->Restart();
    // Suggested presets come first, followed by the user's own sorted without regard to case.
    // "Last exit" was added by the restart.
    QCOMPARE(AllEntries(),
             (QStringList{"*Suggested: crackle",
                          "*Suggested: worn record",
                          "alpha",
                          "Last exit",
                          "suggested: CLICKS",
                          "Zed"}));
    // The user's preset of that name is the one loaded, under its own spelling.
    LoadEntry("suggested: CLICKS");
    QCOMPARE(form.windowTitle(), QStringLiteral("Tamrel - suggested: CLICKS"));
    QCOMPARE(Values(), QStringLiteral("10,3,20"));
    // Null: the values are not tied to a suggested preset, whatever the name says.
    QCOMPARE(form.Parameters().AtSuggested, nullptr);
}

// Without a source the values are those for 44.1 kHz, so the rows for rate 0 and 44100 expect the
// same lists.
void PresetTest::suggestedLoadScaledForTheSource_data()
{
    QTest::addColumn<QString>("preset");
    QTest::addColumn<int>("rate"); // 0: no source named
    QTest::addColumn<QStringList>("passes");
    QTest::newRow("clicks, no source") << "Suggested: clicks" << 0 << kClicks44k;
    QTest::newRow("clicks, 44.1 kHz") << "Suggested: clicks" << 44100 << kClicks44k;
    QTest::newRow("clicks, 48 kHz") << "Suggested: clicks" << 48000 << kClicks48k;
    QTest::newRow("clicks, 96 kHz") << "Suggested: clicks" << 96000 << kClicks96k;
    QTest::newRow("crackle, no source") << "Suggested: crackle" << 0 << kCrackle44k;
    QTest::newRow("crackle, 44.1 kHz") << "Suggested: crackle" << 44100 << kCrackle44k;
    QTest::newRow("crackle, 48 kHz") << "Suggested: crackle" << 48000 << kCrackle48k;
    QTest::newRow("crackle, 96 kHz") << "Suggested: crackle" << 96000 << kCrackle96k;
}

void PresetTest::suggestedLoadScaledForTheSource()
{
    QFETCH(QString, preset);
    QFETCH(int, rate);
    QFETCH(QStringList, passes);
    TForm1& form = harness_->Start();
    if (rate != 0) {
        NameSource(rate);
    }
    // Loaded from pass 2 and one pass, so that both the count and the shown pass must change.
    QTest::mouseClick(Control<QPushButton>("BtnNextPass"), Qt::LeftButton);
    Control<QRadioButton>("RadioButton1")->click();
    DoubleClickEntry(preset);
    QCOMPARE(form.windowTitle(), "Tamrel - " + preset);
    QVERIFY(Control<QRadioButton>("RadioButton3")->isChecked());
    QCOMPARE(Control<QLabel>("PanelCurrentPass")->text(), QStringLiteral("Pass 1"));
    // Reads all three passes and ends on pass 1. The title is checked again afterwards because
    // looking through the passes must not count as a change.
    QCOMPARE(ShownPasses(), passes);
    QCOMPARE(form.windowTitle(), "Tamrel - " + preset);
    QCOMPARE(form.Parameters().AtDefaults, false);
}

void PresetTest::suggestedFollowTheSourceUntilModified_data()
{
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QStringList>("at96k");
    QTest::addColumn<QStringList>("at48k");
    QTest::newRow("clicks") << "Suggested: clicks" << kClicks96k << kClicks48k;
    QTest::newRow("crackle") << "Suggested: crackle" << kCrackle96k << kCrackle48k;
}

void PresetTest::suggestedFollowTheSourceUntilModified()
{
    QFETCH(QString, preset);
    QFETCH(QStringList, at96k);
    QFETCH(QStringList, at48k);
    TForm1& form = harness_->Start();
    LoadEntry(preset);
    // Here the source is named after the load, so the values already on screen have to be worked
    // out again.
    NameSource(96000);
    QCOMPARE(ShownPasses(), at96k);
    // The pass shown is recomputed where it is.
    QTest::mouseClick(Control<QPushButton>("BtnNextPass"), Qt::LeftButton);
    NameSource(48000);
    QCOMPARE(Control<QLabel>("PanelCurrentPass")->text(), QStringLiteral("Pass 2"));
    // Worked out from the preset's own numbers, not from those shown before: halving the 327 of 96
    // kHz gives 163.5, which rounds to 164, while 150 scaled directly gives 163.27 and so 163.
    QCOMPARE(Values(), at48k[1]);
    QCOMPARE(form.windowTitle(), "Tamrel - " + preset);

    // One value moved by the user ends it: the records are the user's from now on.
    QTest::keyClick(Control<QScrollBar>("ScrollBar3"), Qt::Key_Right);
    QCOMPARE(form.windowTitle(), "Tamrel - " + preset + " (modified)");
    QStringList modified = at48k;
    const QStringList pass2 = at48k[1].split(',');
    // Only the third value of pass 2 moved, for clicks from "163,9,45" to "163,9,46". The other
    // two passes are expected as they were at 48 kHz.
    modified[1] = pass2[0] + "," + pass2[1] + "," + QString::number(pass2[2].toInt() + 1);
    NameSource(96000);
    // Pass 2 is showing, so two clicks go by way of pass 3 to pass 1, where ShownPasses() has to
    // start.
    QTest::mouseClick(Control<QPushButton>("BtnNextPass"), Qt::LeftButton);
    QTest::mouseClick(Control<QPushButton>("BtnNextPass"), Qt::LeftButton);
    QCOMPARE(ShownPasses(), modified);
}

void PresetTest::suggestedNeverStoredButExitPresetKeepsThem()
{
    harness_->Start();
    NameSource(48000);
    LoadEntry("Suggested: crackle");
    LoadEntry("Suggested: clicks");
    // Loading a suggested preset, or going from one to another, writes nothing to the user's
    // presets.
    QCOMPARE(StoredNames(), std::vector<std::string>{});

    // The exit stores what is shown as "Last exit", the user's preset, and records the name.
    TForm1& form = harness_->Restart();
    QCOMPARE(StoredNames(), std::vector<std::string>{"Last exit"});
    // The three passes as scaled for 48 kHz, not the preset's own numbers for 44.1 kHz.
    QCOMPARE(Stored("Last exit"), std::string("3,163,5,40,163,9,45,54,3,20,0,5,0,5,0"));
    QCOMPARE(
        AllEntries(),
        (QStringList{
            "*Suggested: clicks", "*Suggested: crackle", "*Suggested: worn record", "Last exit"}));
    QCOMPARE(form.windowTitle(), QStringLiteral("Tamrel - Suggested: clicks"));
    QCOMPARE(ShownPasses(), kClicks48k);
    // They were unchanged at exit, so they go on following the source's rate.
    NameSource(96000);
    QCOMPARE(ShownPasses(), kClicks96k);
    QCOMPARE(form.windowTitle(), QStringLiteral("Tamrel - Suggested: clicks"));

    // Modified at exit: the next start keeps the values as they were.
    QTest::keyClick(Control<QScrollBar>("ScrollBar1"), Qt::Key_Left);
    harness_->Restart();
    QCOMPARE(harness_->Form().windowTitle(),
             QStringLiteral("Tamrel - Suggested: clicks (modified)"));
    NameSource(44100);
    // The values for 96 kHz stay although the source now has 44.1 kHz, with the 326 set by hand
    // among them.
    QCOMPARE(ShownPasses(), (QStringList{"326,11,40", "327,17,45", "109,7,20"}));
    QCOMPARE(StoredNames(), std::vector<std::string>{"Last exit"});
}

void PresetTest::suggestedSaveAsMakesTheUsersCopy()
{
    TForm1& form = harness_->Start();
    NameSource(96000);
    ClickEntry("Suggested: crackle");
    QTest::mouseClick(Control<QPushButton>("BtnLoad"), Qt::LeftButton);
    // Clicking the entry put its name in the field, so the field is emptied before the new name is
    // typed.
    NameField()->clear();
    QTest::keyClicks(NameField(), "My crackle");
    QCOMPARE(Add()->text(), QStringLiteral("S&ave As"));
    QuestionWatch watch(QMessageBox::No);
    QTest::mouseClick(Add(), Qt::LeftButton);
    QVERIFY(watch.asked.isEmpty());
    // The passes are stored as scaled for 96 kHz. The 1 among the last five numbers comes from
    // this preset: the defaults and "Suggested: clicks" have 0 in that place.
    QCOMPARE(Stored("My crackle"), std::string("3,87,7,45,65,7,40,44,7,35,0,5,1,5,0"));
    QCOMPARE(StoredNames(), std::vector<std::string>{"My crackle"});
    QCOMPARE(
        AllEntries(),
        (QStringList{
            "*Suggested: clicks", "*Suggested: crackle", "*Suggested: worn record", "My crackle"}));
    QCOMPARE(form.windowTitle(), QStringLiteral("Tamrel - My crackle"));
    // The title names the copy now, whose values stay as stored.
    NameSource(44100);
    // A copy is an ordinary preset, so it keeps the numbers of 96 kHz when a source of 44.1 kHz is
    // named.
    QCOMPARE(ShownPasses(), kCrackle96k);
    QCOMPARE(form.windowTitle(), QStringLiteral("Tamrel - My crackle"));
}

void PresetTest::suggestedCannotBeDeletedOrSavedOver()
{
    Store("Rock", kDefaultsValue);
    TForm1& form = harness_->Start();
    ClickEntry("Suggested: clicks");
    QVERIFY(Control<QPushButton>("BtnLoad")->isEnabled());
    QVERIFY(!Control<QPushButton>("BtnDelete")->isEnabled());
    QCOMPARE(NameField()->text(), QStringLiteral("Suggested: clicks"));
    ClickEntry("Rock");
    VerifyLoadAndDelete(true);
    ClickEntry("Suggested: crackle");
    QVERIFY(Control<QPushButton>("BtnLoad")->isEnabled());
    QVERIFY(!Control<QPushButton>("BtnDelete")->isEnabled());

    // Its name, in any letter case, offers Save As under a name of the user's own instead.
    QCOMPARE(Add()->text(), QStringLiteral("S&ave As"));
    NameField()->setText(QStringLiteral("suggested: CRACKLE"));
    QCOMPARE(Add()->text(), QStringLiteral("S&ave As"));
    QuestionWatch watch(QMessageBox::Yes);
    // This first click saves nothing. It only replaces the name in the field by one that the user
    // may have.
    QTest::mouseClick(Add(), Qt::LeftButton);
    QVERIFY(watch.asked.isEmpty());
    QCOMPARE(StoredNames(), std::vector<std::string>{"Rock"});
    // The offer is the built-in name without its "Suggested: " part, and in the built-in spelling:
    // "CRACKLE" was typed but "crackle" is offered.
    QCOMPARE(NameField()->text(), QStringLiteral("crackle"));
    // Selected and with the focus in the field, so that typing replaces the offer at once.
    QCOMPARE(NameField()->selectedText(), QStringLiteral("crackle"));
    QCOMPARE(QApplication::focusWidget(), NameField());

    // Taken as offered, or typed over, it is saved as any new name is.
    QTest::mouseClick(Add(), Qt::LeftButton);
    QVERIFY(watch.asked.isEmpty());
    // The entry was clicked but never loaded, so the values saved are the defaults still on screen
    // and not those of the crackle preset.
    QCOMPARE(Stored("crackle"), std::string(kDefaultsSaved));
    QCOMPARE(AllEntries(),
             (QStringList{"*Suggested: clicks",
                          "*Suggested: crackle",
                          "*Suggested: worn record",
                          "crackle",
                          "Rock"}));
    QCOMPARE(form.windowTitle(), QStringLiteral("Tamrel - crackle"));
    // The next offer is a name not taken yet.
    ClickEntry("Suggested: crackle");
    QTest::mouseClick(Add(), Qt::LeftButton);
    QCOMPARE(NameField()->text(), QStringLiteral("crackle 2"));
}

void PresetTest::usersOwnUnderSuggestedNameIsSavedOver()
{
    // Stored under a suggested preset's name before that name was kept: the user's own, listed
    // in its place, saved over after the question and deleted to bring the suggested one back.
    Store("Suggested: crackle", "1,5,2,10,5,2,10,5,2,10");
    TForm1& form = harness_->Start();
    QCOMPARE(AllEntries(),
             (QStringList{"*Suggested: clicks", "*Suggested: worn record", "Suggested: crackle"}));
    ClickEntry("Suggested: crackle");
    // Delete is enabled here, unlike for the built-in preset of the same name: what counts is
    // whose preset it is, not what it is called.
    VerifyLoadAndDelete(true);
    QCOMPARE(Add()->text(), QStringLiteral("S&ave"));
    QuestionWatch watch(QMessageBox::Yes);
    QTest::mouseClick(Add(), Qt::LeftButton);
    QCOMPARE(watch.asked.size(), 1);
    // Selecting alone loads nothing, so Yes replaces the stored numbers with the defaults shown in
    // the window.
    QCOMPARE(Stored("Suggested: crackle"), std::string(kDefaultsSaved));
    QCOMPARE(form.windowTitle(), QStringLiteral("Tamrel - Suggested: crackle"));
    // Selected again because saving clears the selection, and Delete acts on the selected entry.
    ClickEntry("Suggested: crackle");
    QTest::mouseClick(Control<QPushButton>("BtnDelete"), Qt::LeftButton);
    QCOMPARE(AllEntries(),
             (QStringList{"*Suggested: clicks", "*Suggested: crackle", "*Suggested: worn record"}));
    QVERIFY(StoredNames().empty());
}

void PresetTest::deleteLeavesTheTitleTrue_data()
{
    QTest::addColumn<QString>("loaded");
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("at96k");
    QTest::addColumn<QStringList>("at48k");
    QTest::addColumn<QStringList>("at44k"); // after a restart
    const QStringList rock{"100,20,50", "70,21,66", "30,7,60"};
    // The user's own preset under a suggested name, made at 96 kHz: once it is gone, the
    // suggested preset is listed again, and the title must not pass its values off as that
    // preset's, which would follow the rate.
    QTest::newRow("user's own under a suggested name")
        << "Suggested: clicks"
        << "Suggested: clicks"
        << "Tamrel - Suggested: clicks (modified)" << kClicks96k << kClicks96k << kClicks96k;
    // No suggested preset is called "Rock", so after the delete the title cannot be mistaken for
    // one and gets no mark.
    QTest::newRow("user's preset") << "Rock"
                                   << "Rock"
                                   << "Tamrel - Rock" << rock << rock << rock;
    // Deleting some other preset must not disturb the one loaded: it goes on following the rate,
    // after the restart too.
    QTest::newRow("suggested preset, another deleted")
        << "Suggested: crackle"
        << "Rock"
        << "Tamrel - Suggested: crackle" << kCrackle96k << kCrackle48k << kCrackle44k;
}

// Delete leaves the title and the values as they were, with the title true of the values.
void PresetTest::deleteLeavesTheTitleTrue()
{
    QFETCH(QString, loaded);
    QFETCH(QString, deleted);
    QFETCH(QString, title);
    QFETCH(QStringList, at96k);
    QFETCH(QStringList, at48k);
    QFETCH(QStringList, at44k);
    Store("Suggested: clicks", "3,327,11,40,327,17,45,109,7,20");
    Store("Rock", "3,100,20,50,70,21,66,30,7,60");
    TForm1& form = harness_->Start();
    NameSource(96000);
    LoadEntry(loaded);
    // At 96 kHz the user's numbers equal those of the suggested preset, so this step cannot tell
    // them apart. Only the change to 48 kHz below shows whether the values follow the source.
    QCOMPARE(ShownPasses(), at96k);
    ClickEntry(deleted);
    QTest::mouseClick(Control<QPushButton>("BtnDelete"), Qt::LeftButton);
    // Entries() leaves out the suggested presets, so the check also holds when a built-in entry of
    // the same name has come back into the list.
    QVERIFY(!Entries().contains(deleted));
    QCOMPARE(form.windowTitle(), title);
    QCOMPARE(ShownPasses(), at96k);
    NameSource(48000);
    QCOMPARE(ShownPasses(), at48k);
    QCOMPARE(form.windowTitle(), title);

    TForm1& again = harness_->Restart();
    // The exit has to record the name with its mark, if it has one. Without the mark, the new
    // window could take the user's numbers for the suggested preset and start scaling them.
    QCOMPARE(again.windowTitle(), title);
    NameSource(44100);
    QCOMPARE(ShownPasses(), at44k);
}

// Provides main() with a QApplication, which the window needs. The moc file follows because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(PresetTest)
#include "PresetTest.moc"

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

constexpr const char* kDefaultsValue = "2,300,50,80,60,20,65,20,6,65";

// Answers every modal message box of the window while it lives, and remembers what was asked.
class QuestionWatch
{
public:
    explicit QuestionWatch(QMessageBox::StandardButton answer)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            asked.append(box->windowTitle() + ": " + box->text());
            icon = box->icon();
            box->button(answer)->click();
        });
        timer_.start(5);
    }

    QStringList asked;
    QMessageBox::Icon icon = QMessageBox::NoIcon;

private:
    QTimer timer_;
};

} // namespace

class PresetTest : public QObject
{
    Q_OBJECT

private slots:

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

private:
    template <class Widget> Widget* Control(const char* name)
    {
        return harness_->Control<Widget>(name);
    }

    QListWidget* List() { return Control<QListWidget>("LbPresets"); }

    QPushButton* Add() { return Control<QPushButton>("BtnAdd"); }

    QLineEdit* NameField() { return Control<QLineEdit>("Edit8"); }

    QStringList Entries()
    {
        QStringList names;
        for (int row = 0; row < List()->count(); ++row) {
            names.append(List()->item(row)->text());
        }
        return names;
    }

    void ClickEntry(const QString& name)
    {
        const auto found = List()->findItems(name, Qt::MatchExactly);
        QVERIFY2(found.size() == 1, qPrintable(name));
        QTest::mouseClick(
            List()->viewport(), Qt::LeftButton, {}, List()->visualItemRect(found.first()).center());
    }

    void DoubleClickEntry(const QString& name)
    {
        ClickEntry(name);
        const auto found = List()->findItems(name, Qt::MatchExactly);
        QTest::mouseDClick(
            List()->viewport(), Qt::LeftButton, {}, List()->visualItemRect(found.first()).center());
    }

    QString Values()
    {
        return Control<QLineEdit>("Edit3")->text() + "," + Control<QLineEdit>("Edit4")->text() +
               "," + Control<QLineEdit>("Edit5")->text();
    }

    std::string Stored(const std::string& name)
    {
        return platform::SettingsStore(harness_->SettingsPath()).ReadString("Presets", name, "");
    }

    void Store(const std::string& name, const std::string& value)
    {
        platform::SettingsStore(harness_->SettingsPath()).WriteString("Presets", name, value);
    }

    void VerifyLoadAndDelete(bool enabled)
    {
        QCOMPARE(Control<QPushButton>("BtnLoad")->isEnabled(), enabled);
        QCOMPARE(Control<QPushButton>("BtnDelete")->isEnabled(), enabled);
    }

    std::unique_ptr<WindowHarness> harness_;
};

void PresetTest::saveUnderNewName()
{
    TForm1& form = harness_->Start();
    QVERIFY(!Add()->isEnabled());
    QTest::keyClick(Control<QScrollBar>("ScrollBar1"), Qt::Key_Right);
    QTest::keyClicks(NameField(), "Rock");
    QCOMPARE(Add()->text(), QStringLiteral("S&ave As"));
    QVERIFY(Add()->isEnabled());

    QuestionWatch watch(QMessageBox::No);
    QTest::mouseClick(Add(), Qt::LeftButton);
    QVERIFY(watch.asked.isEmpty());
    QCOMPARE(Entries(), QStringList{"Rock"});
    QCOMPARE(Stored("Rock"), std::string("2,301,50,80,60,20,65,20,6,65"));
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
    Store("Rock", kDefaultsValue);
    TForm1& form = harness_->Start();
    QTest::keyClick(Control<QScrollBar>("ScrollBar2"), Qt::Key_Right);
    const QString title = form.windowTitle();
    const QString name = select ? "Rock" : "rOCK";
    if (select) {
        ClickEntry("Rock");
    } else {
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
        QCOMPARE(Entries(), QStringList{name});
        QCOMPARE(Stored("Rock"), std::string("2,300,51,80,60,20,65,20,6,65"));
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
    QVERIFY((form.Parameters().Pass(3) == engine::PassParameters{30, 7, 60}));
    QCOMPARE(form.Parameters().AtDefaults, false);
    // The selection and the buttons stay as they were.
    QCOMPARE(List()->selectedItems().value(0)->text(), QStringLiteral("Rock"));
    VerifyLoadAndDelete(true);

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
    QCOMPARE(Stored("Rock"), std::string("3,100,20,50,70,21,66,30,7,60"));
}

void PresetTest::doubleClickLoads()
{
    Store("Solo", "1,400,30,90,60,20,65,20,6,65");
    TForm1& form = harness_->Start();
    DoubleClickEntry("Solo");
    QCOMPARE(form.windowTitle(), QStringLiteral("Tamrel - Solo"));
    QVERIFY(Control<QRadioButton>("RadioButton1")->isChecked());
    QVERIFY(!Control<QPushButton>("BtnNextPass")->isEnabled());
    QCOMPARE(Values(), QStringLiteral("400,30,90"));
}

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
    QTest::mouseClick(Control<QPushButton>("BtnNextPass"), Qt::LeftButton);
    DoubleClickEntry("odd");
    QCOMPARE(form.Parameters().PassCount, passCount);
    QVERIFY(Control<QRadioButton>(qPrintable(QStringLiteral("RadioButton%1").arg(passCount)))
                ->isChecked());
    QCOMPARE(Control<QLabel>("PanelCurrentPass")->text(), QStringLiteral("Pass 1"));
    QCOMPARE(Values(), shown);
    QVERIFY(form.Parameters().Pass(2) == pass2);
    QCOMPARE(form.windowTitle(), QStringLiteral("Tamrel - odd"));
}

void PresetTest::lastExitKeepsModifiedTitle()
{
    Store("Rock", "3,100,20,50,70,21,66,30,7,60");
    harness_->Start();
    DoubleClickEntry("Rock");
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
    QCOMPARE(Values(), QStringLiteral("100,20,51"));
}

void PresetTest::lastExitAfterDefaultsKeepsFollowingTheRate()
{
    harness_->Start();
    QTest::keyClick(Control<QScrollBar>("ScrollBar1"), Qt::Key_Right);
    QTest::mouseClick(Control<QPushButton>("BtnDefaults"), Qt::LeftButton);

    TForm1& form = harness_->Restart();
    QCOMPARE(form.windowTitle(), QStringLiteral("Tamrel - Defaults"));
    QCOMPARE(form.Parameters().AtDefaults, true);
    Control<QLineEdit>("Edit1")->setText(harness_->WriteWav("low.wav", 22050, 16));
    QCOMPARE(Values(), QStringLiteral("150,25,80"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Tamrel - Defaults"));
}

void PresetTest::lastExitWithoutRecordedName()
{
    Store("Last exit", "1,100,20,50,70,21,66,30,7,60");
    TForm1& form = harness_->Start();
    QCOMPARE(form.windowTitle(), QStringLiteral("Tamrel - Last exit"));
    QCOMPARE(Values(), QStringLiteral("100,20,50"));

    // Saving under that name by hand records the title's name too.
    QTest::keyClick(Control<QScrollBar>("ScrollBar1"), Qt::Key_Right);
    ClickEntry("Last exit");
    QuestionWatch watch(QMessageBox::Yes);
    QTest::mouseClick(Add(), Qt::LeftButton);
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
    QCOMPARE(Entries(), (QStringList{"Alpha", "beta", "Delta", "gamma"}));

    // Characters the settings file itself uses, and the marker's own text.
    const QString odd = " a=b [x] \\y (modified) ";
    QTest::keyClick(Control<QScrollBar>("ScrollBar1"), Qt::Key_Right);
    QTest::keyClicks(NameField(), odd);
    QTest::mouseClick(Add(), Qt::LeftButton);
    QCOMPARE(harness_->Form().windowTitle(), "Tamrel - " + odd);
    QTest::keyClick(Control<QScrollBar>("ScrollBar1"), Qt::Key_Right);
    QCOMPARE(harness_->Form().windowTitle(), "Tamrel - " + odd);

    TForm1& form = harness_->Restart();
    QCOMPARE(Entries(), (QStringList{odd, "Alpha", "beta", "Delta", "gamma", "Last exit"}));
    QCOMPARE(form.windowTitle(), "Tamrel - " + odd);
    QCOMPARE(Values(), QStringLiteral("302,50,80"));
    QTest::mouseClick(Control<QPushButton>("BtnDefaults"), Qt::LeftButton);
    DoubleClickEntry(odd);
    QCOMPARE(form.windowTitle(), "Tamrel - " + odd);
    QCOMPARE(Values(), QStringLiteral("301,50,80"));
}

void PresetTest::nameFieldHoldsAtMost79Characters()
{
    harness_->Start();
    QTest::keyClicks(NameField(), QString(100, QLatin1Char('n')));
    QCOMPARE(NameField()->text(), QString(79, QLatin1Char('n')));
    QTest::mouseClick(Add(), Qt::LeftButton);
    QCOMPARE(harness_->Form().windowTitle(), "Tamrel - " + QString(79, QLatin1Char('n')));
}

QTEST_MAIN(PresetTest)
#include "PresetTest.moc"

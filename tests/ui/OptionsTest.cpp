// SPDX-License-Identifier: GPL-3.0-or-later
// The Options dialog: how it opens from the setting, the tab rule and the colours, and what OK
// and Cancel leave in the setting.

#include "ui/Options.h"

#include "ModalBoxAnswer.h"
#include "platform/KeepChunks.h"
#include "platform/TempDirectory.h"
#include "platform/qt/QtServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using testing_support::AnswerNextMessageBox;
using testing_support::SeenMessage;

namespace {

// The setting holds 8-bit strings, so a QString path passes through Qt's file name encoding before
// it is stored or compared. An empty QString gives an empty string, the value the tests use for
// the system's directory.
std::string Path(const QString& text)
{
    return QFile::encodeName(text).toStdString();
}

} // namespace

// Drives a real dialog with mouse and key events and then reads the stored setting back. QtTest
// runs init() before each data row, so a row starts from an empty directory setting, KeepChunks
// off and a new temporary directory. A test that checks storing first makes the dialog differ from
// the setting, so that a wrong write, or a missing one, shows.
class OptionsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void opensFromSetting_data();
    void opensFromSetting();
    void tabFromWindowsTempSelectsUserTemp();
    void clickInBoxSelectsUserTemp();
    void windowsTempGreysButKeepsPath();
    void missingDirectoryWarnsAndStaysOpen();
    void leavingWithoutOkKeepsSetting_data();
    void leavingWithoutOkKeepsSetting();
    void storesDirectoryAsTyped_data();
    void storesDirectoryAsTyped();
    void lengthLimit_data();
    void lengthLimit();
    void keepChunksStoredByOkOnly_data();
    void keepChunksStoredByOkOnly();

private:
    // A shown, active dialog on the current setting.
    std::unique_ptr<TForm5> Open();
    QRadioButton* Radio(TForm5& dialog, const char* name);
    QLineEdit* Box(TForm5& dialog);
    // "Button2" is the one that accepts the dialog and "Button1" the one that rejects it.
    QPushButton* Button(TForm5& dialog, const char* name);
    QColor TextColour(TForm5& dialog);
    void SetBox(TForm5& dialog, const QString& text);

    // Parent of the dialogs. The unique_ptr from Open() destroys a dialog first, which also takes
    // it off this parent's child list, so it is not deleted twice.
    QWidget owner_;
    // Replaced for every row. Destroying the old QTemporaryDir removes its directory with all that
    // the row created in it.
    std::unique_ptr<QTemporaryDir> temp_;
    // Only a raw pointer is installed, so this object has to live until cleanupTestCase() has
    // taken it out again.
    std::unique_ptr<platform::qt::QtServices> services_;
};

void OptionsTest::initTestCase()
{
    // The dialog warns through the installed services, as in the program.
    services_ = std::make_unique<platform::qt::QtServices>();
    platform::InstallServices(services_.get());
}

void OptionsTest::cleanupTestCase()
{
    // Taken out while services_ still exists; the test object destroys it only later, and the
    // installed pointer must not outlast it.
    platform::InstallServices(nullptr);
}

void OptionsTest::init()
{
    // Both settings live outside the dialog and would otherwise carry over from the row before.
    platform::SetTempDirectory(std::string());
    platform::SetKeepChunks(false);
    temp_ = std::make_unique<QTemporaryDir>();
    QVERIFY(temp_->isValid());
    const QPalette palette = QApplication::palette();
    // The colour checks tell the two states apart only by these two colours. Under a style where
    // they are equal, a box that never turns grey would pass.
    QVERIFY2(palette.color(QPalette::Disabled, QPalette::Text) !=
                 palette.color(QPalette::Active, QPalette::Text),
             "the style must tell grey text from normal text");
}

// Returns with the dialog active where possible, because QApplication::focusWidget() is null while
// no window of the program has the focus. A failed wait only warns: QVERIFY leaves with a plain
// return, which a function returning a value does not allow.
std::unique_ptr<TForm5> OptionsTest::Open()
{
    auto dialog = std::make_unique<TForm5>(&owner_);
    dialog->show();
    if (!QTest::qWaitForWindowActive(dialog.get())) {
        qWarning("the dialog did not become active");
    }
    return dialog;
}

QRadioButton* OptionsTest::Radio(TForm5& dialog, const char* name)
{
    return dialog.findChild<QRadioButton*>(QLatin1String(name));
}

QLineEdit* OptionsTest::Box(TForm5& dialog)
{
    return dialog.findChild<QLineEdit*>(QStringLiteral("TempDir"));
}

QPushButton* OptionsTest::Button(TForm5& dialog, const char* name)
{
    return dialog.findChild<QPushButton*>(QLatin1String(name));
}

QColor OptionsTest::TextColour(TForm5& dialog)
{
    // Reads the Active group on purpose. The box stays enabled when it looks grey, so its grey has
    // to come from the palette set on it and not from the Disabled group.
    return Box(dialog)->palette().color(QPalette::Active, QPalette::Text);
}

// Replaces the text as a user would, so that the signals of an edit are sent; setText() does not
// emit textEdited. The click has a side effect the callers rely on: it selects "UserTemp". Delete
// on an empty box changes nothing, so this works for a new dialog too.
void OptionsTest::SetBox(TForm5& dialog, const QString& text)
{
    QLineEdit* box = Box(dialog);
    QTest::mouseClick(box, Qt::LeftButton);
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

// "selected" and "other" are object names of the two radio buttons, looked up with findChild, not
// their visible texts.
void OptionsTest::opensFromSetting_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("other");
    QTest::newRow("empty setting") << false << "WindowsTemp"
                                   << "UserTemp";
    QTest::newRow("stored directory") << true << "UserTemp"
                                      << "WindowsTemp";
}

void OptionsTest::opensFromSetting()
{
    QFETCH(bool, stored);
    QFETCH(QString, selected);
    QFETCH(QString, other);
    const QString directory = stored ? temp_->path() : QString();
    platform::SetTempDirectory(Path(directory));

    auto dialog = Open();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Options"));
    QCOMPARE(Radio(*dialog, "WindowsTemp")->text(), QStringLiteral("Use &System Temp Directory"));
    QCOMPARE(Radio(*dialog, "UserTemp")->text(), QStringLiteral("&User Specified"));
    auto* chosen = Radio(*dialog, selected.toLatin1());
    QVERIFY(chosen->isChecked());
    QVERIFY(!Radio(*dialog, other.toLatin1())->isChecked());
    // The focus starts on the checked button, which is where the tab test sets out from.
    QCOMPARE(QApplication::focusWidget(), chosen);
    QCOMPARE(Box(*dialog)->text(), directory);
    QVERIFY(Box(*dialog)->isEnabled());
    const QPalette palette = QApplication::palette();
    // With a stored directory the box has normal text; with an empty setting it is grey although
    // still enabled.
    QCOMPARE(TextColour(*dialog),
             palette.color(stored ? QPalette::Active : QPalette::Disabled, QPalette::Text));
}

void OptionsTest::tabFromWindowsTempSelectsUserTemp()
{
    auto dialog = Open();
    QCOMPARE(QApplication::focusWidget(), Radio(*dialog, "WindowsTemp"));

    // Leaving "WindowsTemp" by Tab must both reach the box and move the choice to "UserTemp", so
    // that typing can start at once.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Box(*dialog));
    QVERIFY(Radio(*dialog, "UserTemp")->isChecked());
    QCOMPARE(TextColour(*dialog), QApplication::palette().color(QPalette::Active, QPalette::Text));

    // Back from the box, the now selected choice is the tab stop.
    QTest::keyClick(Box(*dialog), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), Radio(*dialog, "UserTemp"));

    // OK (Enter) with the box still empty stores the system's directory.
    platform::SetTempDirectory("/somewhere/else");
    // The setting was changed after the dialog opened, so an empty value afterwards proves that
    // Enter wrote it. Without that change the empty value from init() would pass even if nothing
    // were stored.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QVERIFY(!dialog->isVisible());
    QCOMPARE(platform::TempDirectory(), std::string());
}

void OptionsTest::clickInBoxSelectsUserTemp()
{
    auto dialog = Open();
    QTest::mouseClick(Box(*dialog), Qt::LeftButton);
    QVERIFY(Radio(*dialog, "UserTemp")->isChecked());
    QVERIFY(!Radio(*dialog, "WindowsTemp")->isChecked());
    QCOMPARE(TextColour(*dialog), QApplication::palette().color(QPalette::Active, QPalette::Text));
}

void OptionsTest::windowsTempGreysButKeepsPath()
{
    const QString directory = temp_->path();
    platform::SetTempDirectory(Path(directory));
    auto dialog = Open();

    // Choosing the system's directory only changes the colour: the path stays in the box, ready
    // for a change of mind before OK.
    QTest::mouseClick(Radio(*dialog, "WindowsTemp"), Qt::LeftButton);
    QVERIFY(Radio(*dialog, "WindowsTemp")->isChecked());
    QCOMPARE(Box(*dialog)->text(), directory);
    QVERIFY(Box(*dialog)->isEnabled());
    QCOMPARE(TextColour(*dialog),
             QApplication::palette().color(QPalette::Disabled, QPalette::Text));

    QTest::mouseClick(Button(*dialog, "Button2"), Qt::LeftButton);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    // The radio button decides what is stored, not the box: the path still standing in it is
    // ignored.
    QCOMPARE(platform::TempDirectory(), std::string());

    // The kept path lived only in the first dialog. A new one reads the setting, now empty, and so
    // shows an empty box.
    auto next = Open();
    QVERIFY(Radio(*next, "WindowsTemp")->isChecked());
    QCOMPARE(Box(*next)->text(), QString());
}

void OptionsTest::missingDirectoryWarnsAndStaysOpen()
{
    const std::string old = Path(temp_->path());
    platform::SetTempDirectory(old);
    auto dialog = Open();
    const QString missing = temp_->filePath(QStringLiteral("missing"));
    SetBox(*dialog, missing);

    SeenMessage seen;
    // Has to be set up before the click. The message is examined as soon as the click returns, so
    // it must have been answered while the click was still being handled.
    AnswerNextMessageBox(seen);
    QTest::mouseClick(Button(*dialog, "Button2"), Qt::LeftButton);
    QVERIFY(seen.shown);
    QCOMPARE(seen.title, QStringLiteral("Tamrel"));
    QCOMPARE(seen.text, QStringLiteral("The Directory does not exist."));
    QCOMPARE(seen.detail, missing);
    QCOMPARE(seen.icon, QMessageBox::Warning);
    QVERIFY(dialog->isVisible());
    QCOMPARE(Box(*dialog)->text(), missing);
    QCOMPARE(platform::TempDirectory(), old);

    // A file is no directory either.
    QFile file(temp_->filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    SetBox(*dialog, file.fileName());
    // A fresh record, so that what the first message left behind cannot satisfy the checks of the
    // second.
    SeenMessage again;
    AnswerNextMessageBox(again);
    // Enter in the box is the other way to OK and has to run the same check as the button.
    QTest::keyClick(Box(*dialog), Qt::Key_Return);
    QCOMPARE(again.text, QStringLiteral("The Directory does not exist."));
    QCOMPARE(again.detail, file.fileName());
    QVERIFY(dialog->isVisible());

    QTest::mouseClick(Button(*dialog, "Button1"), Qt::LeftButton);
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QVERIFY(!dialog->isVisible());
    // After two refused tries and Cancel, the directory from before the dialog is still the stored
    // one.
    QCOMPARE(platform::TempDirectory(), old);
}

void OptionsTest::leavingWithoutOkKeepsSetting_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "Cancel";
    QTest::newRow("Esc") << "Esc";
    QTest::newRow("close command") << "close";
}

void OptionsTest::leavingWithoutOkKeepsSetting()
{
    QFETCH(QString, how);
    const std::string old = Path(temp_->path());
    platform::SetTempDirectory(old);
    auto dialog = Open();
    // Makes the dialog differ from the setting first: OK would now store an empty string, so a way
    // of leaving that stored by mistake would be noticed.
    QTest::mouseClick(Radio(*dialog, "WindowsTemp"), Qt::LeftButton);

    if (how == QLatin1String("Cancel")) {
        QTest::mouseClick(Button(*dialog, "Button1"), Qt::LeftButton);
    } else if (how == QLatin1String("Esc")) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    } else {
        dialog->close();
    }
    // The visibility check is needed next to the result: a dialog that was never closed also
    // reports Rejected, the 0 it starts with.
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QCOMPARE(platform::TempDirectory(), old);
}

// The suffix is typed but is not part of the name created on disk. "work" and "work/" name the
// same directory, yet each has to come back exactly as typed.
void OptionsTest::storesDirectoryAsTyped_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("plain") << "work"
                           << "";
    QTest::newRow("trailing slash") << "work"
                                    << "/";
    QTest::newRow("blanks in the name") << "my temp files"
                                        << "";
}

void OptionsTest::storesDirectoryAsTyped()
{
    QFETCH(QString, name);
    QFETCH(QString, suffix);
    QVERIFY(QDir(temp_->path()).mkdir(name));
    const QString typed = temp_->filePath(name) + suffix;

    auto dialog = Open();
    SetBox(*dialog, typed);
    QTest::keyClick(Box(*dialog), Qt::Key_Return);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(platform::TempDirectory(), Path(typed));

    auto next = Open();
    QVERIFY(Radio(*next, "UserTemp")->isChecked());
    QCOMPARE(Box(*next)->text(), typed);
}

void OptionsTest::lengthLimit_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("255 characters") << 255 << true;
    QTest::newRow("256 characters") << 256 << false;
}

void OptionsTest::lengthLimit()
{
    QFETCH(int, length);
    QFETCH(bool, accepted);
    // An existing directory whose path has exactly the length wanted.
    const QString base = temp_->path() + QLatin1Char('/');
    // Leaves room for at least two filler letters. With a base of 24 characters, 231 letters make
    // 255 and 232 make 256. As the base takes part of the length, the new name itself stays below
    // 255, the usual limit for one file name.
    QVERIFY(base.size() < length - 1);
    const QString path = base + QString(length - base.size(), QLatin1Char('d'));
    QCOMPARE(path.size(), length);
    // Created for the refused row as well, so that the refusal can only be due to the length and
    // not to a missing directory.
    QVERIFY(QDir().mkdir(path));

    auto dialog = Open();
    SetBox(*dialog, path);
    SeenMessage seen;
    if (!accepted) {
        AnswerNextMessageBox(seen);
    }
    QTest::mouseClick(Button(*dialog, "Button2"), Qt::LeftButton);
    if (accepted) {
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(platform::TempDirectory(), Path(path));
    } else {
        QVERIFY(seen.shown);
        QCOMPARE(seen.title, QStringLiteral("Tamrel"));
        QCOMPARE(seen.text,
                 QStringLiteral("The directory name is too long: at most 255 characters."));
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QVERIFY(dialog->isVisible());
        // init() left the setting empty, so an empty value here means that the refused OK wrote
        // nothing.
        QCOMPARE(platform::TempDirectory(), std::string());
    }
}

// "after" is the setting once the dialog is closed. Off with OK: the click turns the box on and
// true is stored. On with a missing directory: the click turns it off, OK is refused, Cancel
// follows, and the setting is still true.
void OptionsTest::keepChunksStoredByOkOnly_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("how"); // of leaving, after a click on the box
    QTest::addColumn<bool>("after");
    QTest::newRow("off, then OK") << false << "OK" << true;
    QTest::newRow("on, then OK") << true << "OK" << false;
    QTest::newRow("off, then Cancel") << false << "Cancel" << false;
    QTest::newRow("on, then a missing directory and Cancel") << true << "missing" << true;
}

// The box opens with the setting; only OK, with a directory it can store, writes its state.
void OptionsTest::keepChunksStoredByOkOnly()
{
    QFETCH(bool, stored);
    QFETCH(QString, how);
    QFETCH(bool, after);
    platform::SetKeepChunks(stored);
    auto dialog = Open();
    auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("KeepChunks"));
    QVERIFY(box != nullptr);
    QCOMPARE(box->isChecked(), stored);
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(box->isChecked(), !stored);
    if (how == QLatin1String("missing")) {
        SetBox(*dialog, temp_->filePath(QStringLiteral("missing")));
        SeenMessage seen;
        AnswerNextMessageBox(seen);
        QTest::mouseClick(Button(*dialog, "Button2"), Qt::LeftButton);
        QVERIFY(seen.shown);
        // Checked between the refused OK and Cancel: a directory that cannot be stored must hold
        // back this setting too, not just its own.
        QCOMPARE(platform::KeepChunks(), stored);
        QTest::mouseClick(Button(*dialog, "Button1"), Qt::LeftButton);
    } else {
        QTest::mouseClick(Button(*dialog, how == QLatin1String("OK") ? "Button2" : "Button1"),
                          Qt::LeftButton);
    }
    QVERIFY(!dialog->isVisible());
    QCOMPARE(platform::KeepChunks(), after);
}

// QTEST_MAIN supplies main() with a QApplication. The moc file is included below it because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(OptionsTest)
#include "OptionsTest.moc"

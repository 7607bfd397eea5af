// SPDX-License-Identifier: GPL-3.0-or-later
// The About dialog: its content and fixed size, and which keys close it.

#include "ui/About.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

// Each test builds a fresh dialog on the stack, with the shared owner widget as its parent, and
// finds the parts it checks by their object names. It waits until the window is active before
// going on, since keyboard focus is settled only then. QtTest runs keys() once for each row that
// keys_data() adds.
class AboutTest : public QObject
{
    Q_OBJECT

private slots:
    void showsIconNameAndVersion();
    void sameContentEachTime();
    void keys_data();
    void keys();
    void closeCommandCloses();

private:
    QWidget owner_;
};

namespace {

// Converts to QImage because its == compares pixels, which QPixmap does not offer. Image1 must
// exist, as the pointer is used unchecked.
QImage IconOf(TForm2& dialog)
{
    return dialog.findChild<QLabel*>(QStringLiteral("Image1"))->pixmap().toImage();
}

} // namespace

void AboutTest::showsIconNameAndVersion()
{
    TForm2 dialog(&owner_);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));

    QCOMPARE(dialog.windowTitle(), QStringLiteral("About Tamrel"));
    QCOMPARE(dialog.size(), QSize(351, 208));
    // Equal minimum and maximum sizes are what keep the user from resizing the dialog.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QVERIFY(dialog.isModal());

    auto* image = dialog.findChild<QLabel*>(QStringLiteral("Image1"));
    auto* name = dialog.findChild<QLabel*>(QStringLiteral("Label1"));
    auto* version = dialog.findChild<QLabel*>(QStringLiteral("Version"));
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("OK_About"));
    QVERIFY(image && name && version && ok);
    QVERIFY(!image->pixmap().isNull());
    QCOMPARE(image->size(), QSize(32, 32));
    QCOMPARE(image->pixmap().size(), QSize(32, 32));
    // At 351 by 208 this means left below 87 and top below 52, so the icon starts in the top left
    // corner.
    QVERIFY(image->geometry().left() < dialog.width() / 4 &&
            image->geometry().top() < dialog.height() / 4);
    QCOMPARE(name->text(), QStringLiteral("Tamrel"));
    QCOMPARE(version->text(), QStringLiteral("Version 1.03a"));
    QVERIFY(version->alignment() & Qt::AlignHCenter);
    QVERIFY(name->geometry().bottom() < version->geometry().top());
    QCOMPARE(ok->text(), QStringLiteral("&OK"));
    QVERIFY(ok->isDefault());
    QCOMPARE(QApplication::focusWidget(), ok);
    // The licence and the project's home, a link that opens in the browser.
    auto* licence = dialog.findChild<QLabel*>(QStringLiteral("Licence"));
    QVERIFY(licence);
    QVERIFY(licence->text().contains(QStringLiteral("GPL-3.0-or-later")));
    QVERIFY(licence->text().contains(QStringLiteral("<a href=\"https://")));
    QVERIFY(licence->openExternalLinks());
    QVERIFY(licence->geometry().top() > version->geometry().bottom());
    QVERIFY(ok->geometry().top() > licence->geometry().bottom());
    QVERIFY(dialog.rect().contains(licence->geometry()));
    // The text, wrapped at the label's width, must need no more height than the label has, or its
    // end would be cut off.
    QVERIFY(licence->heightForWidth(licence->width()) <= licence->height());
    // Integer halves round down (351 / 2 is 175), so one pixel either way still counts as centred.
    QVERIFY(qAbs(ok->geometry().center().x() - dialog.width() / 2) <= 1);
    QVERIFY(dialog.rect().contains(ok->geometry()));
}

void AboutTest::sameContentEachTime()
{
    QStringList texts[2];
    QImage icons[2];
    for (int i = 0; i < 2; ++i) {
        TForm2 dialog(&owner_);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        for (const auto* label : dialog.findChildren<QLabel*>()) {
            // The object name goes in with the text, so two labels that swap texts make the lists
            // differ.
            texts[i] << label->objectName() + QLatin1Char('=') + label->text();
        }
        icons[i] = IconOf(dialog);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("OK_About")),
                          Qt::LeftButton);
        // The dialog hides on the click but lives until the end of this pass, so its result can
        // still be read.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    QCOMPARE(texts[1], texts[0]);
    QCOMPARE(icons[1], icons[0]);
}

void AboutTest::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Enter") << int(Qt::Key_Return) << true;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << true;
    // QDialog rejects on Esc by default, so this row holds only while the dialog keeps that key
    // from closing it.
    QTest::newRow("Esc") << int(Qt::Key_Escape) << false;
}

void AboutTest::keys()
{
    QFETCH(int, key);
    QFETCH(bool, closes);
    TForm2 dialog(&owner_);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));

    // The key goes to the focused widget, as a real key press would, so the test covers the path
    // from there to the dialog.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QCOMPARE(dialog.isVisible(), !closes);
    if (closes) {
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
}

void AboutTest::closeCommandCloses()
{
    TForm2 dialog(&owner_);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // QDialog's own close event goes through reject(), so ignoring every reject() to hold off Esc
    // would make this fail.
    QVERIFY(dialog.close());
    QVERIFY(!dialog.isVisible());
}

QTEST_MAIN(AboutTest)
#include "AboutTest.moc"

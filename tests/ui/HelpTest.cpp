// SPDX-License-Identifier: GPL-3.0-or-later
// The help system: the help file name, the four commands, the topic finder, the choice between
// a help file in the start directory and the built-in help, and the built-in help's coverage.

#include "platform/Help.h"

#include "engine/Messages.h"
#include "review/Messages.h"
#include "ui/HelpWindow.h"
#include "ui/WindowTexts.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

#include <memory>

using ui::HelpViewer;
using ui::HelpWindow;
using ui::kBuiltInContents;
using ui::kHowToUseHelp;

namespace {

QTextBrowser* BrowserOf(HelpWindow* window)
{
    return window->findChild<QTextBrowser*>(QStringLiteral("Browser"));
}

// A failed check in here records the failure and returns from this helper alone; the calling test
// runs on. An existing file is overwritten, and the bytes are on disk on return, because the QFile
// closes as it goes out of scope.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// The link is relative, so more.html has to lie in the same folder. The word that
// ownHelpFileIsSearched looks for is not on this page, so a hit proves that the link was followed.
const QByteArray kOwnHelp = "<html><head><title>Studio help</title></head><body>"
                            "<h1>Our own help</h1><p>Ask the front desk about zanzibar.</p>"
                            "<p><a href=\"more.html\">More</a></p></body></html>";
const QByteArray kOwnMore = "<html><head><title>More</title></head><body>"
                            "<h1>More of our help</h1><p>The quokka tape lives here.</p>"
                            "</body></html>";

} // namespace

// Qt Test calls init before and cleanup after every test function, and around each row of a
// data-driven one, so each row gets an empty folder and a new viewer. The window is reached
// through the viewer, and its controls through their object names.
class HelpTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void helpFileName_data();
    void helpFileName();
    void helpFileNameFromStartDirectory();
    void contentsShowsContentsPage();
    void helpOnHelpShowsItsTopic();
    void finderOpensTopicFoundInText_data();
    void finderOpensTopicFoundInText();
    void finderWithoutMatchOffersNothing();
    void quitClosesWindow();
    void documentInUse_data();
    void documentInUse();
    void ownHelpFileIsSearched();
    void builtInHelpIsWhole();
    void everyMessageIsExplained_data();
    void everyMessageIsExplained();
    void placedBesideOwner_data();
    void placedBesideOwner();

private:
    // Declared first, so it is destroyed last and outlives the viewer that was given its address.
    QWidget owner_;
    std::unique_ptr<QTemporaryDir> start_;
    std::unique_ptr<HelpViewer> viewer_;
};

void HelpTest::init()
{
    start_ = std::make_unique<QTemporaryDir>();
    QVERIFY(start_->isValid());
    // The viewer gets just a file name, and nothing exists under it yet. A test that writes no
    // TAMREL.HLP therefore sees the built-in help.
    viewer_ = std::make_unique<HelpViewer>(
        &owner_, QString::fromStdString(platform::HelpFileName(start_->path().toStdString())));
}

void HelpTest::cleanup()
{
    viewer_.reset();
}

void HelpTest::helpFileName_data()
{
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("expected");
    QTest::newRow("folder") << "/home/ann/music"
                            << "/home/ann/music/TAMREL.HLP";
    // The root already ends in a separator, so no second one may be added: "/" gives
    // "/TAMREL.HLP", not "//TAMREL.HLP".
    QTest::newRow("root") << "/"
                          << "/TAMREL.HLP";
    QTest::newRow("unknown") << ""
                             << "TAMREL.HLP";
}

void HelpTest::helpFileName()
{
    QFETCH(QString, directory);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(platform::HelpFileName(directory.toStdString())), expected);
}

void HelpTest::helpFileNameFromStartDirectory()
{
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(start_->path()));
    const std::string name = platform::HelpFileNameForCurrentDirectory();
    // The current directory belongs to the whole process, so it is put back before the comparison,
    // which would leave the test on failure.
    QVERIFY(QDir::setCurrent(before));
    // Both sides are made absolute after the switch back. A relative answer would now resolve
    // against the earlier directory and miss the folder, so the name has to be absolute already.
    QCOMPARE(QFileInfo(QString::fromStdString(name)).absoluteFilePath(),
             QFileInfo(start_->filePath(QStringLiteral("TAMREL.HLP"))).absoluteFilePath());
}

void HelpTest::contentsShowsContentsPage()
{
    QVERIFY(viewer_->Window() == nullptr);
    viewer_->Contents();
    HelpWindow* window = viewer_->Window();
    QVERIFY(window != nullptr);
    QVERIFY(window->isVisible());
    QCOMPARE(window->Page(), kBuiltInContents);
    QCOMPARE(BrowserOf(window)->documentTitle(), QStringLiteral("Contents"));
    QVERIFY(window->windowTitle().contains(QStringLiteral("Contents")));

    // The Contents button returns there from any page.
    BrowserOf(window)->setSource(QUrl(QStringLiteral("qrc:/help/format.html")));
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("BtnContents")),
                      Qt::LeftButton);
    QCOMPARE(window->Page(), kBuiltInContents);
    // Going to the contents counts as a step in the history: Back has to return to format.html, so
    // the button may not clear the history.
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("BtnBack")), Qt::LeftButton);
    QCOMPARE(window->Page(), QUrl(QStringLiteral("qrc:/help/format.html")));
}

void HelpTest::helpOnHelpShowsItsTopic()
{
    viewer_->HelpOnHelp();
    HelpWindow* window = viewer_->Window();
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->Page(), kHowToUseHelp);
    QCOMPARE(BrowserOf(window)->documentTitle(), QStringLiteral("How to Use Help"));
    QVERIFY(BrowserOf(window)->toPlainText().contains(QStringLiteral("Search for Help On")));
}

void HelpTest::finderOpensTopicFoundInText_data()
{
    // The expected addresses carry a fragment, so finding the right page is not enough: the finder
    // must list the section. "block alignment" has to offer #accepted in format.html, and
    // "EXTENSIBLE 65534" has to offer #refused on the same page.
    QTest::addColumn<QString>("query");
    QTest::addColumn<QUrl>("topic");
    QTest::newRow("format field") << "block alignment"
                                  << QUrl(QStringLiteral("qrc:/help/format.html#accepted"));
    QTest::newRow("refused format")
        << "EXTENSIBLE 65534" << QUrl(QStringLiteral("qrc:/help/format.html#refused"));
    QTest::newRow("environment") << "tmpdir"
                                 << QUrl(QStringLiteral("qrc:/help/tempdir.html#where"));
    QTest::newRow("exit code") << "64 usage" << QUrl(QStringLiteral("qrc:/help/cli.html#exit"));
    QTest::newRow("help window key")
        << "Alt+Left" << QUrl(QStringLiteral("qrc:/help/howto.html#reading"));
}

void HelpTest::finderOpensTopicFoundInText()
{
    QFETCH(QString, query);
    QFETCH(QUrl, topic);
    viewer_->Finder();
    HelpWindow* window = viewer_->Window();
    QVERIFY(window && window->isVisible());
    auto* finder = window->Finder();
    QVERIFY(finder && finder->isVisible());
    auto* search = finder->findChild<QLineEdit*>(QStringLiteral("SearchText"));
    auto* topics = finder->findChild<QListWidget*>(QStringLiteral("Topics"));
    QVERIFY(search && topics);
    QCOMPARE(topics->count(), window->Index().Topics().size()); // no words: every topic

    QTest::keyClicks(search, query);
    int row = -1;
    for (int i = 0; i < topics->count(); ++i) {
        if (topics->item(i)->data(Qt::UserRole).toUrl() == topic) {
            row = i;
        }
    }
    QVERIFY2(row >= 0, qPrintable(topic.toString()));
    // Without this, a finder that ignored the query and went on listing everything would pass the
    // search above.
    QVERIFY(topics->count() < window->Index().Topics().size());

    // Down in the search field walks the list; Enter displays the topic and closes the finder.
    topics->setCurrentRow(0);
    // One key press per row from the top: a topic in row 2 takes two, one in row 0 takes none.
    for (int i = 0; i < row; ++i) {
        QTest::keyClick(search, Qt::Key_Down);
    }
    QCOMPARE(topics->currentRow(), row);
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(window->Page(), topic);
    QTRY_VERIFY(window->Finder() == nullptr);
}

void HelpTest::finderWithoutMatchOffersNothing()
{
    viewer_->Finder();
    auto* finder = viewer_->Window()->Finder();
    const QUrl before = viewer_->Window()->Page();
    // Two words, so a topic holding just one of them must not be offered.
    QTest::keyClicks(finder->findChild<QLineEdit*>(QStringLiteral("SearchText")),
                     QStringLiteral("pop xylophonic"));
    QCOMPARE(finder->findChild<QListWidget*>(QStringLiteral("Topics"))->count(), 0);
    auto* display = finder->findChild<QPushButton*>(QStringLiteral("BtnDisplay"));
    QVERIFY(!display->isEnabled());
    QTest::mouseClick(finder->findChild<QPushButton*>(QStringLiteral("BtnClose")), Qt::LeftButton);
    QTRY_VERIFY(viewer_->Window()->Finder() == nullptr);
    QCOMPARE(viewer_->Window()->Page(), before);
}

void HelpTest::quitClosesWindow()
{
    viewer_->Quit(); // nothing open: nothing happens
    viewer_->Contents();
    // A QPointer turns null when the window object is destroyed. It is checked straight after Quit
    // with no event loop in between, so Quit has to delete the window at once; hiding it or
    // deferring the deletion would fail.
    QPointer<HelpWindow> window = viewer_->Window();
    QVERIFY(window && window->isVisible());
    viewer_->Quit();
    QVERIFY(window.isNull());
    QVERIFY(viewer_->Window() == nullptr);

    // A later command opens a new window.
    viewer_->Contents();
    QVERIFY(viewer_->Window() && viewer_->Window()->isVisible());
}

void HelpTest::documentInUse_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("own");
    QTest::newRow("no help file") << QByteArray() << false;
    QTest::newRow("HTML help file") << kOwnHelp << true;
    // The length is passed because the data holds zero bytes: without it the array would end
    // before the first one, after 3 of the 8 bytes. The file exists, yet the viewer must fall back
    // on the built-in help.
    QTest::newRow("binary help file") << QByteArray("?_\x03\x00\x10\x00\x00\x00", 8) << false;
}

void HelpTest::documentInUse()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, own);
    const QString name = start_->filePath(QStringLiteral("TAMREL.HLP"));
    if (!file.isNull()) {
        WriteFile(name, file);
    }
    viewer_->Contents();
    HelpWindow* window = viewer_->Window();
    if (own) {
        QCOMPARE(window->Page(), QUrl::fromLocalFile(name));
        QVERIFY(BrowserOf(window)->toPlainText().contains(QStringLiteral("Our own help")));
    } else {
        QCOMPARE(window->Page(), kBuiltInContents);
        QCOMPARE(BrowserOf(window)->documentTitle(), QStringLiteral("Contents"));
    }
}

void HelpTest::ownHelpFileIsSearched()
{
    // No file at first; one put in place meanwhile is used from the next command on.
    viewer_->Contents();
    QCOMPARE(viewer_->Window()->Page(), kBuiltInContents);
    WriteFile(start_->filePath(QStringLiteral("TAMREL.HLP")), kOwnHelp);
    WriteFile(start_->filePath(QStringLiteral("more.html")), kOwnMore);

    viewer_->Finder();
    HelpWindow* window = viewer_->Window();
    QCOMPARE(window->Index().Pages().size(), 2);
    auto* finder = window->Finder();
    auto* search = finder->findChild<QLineEdit*>(QStringLiteral("SearchText"));
    auto* topics = finder->findChild<QListWidget*>(QStringLiteral("Topics"));
    QTest::keyClicks(search, QStringLiteral("quokka"));
    QCOMPARE(topics->count(), 1);
    QCOMPARE(topics->item(0)->text(), QStringLiteral("More of our help"));
    QTest::mouseClick(finder->findChild<QPushButton*>(QStringLiteral("BtnDisplay")),
                      Qt::LeftButton);
    QCOMPARE(window->Page(), QUrl::fromLocalFile(start_->filePath(QStringLiteral("more.html"))));

    // How to use help describes the window, so it comes from the built-in help all the same.
    viewer_->HelpOnHelp();
    // The pointer taken earlier is still good here: the command shows its topic in the open window
    // and does not replace it.
    QCOMPARE(window->Page(), kHowToUseHelp);
}

void HelpTest::builtInHelpIsWhole()
{
    const ui::HelpIndex index(kBuiltInContents);
    QVERIFY2(index.BrokenLinks().isEmpty(), qPrintable(index.BrokenLinks().join(u'\n')));

    // Every page compiled into the program is reached from the contents page.
    QDirIterator pages(QStringLiteral(":/help"), {QStringLiteral("*.html")});
    int count = 0;
    while (pages.hasNext()) {
        // The iterator yields resource paths such as ":/help/format.html"; putting "qrc" in front
        // gives "qrc:/help/format.html", the form in which the index keeps its pages.
        const QUrl page(QStringLiteral("qrc") + pages.next());
        QVERIFY2(index.Pages().contains(page), qPrintable(page.toString()));
        ++count;
    }
    // The loop showed that each compiled page is indexed; equal counts add that the index holds
    // nothing beyond them. The iterator does not enter subfolders, so an indexed page in one would
    // upset this.
    QCOMPARE(index.Pages().size(), count);
    QVERIFY(count >= 10);

    // Each page opens with its title as a heading, so the finder lists it by name, once.
    QSet<QUrl> urls;
    for (const auto& topic : index.Topics()) {
        // Topics may share a page but not an address, fragment included;
        // finderOpensTopicFoundInText relies on this when it looks up a row by address.
        QVERIFY2(!urls.contains(topic.url), qPrintable(topic.url.toString()));
        urls.insert(topic.url);
    }
    for (const QUrl& page : index.Pages()) {
        const bool titled = std::any_of(
            index.Topics().begin(), index.Topics().end(), [&page](const ui::HelpTopic& topic) {
                return topic.url == page && !topic.title.isEmpty();
            });
        QVERIFY2(titled, qPrintable(page.toString()));
    }
}

void HelpTest::everyMessageIsExplained_data()
{
    namespace m = engine::messages;
    namespace r = review::messages;
    QTest::addColumn<QString>("message");
    // The list is kept by hand, so a new message is checked once it is added here. Both namespaces
    // have a kWriteFailed, which the aliases in front keep apart.
    for (const char* text : {m::kOverwriteSource,
                             m::kNotWav,
                             m::kCantOpen,
                             m::kNotCompatible,
                             m::kNoTempSpace,
                             m::kNoTargetSpace,
                             m::kSaveFailed,
                             m::kResultKept,
                             m::kNoMemory,
                             m::kCantCreate,
                             m::kWriteFailed,
                             m::kReadFailed,
                             m::kRestorationNeedsPcm,
                             m::kNoTempFile,
                             m::kBadPassCount,
                             m::kBadParameters,
                             m::kRateTooHigh,
                             m::kTargetNotRegular,
                             m::kTargetNotCreatable,
                             ui::texts::kNoDirectory,
                             ui::texts::kTempDirTooLong.c_str(),
                             ui::texts::kModifyPreset,
                             ui::texts::kNotValidWave,
                             r::kSourceUnreadable,
                             r::kResultUnreadable,
                             r::kLayoutsDiffer,
                             r::kSpanOutside,
                             r::kResultReadOnly,
                             r::kWriteFailed,
                             r::kLabelsNotWritten,
                             r::labels::kNoTabs,
                             r::labels::kBadTimes,
                             r::labels::kBadLabel,
                             r::labels::kEmptySpan,
                             r::labels::kSpanTooFar}) {
        const QString message = QString::fromLatin1(text);
        // The row name is cut to 48 characters on one line. It goes through "%s" because a message
        // may contain placeholders of its own, which addRow would otherwise take for its format.
        QTest::addRow("%s", qPrintable(message.simplified().left(48))) << message;
    }
}

void HelpTest::everyMessageIsExplained()
{
    QFETCH(QString, message);
    const ui::HelpIndex index(kBuiltInContents);
    QString help;
    for (const auto& topic : index.Topics()) {
        help += topic.text + QLatin1Char('\n');
    }
    // The fixed parts of the message, between the places where a path or number goes and the
    // line breaks, each as the help quotes it.
    static const QRegularExpression holes(QStringLiteral("%s|%d|[\\n\\r]+"));
    // A text like 'File "%s" is not a .WAV file.' would be cut into 'File "' and '" is not a .WAV
    // file.'.
    for (const QString& part : message.split(holes, Qt::SkipEmptyParts)) {
        const QString fixed = part.simplified();
        // Scraps of up to three characters, such as a closing quote and full stop, would turn up
        // almost anywhere and prove nothing.
        if (fixed.size() > 3) {
            QVERIFY2(help.contains(fixed), qPrintable(fixed));
        }
    }
}

void HelpTest::placedBesideOwner_data()
{
    // A 1920 x 1080 screen and a help window of 640 x 560 that can narrow to 300, 8 pixels of gap
    // beside the owner's frame.
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<QRect>("placed");
    // The owner ends at 100 + 516 = 616; with the gap the help starts at 624 and ends at 1264,
    // inside the screen. Its top is level with the owner's.
    QTest::newRow("room on the right") << QRect(100, 50, 516, 460) << QRect(624, 50, 640, 560);
    // On the right, 1300 + 516 + 8 = 1824 leaves 96 pixels, too few; on the left the window fits
    // at 1300 - 8 - 640 = 652.
    QTest::newRow("room only on the left") << QRect(1300, 50, 516, 460) << QRect(652, 50, 640, 560);
    // There are 492 pixels free on the left (500 - 8) and 412 on the right (1920 - 1508). Neither
    // takes 640, so the larger side is used and the width becomes 492, still above 300.
    QTest::newRow("neither: narrowed on the left, the wider side")
        << QRect(500, 50, 1000, 460) << QRect(0, 50, 492, 560);
    QTest::newRow("neither: narrowed on the right, the wider side")
        << QRect(420, 50, 1000, 460) << QRect(1428, 50, 492, 560);
    // The 92 pixels on the left and 112 on the right are both below 300, so the window takes its
    // least width at the right edge, 1920 - 300 = 1620, and covers part of the owner.
    QTest::newRow("no room to narrow: at the screen's edge")
        << QRect(100, 50, 1700, 460) << QRect(1620, 50, 300, 560);
    // From 900, a height of 560 would end at 1460, so the top moves up to 1080 - 560 = 520.
    QTest::newRow("low on the screen: moved up")
        << QRect(100, 900, 516, 460) << QRect(624, 520, 640, 560);
}

void HelpTest::placedBesideOwner()
{
    QFETCH(QRect, owner);
    QFETCH(QRect, placed);
    const QRect screen(0, 0, 1920, 1080);
    const QRect place = ui::BesideOwner(screen, owner, QSize(640, 560), 300);
    QCOMPARE(place, placed);
    QVERIFY(screen.contains(place));
}

// QTEST_MAIN creates the QApplication before the test object, which needs it for its widget member
// owner_.
QTEST_MAIN(HelpTest)
#include "HelpTest.moc"

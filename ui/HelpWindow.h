// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Help.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextBrowser;

namespace ui {

// The built-in help document, compiled into the program.
inline const QUrl kBuiltInContents{QStringLiteral("qrc:/help/index.html")};
inline const QUrl kHowToUseHelp{QStringLiteral("qrc:/help/howto.html")};

// One entry of a help document's topic list: a level 1 or 2 heading of one of its pages, with
// the text that follows it up to the next such heading.
struct HelpTopic
{
    QString title; // the heading; a level 2 heading is preceded by its page's level 1 heading
    QUrl url;      // the page, with the heading's anchor as fragment where it has one
    QString text;  // the heading and the plain text under it
};

// The topics of a help document: its contents page and every page reached from there through
// links that stay inside the document (same scheme; for files, the contents page's folder or
// below), each read once, in the order the links are met. Pages are read as HTML whatever their
// names.
class HelpIndex
{
public:
    explicit HelpIndex(const QUrl& contents);

    const QUrl& Contents() const { return contents_; }

    const QList<HelpTopic>& Topics() const { return topics_; }

    const QList<QUrl>& Pages() const { return pages_; }

    // Links to pages of the document that could not be read, as "page -> link".
    const QStringList& BrokenLinks() const { return brokenLinks_; }

    // The topics that hold every word of query in their title or text, letter case aside:
    // those with all the words in their title first, each group in document order. A query
    // without words gives every topic.
    QList<HelpTopic> Find(const QString& query) const;

private:
    void ReadPage(const QUrl& page, QList<QUrl>& queue);
    bool InDocument(const QUrl& url) const;

    QUrl contents_;
    QList<QUrl> pages_;
    QList<HelpTopic> topics_;
    QStringList brokenLinks_;
};

// The "Search for Help On" dialog: a search field over the topics' titles and text, the list
// of matching topics (each item holds its topic's URL as Qt::UserRole data), and Display to open
// one, which closes the dialog.
class TopicFinder : public QDialog
{
    Q_OBJECT

public:
    TopicFinder(const HelpIndex& index, QWidget* helpWindow);

signals:
    void TopicChosen(const QUrl& url);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void SearchTextChange();
    void BtnDisplayClick();

private:
    void Stabilize();

    const HelpIndex& index_;
    QList<HelpTopic> found_;
    QLineEdit* SearchText;
    QListWidget* Topics;
    QLabel* FoundCount;
    QPushButton* BtnDisplay;
    QPushButton* BtnClose;
};

// The help window: a button bar and the page being read. It belongs to the program's window
// and closes with it.
class HelpWindow : public QWidget
{
    Q_OBJECT

public:
    explicit HelpWindow(QWidget* owner);

    // The document to show from now on, named by its contents page; its topics are read again
    // only when it differs from the one shown so far.
    void SetDocument(const QUrl& contents);
    const HelpIndex& Index();

    void ShowContents();
    void ShowTopic(const QUrl& url);
    void ShowHelpOnHelp();
    void ShowFinder(); // over this window, which it blocks while it is open

    // The page shown; empty before the first.
    QUrl Page() const;

    // The open finder, null when none is open.
    TopicFinder* Finder() const { return finder_; }

private slots:
    void BtnContentsClick();
    void BtnSearchClick();
    void BrowserSourceChanged();

private:
    QUrl document_;
    std::unique_ptr<HelpIndex> index_;
    QPointer<TopicFinder> finder_;
    QPushButton* BtnContents;
    QPushButton* BtnSearch;
    QPushButton* BtnBack;
    QPushButton* BtnForward;
    QTextBrowser* Browser;
};

// Where a window of size goes beside owner on screen, all in global coordinates: right of the
// owner where it fits, else left of it; where neither side has room, on the side with more room,
// narrowed to fit down to minimumWidth, and at that side's screen edge past that. Its top is the
// owner's, moved up as far as the screen needs.
QRect BesideOwner(const QRect& screen, const QRect& owner, const QSize& size, int minimumWidth);

// The help commands on Qt: shows the file under the help file name when it is an HTML document,
// else the built-in copy. The help window is made at the first command, owned by owner, and
// closed by Quit or when the viewer goes. Main thread only.
class HelpViewer final : public QObject, public platform::Help
{
public:
    // A child of owner, so it goes with it; it may also be deleted before, closing the window.
    HelpViewer(QWidget* owner, QString helpFileName);
    ~HelpViewer() override;

    void Contents() override;
    void Finder() override;
    void HelpOnHelp() override;
    void Quit() override;

    // Shows a topic of the document: a page with an optional anchor ("parameters.html#shoulders"),
    // found beside the contents page; the contents where the page is not there.
    void Topic(const QString& topic);

    // The document the commands show now: the help file when it is there and readable as HTML
    // (a file with NUL bytes near its start, such as an old binary help file, is not), else the
    // built-in one.
    QUrl Document() const;

    // The open help window; null before the first command and after Quit.
    HelpWindow* Window() const { return window_; }

private:
    HelpWindow& OpenWindow();
    void PlaceBesideOwner(HelpWindow& window) const;

    QPointer<QWidget> owner_;
    QString helpFileName_;
    QPointer<HelpWindow> window_;
};

} // namespace ui

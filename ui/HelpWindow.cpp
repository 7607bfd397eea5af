// SPDX-License-Identifier: GPL-3.0-or-later
#include "HelpWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <utility>

// The resource's initialiser must be named outside any namespace.
static void InitHelpResources()
{
    // Registers the compiled-in help files, which the linker could leave out if they came from a
    // static library.
    Q_INIT_RESOURCE(help);
}

namespace ui {

namespace {

// A document of many pages still reads in a moment; this only bounds a document that links
// to far more pages than any help document has.
constexpr int kMaxPages = 500;

// Bytes looked at to tell an HTML document from a binary file.
constexpr qint64 kSniffBytes = 4096;

// Gives a page's bytes from the compiled-in resources or the disk; nullopt for another scheme, a
// folder or a file that does not open. An empty file counts as read and gives an empty array.
std::optional<QByteArray> ReadResource(const QUrl& url)
{
    QString path;
    if (url.scheme() == QLatin1String("qrc")) {
        // QFile marks resources with a leading colon: qrc:/help/index.html becomes
        // :/help/index.html.
        path = QLatin1Char(':') + url.path();
    } else if (url.isLocalFile()) {
        path = url.toLocalFile();
    } else {
        return std::nullopt;
    }
    QFile file(path);
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

QString DecodeHtml(const QByteArray& bytes)
{
    // A byte order mark or the page's own charset declaration decides; UTF-8 is the fallback.
    const auto encoding = QStringConverter::encodingForHtml(bytes);
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    return decoder.decode(bytes);
}

bool IsPageName(const QUrl& url)
{
    // The path alone is tested, so a fragment does not matter: index.HTM passes, picture.png does
    // not.
    static const QRegularExpression page(QStringLiteral("\\.(html?|hlp)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    return page.match(url.path()).hasMatch();
}

// Folds letter case here, once, because HoldsAll folds just the text it searches. Runs of white
// space separate words, so "  Pass  Count " gives "pass" and "count".
QStringList Words(const QString& query)
{
    static const QRegularExpression separators(QStringLiteral("\\s+"));
    return query.toCaseFolded().split(separators, Qt::SkipEmptyParts);
}

// Expects words already folded by Words. Parts of words match, so "pass" is found in "passes"; an
// empty list is held by any text.
bool HoldsAll(const QString& text, const QStringList& words)
{
    const QString folded = text.toCaseFolded();
    for (const QString& word : words) {
        if (!folded.contains(word)) {
            return false;
        }
    }
    return true;
}

QPushButton* MakeButton(const QString& name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

} // namespace

// Walks the document breadth first: pages are taken from the front of the queue while ReadPage
// adds newly met links at its end. Fragments are removed throughout, so that two anchors of one
// page count as one page.
HelpIndex::HelpIndex(const QUrl& contents)
    : contents_(contents.adjusted(QUrl::RemoveFragment))
{
    QList<QUrl> queue{contents_};
    while (!queue.isEmpty() && pages_.size() < kMaxPages) {
        const QUrl page = queue.takeFirst();
        if (!pages_.contains(page)) {
            ReadPage(page, queue);
        }
    }
}

bool HelpIndex::InDocument(const QUrl& url) const
{
    if (url.scheme() != contents_.scheme() || !IsPageName(url)) {
        return false;
    }
    if (!url.isLocalFile()) {
        return url.host() == contents_.host();
    }
    // The closing slash keeps sibling folders out: with the contents page in /a/help, the path
    // /a/help2/x.html does not start with "/a/help/".
    const QString folder = QFileInfo(contents_.toLocalFile()).absolutePath() + QLatin1Char('/');
    return QFileInfo(url.toLocalFile()).absoluteFilePath().startsWith(folder);
}

void HelpIndex::ReadPage(const QUrl& page, QList<QUrl>& queue)
{
    // An unreadable page is not recorded in pages_. When it is the contents page, the index stays
    // empty.
    const auto bytes = ReadResource(page);
    if (!bytes) {
        return;
    }
    // Recorded before its links are looked at, so a page linking to itself is not queued again.
    pages_.append(page);

    // Serves as an HTML parser here and is not displayed; each heading or paragraph becomes a text
    // block.
    QTextDocument document;
    document.setBaseUrl(page);
    document.setHtml(DecodeHtml(*bytes));
    const QString pageTitle = document.metaInformation(QTextDocument::DocumentTitle);

    // Text before the page's first heading, if any, makes a topic named by the page's title.
    HelpTopic topic{pageTitle, page, QString()};
    QString pageHeading = pageTitle;
    // Stores the topic collected so far, at each new heading and once after the last block. A
    // blank one is dropped, which is what happens at the start of a page that opens with its
    // heading.
    const auto flush = [this, &topic] {
        if (!topic.text.trimmed().isEmpty()) {
            topic.text = topic.text.simplified();
            topics_.append(topic);
        }
    };
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString anchor;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // The first named anchor in the block wins; it matters if the block proves to be a
            // heading.
            if (anchor.isEmpty() && !format.anchorNames().isEmpty()) {
                anchor = format.anchorNames().constFirst();
            }
            if (format.isAnchor() && !format.anchorHref().isEmpty()) {
                // A link such as "#count" resolves to this same page, which is already in pages_
                // and so is not queued.
                const QUrl target = page.resolved(QUrl(format.anchorHref()));
                const QUrl targetPage = target.adjusted(QUrl::RemoveFragment);
                if (InDocument(targetPage) && !pages_.contains(targetPage) &&
                    !queue.contains(targetPage)) {
                    // This read just tells whether the link is broken; the page is read again at
                    // its turn. A failing target enters neither pages_ nor the queue, so each
                    // further link to it is listed as well.
                    if (ReadResource(targetPage)) {
                        queue.append(targetPage);
                    } else {
                        brokenLinks_.append(page.toString() + QStringLiteral(" -> ") +
                                            target.toString());
                    }
                }
            }
        }
        // The level is 0 for ordinary text. Headings below level 2 are treated like paragraphs and
        // join the text of the current topic.
        const int level = block.blockFormat().headingLevel();
        const QString text = block.text().simplified();
        if ((level == 1 || level == 2) && !text.isEmpty()) {
            // Must come before topic is replaced below, or the previous section would be lost.
            flush();
            if (level == 1) {
                pageHeading = text;
            }
            QUrl url = page;
            if (!anchor.isEmpty()) {
                url.setFragment(anchor);
            }
            // Under the page heading "Passes", a level 2 heading "Count" is titled "Passes —
            // Count", so it can be understood alone in the result list. With neither page heading
            // nor page title it stays "Count".
            const QString title = level == 1 || pageHeading.isEmpty()
                                      ? text
                                      : pageHeading + QStringLiteral(" \u2014 ") + text;
            topic = HelpTopic{title, url, text};
        } else {
            topic.text += QLatin1Char(' ') + block.text();
        }
    }
    flush();
}

QList<HelpTopic> HelpIndex::Find(const QString& query) const
{
    const QStringList words = Words(query);
    QList<HelpTopic> inTitle;
    QList<HelpTopic> inText;
    for (const HelpTopic& topic : topics_) {
        // Each topic lands in at most one list. The second test joins title and text, so a query
        // also matches when one word is in the title and another in the text.
        if (HoldsAll(topic.title, words)) {
            inTitle.append(topic);
        } else if (HoldsAll(topic.title + QLatin1Char(' ') + topic.text, words)) {
            inText.append(topic);
        }
    }
    return inTitle + inText;
}

// Keeps a reference to index, not a copy, so the index must still exist whenever a search runs.
TopicFinder::TopicFinder(const HelpIndex& index, QWidget* helpWindow)
    : QDialog(helpWindow)
    , index_(index)
    , SearchText(new QLineEdit(this))
    , Topics(new QListWidget(this))
    , FoundCount(new QLabel(this))
    , BtnDisplay(new QPushButton(tr("&Display"), this))
    , BtnClose(new QPushButton(tr("Close"), this))
{
    setObjectName(QStringLiteral("TopicFinder"));
    setWindowTitle(tr("Search for Help On"));
    SearchText->setObjectName(QStringLiteral("SearchText"));
    SearchText->setClearButtonEnabled(true);
    Topics->setObjectName(QStringLiteral("Topics"));
    FoundCount->setObjectName(QStringLiteral("FoundCount"));
    BtnDisplay->setObjectName(QStringLiteral("BtnDisplay"));
    // Enter in the search field thus opens the selected topic.
    BtnDisplay->setDefault(true);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));

    auto* searchLabel = new QLabel(tr("&Type the words you are looking for:"), this);
    searchLabel->setBuddy(SearchText);
    auto* topicsLabel = new QLabel(tr("&Matching topics:"), this);
    topicsLabel->setBuddy(Topics);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(FoundCount, 1);
    buttons->addWidget(BtnDisplay);
    buttons->addWidget(BtnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(searchLabel);
    layout->addWidget(SearchText);
    layout->addSpacing(6);
    layout->addWidget(topicsLabel);
    layout->addWidget(Topics, 1);
    layout->addLayout(buttons);
    resize(560, 420);

    SearchText->installEventFilter(this);
    connect(SearchText, &QLineEdit::textChanged, this, &TopicFinder::SearchTextChange);
    connect(Topics, &QListWidget::currentRowChanged, this, &TopicFinder::Stabilize);
    connect(Topics, &QListWidget::itemActivated, this, &TopicFinder::BtnDisplayClick);
    connect(BtnDisplay, &QPushButton::clicked, this, &TopicFinder::BtnDisplayClick);
    connect(BtnClose, &QPushButton::clicked, this, &TopicFinder::reject);

    // Connecting fires no signal, so the first search is run by hand; with the field still empty
    // it lists all topics.
    SearchTextChange();
    SearchText->setFocus();
}

bool TopicFinder::eventFilter(QObject* watched, QEvent* event)
{
    // Up and Down in the search field walk the list, so the hand can stay on the keyboard.
    if (watched == SearchText && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
            key == Qt::Key_PageDown) {
            // The list moves its selection while the focus stays in the search field; returning
            // true keeps the field from handling the key too.
            QCoreApplication::sendEvent(Topics, event);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TopicFinder::SearchTextChange()
{
    // Row n of the list stands for found_[n], which BtnDisplayClick relies on, so the two are
    // always refilled together.
    found_ = index_.Find(SearchText->text());
    Topics->clear();
    for (const HelpTopic& topic : std::as_const(found_)) {
        auto* item = new QListWidgetItem(topic.title, Topics);
        item->setData(Qt::UserRole, topic.url);
        item->setToolTip(topic.title);
    }
    if (!found_.isEmpty()) {
        // Selecting the first match lets Display work at once.
        Topics->setCurrentRow(0);
    }
    if (found_.isEmpty()) {
        FoundCount->setText(tr("No topic holds all of these words."));
    } else if (found_.size() == 1) {
        FoundCount->setText(tr("1 topic found"));
    } else {
        FoundCount->setText(tr("%1 topics found").arg(found_.size()));
    }
    // Needed besides the signal: when the list was empty and stays empty, the current row does not
    // change, and the button would keep its former state.
    Stabilize();
}

void TopicFinder::BtnDisplayClick()
{
    const int row = Topics->currentRow();
    // Activating a list item leads here as well, without passing through the button's enabled
    // state.
    if (row < 0 || row >= found_.size()) {
        return;
    }
    const QUrl url = found_.at(row).url;
    // Closing first takes the modal dialog out of the way before the page is shown.
    // WA_DeleteOnClose deletes it later, from the event loop, so the signal can still be sent.
    accept();
    emit TopicChosen(url);
}

void TopicFinder::Stabilize()
{
    BtnDisplay->setEnabled(Topics->currentRow() >= 0);
}

HelpWindow::HelpWindow(QWidget* owner)
    : QWidget(owner, Qt::Window)
    , BtnContents(MakeButton(QStringLiteral("BtnContents"), tr("&Contents"), this))
    , BtnSearch(MakeButton(QStringLiteral("BtnSearch"), tr("&Search..."), this))
    , BtnBack(MakeButton(QStringLiteral("BtnBack"), tr("&Back"), this))
    , BtnForward(MakeButton(QStringLiteral("BtnForward"), tr("&Forward"), this))
    , Browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(tr("Tamrel Help"));
    Browser->setObjectName(QStringLiteral("Browser"));
    // Links that are neither file nor qrc open in the desktop's own browser instead of this
    // window.
    Browser->setOpenExternalLinks(true);
    Browser->document()->setDocumentMargin(10);
    // Before the first page there is no history; after that the browser's signals connected below
    // set both buttons.
    BtnBack->setEnabled(false);
    BtnForward->setEnabled(false);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(4);
    bar->addWidget(BtnContents);
    bar->addWidget(BtnSearch);
    bar->addWidget(BtnBack);
    bar->addWidget(BtnForward);
    bar->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    layout->addLayout(bar);
    layout->addWidget(Browser, 1);
    resize(640, 560);

    connect(BtnContents, &QPushButton::clicked, this, &HelpWindow::BtnContentsClick);
    connect(BtnSearch, &QPushButton::clicked, this, &HelpWindow::BtnSearchClick);
    connect(BtnBack, &QPushButton::clicked, Browser, &QTextBrowser::backward);
    connect(BtnForward, &QPushButton::clicked, Browser, &QTextBrowser::forward);
    connect(Browser, &QTextBrowser::backwardAvailable, BtnBack, &QPushButton::setEnabled);
    connect(Browser, &QTextBrowser::forwardAvailable, BtnForward, &QPushButton::setEnabled);
    connect(Browser, &QTextBrowser::sourceChanged, this, &HelpWindow::BrowserSourceChanged);
}

void HelpWindow::SetDocument(const QUrl& contents)
{
    const QUrl document = contents.adjusted(QUrl::RemoveFragment);
    // Compared without fragments, so repeated help commands on one document keep its index,
    // history and open finder.
    if (document == document_) {
        return;
    }
    document_ = document;
    // The new document's pages are not read here but at the next call of Index, which a search
    // makes.
    index_.reset();
    if (finder_) {
        finder_->close();
    }
    // Empties Back and Forward; the page on view stays until another is shown.
    Browser->clearHistory();
}

const HelpIndex& HelpWindow::Index()
{
    if (!index_) {
        index_ = std::make_unique<HelpIndex>(document_);
    }
    return *index_;
}

void HelpWindow::ShowContents()
{
    ShowTopic(document_);
}

void HelpWindow::ShowTopic(const QUrl& url)
{
    // Every page of a help document is HTML, the help file's own odd name included.
    Browser->setSource(url, QTextDocument::HtmlResource);
}

QUrl HelpWindow::Page() const
{
    return Browser->source();
}

void HelpWindow::ShowHelpOnHelp()
{
    ShowTopic(kHowToUseHelp);
}

void HelpWindow::ShowFinder()
{
    if (!finder_) {
        // The first search on a document builds its index here. finder_ becomes null by itself
        // once the closed dialog is deleted, so a later call makes a fresh one; a finder still
        // open is just brought to the front.
        finder_ = new TopicFinder(Index(), this);
        finder_->setAttribute(Qt::WA_DeleteOnClose);
        finder_->setWindowModality(Qt::WindowModal);
        connect(finder_, &TopicFinder::TopicChosen, this, &HelpWindow::ShowTopic);
    }
    finder_->show();
    finder_->raise();
    finder_->activateWindow();
}

void HelpWindow::BtnContentsClick()
{
    ShowContents();
}

void HelpWindow::BtnSearchClick()
{
    ShowFinder();
}

void HelpWindow::BrowserSourceChanged()
{
    const QString title = Browser->documentTitle();
    setWindowTitle(title.isEmpty() ? tr("Tamrel Help") : tr("Tamrel Help - %1").arg(title));
}

HelpViewer::HelpViewer(QWidget* owner, QString helpFileName)
    : QObject(owner)
    , owner_(owner)
    , helpFileName_(std::move(helpFileName))
{
    // Must run before any qrc:/help/ page is asked for.
    InitHelpResources();
}

HelpViewer::~HelpViewer()
{
    // The owner may already have deleted the window, its child; window_ is then null and the
    // delete does nothing.
    delete window_.data();
}

QUrl HelpViewer::Document() const
{
    const QFileInfo info(helpFileName_);
    if (helpFileName_.isEmpty() || !info.isFile()) {
        return kBuiltInContents;
    }
    QFile file(info.absoluteFilePath());
    // One NUL byte among the first 4096 rules the file out. That includes HTML saved as UTF-16,
    // whose plain letters contain NUL bytes.
    if (!file.open(QIODevice::ReadOnly) || file.peek(kSniffBytes).contains('\0')) {
        return kBuiltInContents;
    }
    return QUrl::fromLocalFile(info.absoluteFilePath());
}

QRect BesideOwner(const QRect& screen, const QRect& owner, const QSize& size, int minimumWidth)
{
    constexpr int kGap = 8;
    // QRect's right() is the last column inside, not one past it. On a screen of columns 0 to 1919
    // with the owner on 100 to 899, roomRight is 1919 - 899 - 8 = 1012 and roomLeft is 92. A 640
    // wide window then goes right, at 899 + 1 + 8 = 908.
    const int roomRight = screen.right() - owner.right() - kGap;
    const int roomLeft = owner.left() - screen.left() - kGap;
    const bool right =
        size.width() <= roomRight || (size.width() > roomLeft && roomRight >= roomLeft);
    const int room = right ? roomRight : roomLeft;
    // With 312 free on the right and 292 on the left, a 640 wide window becomes 312 wide; a
    // minimum of 400 makes it 400 and it overlaps the owner. The inner min keeps clamp's lower
    // bound from exceeding its upper one, and room may be negative.
    const int width = std::clamp(room, std::min(minimumWidth, size.width()), size.width());
    const int left = right ? std::min(owner.right() + 1 + kGap, screen.right() + 1 - width)
                           : std::max(owner.left() - kGap - width, screen.left());
    // Limiting the height first keeps the upper bound in the next line from falling above the
    // screen's top. On rows 0 to 1079, a 560 high window beside an owner at 700 moves up to 520.
    const int height = std::min(size.height(), screen.height());
    const int top = std::clamp(owner.top(), screen.top(), screen.bottom() + 1 - height);
    return QRect(left, top, width, height);
}

void HelpViewer::PlaceBesideOwner(HelpWindow& window) const
{
    // Beside the program's window, so that both can be seen.
    if (!owner_ || !owner_->isVisible() || owner_->screen() == nullptr) {
        return;
    }
    // The available geometry leaves out task bars, and the frame geometry includes the owner's
    // borders. The help window has not been shown yet, so its own borders are not counted.
    const QRect place = BesideOwner(owner_->screen()->availableGeometry(),
                                    owner_->frameGeometry(),
                                    window.size(),
                                    window.minimumSizeHint().width());
    window.resize(place.size());
    window.move(place.topLeft());
}

HelpWindow& HelpViewer::OpenWindow()
{
    // Placed just once, when made. Closing the window hides it without deleting it, so it comes
    // back where the user left it.
    if (!window_) {
        window_ = new HelpWindow(owner_);
        PlaceBesideOwner(*window_);
    }
    // The file is looked for at every command, as it may have come or gone meanwhile.
    window_->SetDocument(Document());
    window_->show();
    window_->raise();
    window_->activateWindow();
    return *window_;
}

void HelpViewer::Contents()
{
    OpenWindow().ShowContents();
}

void HelpViewer::Finder()
{
    HelpWindow& window = OpenWindow();
    // A new window has no page yet, and the finder would open over a blank one.
    if (window.Page().isEmpty()) {
        window.ShowContents();
    }
    window.ShowFinder();
}

void HelpViewer::HelpOnHelp()
{
    OpenWindow().ShowHelpOnHelp();
}

void HelpViewer::Topic(const QString& topic)
{
    HelpWindow& window = OpenWindow();
    // The topic replaces the last part of the contents page's path: "parameters.html#shoulders"
    // against qrc:/help/index.html gives qrc:/help/parameters.html#shoulders.
    const QUrl url = Document().resolved(QUrl(topic));
    // The local path carries no anchor, so the test is for the page's file; an unknown anchor
    // still shows its page. Built-in pages are not tested.
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile())) {
        window.ShowContents();
    } else {
        window.ShowTopic(url);
    }
}

void HelpViewer::Quit()
{
    // This sets window_ to null, so a later command makes and places a new window.
    delete window_.data();
}

} // namespace ui

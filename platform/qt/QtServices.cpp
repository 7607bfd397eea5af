// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtServices.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include <condition_variable>
#include <mutex>
#include <optional>

namespace platform::qt {

namespace {

// Marks the boxes shown for a worker, so that CloseWorkerMessages finds exactly those.
constexpr const char* kWorkerMessage = "tamrelWorkerMessage";

constexpr const char* kCaption = "Tamrel";

// The answer given to a worker's box that was closed without a button: a question is declined.
MessageAnswer DismissedAnswer(MessageIcon icon)
{
    return icon == MessageIcon::Question ? MessageAnswer::No : MessageAnswer::Ok;
}

MessageAnswer AnswerOf(const QMessageBox& box, MessageIcon icon)
{
    if (icon != MessageIcon::Question) {
        return MessageAnswer::Ok;
    }
    const QAbstractButton* clicked = box.clickedButton();
    return clicked != nullptr && clicked == box.button(QMessageBox::Yes) ? MessageAnswer::Yes
                                                                         : MessageAnswer::No;
}

QMessageBox*
MakeBox(const std::string& text, const std::string& detail, MessageIcon icon, QWidget* owner)
{
    QMessageBox::Icon shown = QMessageBox::Critical;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (icon) {
    case MessageIcon::Error:
        shown = QMessageBox::Critical;
        break;
    case MessageIcon::Information:
        shown = QMessageBox::Information;
        break;
    case MessageIcon::Question:
        shown = QMessageBox::Question;
        buttons = QMessageBox::Yes | QMessageBox::No;
        break;
    case MessageIcon::Warning:
        shown = QMessageBox::Warning;
        break;
    }
    // The message texts end lines the DOS way in places; a lone carriage return would show as a
    // stray glyph, while the line feeds already break the lines.
    QString shownText = QString::fromStdString(text);
    shownText.remove(QLatin1Char('\r'));
    auto* box = new QMessageBox(shown, QString::fromLatin1(kCaption), shownText, buttons, owner);
    if (!detail.empty()) {
        box->setInformativeText(QString::fromStdString(detail));
    }
    if (icon == MessageIcon::Question) {
        box->setDefaultButton(QMessageBox::Yes);
    }
    return box;
}

// One worker's wait for the answer to its box.
struct PendingAnswer
{
    std::mutex guard;
    std::condition_variable given;
    std::optional<MessageAnswer> answer;

    // The first answer counts: a box that is answered and then destroyed gives only one.
    void Give(MessageAnswer value)
    {
        std::lock_guard lock(guard);
        if (!answer) {
            answer = value;
            given.notify_all();
        }
    }

    MessageAnswer Wait()
    {
        std::unique_lock lock(guard);
        given.wait(lock, [this] { return answer.has_value(); });
        return *answer;
    }
};

} // namespace

QtServices::QtServices()
    : mainThreadContext_(std::make_unique<QObject>())
{
    Q_ASSERT(QCoreApplication::instance() != nullptr);
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
}

QtServices::~QtServices() = default;

void QtServices::SetOwner(QWidget* owner)
{
    owner_ = owner;
}

QWidget* QtServices::Owner() const
{
    return owner_ ? owner_.data() : QApplication::activeWindow();
}

void QtServices::RunOnMainThread(const std::function<void()>& work)
{
    if (QThread::currentThread() == mainThreadContext_->thread()) {
        // Queuing to ourselves and waiting could never end.
        work();
        return;
    }
    // The worker blocks here until the GUI thread has run the work; the GUI thread is not held
    // up, it runs the call from its event loop (or any nested one, such as a modal dialog's).
    QMetaObject::invokeMethod(
        mainThreadContext_.get(), [&work] { work(); }, Qt::BlockingQueuedConnection);
}

void QtServices::PostToMainThread(std::function<void()> work)
{
    if (QThread::currentThread() == mainThreadContext_->thread()) {
        // As RunOnMainThread does here: what the GUI thread runs next must come after this.
        work();
        return;
    }
    // Queued calls to one object are delivered in order, the blocking ones among them.
    QMetaObject::invokeMethod(mainThreadContext_.get(), std::move(work), Qt::QueuedConnection);
}

MessageAnswer
QtServices::ShowMessage(const std::string& text, const std::string& detail, MessageIcon icon)
{
    if (QThread::currentThread() == mainThreadContext_->thread()) {
        std::unique_ptr<QMessageBox> box(MakeBox(text, detail, icon, Owner()));
        box->exec();
        return AnswerOf(*box, icon);
    }
    auto pending = std::make_shared<PendingAnswer>();
    const bool posted = QMetaObject::invokeMethod(
        mainThreadContext_.get(),
        [this, text, detail, icon, pending] {
            QMessageBox* box = MakeBox(text, detail, icon, Owner());
            box->setWindowModality(Qt::NonModal);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setProperty(kWorkerMessage, true);
            QObject::connect(box, &QDialog::finished, box, [box, icon, pending] {
                pending->Give(AnswerOf(*box, icon));
            });
            // A box taken down with its owner still answers, so the worker never waits forever.
            QObject::connect(box, &QObject::destroyed, [icon, pending] {
                pending->Give(DismissedAnswer(icon));
            });
            box->show();
        },
        Qt::QueuedConnection);
    if (!posted) {
        return DismissedAnswer(icon);
    }
    // Only this worker waits; the user answers at leisure while the window keeps working.
    return pending->Wait();
}

void CloseWorkerMessages()
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        auto* box = qobject_cast<QMessageBox*>(window);
        if (box != nullptr && box->property(kWorkerMessage).toBool() && box->isVisible()) {
            box->reject();
        }
    }
}

} // namespace platform::qt

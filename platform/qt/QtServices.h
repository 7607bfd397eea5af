// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Services.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace platform::qt {

// The services on Qt Widgets, for the window program. Construct and install on the GUI thread
// after the QApplication; it must outlive every job that may call it.
//
// Main-thread work from a worker runs through a blocking queued call, so only the worker waits
// and the GUI keeps handling events. A worker's message box is shown on the GUI thread without
// modality, standing over the owner window: the window stays usable (Abort among others) while
// only the worker waits for the answer. On the GUI thread itself a message box is modal.
class QtServices : public Services
{
public:
    QtServices();
    ~QtServices() override;
    QtServices(const QtServices&) = delete;
    QtServices& operator=(const QtServices&) = delete;

    // The window that message boxes stand over; none means the active window. GUI thread.
    void SetOwner(QWidget* owner);

    void RunOnMainThread(const std::function<void()>& work) override;
    void PostToMainThread(std::function<void()> work) override;
    using Services::ShowMessage;
    // The detail is the box's informative text, under the message.
    MessageAnswer
    ShowMessage(const std::string& text, const std::string& detail, MessageIcon icon) override;

private:
    QWidget* Owner() const;

    std::unique_ptr<QObject> mainThreadContext_; // lives on the GUI thread; receives the calls
    QPointer<QWidget> owner_;
};

// Closes every worker's message box that is still up, each answered as if dismissed: No for a
// question, OK otherwise. GUI thread. The window uses it when it must end a job without waiting
// for the user.
void CloseWorkerMessages();

} // namespace platform::qt

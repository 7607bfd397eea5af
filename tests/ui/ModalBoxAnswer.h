// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QObject>
#include <QTimer>

#include <memory>

namespace testing_support {

// What a message box showed before the test answered it.
struct SeenMessage
{
    QString title;
    QString text;
    QString detail; // the line under the text
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool shown = false;
};

// Answers the next modal message box as soon as it is up, recording what it showed. The box runs
// its own event loop inside the call that opens it, so the answer has to come from a timer; it
// gives up after a few seconds so that a box that never comes fails the test.
inline void AnswerNextMessageBox(SeenMessage& seen,
                                 QMessageBox::StandardButton answer = QMessageBox::Ok)
{
    auto* timer = new QTimer;
    auto deadline = std::make_shared<QDeadlineTimer>(5000);
    QObject::connect(timer, &QTimer::timeout, [timer, deadline, answer, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr && !deadline->hasExpired()) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        if (box != nullptr) {
            seen = {box->windowTitle(), box->text(), box->informativeText(), box->icon(), true};
            box->button(answer)->click();
        }
    });
    timer->start(5);
}

} // namespace testing_support

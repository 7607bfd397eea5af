// SPDX-License-Identifier: GPL-3.0-or-later
// Main-thread work through the window's services: work posted by a worker runs on the GUI thread
// in the order given, work waited for among it, and work posted on the GUI thread runs at once.

#include "platform/qt/QtServices.h"

#include <QApplication>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

class QtServicesTest : public QObject
{
    Q_OBJECT

private slots:
    void workerWorkRunsInOrderOnTheGuiThread();
    void workPostedOnTheGuiThreadRunsAtOnce();
};

void QtServicesTest::workerWorkRunsInOrderOnTheGuiThread()
{
    platform::qt::QtServices services;
    QThread* const gui = QThread::currentThread();
    std::vector<int> ran;
    std::atomic<bool> offGuiThread{false};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 200; ++i) {
            const auto record = [&, i] {
                offGuiThread = offGuiThread || QThread::currentThread() != gui;
                ran.push_back(i);
            };
            if (i % 10 == 9) {
                services.RunOnMainThread(record);
            } else {
                services.PostToMainThread(record);
            }
        }
        done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done.load(), 10000);
    worker.join();
    QTRY_COMPARE(ran.size(), std::size_t{200});
    for (int i = 0; i < 200; ++i) {
        QCOMPARE(ran[static_cast<std::size_t>(i)], i);
    }
    QVERIFY(!offGuiThread.load());
}

void QtServicesTest::workPostedOnTheGuiThreadRunsAtOnce()
{
    platform::qt::QtServices services;
    std::vector<int> ran;
    services.PostToMainThread([&] { ran.push_back(1); });
    services.RunOnMainThread([&] { ran.push_back(2); });
    QCOMPARE(ran, (std::vector<int>{1, 2}));
}

QTEST_MAIN(QtServicesTest)
#include "QtServicesTest.moc"

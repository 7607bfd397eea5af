// SPDX-License-Identifier: GPL-3.0-or-later
// Work handed to the main thread: it runs there, and each worker goes on only once its own work
// has run, whether the main thread answers at once or only after the worker has fallen asleep.

#include "platform/MainThreadQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

struct QueueCase
{
    const char* name;
    int workers;
    int postingsEach;
    std::chrono::microseconds mainThreadDelay; // before each turn of the main thread's loop
};

void PrintTo(const QueueCase& c, std::ostream* os)
{
    *os << c.name;
}

class QueueHandshake : public testing::TestWithParam<QueueCase>
{
};

TEST_P(QueueHandshake, EachWorkerGoesOnOnlyAfterItsWorkRanOnTheMainThread)
{
    const QueueCase& c = GetParam();
    platform::MainThreadQueue queue;
    const std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<int> finished{0};
    std::atomic<int> offMainThread{0};
    std::atomic<int> returnedEarly{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < c.workers; ++w) {
        workers.emplace_back([&] {
            for (int i = 0; i < c.postingsEach; ++i) {
                bool ran = false;
                queue.RunAndWait([&] {
                    offMainThread += std::this_thread::get_id() != mainThread;
                    ran = true;
                });
                returnedEarly += !ran;
            }
            ++finished;
        });
    }
    while (finished.load() < c.workers) {
        std::this_thread::sleep_for(c.mainThreadDelay);
        queue.RunPending(std::chrono::milliseconds(5));
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(offMainThread.load(), 0);
    EXPECT_EQ(returnedEarly.load(), 0);
}

// A main thread that waits several times the workers' poll before it turns to them makes them
// sleep and be woken; one that never pauses answers most of them while they poll.
INSTANTIATE_TEST_SUITE_P(
    Platform,
    QueueHandshake,
    testing::Values(
        QueueCase{"OneWorkerPromptMainThread", 1, 2000, std::chrono::microseconds(0)},
        QueueCase{"OneWorkerSlowMainThread", 1, 20, platform::MainThreadQueue::kPollFor * 20},
        QueueCase{"FourWorkersPromptMainThread", 4, 500, std::chrono::microseconds(0)},
        QueueCase{"FourWorkersSlowMainThread", 4, 10, platform::MainThreadQueue::kPollFor * 20}),
    [](const auto& info) { return std::string(info.param.name); });

// Posted work does not hold its worker up, yet runs on the main thread in the order it was handed
// over, work waited for included.
TEST(MainThreadQueue, PostedWorkRunsInOrderWithWorkWaitedFor)
{
    platform::MainThreadQueue queue;
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<int> ran;
    std::atomic<bool> offMainThread{false};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 300; ++i) {
            const auto record = [&, i] {
                offMainThread = offMainThread || std::this_thread::get_id() != mainThread;
                ran.push_back(i);
            };
            if (i % 10 == 9) {
                queue.RunAndWait(record);
            } else {
                queue.Post(record);
            }
        }
        done = true;
    });
    while (!done.load()) {
        queue.RunPending(std::chrono::milliseconds(1));
    }
    worker.join();
    queue.RunPending(std::chrono::milliseconds(0));
    std::vector<int> expected(300);
    for (int i = 0; i < 300; ++i) {
        expected[static_cast<std::size_t>(i)] = i;
    }
    EXPECT_EQ(ran, expected);
    EXPECT_FALSE(offMainThread.load());
}

TEST(MainThreadQueue, OnTheMainThreadWorkRunsAtOnce)
{
    platform::MainThreadQueue queue;
    bool ran = false;
    queue.RunAndWait([&] { ran = true; });
    EXPECT_TRUE(ran);
    bool posted = false;
    queue.Post([&] { posted = true; });
    EXPECT_TRUE(posted);
    EXPECT_FALSE(queue.RunPending(std::chrono::milliseconds(1))) << "nothing was queued";
}

} // namespace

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

TEST(MainThreadQueue, OnTheMainThreadWorkRunsAtOnce)
{
    platform::MainThreadQueue queue;
    bool ran = false;
    queue.RunAndWait([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_FALSE(queue.RunPending(std::chrono::milliseconds(1))) << "nothing was queued";
}

} // namespace

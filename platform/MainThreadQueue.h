// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

// Work that worker threads hand to the main thread of a program without an event loop of its
// own (the command-line tool, tests). The thread that constructs the queue is its main thread.
class MainThreadQueue
{
public:
    MainThreadQueue();

    // Queues work and waits until the main thread has run it. On the main thread itself the
    // work runs at once, since waiting there could never end.
    void RunAndWait(const std::function<void()>& work);

    // Main thread: runs the queued work, waiting up to `wait` for some to arrive. Returns
    // whether anything ran.
    bool RunPending(std::chrono::milliseconds wait);

private:
    struct Item
    {
        const std::function<void()>* work;
        bool done = false;
    };

    std::thread::id mainThread_;
    std::mutex guard_;
    std::condition_variable arrived_;
    std::condition_variable finished_;
    std::deque<Item*> items_;
};

} // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

// Work that worker threads hand to the main thread of a program without an event loop of its
// own (the command-line tool, tests). The thread that constructs the queue is its main thread.
class MainThreadQueue
{
public:
    MainThreadQueue();
    ~MainThreadQueue();
    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;

    // Queues work and waits until the main thread has run it. On the main thread itself the
    // work runs at once, since waiting there could never end. The caller first polls for a
    // moment (kPollFor), yielding its processor, and sleeps only when the main thread is slow
    // to answer: a main thread that is idle on another processor answers well within that, and
    // a worker woken from a sleep would pay the wake-up on top of the main thread's.
    void RunAndWait(const std::function<void()>& work);

    static constexpr std::chrono::microseconds kPollFor{100};

    // Queues work for the main thread and returns at once; on the main thread itself the work
    // runs at once. Work runs in the order it was queued, whichever of the two queued it.
    void Post(std::function<void()> work);

    // Main thread: runs the queued work, waiting up to `wait` for some to arrive. Returns
    // whether anything ran.
    bool RunPending(std::chrono::milliseconds wait);

private:
    // Work that a worker waits for (the worker's own) or work posted (the queue's).
    struct Item
    {
        const std::function<void()>* work = nullptr;
        std::function<void()> posted;
        std::atomic<bool> done{false}; // set under guard_, read without it while polling
    };

    std::thread::id mainThread_;
    std::mutex guard_;
    std::condition_variable arrived_;
    std::condition_variable finished_;
    std::deque<Item*> items_;
};

} // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainThreadQueue.h"

namespace platform {

MainThreadQueue::MainThreadQueue()
    : mainThread_(std::this_thread::get_id())
{}

void MainThreadQueue::RunAndWait(const std::function<void()>& work)
{
    if (std::this_thread::get_id() == mainThread_) {
        work();
        return;
    }
    Item item{&work};
    std::unique_lock lock(guard_);
    items_.push_back(&item);
    arrived_.notify_one();
    // The worker waits here by design: its status must be shown before it goes on.
    finished_.wait(lock, [&] { return item.done; });
}

bool MainThreadQueue::RunPending(std::chrono::milliseconds wait)
{
    std::unique_lock lock(guard_);
    if (!arrived_.wait_for(lock, wait, [this] { return !items_.empty(); })) {
        return false;
    }
    while (!items_.empty()) {
        Item* item = items_.front();
        items_.pop_front();
        lock.unlock();
        (*item->work)();
        lock.lock();
        item->done = true;
        finished_.notify_all();
    }
    return true;
}

} // namespace platform

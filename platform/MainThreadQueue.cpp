// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainThreadQueue.h"

namespace platform {

MainThreadQueue::MainThreadQueue()
    : mainThread_(std::this_thread::get_id())
{}

MainThreadQueue::~MainThreadQueue()
{
    // Posted work that never ran; work waited for cannot be left, its worker would still wait.
    for (Item* item : items_) {
        if (item->work == nullptr) {
            delete item;
        }
    }
}

void MainThreadQueue::RunAndWait(const std::function<void()>& work)
{
    if (std::this_thread::get_id() == mainThread_) {
        work();
        return;
    }
    Item item;
    item.work = &work;
    {
        std::lock_guard lock(guard_);
        items_.push_back(&item);
    }
    // Outside the lock, so that the main thread does not wake only to wait for it.
    arrived_.notify_one();
    // The worker waits here by design: its status must be shown before it goes on.
    const auto pollUntil = std::chrono::steady_clock::now() + kPollFor;
    while (!item.done.load(std::memory_order_acquire)) {
        if (std::chrono::steady_clock::now() >= pollUntil) {
            std::unique_lock lock(guard_);
            finished_.wait(lock, [&] { return item.done.load(std::memory_order_relaxed); });
            return;
        }
        std::this_thread::yield();
    }
}

void MainThreadQueue::Post(std::function<void()> work)
{
    if (std::this_thread::get_id() == mainThread_) {
        work();
        return;
    }
    auto item = std::make_unique<Item>();
    item->posted = std::move(work);
    {
        std::lock_guard lock(guard_);
        items_.push_back(item.release());
    }
    arrived_.notify_one();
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
        if (item->work == nullptr) {
            // Posted: nobody waits for it.
            const std::unique_ptr<Item> posted(item);
            posted->posted();
            lock.lock();
            continue;
        }
        (*item->work)();
        lock.lock();
        // Under the lock, so that a worker about to sleep sees it or is woken; the item is the
        // worker's and may be gone as soon as it is marked done.
        item->done.store(true, std::memory_order_release);
        lock.unlock();
        finished_.notify_all();
        lock.lock();
    }
    return true;
}

} // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
#include "Thread.h"

#include "Services.h"

#include <condition_variable>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

namespace platform {

namespace {

// Start launches Run on a new thread, and Run calls Execute, while these process-wide variables
// count the workers so that WaitForAll can sleep until none is left. They live outside the objects
// because a self-freeing one is deleted before its count is given back.
std::mutex liveGuard;
std::condition_variable liveChanged;
int liveThreads = 0;

int NiceValue(ThreadPriority priority)
{
    switch (priority) {
    case ThreadPriority::Idle:
        return 19;
    case ThreadPriority::Lowest:
        return 10;
    case ThreadPriority::Lower:
        return 5;
    case ThreadPriority::Normal:
        return 0;
    case ThreadPriority::Higher:
        return -5;
    case ThreadPriority::Highest:
        return -10;
    }
    return 0;
}

} // namespace

Thread::Thread() = default;

Thread::~Thread()
{
    if (thread_.joinable()) {
        thread_.join();
    }
}

void Thread::Start()
{
    {
        // Counted before the thread exists, so a WaitForAll after Start cannot see zero too early.
        std::lock_guard lock(liveGuard);
        ++liveThreads;
    }
    services_ = ThreadServices();
    std::lock_guard lock(startGuard_);
    thread_ = std::thread([this] { Run(); });
}

void Thread::Run()
{
    osThreadId_.store(static_cast<int>(::gettid()));
    // A priority set before the id was stored was only remembered, so it takes effect here.
    ApplyPriority();
    std::optional<ThreadServicesScope> services;
    if (services_ != nullptr) {
        services.emplace(*services_);
    }
    Execute();
    if (freeOnTerminate_) {
        {
            // A short Execute can end before Start has assigned thread_, so detach waits for the
            // lock. Once detached, the destructor finds nothing to join; a thread cannot join
            // itself.
            std::lock_guard lock(startGuard_);
            thread_.detach();
        }
        delete this;
    }
    std::lock_guard lock(liveGuard);
    --liveThreads;
    liveChanged.notify_all();
}

void Thread::SetPriority(ThreadPriority priority)
{
    priority_.store(priority);
    ApplyPriority();
}

void Thread::ApplyPriority()
{
    const int tid = osThreadId_.load();
    // Zero means not yet running; setpriority would take it as the calling thread.
    if (tid != 0) {
        // Failure (raising priority without privileges) leaves the thread as it was.
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), NiceValue(priority_.load()));
    }
}

void Thread::WaitFor()
{
    if (thread_.joinable()) {
        thread_.join();
    }
}

void Thread::WaitForAll()
{
    std::unique_lock lock(liveGuard);
    liveChanged.wait(lock, [] { return liveThreads == 0; });
}

void Thread::Synchronize(const std::function<void()>& work)
{
    CurrentServices().RunOnMainThread(work);
}

void Thread::Queue(std::function<void()> work)
{
    CurrentServices().PostToMainThread(std::move(work));
}

} // namespace platform

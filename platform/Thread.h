// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

class Services;

enum class ThreadPriority
{
    Idle,
    Lowest,
    Lower,
    Normal,
    Higher,
    Highest,
};

// A worker thread with a termination request, synchronised calls into the main thread and,
// optionally, an object that frees itself once Execute has returned. The most-derived class
// calls Start() as the last step of its constructor, so Execute never sees a half-built object.
class Thread
{
public:
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Asks Execute to stop; Execute decides where it looks. Any thread.
    void Terminate() { terminated_.store(true); }

    bool Terminated() const { return terminated_.load(); }

    // A best-effort scheduling hint; priorities above Normal need privileges. Any thread.
    void SetPriority(ThreadPriority priority);

    ThreadPriority Priority() const { return priority_.load(); }

    // Waits for Execute to return. Only for a thread that does not free itself.
    void WaitFor();

    // Waits until every thread started in this process has ended, self-freeing ones included,
    // so that the program can end without a worker still running.
    static void WaitForAll();

protected:
    Thread();

    // Set before Start(): the object deletes itself when Execute returns, and its creator must
    // not touch it after the last thing Execute hands over.
    void SetFreeOnTerminate(bool free) { freeOnTerminate_ = free; }

    bool FreeOnTerminate() const { return freeOnTerminate_; }

    // Starts Execute on a new thread, which sees the calling thread's own services, if any
    // (ThreadServicesScope), for its whole life.
    void Start();
    virtual void Execute() = 0;

    // Runs work on the main thread through this thread's services (CurrentServices); the worker
    // waits.
    void Synchronize(const std::function<void()>& work);
    // Queues work for the main thread the same way and goes on at once.
    void Queue(std::function<void()> work);

private:
    void Run();
    void ApplyPriority();

    std::thread thread_;
    std::mutex startGuard_; // held while Start() stores thread_, which Run() may detach
    std::atomic<bool> terminated_{false};
    std::atomic<ThreadPriority> priority_{ThreadPriority::Normal};
    std::atomic<int> osThreadId_{0};
    bool freeOnTerminate_ = false;
    Services* services_ = nullptr; // the starting thread's own services, kept for this one
};

} // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>

namespace platform {

enum class MessageIcon
{
    Error,
    Information,
    Question, // asks Yes or No
    Warning,
};

enum class MessageAnswer
{
    Ok,
    Yes,
    No,
};

// What the engine needs of the application around it: running work on the main thread and
// showing message boxes captioned "Tamrel". The window installs a Qt implementation, the
// command-line tool a console one, tests a scripted one.
class Services
{
public:
    virtual ~Services() = default;

    // Runs work on the main thread and returns once it has run. Called from a worker thread;
    // only the caller waits, the main thread keeps handling its events.
    virtual void RunOnMainThread(const std::function<void()>& work) = 0;

    // Queues work for the main thread and returns without waiting for it; work queued by one
    // thread runs in the order queued, and before anything that thread runs on the main thread
    // afterwards. Services without a queue of their own run it through RunOnMainThread.
    virtual void PostToMainThread(std::function<void()> work) { RunOnMainThread(work); }

    // Shows text with the icon and returns the answer (Yes or No for a question, Ok otherwise).
    // detail, unless empty, is the reason the user can act on (what was found and what is
    // needed, or the system's error text), shown apart under the text. Callable from any thread;
    // from a worker it blocks only that worker.
    virtual MessageAnswer
    ShowMessage(const std::string& text, const std::string& detail, MessageIcon icon) = 0;

    MessageAnswer ShowMessage(const std::string& text, MessageIcon icon)
    {
        return ShowMessage(text, std::string(), icon);
    }
};

// The installed services. Installing null restores the default, which runs main-thread work on
// the calling thread and writes messages to standard error (answering questions with No).
void InstallServices(Services* services);
// The calling thread's own services if it has any, else the installed ones.
Services& CurrentServices();

// Services that only the calling thread sees, in front of the installed ones, for the lifetime
// of this object. A platform::Thread started meanwhile keeps them for its whole life, so a
// program that runs several jobs at once gives each job its own (whose messages are whose, how
// its questions are answered) while they share one main thread.
class ThreadServicesScope
{
public:
    explicit ThreadServicesScope(Services& services);
    ~ThreadServicesScope();
    ThreadServicesScope(const ThreadServicesScope&) = delete;
    ThreadServicesScope& operator=(const ThreadServicesScope&) = delete;

private:
    Services* previous_;
};

// The calling thread's own services; null when it has none.
Services* ThreadServices();

} // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
#include "Services.h"

#include <atomic>
#include <cstdio>

namespace platform {

namespace {

// Finds the Services for the calling thread: its own pointer first, then the process-wide one,
// then a console fallback that runs work in place. Both pointers are borrowed, so an object must
// outlive its time in either.
class InlineServices : public Services
{
public:
    void RunOnMainThread(const std::function<void()>& work) override { work(); }

    MessageAnswer
    ShowMessage(const std::string& text, const std::string& detail, MessageIcon icon) override
    {
        std::fprintf(stderr, "Tamrel: %s\n", text.c_str());
        if (!detail.empty()) {
            std::fprintf(stderr, "Tamrel: %s\n", detail.c_str());
        }
        return icon == MessageIcon::Question ? MessageAnswer::No : MessageAnswer::Ok;
    }
};

std::atomic<Services*> installed{nullptr};
thread_local Services* threadServices = nullptr;

} // namespace

void InstallServices(Services* services)
{
    installed.store(services);
}

Services& CurrentServices()
{
    if (threadServices != nullptr) {
        return *threadServices;
    }
    static InlineServices fallback;
    Services* services = installed.load();
    return services != nullptr ? *services : fallback;
}

ThreadServicesScope::ThreadServicesScope(Services& services)
    : previous_(threadServices)
{
    threadServices = &services;
}

ThreadServicesScope::~ThreadServicesScope()
{
    // Putting back the saved pointer, not null, lets scopes nest; they must end in reverse order,
    // on the thread that opened them, since threadServices is per thread.
    threadServices = previous_;
}

Services* ThreadServices()
{
    return threadServices;
}

} // namespace platform

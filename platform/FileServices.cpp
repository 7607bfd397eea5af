// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileServices.h"

#include <atomic>

namespace platform {

namespace {

// One process-wide pointer selects what Files() returns; ScopedFileServices swaps it and later
// puts back the previous one.
std::atomic<FileServices*> installed{nullptr};

} // namespace

FileServices& Files()
{
    static FileServices plain;
    FileServices* services = installed.load();
    return services != nullptr ? *services : plain;
}

ScopedFileServices::ScopedFileServices(FileServices& services)
    : previous_(installed.exchange(&services))
{}

ScopedFileServices::~ScopedFileServices()
{
    // Nested scopes must end in reverse order.
    installed.store(previous_);
}

} // namespace platform

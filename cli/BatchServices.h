// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/Console.h"
#include "platform/MainThreadQueue.h"
#include "platform/Services.h"

#include <string>
#include <vector>

namespace cli {

// The services of one job of a batch, seen by its thread only (platform::ThreadServicesScope).
// Main-thread work goes through the queue that all the batch's jobs share; each message becomes
// "tamrel-cli: SOURCE: text" on the shared console, which keeps lines whole, and is kept for the
// job's report; the overwrite question is answered by -y without asking, since the jobs running
// at once cannot share one terminal.
class BatchJobServices : public platform::Services
{
public:
    BatchJobServices(platform::MainThreadQueue& queue,
                     Console& console,
                     std::string source,
                     bool assumeYes);

    void RunOnMainThread(const std::function<void()>& work) override;
    void PostToMainThread(std::function<void()> work) override;
    using platform::Services::ShowMessage;
    platform::MessageAnswer ShowMessage(const std::string& text,
                                        const std::string& detail,
                                        platform::MessageIcon icon) override;

    // Shows one of the tool's own texts about this job as its messages are shown. Any thread.
    void Say(const std::string& text);

    // Every line shown so far, without the prefixes. Any thread.
    std::vector<std::string> Shown() const;

private:
    platform::MainThreadQueue& queue_;
    const bool assumeYes_;
    ShownLines shown_;
};

} // namespace cli

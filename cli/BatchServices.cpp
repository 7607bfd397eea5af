// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/BatchServices.h"

#include "cli/Messages.h"

namespace cli {

// Carries one batch job's main-thread work and messages. Work goes to the shared queue, either
// waited for or just posted, while the texts it shows go through shown_, which puts the source in
// front and keeps them for Shown.
BatchJobServices::BatchJobServices(platform::MainThreadQueue& queue,
                                   Console& console,
                                   std::string source,
                                   bool assumeYes)
    : queue_(queue)
    , assumeYes_(assumeYes)
    , shown_(console, messages::kPrefix + source + ": ")
{}

void BatchJobServices::RunOnMainThread(const std::function<void()>& work)
{
    queue_.RunAndWait(work);
}

void BatchJobServices::PostToMainThread(std::function<void()> work)
{
    queue_.Post(std::move(work));
}

platform::MessageAnswer BatchJobServices::ShowMessage(const std::string& text,
                                                      const std::string& detail,
                                                      platform::MessageIcon icon)
{
    // Questions never reach the terminal. With -y the answer is Yes and nothing is shown;
    // otherwise it is No, and the question is shown with kNobodyToAsk after it, so the report
    // holds the reason.
    if (icon == platform::MessageIcon::Question) {
        if (assumeYes_) {
            return platform::MessageAnswer::Yes;
        }
        Say(OneLine(text) + messages::kNobodyToAsk);
        return platform::MessageAnswer::No;
    }
    if (detail.empty()) {
        Say(OneLine(text));
    } else {
        shown_.Show({OneLine(text), OneLine(detail)});
    }
    return platform::MessageAnswer::Ok;
}

void BatchJobServices::Say(const std::string& text)
{
    shown_.Show({text});
}

std::vector<std::string> BatchJobServices::Shown() const
{
    return shown_.Lines();
}

} // namespace cli

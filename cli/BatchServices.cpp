// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/BatchServices.h"

#include "cli/Messages.h"

namespace cli {

// Turns one batch job's messages into prefixed console lines and answers its questions without
// waiting for input. ShowMessage and Say both end in Show, which records the bare lines under
// guard_ and then writes the prefixed text to the shared console. Main-thread work is handed
// straight to the queue. The queue and the console are held by reference, so both must outlive
// this object.
BatchJobServices::BatchJobServices(platform::MainThreadQueue& queue,
                                   Console& console,
                                   std::string source,
                                   bool assumeYes)
    : queue_(queue)
    , console_(console)
    , source_(std::move(source))
    , assumeYes_(assumeYes)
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
    if (icon == platform::MessageIcon::Question) {
        if (assumeYes_) {
            return platform::MessageAnswer::Yes;
        }
        // The unanswered question is recorded like a message, so it also turns up in Shown().
        Say(OneLine(text) + messages::kNobodyToAsk);
        return platform::MessageAnswer::No;
    }
    if (detail.empty()) {
        Say(OneLine(text));
    } else {
        Show({OneLine(text), OneLine(detail)});
    }
    return platform::MessageAnswer::Ok;
}

// The text is not flattened here as ShowMessage does it, so callers pass a single line.
void BatchJobServices::Say(const std::string& text)
{
    Show({text});
}

void BatchJobServices::Show(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        // text is empty only before the first line, so breaks fall between lines and never ahead
        // of them.
        text += (text.empty() ? "" : "\n") + (messages::kPrefix + source_) + ": " + line;
    }
    {
        // The lock covers shown_ alone and is released before the console takes its own, so the
        // two are never held together.
        std::lock_guard lock(guard_);
        shown_.insert(shown_.end(), lines.begin(), lines.end());
    }
    // One call, so that no other job's line comes between a message and its detail.
    console_.Line(text);
}

std::vector<std::string> BatchJobServices::Shown() const
{
    std::lock_guard lock(guard_);
    return shown_;
}

} // namespace cli

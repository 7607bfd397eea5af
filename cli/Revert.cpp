// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Revert.h"

#include "cli/AbortSignals.h"
#include "cli/Messages.h"
#include "review/Labels.h"
#include "review/TakeBack.h"
#include "review/WavAudio.h"

#include <chrono>
#include <cstdio>
#include <future>
#include <string>

namespace cli {

namespace {

int Fail(const std::string& text, int exitCode = kExitError)
{
    std::fprintf(stderr, "%s%s\n", messages::kPrefix, text.c_str());
    return exitCode;
}

// Takes the spans back on a thread of its own, so that the main thread stays free to see a
// second abort signal while a long write goes on.
review::TakeBackResult TakeBackWhileWatching(const Options& options, const review::SpanSet& spans)
{
    auto taking = std::async(std::launch::async, [&] {
        return review::TakeBack(options.source, options.target, spans, &AbortRequested());
    });
    while (taking.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        LeaveOnSecondAbort();
    }
    return taking.get();
}

// What to tell of a take-back that did not save: a folder that refuses new files with the
// system's reason, since the take-back alone cannot tell that from a full disk.
std::string FailureText(review::TakeBackResult result, const Options& options)
{
    if (result == review::TakeBackResult::WriteFailed) {
        if (const std::error_code why = platform::Files().NewFileRefusal(options.target)) {
            return messages::Format(messages::kRevertFolderRefuses,
                                    {options.target, why.message()});
        }
    }
    return review::TakeBackMessage(result, options.source, options.target);
}

} // namespace

int Revert(const Options& options)
{
    const std::string& labelsPath = *options.revertLabels;
    const auto text = review::ReadLabelsFile(labelsPath);
    if (!text) {
        return Fail(messages::Format(messages::kCantReadLabels, {labelsPath}));
    }
    // Label times are in seconds; the source's rate turns them back into frames.
    const auto source = review::WavAudio::Open(options.source);
    if (!source) {
        return Fail(review::TakeBackMessage(
            review::TakeBackResult::SourceUnreadable, options.source, options.target));
    }
    const auto labels = review::ParseLabels(*text, source->SampleRate(), source->Format().channels);
    if (!labels.error.empty()) {
        return Fail(messages::Format(messages::kBadLabels, {labelsPath, labels.error}));
    }
    const review::TakeBackResult result =
        TakeBackWhileWatching(options, review::SpanSet(labels.repairs));
    if (result != review::TakeBackResult::Saved) {
        return Fail(FailureText(result, options),
                    result == review::TakeBackResult::Stopped ? kExitAborted : kExitError);
    }
    if (!options.quiet) {
        const std::size_t count = labels.repairs.size();
        const std::string summary = messages::Format(
            messages::kRestored,
            {std::to_string(count), count == 1 ? messages::kOneSpan : messages::kSpans});
        std::printf("%s\n", summary.c_str());
    }
    return std::fflush(stdout) == 0 ? kExitComplete : kExitError;
}

} // namespace cli

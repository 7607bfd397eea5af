// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Revert.h"

#include "cli/Messages.h"
#include "review/Labels.h"
#include "review/TakeBack.h"
#include "review/WavAudio.h"

#include <cstdio>
#include <string>

namespace cli {

namespace {

int Fail(const std::string& text)
{
    std::fprintf(stderr, "%s%s\n", messages::kPrefix, text.c_str());
    return kExitError;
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
        review::TakeBack(options.source, options.target, review::SpanSet(labels.repairs));
    if (result != review::TakeBackResult::Saved) {
        return Fail(review::TakeBackMessage(result, options.source, options.target));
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

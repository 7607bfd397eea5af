// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Repair.h"

#include "cli/Messages.h"
#include "platform/FileServices.h"
#include "review/Labels.h"
#include "review/LineRepair.h"
#include "review/WavAudio.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace cli {

namespace {

// --repair's own texts, after kPrefix.
constexpr const char* kCantReadSource = "can't read the source \"%s\" as a WAV file it accepts";
constexpr const char* kTargetIsSource =
    "the target \"%s\" is the source itself; --repair writes a new file from the source";
constexpr const char* kTargetRefused = "\"%s\" is read-only; it was not written";
constexpr const char* kWriteFailed = "could not write \"%s\": %s; it was not written";
constexpr const char* kRedrew = "Redrew %s%s of the source.";

// Returns the exit code so that a caller can report and leave in one statement.
int Refuse(const std::string& text)
{
    std::fprintf(stderr, "%s%s\n", messages::kPrefix, text.c_str());
    return kExitError;
}

} // namespace

int Repair(const Options& options)
{
    // Dereferenced untested: the caller must have checked that repairLabels is set, as main does.
    const std::string& labelsPath = *options.repairLabels;
    const auto text = review::ReadLabelsFile(labelsPath);
    if (!text) {
        return Refuse(messages::Format(messages::kCantReadLabels, {labelsPath}));
    }
    const auto source = review::WavAudio::Open(options.source);
    if (!source) {
        return Refuse(messages::Format(kCantReadSource, {options.source}));
    }
    // The source is opened first because parsing needs its rate, channels and length to check the
    // labels against it.
    const auto labels = review::ParseLabels(
        *text, source->SampleRate(), source->Format().channels, source->FrameCount());
    if (!labels.error.empty()) {
        return Refuse(messages::Format(messages::kBadLabels, {labelsPath, labels.error}));
    }
    // Has to come before RedrawSpans, the step that writes the target.
    if (platform::Files().SameFile(options.source, options.target)) {
        return Refuse(messages::Format(kTargetIsSource, {options.target}));
    }
    std::vector<review::Repair> spans = labels.repairs;
    // One fill applies to the whole run: it overwrites whatever each parsed span holds, with Line
    // when --fill was not given.
    for (review::Repair& span : spans) {
        span.fill = options.fill.value_or(review::Fill::Line);
    }
    // Cleared so that a value left by an earlier call is not reported as the reason for a failed
    // write. If it is still 0 after a failure, EIO supplies the text.
    errno = 0;
    // Works on the copy, which is moved away here; labels.repairs stays whole for the count in the
    // summary.
    switch (review::RedrawSpans(options.source, options.target, std::move(spans))) {
    case review::RedrawResult::Written:
        break;
    case review::RedrawResult::SourceUnreadable:
        return Refuse(messages::Format(kCantReadSource, {options.source}));
    case review::RedrawResult::TargetRefused:
        return Refuse(messages::Format(kTargetRefused, {options.target}));
    case review::RedrawResult::SpanOutside:
    case review::RedrawResult::ChannelMissing:
    case review::RedrawResult::WriteFailed:
        // The labels were checked against the source above; what is left is the writing.
        return Refuse(messages::Format(kWriteFailed,
                                       {options.target, std::strerror(errno != 0 ? errno : EIO)}));
    }
    if (!options.quiet) {
        const std::size_t count = labels.repairs.size();
        const std::string summary = messages::Format(
            kRedrew, {std::to_string(count), count == 1 ? messages::kOneSpan : messages::kSpans});
        std::printf("%s\n", summary.c_str());
    }
    // Standard output may be buffered, so a failure to write the summary can show up only at this
    // flush. The exit code is then an error although the target has been written.
    return std::fflush(stdout) == 0 ? kExitComplete : kExitError;
}

} // namespace cli

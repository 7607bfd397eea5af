#include "cli/Revert.h"

#include "platform/FileServices.h"
#include "review/Labels.h"
#include "review/TakeBack.h"
#include "review/WavAudio.h"

#include <cstdio>
#include <string>

namespace cli {

namespace {

int Fail(const std::string& text)
{
    std::fprintf(stderr, "tamrel-cli: %s\n", text.c_str());
    return kExitError;
}

// The whole labels file; nullopt when it cannot be read.
std::optional<std::string> ReadText(const std::string& path)
{
    auto stream = platform::Files().OpenRead(path);
    if (!stream) {
        return std::nullopt;
    }
    std::string text;
    char block[65536];
    for (;;) {
        const std::size_t n = stream->Read(block, sizeof block);
        text.append(block, n);
        if (n < sizeof block) {
            return stream->Error() ? std::nullopt : std::optional(text);
        }
    }
}

} // namespace

int Revert(const Options& options)
{
    const std::string& labelsPath = *options.revertLabels;
    const auto text = ReadText(labelsPath);
    if (!text) {
        return Fail("can't read the labels file \"" + labelsPath + "\"");
    }
    // Label times are in seconds; the source's rate turns them back into frames.
    const auto source = review::WavAudio::Open(options.source);
    if (!source) {
        return Fail(review::TakeBackMessage(
            review::TakeBackResult::SourceUnreadable, options.source, options.target));
    }
    const auto labels = review::ParseLabels(*text, source->SampleRate());
    if (!labels.error.empty()) {
        return Fail("the labels file \"" + labelsPath + "\", " + labels.error);
    }
    const review::TakeBackResult result =
        review::TakeBack(options.source, options.target, review::SpanSet(labels.repairs));
    if (result != review::TakeBackResult::Saved) {
        return Fail(review::TakeBackMessage(result, options.source, options.target));
    }
    if (!options.quiet) {
        std::printf("Restored %zu span%s from the source.\n",
                    labels.repairs.size(),
                    labels.repairs.size() == 1 ? "" : "s");
    }
    return std::fflush(stdout) == 0 ? kExitComplete : kExitError;
}

} // namespace cli

// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/JobSetup.h"

#include "flac/SourceFormat.h"
#include "platform/FileServices.h"
#include "platform/TempDirectory.h"
#include "wave/FormatRule.h"

#include <algorithm>
#include <limits>

namespace cli {

namespace {

constexpr std::int32_t kFallbackSampleRate = 44100;

// The source's format as the job will find it: its rate and channels.
struct SourceFormat
{
    std::int32_t sampleRate = kFallbackSampleRate;
    int channels = 0;
};

// A source whose format cannot be read, or is refused, gets the usual rate: the job itself then
// reports what is wrong with the file, rather than the widths that its rate would make.
SourceFormat ReadSourceFormat(const std::string& source)
{
    auto& files = platform::Files();
    auto stream = files.OpenRead(source);
    if (!stream) {
        return {};
    }
    const auto chunk = flac::ReadSourceFormat(*stream, files.FileSize(source).value_or(0)).chunk;
    const auto layout = chunk ? wave::DecideFormat(*chunk).layout : std::nullopt;
    if (!layout) {
        return {};
    }
    constexpr auto kMaxRate = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
    return {static_cast<std::int32_t>(std::min(chunk->fields.sampleRate, kMaxRate)),
            static_cast<int>(layout->channels)};
}

} // namespace

JobSetup SetUpJob(const Options& options, const std::string& source, const std::string& target)
{
    JobSetup setup;
    const SourceFormat format = ReadSourceFormat(source);
    setup.sampleRate = format.sampleRate;
    setup.channels = format.channels;
    setup.passes = ResolvePasses(options, setup.sampleRate);
    engine::JobRequest& request = setup.request;
    request.SourcePath = source;
    request.TargetPath = target;
    request.PassCount = options.passCount;
    request.Passes = setup.passes;
    request.PassAtDefaults = PassesAtDefaults(options);
    request.DefaultsSampleRate = static_cast<std::uint32_t>(setup.sampleRate);
    request.TempDirectory = platform::TempDirectory();
    request.Restoration = options.restoration;
    request.KeepChunks = options.keepChunks;
    return setup;
}

} // namespace cli

// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/JobSetup.h"

#include "platform/FileServices.h"
#include "platform/TempDirectory.h"
#include "wave/FormatChunk.h"
#include "wave/FormatRule.h"

#include <algorithm>
#include <limits>

namespace cli {

namespace {

constexpr std::int32_t kFallbackSampleRate = 44100;

// A source whose format cannot be read, or is refused, gets the usual rate: the job itself then
// reports what is wrong with the file, rather than the widths that its rate would make.
std::int32_t SourceSampleRate(const std::string& source)
{
    auto stream = platform::Files().OpenRead(source);
    if (!stream) {
        return kFallbackSampleRate;
    }
    const auto chunk = wave::ReadFormatChunk(*stream);
    if (!chunk || !wave::DecideFormat(*chunk).layout) {
        return kFallbackSampleRate;
    }
    constexpr auto kMaxRate = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(std::min(chunk->fields.sampleRate, kMaxRate));
}

} // namespace

JobSetup SetUpJob(const Options& options, const std::string& source, const std::string& target)
{
    JobSetup setup;
    setup.sampleRate = SourceSampleRate(source);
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
    return setup;
}

} // namespace cli

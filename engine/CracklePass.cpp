// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/CracklePass.h"

#include "engine/FormatMessage.h"
#include "engine/Messages.h"
#include "engine/PassRun.h"
#include "engine/RestorationFilter.h"
#include "engine/SampleCoding.h"
#include "engine/restoration/ClipLevelScan.h"
#include "engine/restoration/CrackleFrames.h"

#include <thread>
#include <vector>

namespace engine {

namespace {

// What the scan of the input for its clip level came to.
struct ClipScan
{
    PassResult result = PassResult::Done;
    std::int32_t level = 0;
};

// Reads every sample of the input once, through a stream of its own, checking for an abort
// about once per second of audio. Where the input ends early the scan stops there: the pass
// that streams it after finds out and says so.
ClipScan ScanClipLevel(const PassContext& context)
{
    PassHost& host = context.host;
    const auto input = host.OpenFileOrReport(context.inputPath, "rb", messages::kCantOpen);
    if (!input) {
        return {PassResult::Failed};
    }
    PassHeader header;
    if (!ReadPassHeader(*input, header)) {
        host.ShowFailure(FormatMessage(messages::kNotCompatible, context.inputPath));
        return {PassResult::Failed};
    }
    const unsigned sampleBytes = header.layout.bytesPerSample;
    const std::uint32_t frameBytes = header.layout.FrameBytes();
    const std::uint32_t interval = CheckInterval(header.format.fields.sampleRate);
    std::vector<std::uint8_t> bytes(std::size_t{interval} * frameBytes);
    std::vector<std::int32_t> samples;
    restoration::ClipLevelScan scan;
    for (std::uint32_t left = header.dataSize / frameBytes; left > 0;) {
        if (host.AbortRequested()) {
            return {PassResult::Aborted};
        }
        const std::uint32_t wanted = std::min(left, interval);
        const std::size_t got = input->Read(bytes.data(), std::size_t{wanted} * frameBytes);
        samples.resize(got / sampleBytes);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = ReadSample(bytes.data() + i * sampleBytes, sampleBytes);
        }
        scan.Add(samples);
        if (got < std::size_t{wanted} * frameBytes) {
            break;
        }
        left -= wanted;
    }
    if (input->Error()) {
        host.ShowFailure(FormatMessage(messages::kReadFailed, context.inputPath));
        return {PassResult::Failed};
    }
    return {PassResult::Done, scan.Level()};
}

} // namespace

CracklePass::CracklePass(int strength)
    : strength_(strength)
{}

PassResult CracklePass::Run(const PassContext& context)
{
    PassRun run(context);
    if (!run.Open()) {
        return PassResult::Failed;
    }
    const ClipScan clip = ScanClipLevel(context);
    if (clip.result != PassResult::Done) {
        return clip.result;
    }
    const restoration::CrackleSettings settings{
        run.SampleRate(), FullScale(run.Layout().bytesPerSample), strength_, clip.level};
    // The channels share nothing, so a second core takes the second channel.
    const bool parallel = std::thread::hardware_concurrency() > 1;
    return StreamRestoration<restoration::CrackleFrames>(
        run, context, static_cast<int>(run.Layout().channels), settings, parallel);
}

} // namespace engine

// SPDX-License-Identifier: GPL-3.0-or-later
#include "review/LineRepair.h"

#include "platform/FileServices.h"
#include "review/ChannelSamples.h"
#include "review/ModelFill.h"
#include "review/SpanSet.h"
#include "review/WavAudio.h"
#include "review/WavRewrite.h"
#include "wave/SampleCoding.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace review {

namespace {

// Redraws spans of samples and writes them into a copy of a WAV file. RedrawSpans checks the spans
// against the source, sorts them, and has RedrawnSamples work out the bytes of every span in
// memory before the target is touched; RewriteWav then streams the source through a callback that
// lays those bytes over each block. Samples travel as 32-bit integers throughout, and those of a
// 32-bit file are the bit patterns of floats, so arithmetic on them must go through
// FloatLineSamples.
bool Inside(const Repair& r, const WavAudio& audio)
{
    // Frames count from 1, so first 0 fails. Requiring first <= last also keeps the unsigned
    // Length() from wrapping.
    return r.first >= 1 && r.first <= r.last && r.last <= audio.FrameCount();
}

bool OfAChannel(const Repair& r, const WavAudio& audio)
{
    return r.channel >= 1 && r.channel <= audio.Format().channels;
}

} // namespace

std::optional<std::int32_t> StoredSample(WavAudio& audio, std::uint64_t frame, int channel)
{
    const auto sample = ReadChannelSamples(audio, frame, 1, channel);
    return sample ? std::optional(sample->front()) : std::nullopt;
}

std::vector<std::int32_t>
FloatLineSamples(std::int32_t before, std::int32_t atLast, std::uint32_t frames)
{
    const double s = std::bit_cast<float>(before);
    const double e = std::bit_cast<float>(atLast);
    if (!std::isfinite(s) || !std::isfinite(e)) {
        return {};
    }
    std::vector<std::int32_t> line(frames);
    for (std::uint32_t j = 1; j <= frames; ++j) {
        // Each value is computed afresh from the ends, so rounding does not build up along the
        // line: from 0 to 1 over 4 frames gives 0.25, 0.5, 0.75 and 1.
        line[j - 1] =
            std::bit_cast<std::int32_t>(static_cast<float>(s + (e - s) * j / double(frames)));
    }
    return line;
}

std::vector<std::int32_t> StoredLineSamples(unsigned bitsPerSample,
                                            std::int32_t before,
                                            std::int32_t atLast,
                                            std::uint32_t frames)
{
    return bitsPerSample == 32 ? FloatLineSamples(before, atLast, frames)
                               : LineSamples(before, atLast, frames);
}

// The difference is taken in 64 bits because two 32-bit ends can lie further apart than 32 bits
// hold. Truncation can stop the line short of atLast: from 10 to 0 over 4 frames the step is -2,
// giving 8, 6, 4, 2.
std::vector<std::int32_t>
LineSamples(std::int32_t before, std::int32_t atLast, std::uint32_t frames)
{
    // Every value lies between the two ends, so it fits the samples' width.
    const std::int64_t step =
        frames == 0 ? 0 : (std::int64_t{atLast} - before) / static_cast<std::int64_t>(frames);
    std::vector<std::int32_t> line(frames);
    for (std::uint32_t j = 1; j <= frames; ++j) {
        line[j - 1] = static_cast<std::int32_t>(before + j * step);
    }
    return line;
}

std::optional<std::vector<SpanSamples>>
RedrawnSamples(const std::string& path, const std::vector<Repair>& spans, const SpanSet& repaired)
{
    auto audio = WavAudio::Open(path);
    if (!audio) {
        return std::nullopt;
    }
    // Bytes of one channel's sample: a block of 4 bytes with 2 channels gives 2.
    const std::size_t sampleBytes = audio->Format().blockAlign / audio->Format().channels;
    std::vector<SpanSamples> redrawn;
    for (const Repair& span : spans) {
        // One span that fails drops the whole result, so a caller never gets a partial set.
        const auto filled = FilledSamples(*audio, span, repaired);
        if (!filled) {
            return std::nullopt;
        }
        // FilledSamples gives one value per frame of the span, so Length() samples hold them all.
        SpanSamples samples{span, std::vector<std::uint8_t>(span.Length() * sampleBytes)};
        for (std::size_t i = 0; i < filled->size(); ++i) {
            wave::WriteSample(
                &samples.bytes[i * sampleBytes], static_cast<unsigned>(sampleBytes), (*filled)[i]);
        }
        redrawn.push_back(std::move(samples));
    }
    return redrawn;
}

RedrawResult
RedrawSpans(const std::string& sourcePath, const std::string& targetPath, std::vector<Repair> spans)
{
    auto source = WavAudio::Open(sourcePath);
    if (!source) {
        return RedrawResult::SourceUnreadable;
    }
    // Checked here because FilledSamples answers a bad span with nullopt too, which would be
    // reported as an unreadable source. An empty list passes both checks.
    if (!std::all_of(
            spans.begin(), spans.end(), [&](const Repair& r) { return Inside(r, *source); })) {
        return RedrawResult::SpanOutside;
    }
    if (!std::all_of(
            spans.begin(), spans.end(), [&](const Repair& r) { return OfAChannel(r, *source); })) {
        return RedrawResult::ChannelMissing;
    }
    // The set and the redrawn samples are both built from this sorted list.
    std::sort(spans.begin(), spans.end());
    const SpanSet set(spans);
    auto redrawn = RedrawnSamples(sourcePath, spans, set);
    if (!redrawn) {
        return RedrawResult::SourceUnreadable;
    }
    if (!platform::Files().MayReplace(targetPath)) {
        return RedrawResult::TargetRefused;
    }
    const std::size_t frameBytes = source->Format().blockAlign;
    const std::size_t sampleBytes = frameBytes / source->Format().channels;
    const bool written =
        RewriteWav(*source,
                   sourcePath,
                   targetPath,
                   platform::NewFileAccess::LikeReplaced,
                   [&](std::uint64_t first, std::size_t count, std::uint8_t* block) {
                       PutSpanSamples(set, *redrawn, sampleBytes, frameBytes, first, count, block);
                       return true;
                   });
    return written ? RedrawResult::Written : RedrawResult::WriteFailed;
}

} // namespace review

// SPDX-License-Identifier: GPL-3.0-or-later
#include "review/LineRepair.h"

#include "platform/FileServices.h"
#include "review/SpanSet.h"
#include "review/WavAudio.h"
#include "review/WavRewrite.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace review {

namespace {

std::int32_t DecodeSample(const std::uint8_t* p, std::size_t bytes)
{
    std::uint32_t word = 0;
    for (std::size_t b = 0; b < bytes; ++b) {
        word |= std::uint32_t{p[b]} << (8 * (4 - bytes + b));
    }
    return static_cast<std::int32_t>(word) >> (8 * (4 - bytes)); // down with its sign
}

void EncodeSample(std::int32_t value, std::uint8_t* p, std::size_t bytes)
{
    const auto word = static_cast<std::uint32_t>(value);
    for (std::size_t b = 0; b < bytes; ++b) {
        p[b] = static_cast<std::uint8_t>(word >> (8 * b));
    }
}

bool Inside(const Repair& r, const WavAudio& audio)
{
    return r.first >= 1 && r.first <= r.last && r.last <= audio.FrameCount();
}

bool OfAChannel(const Repair& r, const WavAudio& audio)
{
    return r.channel >= 1 && r.channel <= audio.Format().channels;
}

} // namespace

std::optional<std::int32_t> StoredSample(WavAudio& audio, std::uint64_t frame, int channel)
{
    std::vector<std::uint8_t> bytes(audio.Format().blockAlign);
    if (audio.ReadBytes(frame, 1, bytes.data()) != 1) {
        return std::nullopt;
    }
    const std::size_t sampleBytes = bytes.size() / audio.Format().channels;
    return DecodeSample(&bytes[static_cast<std::size_t>(channel - 1) * sampleBytes], sampleBytes);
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

std::optional<std::vector<SpanSamples>> RedrawnSamples(const std::string& path,
                                                       const std::vector<Repair>& spans)
{
    auto audio = WavAudio::Open(path);
    if (!audio) {
        return std::nullopt;
    }
    const std::size_t sampleBytes = audio->Format().blockAlign / audio->Format().channels;
    std::vector<SpanSamples> redrawn;
    for (const Repair& span : spans) {
        if (!Inside(span, *audio) || !OfAChannel(span, *audio)) {
            return std::nullopt;
        }
        const auto before = span.first == 1 ? std::optional<std::int32_t>(0)
                                            : StoredSample(*audio, span.first - 2, span.channel);
        const auto atLast = StoredSample(*audio, span.last - 1, span.channel);
        if (!before || !atLast) {
            return std::nullopt;
        }
        SpanSamples samples{span, std::vector<std::uint8_t>(span.Length() * sampleBytes)};
        const std::vector<std::int32_t> line =
            StoredLineSamples(audio->Format().bitsPerSample, *before, *atLast, span.Length());
        // No line from a non-finite end: the span keeps what it holds.
        for (std::uint32_t i = 0; i < span.Length(); ++i) {
            const std::optional<std::int32_t> sample =
                line.empty() ? StoredSample(*audio, span.first - 1 + i, span.channel)
                             : std::optional(line[i]);
            if (!sample) {
                return std::nullopt;
            }
            EncodeSample(*sample, &samples.bytes[i * sampleBytes], sampleBytes);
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
    if (!std::all_of(
            spans.begin(), spans.end(), [&](const Repair& r) { return Inside(r, *source); })) {
        return RedrawResult::SpanOutside;
    }
    if (!std::all_of(
            spans.begin(), spans.end(), [&](const Repair& r) { return OfAChannel(r, *source); })) {
        return RedrawResult::ChannelMissing;
    }
    std::sort(spans.begin(), spans.end());
    auto redrawn = RedrawnSamples(sourcePath, spans);
    if (!redrawn) {
        return RedrawResult::SourceUnreadable;
    }
    if (!platform::Files().MayReplace(targetPath)) {
        return RedrawResult::TargetRefused;
    }
    const std::size_t frameBytes = source->Format().blockAlign;
    const std::size_t sampleBytes = frameBytes / source->Format().channels;
    const SpanSet set(spans);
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

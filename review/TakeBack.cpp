// SPDX-License-Identifier: GPL-3.0-or-later
#include "review/TakeBack.h"

#include "engine/FormatMessage.h"
#include "platform/FileServices.h"
#include "review/Messages.h"
#include "review/WavRewrite.h"

#include <algorithm>
#include <vector>

namespace review {

namespace {

// The part of an edit every rewrite of the result shares: the spans must lie in it, in channels
// it has, and it must be this process's to replace.
TakeBackResult
Refusal(const std::vector<Repair>& spans, const WavAudio& result, const std::string& resultPath)
{
    // last counts from 1 and is included, so a span that ends exactly at FrameCount() still fits.
    if (std::any_of(spans.begin(), spans.end(), [&](const Repair& r) {
            return r.last > result.FrameCount();
        })) {
        return TakeBackResult::SpanOutside;
    }
    if (std::any_of(spans.begin(), spans.end(), [&](const Repair& r) {
            return r.channel < 1 || r.channel > result.Format().channels;
        })) {
        return TakeBackResult::ChannelMissing;
    }
    if (!platform::Files().MayReplace(resultPath)) {
        return TakeBackResult::ResultReadOnly;
    }
    // Here Saved means no objection; nothing has been written yet.
    return TakeBackResult::Saved;
}

// Puts the edited copy in the result's place; the result keeps its permissions and owner, as a
// job's result takes the target's. Once stop is set, the writing ends at the next block.
TakeBackResult Rewrite(WavAudio& result,
                       const std::string& resultPath,
                       const BlockEdit& edit,
                       const std::atomic<bool>* stop = nullptr)
{
    const auto stopped = [stop] { return stop != nullptr && stop->load(); };
    const bool written =
        RewriteWav(result,
                   resultPath,
                   resultPath,
                   platform::NewFileAccess::LikeReplaced,
                   [&](std::uint64_t first, std::size_t count, std::uint8_t* block) {
                       return !stopped() && edit(first, count, block);
                   });
    if (!written) {
        // RewriteWav reports just true or false, so the flag tells the two outcomes apart; a write
        // that fails while stop is set counts as Stopped.
        return stopped() ? TakeBackResult::Stopped : TakeBackResult::WriteFailed;
    }
    return TakeBackResult::Saved;
}

} // namespace

// Compares what a copy of raw bytes relies on: where a channel's sample lies in a frame, how wide
// it is, and that a frame number valid in one file is valid in the other.
bool SameLayout(const WavAudio& a, const WavAudio& b)
{
    const wave::FormatFields& x = a.Format();
    const wave::FormatFields& y = b.Format();
    return x.channels == y.channels && x.blockAlign == y.blockAlign &&
           x.bitsPerSample == y.bitsPerSample && a.FrameCount() == b.FrameCount();
}

// Checks both files and the spans before any writing, then goes through the result block by block
// and copies the source's bytes over it where a span lies. The bytes are moved as stored, without
// decoding, so a restored sample is exactly the source's.
TakeBackResult TakeBack(const std::string& sourcePath,
                        const std::string& resultPath,
                        const SpanSet& spans,
                        const std::atomic<bool>* stop)
{
    auto source = WavAudio::Open(sourcePath);
    if (!source) {
        return TakeBackResult::SourceUnreadable;
    }
    auto result = WavAudio::Open(resultPath);
    if (!result) {
        return TakeBackResult::ResultUnreadable;
    }
    if (!SameLayout(*source, *result)) {
        return TakeBackResult::LayoutsDiffer;
    }
    const wave::FormatFields& b = result->Format();
    if (const TakeBackResult refused = Refusal(spans.Spans(), *result, resultPath);
        refused != TakeBackResult::Saved) {
        return refused;
    }
    const std::size_t frameBytes = b.blockAlign;
    // The width of one channel's sample: a stereo frame of 6 bytes gives 3, so channel 1 begins at
    // byte 0 of the frame and channel 2 at byte 3.
    const std::size_t sampleBytes = frameBytes / b.channels;
    // Kept outside the edit so that its memory is used again from block to block.
    std::vector<std::uint8_t> original;
    return Rewrite(
        *result,
        resultPath,
        [&](std::uint64_t first, std::size_t count, std::uint8_t* block) {
            // The source is read when the first span in a block turns up, and once per block
            // however many spans meet it. Blocks without a span pass through with no read of the
            // source.
            bool sourceRead = false;
            bool ok = true;
            spans.ForEachIn(
                first, count, [&](int channel, std::uint64_t offset, std::uint64_t length) {
                    if (!sourceRead) {
                        sourceRead = true;
                        original.resize(count * frameBytes);
                        // A short read clears ok, which stops the copying for this block and for
                        // its remaining spans, and the edit then returns false.
                        ok = source->ReadBytes(first, count, original.data()) == count;
                    }
                    const std::size_t at = static_cast<std::size_t>(channel - 1) * sampleBytes;
                    for (std::uint64_t i = offset; i < offset + length && ok; ++i) {
                        std::copy_n(&original[i * frameBytes + at],
                                    sampleBytes,
                                    &block[i * frameBytes + at]);
                    }
                });
            return ok;
        },
        stop);
}

// Reads the whole frames of each span and picks out its channel. It is all or nothing: one bad
// span or short read gives nullopt, even when earlier spans were read. An empty list of spans
// gives an empty vector, which Save relies on when it has no repairs to take back.
std::optional<std::vector<SpanSamples>> ReadSpanSamples(const std::string& path,
                                                        const std::vector<Repair>& spans)
{
    auto audio = WavAudio::Open(path);
    if (!audio) {
        return std::nullopt;
    }
    const std::size_t frameBytes = audio->Format().blockAlign;
    const std::size_t sampleBytes = frameBytes / audio->Format().channels;
    std::vector<SpanSamples> read;
    std::vector<std::uint8_t> frames;
    for (const Repair& span : spans) {
        // Checked before the read, because first - 1 and Length() make sense only when first is at
        // least 1 and last is not before it.
        if (span.first == 0 || span.last < span.first || span.last > audio->FrameCount() ||
            span.channel < 1 || span.channel > audio->Format().channels) {
            return std::nullopt;
        }
        frames.resize(span.Length() * frameBytes);
        if (audio->ReadBytes(span.first - 1, span.Length(), frames.data()) != span.Length()) {
            return std::nullopt;
        }
        SpanSamples samples{span, std::vector<std::uint8_t>(span.Length() * sampleBytes)};
        const std::size_t at = static_cast<std::size_t>(span.channel - 1) * sampleBytes;
        for (std::size_t i = 0; i < span.Length(); ++i) {
            // Packs the samples tight: they lie frameBytes apart in the file and sampleBytes apart
            // in the span's bytes.
            std::copy_n(&frames[i * frameBytes + at], sampleBytes, &samples.bytes[i * sampleBytes]);
        }
        read.push_back(std::move(samples));
    }
    return read;
}

TakeBackResult WriteSpanSamples(const std::string& resultPath, std::vector<SpanSamples> samples)
{
    auto result = WavAudio::Open(resultPath);
    if (!result) {
        return TakeBackResult::ResultUnreadable;
    }
    // SpanSet sorts its spans, and PutSpanSamples pairs them with samples by index, so the samples
    // have to be put in the same order first.
    std::sort(samples.begin(), samples.end(), [](const SpanSamples& a, const SpanSamples& b) {
        return a.span < b.span;
    });
    std::vector<Repair> spans;
    for (const SpanSamples& s : samples) {
        spans.push_back(s.span);
    }
    if (const TakeBackResult refused = Refusal(spans, *result, resultPath);
        refused != TakeBackResult::Saved) {
        return refused;
    }
    const std::size_t frameBytes = result->Format().blockAlign;
    const std::size_t sampleBytes = frameBytes / result->Format().channels;
    const SpanSet set(spans);
    // The pairing by index holds only if SpanSet kept each span; one dropped would shift the
    // indexes of those after it.
    if (set.Spans().size() != samples.size()) {
        return TakeBackResult::SpanOutside; // a span of no frames
    }
    // No stop flag is passed, so a rewrite that fails here gives WriteFailed and not Stopped.
    return Rewrite(
        *result, resultPath, [&](std::uint64_t first, std::size_t count, std::uint8_t* block) {
            PutSpanSamples(set, samples, sampleBytes, frameBytes, first, count, block);
            return true;
        });
}

// Works on one block at a time, so a span longer than a block is put in piece by piece over
// several calls. Spans are visited in sorted order, so where two of one channel overlap, the later
// one's samples stand.
void PutSpanSamples(const SpanSet& set,
                    const std::vector<SpanSamples>& samples,
                    std::size_t sampleBytes,
                    std::size_t frameBytes,
                    std::uint64_t first,
                    std::size_t count,
                    std::uint8_t* block)
{
    set.ForEachSpanIn(
        first, count, [&](std::size_t index, std::uint64_t offset, std::uint64_t length) {
            const SpanSamples& s = samples[index];
            // For a span of frames 101 to 200 and a block that begins at 150, offset is 0 and into
            // is 150 + 0 - 100 = 50. For a block that begins at 64, offset is 36 and into is 0.
            const std::uint64_t into = first + offset - (s.span.first - 1); // frames into the span
            const std::size_t at = static_cast<std::size_t>(s.span.channel - 1) * sampleBytes;
            for (std::uint64_t i = 0; i < length; ++i) {
                std::copy_n(&s.bytes[(into + i) * sampleBytes],
                            sampleBytes,
                            &block[(offset + i) * frameBytes + at]);
            }
        });
}

// Names the source when that could not be read and the result in the other texts that carry a
// path. Saved gives an empty string.
std::string
TakeBackMessage(TakeBackResult result, const std::string& sourcePath, const std::string& resultPath)
{
    using engine::FormatMessage;
    switch (result) {
    case TakeBackResult::Saved:
        return {};
    case TakeBackResult::SourceUnreadable:
        return FormatMessage(messages::kSourceUnreadable, sourcePath);
    case TakeBackResult::ResultUnreadable:
        return FormatMessage(messages::kResultUnreadable, resultPath);
    case TakeBackResult::LayoutsDiffer:
        return FormatMessage(messages::kLayoutsDiffer, resultPath);
    case TakeBackResult::SpanOutside:
        return messages::kSpanOutside;
    case TakeBackResult::ChannelMissing:
        return messages::kChannelMissing;
    case TakeBackResult::ResultReadOnly:
        return FormatMessage(messages::kResultReadOnly, resultPath);
    case TakeBackResult::WriteFailed:
        return FormatMessage(messages::kWriteFailed, resultPath);
    case TakeBackResult::Stopped:
        return FormatMessage(messages::kStopped, resultPath);
    }
    // Reached only by a value that is none of the outcomes above, as each case returns.
    return {};
}

} // namespace review

// SPDX-License-Identifier: GPL-3.0-or-later
#include "review/TakeBack.h"

#include "engine/FormatMessage.h"
#include "flac/FlacWriter.h"
#include "flac/PcmBytes.h"
#include "platform/FileServices.h"
#include "review/Messages.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace review {

namespace {

constexpr std::size_t kBlockFrames = 16384;
constexpr std::size_t kCopyBytes = 65536;

// Copies `bytes` bytes from in to out; false when either side fails.
bool CopyBytes(platform::ByteStream& in, platform::ByteStream& out, std::uint64_t bytes)
{
    std::vector<std::uint8_t> buffer(kCopyBytes);
    while (bytes > 0) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, buffer.size()));
        if (in.Read(buffer.data(), n) != n || !out.Write(buffer.data(), n)) {
            return false;
        }
        bytes -= n;
    }
    return true;
}

// Everything up to the end of the file, however long.
bool CopyRest(platform::ByteStream& in, platform::ByteStream& out)
{
    std::vector<std::uint8_t> buffer(kCopyBytes);
    for (;;) {
        const std::size_t n = in.Read(buffer.data(), buffer.size());
        if (n > 0 && !out.Write(buffer.data(), n)) {
            return false;
        }
        if (n < buffer.size()) {
            return !in.Error();
        }
    }
}

// Walks the result's frames in blocks: read(first, count, block) fills block with the result's
// frames as a WAV file stores them, the spans' samples are put back from the source, and
// put(block, count) takes them on. False when any step fails, or once stop is set.
template <typename ReadBlock, typename PutBlock>
bool RestoreBlocks(WavAudio& source,
                   const WavAudio& result,
                   const SpanSet& spans,
                   const std::atomic<bool>* stop,
                   ReadBlock read,
                   PutBlock put)
{
    const std::size_t frameBytes = result.Format().blockAlign;
    const std::size_t sampleBytes = frameBytes / result.Format().channels;
    std::vector<std::uint8_t> block(kBlockFrames * frameBytes);
    std::vector<std::uint8_t> original(kBlockFrames * frameBytes);
    bool ok = true;
    for (std::uint64_t first = 0; first < result.FrameCount() && ok; first += kBlockFrames) {
        if (stop != nullptr && stop->load()) {
            return false;
        }
        const auto count = static_cast<std::size_t>(
            std::min<std::uint64_t>(kBlockFrames, result.FrameCount() - first));
        if (!read(first, count, block.data())) {
            return false;
        }
        bool sourceRead = false;
        spans.ForEachIn(first, count, [&](int channel, std::uint64_t offset, std::uint64_t length) {
            if (!sourceRead) {
                sourceRead = true;
                ok = ok && source.ReadBytes(first, count, original.data()) == count;
            }
            const std::size_t at = static_cast<std::size_t>(channel - 1) * sampleBytes;
            for (std::uint64_t i = offset; i < offset + length; ++i) {
                std::copy_n(
                    &original[i * frameBytes + at], sampleBytes, &block[i * frameBytes + at]);
            }
        });
        ok = ok && put(block.data(), count);
    }
    return ok;
}

// The result's bytes with the spans' samples taken from the source, written to out; false as
// well once stop is set.
bool WriteRestored(WavAudio& source,
                   WavAudio& result,
                   platform::ByteStream& resultBytes,
                   const SpanSet& spans,
                   platform::ByteStream& out,
                   const std::atomic<bool>* stop)
{
    const std::size_t frameBytes = result.Format().blockAlign;
    if (!CopyBytes(resultBytes, out, result.DataOffset())) {
        return false;
    }
    const bool restored = RestoreBlocks(
        source,
        result,
        spans,
        stop,
        [&](std::uint64_t, std::size_t count, std::uint8_t* block) {
            return resultBytes.Read(block, count * frameBytes) == count * frameBytes;
        },
        [&](const std::uint8_t* block, std::size_t count) {
            return out.Write(block, count * frameBytes);
        });
    return restored && CopyRest(resultBytes, out);
}

// A FLAC result encoded anew: its samples with the spans' taken from the source, its comments
// and pictures kept.
bool WriteRestoredFlac(WavAudio& source,
                       WavAudio& result,
                       const SpanSet& spans,
                       platform::ByteStream& out,
                       const std::atomic<bool>* stop)
{
    const wave::FormatFields& format = result.Format();
    flac::WriterOpenResult started = flac::Writer::Open(
        out,
        {format.channels, format.bitsPerSample, format.sampleRate, result.FrameCount()},
        *result.FlacTags());
    if (!started.writer) {
        return false;
    }
    const unsigned sampleBytes = format.bitsPerSample / 8u;
    std::vector<std::int32_t> samples(kBlockFrames * format.channels);
    const bool restored = RestoreBlocks(
        source,
        result,
        spans,
        stop,
        [&](std::uint64_t first, std::size_t count, std::uint8_t* block) {
            return result.ReadBytes(first, count, block) == count;
        },
        [&](const std::uint8_t* block, std::size_t count) {
            const auto some = std::span(samples).first(count * format.channels);
            flac::UnpackSamples(block, sampleBytes, some);
            return started.writer->Write(some);
        });
    return started.writer->Finish() && restored;
}

} // namespace

TakeBackResult TakeBack(const std::string& sourcePath,
                        const std::string& resultPath,
                        const SpanSet& spans,
                        const std::atomic<bool>* stop)
{
    platform::FileServices& files = platform::Files();
    auto source = WavAudio::Open(sourcePath);
    if (!source) {
        return TakeBackResult::SourceUnreadable;
    }
    auto result = WavAudio::Open(resultPath);
    auto resultBytes = files.OpenRead(resultPath);
    if (!result || !resultBytes) {
        return TakeBackResult::ResultUnreadable;
    }
    const wave::FormatFields& a = source->Format();
    const wave::FormatFields& b = result->Format();
    if (a.channels != b.channels || a.blockAlign != b.blockAlign ||
        a.bitsPerSample != b.bitsPerSample || source->FrameCount() != result->FrameCount()) {
        return TakeBackResult::LayoutsDiffer;
    }
    if (!spans.Empty() &&
        std::any_of(spans.Spans().begin(), spans.Spans().end(), [&](const Repair& r) {
            return r.last > result->FrameCount();
        })) {
        return TakeBackResult::SpanOutside;
    }
    if (!files.MayReplace(resultPath)) {
        return TakeBackResult::ResultReadOnly;
    }
    // The result keeps its permissions and owner, as a job's result takes the target's.
    const bool saved = files.WriteWholeFile(
        resultPath,
        [&](platform::ByteStream& out) {
            return result->FlacTags() != nullptr
                       ? WriteRestoredFlac(*source, *result, spans, out, stop)
                       : WriteRestored(*source, *result, *resultBytes, spans, out, stop);
        },
        platform::NewFileAccess::LikeReplaced);
    if (!saved) {
        return stop != nullptr && stop->load() ? TakeBackResult::Stopped
                                               : TakeBackResult::WriteFailed;
    }
    return TakeBackResult::Saved;
}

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
    case TakeBackResult::ResultReadOnly:
        return FormatMessage(messages::kResultReadOnly, resultPath);
    case TakeBackResult::WriteFailed:
        return FormatMessage(messages::kWriteFailed, resultPath);
    case TakeBackResult::Stopped:
        return FormatMessage(messages::kStopped, resultPath);
    }
    return {};
}

} // namespace review

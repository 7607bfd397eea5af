// SPDX-License-Identifier: GPL-3.0-or-later
#include "review/TakeBack.h"

#include "engine/FormatMessage.h"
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
    const std::size_t sampleBytes = frameBytes / result.Format().channels;
    if (!CopyBytes(resultBytes, out, result.DataOffset())) {
        return false;
    }
    std::vector<std::uint8_t> block(kBlockFrames * frameBytes);
    std::vector<std::uint8_t> original(kBlockFrames * frameBytes);
    bool ok = true;
    for (std::uint64_t first = 0; first < result.FrameCount() && ok; first += kBlockFrames) {
        if (stop != nullptr && stop->load()) {
            return false;
        }
        const auto count = static_cast<std::size_t>(
            std::min<std::uint64_t>(kBlockFrames, result.FrameCount() - first));
        if (resultBytes.Read(block.data(), count * frameBytes) != count * frameBytes) {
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
        ok = ok && out.Write(block.data(), count * frameBytes);
    }
    return ok && CopyRest(resultBytes, out);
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
            return WriteRestored(*source, *result, *resultBytes, spans, out, stop);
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

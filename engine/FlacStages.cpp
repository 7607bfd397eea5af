// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FlacStages.h"

#include "engine/FormatMessage.h"
#include "engine/JobProgress.h"
#include "engine/Messages.h"
#include "engine/PassRun.h"
#include "flac/FlacReader.h"
#include "flac/FlacWriter.h"
#include "flac/PcmBytes.h"
#include "platform/FileServices.h"
#include "wave/FormatChunk.h"
#include "wave/FormatRule.h"
#include "wave/Wave.h"
#include "wave/WrittenLayout.h"

#include <algorithm>
#include <array>
#include <vector>

namespace engine {

namespace {

// Turns a FLAC file into a WAV file and a pass's WAV output back into FLAC, each as a stage run
// through a PassContext. Both stages open input then output through the host, set the frame count,
// and move the audio in blocks: read, convert between packed bytes and 32-bit samples, write. A
// StageProgress is asked before each block and carries abort requests in and progress postings
// out. Once the loop has ended, the closing posting comes first, then the header or encoder is
// finished, and EndStage closes both files and picks the result.
constexpr std::size_t kBlockFrames = 16384;

// The postings of a stage: one before the first block and then about once per second of audio
// (never more often than every 1000 frames), each after a look at the abort request.
class StageProgress
{
public:
    StageProgress(PassHost& host, std::uint32_t sampleRate)
        : host_(host)
        , interval_(CheckInterval(sampleRate))
    {}

    // Before the block that begins after `done` frames: false when the stage is to stop.
    bool Check(std::uint64_t done)
    {
        // Blocks that start before next_ pass without a look at the host. With an interval of
        // 44100 and full blocks, the postings come at 0 and 49152; next_ is then 93252, first
        // reached by the block at 98304.
        if (done < next_) {
            return true;
        }
        if (host_.AbortRequested()) {
            return false;
        }
        host_.PostProgress(Frame(done), 0, 0);
        next_ = done + interval_;
        return true;
    }

    void End(std::uint64_t done) { host_.PostPassEnd(Frame(done), 0, 0); }

private:
    static std::uint32_t Frame(std::uint64_t done)
    {
        // Postings name the frame about to be read, counted from 1, so 0 frames done gives 1. The
        // sum is made in 64 bits and capped, as a plain cast would wrap round to a small number.
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(done + 1, UINT32_MAX));
    }

    PassHost& host_;
    const std::uint64_t interval_;
    // Zero makes the first Check look for an abort and post before any audio is read.
    std::uint64_t next_ = 0;
};

void ShowReadFault(PassHost& host, const std::string& path, const flac::ReadFault& fault)
{
    // Only a failed read gets the read message; other kinds mean that the contents cannot be used.
    // The reader's reason goes along as the detail.
    const char* message = fault.kind == flac::ReadFault::Kind::ReadFailed
                              ? messages::kReadFailed
                              : messages::kNotCompatible;
    host.ShowFailure(FormatMessage(message, path), fault.reason);
}

// Closes both files and tells how the stage ended: a failed write before an abort, an abort
// before a fault in the reading.
PassResult EndStage(const PassContext& context,
                    platform::ByteStream& input,
                    platform::ByteStream& output,
                    bool written,
                    bool aborted,
                    const std::optional<flac::ReadFault>& fault)
{
    input.Close();
    // Close stands first in the condition so that the output is closed even when a write has
    // already failed. A failing Close counts as a failed write too.
    if (!output.Close() || !written) {
        context.host.ShowFailure(FormatMessage(messages::kWriteFailed, context.outputPath));
        return PassResult::Failed;
    }
    if (aborted) {
        return PassResult::Aborted;
    }
    if (fault) {
        ShowReadFault(context.host, context.inputPath, *fault);
        return PassResult::Failed;
    }
    return PassResult::Done;
}

// Used for the size estimate as well as for the header that the decode writes, so that both count
// the same bytes.
wave::WrittenLayout DecodedLayout(const flac::StreamFormat& format)
{
    wave::WrittenLayout layout;
    layout.formatBytes = flac::FormatChunkOf(format).WrittenBytes();
    return layout;
}

std::uint64_t FrameBytes(const flac::StreamFormat& format)
{
    // Widened before the multiplication so that products with a frame count stay in 64 bits.
    // 16-bit stereo gives 2 * 2 = 4.
    return std::uint64_t{format.channels} * (format.bitsPerSample / 8);
}

} // namespace

bool DecodesToRf64(const flac::StreamFormat& format)
{
    // A total of 0 means that the length is not stated. RF64 is then chosen at once, since the
    // header cannot grow after audio has been written behind it.
    return format.totalFrames == 0 ||
           wave::NeedsRf64(DecodedLayout(format), format.totalFrames * FrameBytes(format));
}

std::uint64_t DecodedSize(const flac::StreamFormat& format)
{
    const std::uint64_t dataSize = format.totalFrames * FrameBytes(format);
    // The frame count passed as 0 does not matter here, as only the header's length is used. Odd
    // data takes a pad byte: three frames of 24-bit mono are 9 bytes and count as 10. With no
    // stated length the data counts as 0.
    return wave::WrittenHeader(DecodedLayout(format), dataSize, 0, DecodesToRf64(format)).size() +
           dataSize + (dataSize & 1);
}

PassResult FlacDecodeStage::Run(const PassContext& context)
{
    PassHost& host = context.host;
    auto input = host.OpenFileOrReport(context.inputPath, "rb", messages::kCantOpen);
    if (!input) {
        return PassResult::Failed;
    }
    const std::uint64_t inputSize = platform::Files().FileSize(context.inputPath).value_or(0);
    // Opened after the input, so that a source that cannot be opened leaves no new or emptied
    // output behind.
    auto output = host.OpenFileOrReport(context.outputPath, "w+b", messages::kCantCreate);
    if (!output) {
        return PassResult::Failed;
    }
    flac::OpenResult opened = flac::Reader::Open(*input, inputSize);
    if (!opened.reader) {
        ShowReadFault(host, context.inputPath, *opened.fault);
        return PassResult::Failed;
    }
    flac::Reader& reader = *opened.reader;
    // Kept in the stage because the reader ends with this run. They are set even if the decode
    // fails or is aborted later.
    tags_ = reader.Tags();
    const flac::StreamFormat& format = reader.Format();
    const unsigned bytesPerSample = format.bitsPerSample / 8;
    const unsigned frameBytes = format.channels * bytesPerSample;
    // Must come before the count is narrowed to 32 bits for SetFrameCount.
    if (format.totalFrames > kMaxFrames) {
        host.ShowFailure(FormatMessage(messages::kNotCompatible, context.inputPath),
                         messages::details::kTooManyFrames);
        return PassResult::Failed;
    }
    host.SetFrameCount(static_cast<std::uint32_t>(format.totalFrames));
    const wave::WrittenLayout layout = DecodedLayout(format);
    const bool rf64 = DecodesToRf64(format);
    // Called before the audio and perhaps again after it. Layout and rf64 are fixed for both
    // calls, so the second header covers the first exactly and leaves the samples alone.
    const auto writeHeader = [&](std::uint64_t frames) {
        const std::vector<std::uint8_t> header =
            wave::WrittenHeader(layout, frames * frameBytes, frames, rf64);
        return output->Write(header.data(), header.size());
    };
    bool written = writeHeader(format.totalFrames);

    std::vector<std::int32_t> samples(kBlockFrames * format.channels);
    std::vector<std::uint8_t> bytes(kBlockFrames * frameBytes);
    StageProgress progress(host, format.sampleRate);
    std::uint64_t done = 0;
    bool aborted = false;
    std::optional<flac::ReadFault> fault;
    while (written) {
        if (!progress.Check(done)) {
            aborted = true;
            break;
        }
        const flac::ReadResult got = reader.Read(samples);
        // No frames and no fault is the normal end of the stream. With a fault, the block is
        // dropped and earlier blocks stay written.
        if (got.fault || got.frames == 0) {
            fault = got.fault;
            break;
        }
        // Only a file that does not state its length can run on past the limit.
        if (done + got.frames > kMaxFrames) {
            fault =
                flac::ReadFault{flac::ReadFault::Kind::Damaged, messages::details::kTooManyFrames};
            break;
        }
        flac::PackSamples(
            std::span(samples).first(got.frames * format.channels), bytesPerSample, bytes.data());
        written = output->Write(bytes.data(), got.frames * frameBytes);
        done += got.frames;
    }
    progress.End(done);
    const std::uint64_t dataSize = done * frameBytes;
    // The pad follows the last sample and is not counted in the header's data size. It must be
    // written before the rewind below, while the output still stands at its end.
    if (written && dataSize % 2 != 0) {
        const std::uint8_t pad = 0;
        written = output->Write(&pad, 1);
    }
    // A file that does not state its length gets it in the header once it is known; the
    // header's size stays, as an RF64 one has room for any length.
    if (written && done != format.totalFrames) {
        output->Rewind();
        written = writeHeader(done);
    }
    return EndStage(context, *input, *output, written, aborted, fault);
}

FlacEncodeStage::FlacEncodeStage(flac::Tags tags)
    : tags_(std::move(tags))
{}

PassResult FlacEncodeStage::Run(const PassContext& context)
{
    PassHost& host = context.host;
    auto input = host.OpenFileOrReport(context.inputPath, "rb", messages::kCantOpen);
    if (!input) {
        return PassResult::Failed;
    }
    auto output = host.OpenFileOrReport(context.outputPath, "w+b", messages::kCantCreate);
    if (!output) {
        return PassResult::Failed;
    }
    // An RF64 input too: a result of more than 4 GiB.
    PassHeader header;
    // The loop below reads straight on from where this call leaves the input, which must be the
    // first sample.
    if (!ReadPassHeader(*input, header)) {
        host.ShowFailure(FormatMessage(messages::kNotCompatible, context.inputPath));
        return PassResult::Failed;
    }
    const wave::SampleLayout& layout = header.layout;
    const unsigned frameBytes = layout.FrameBytes();
    // Whole frames only: 10 bytes of 4-byte frames give 2, and the rest is left unread.
    const auto frames = static_cast<std::uint32_t>(header.dataSize / frameBytes);
    host.SetFrameCount(frames);
    const flac::StreamFormat format{
        layout.channels, layout.bytesPerSample * 8, header.format.fields.sampleRate, frames};
    flac::WriterOpenResult started = flac::Writer::Open(*output, format, tags_);
    if (!started.writer) {
        output->Close();
        host.ShowFailure(FormatMessage(messages::kWriteFailed, context.outputPath),
                         started.fault->reason);
        return PassResult::Failed;
    }
    flac::Writer& writer = *started.writer;

    std::vector<std::uint8_t> bytes(kBlockFrames * frameBytes);
    std::vector<std::int32_t> samples(kBlockFrames * layout.channels);
    StageProgress progress(host, format.sampleRate);
    std::uint64_t done = 0;
    bool aborted = false;
    bool written = true;
    bool readFailed = false;
    while (written && done < frames) {
        if (!progress.Check(done)) {
            aborted = true;
            break;
        }
        // The last block is cut to what the header promises, so chunks after the audio are not
        // encoded. 40000 frames are read as 16384, 16384 and 7232.
        const std::size_t wanted = std::min<std::uint64_t>(kBlockFrames, frames - done);
        // Rounded down, so a frame cut off by the end of the input counts as missing.
        const std::size_t got = input->Read(bytes.data(), wanted * frameBytes) / frameBytes;
        const auto block = std::span(samples).first(got * layout.channels);
        flac::UnpackSamples(bytes.data(), layout.bytesPerSample, block);
        written = writer.Write(block);
        done += got;
        // Fewer frames than the header promised is a read failure, not a normal end. The frames
        // that did arrive have been passed to the writer by then.
        if (got < wanted) {
            readFailed = true;
            break;
        }
    }
    progress.End(done);
    // Finish stands first so that it runs after an abort or a failed write too, and it must come
    // before EndStage closes the output.
    written = writer.Finish() && written;
    const std::optional<flac::ReadFault> fault =
        readFailed ? std::optional(flac::ReadFault{flac::ReadFault::Kind::ReadFailed, {}})
                   : std::nullopt;
    return EndStage(context, *input, *output, written, aborted, fault);
}

} // namespace engine

// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FilterPass.h"

#include "engine/ExactScale.h"
#include "engine/FloatBlockFilter.h"
#include "engine/FormatMessage.h"
#include "engine/JobProgress.h"
#include "engine/Messages.h"
#include "engine/PatchedCopy.h"
#include "engine/SampleBlockFilter.h"
#include "engine/StereoBlockFilter.h"
#include "engine/kernels/KernelChoice.h"
#include "platform/FileServices.h"
#include "wave/ChunkList.h"
#include "wave/FormatChunk.h"
#include "wave/FormatRule.h"
#include "wave/KeptChunks.h"
#include "wave/Wave.h"
#include "wave/WrittenLayout.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <span>
#include <vector>

namespace engine {

namespace {

// Frames between two checks for an abort, each with a progress posting: about a second of audio,
// but never fewer than 1000 frames, so that a rate of 1 or 2 in a header does not post at every
// frame.
std::uint32_t CheckInterval(std::uint32_t sampleRate)
{
    return std::max<std::uint32_t>(sampleRate, 1000);
}

struct PassHeader
{
    std::uint8_t riff[wave::kRiffHeaderSize];
    wave::FormatChunk format;
    wave::SampleLayout layout;
    std::uint64_t dataSize = 0;
};

// Reads the input's RIFF header, format chunk and data chunk header (its size from ds64 in an RF64
// or BW64 file), leaving the stream at the first sample frame. False unless the input is a
// processable file of at most kMaxFrames frames: the job has validated the source, but the file
// may have changed since, and nothing else guards the frame size.
bool ReadPassHeader(platform::ByteStream& in, PassHeader& header)
{
    in.Read(header.riff, sizeof header.riff);
    std::optional<wave::FormatChunk> format = wave::ReadFormatChunk(in);
    if (!format) {
        return false;
    }
    header.format = std::move(*format);
    const std::optional<std::uint64_t> dataSize = wave::FindSizedChunk(in, "data");
    if (!dataSize) {
        return false;
    }
    header.dataSize = *dataSize;
    const std::optional<wave::SampleLayout> layout = wave::DecideFormat(header.format).layout;
    if (!layout) {
        return false;
    }
    header.layout = *layout;
    return header.dataSize / layout->FrameBytes() <= kMaxFrames;
}

// How the frame loop ended.
struct LoopEnd
{
    bool aborted = false;    // a check step found the abort request
    bool endedEarly = false; // a read came up short before frameCount frames
    bool writeFailed = false;
    std::uint32_t framesWritten = 0;
};

// The frame loop: frames 1..frameCount through the filter, with checkStep() called before frame 1
// and then every interval - 1 frames; checkStep returns false when the pass is to stop there.
// Each block's finished frames go to put(bytes) as soon as the block has been filtered; put
// returns false once the output has failed. Frames move
// between the streams and the filter in blocks of at most the filter's size; a block never
// reaches past the next check step, so an abort stops the reading exactly where a frame-by-frame
// pass would.
template <typename Filter, typename CheckStep, typename Put>
LoopEnd RunFrames(Filter& filter,
                  platform::ByteStream& input,
                  std::uint32_t frameCount,
                  std::uint32_t frameBytes,
                  std::uint32_t interval,
                  CheckStep checkStep,
                  Put put)
{
    LoopEnd end;
    std::uint32_t checkCounter = interval;
    while (filter.FramesAdded() < frameCount) {
        if (checkCounter >= interval) {
            if (!checkStep()) {
                end.aborted = true;
                break;
            }
            checkCounter = 1;
        }
        const std::uint32_t untilCheck = interval > checkCounter ? interval - checkCounter : 1;
        const std::uint32_t wanted =
            std::min({filter.BlockFrames(), frameCount - filter.FramesAdded(), untilCheck});
        const auto got = static_cast<std::uint32_t>(
            input.Read(filter.Room(wanted), std::size_t{wanted} * frameBytes) / frameBytes);
        filter.Add(got);
        checkCounter += got;
        const auto finished = std::as_bytes(filter.TakeFinished());
        if (!finished.empty()) {
            end.writeFailed = !put(finished);
            end.framesWritten +=
                end.writeFailed ? 0
                                : static_cast<std::uint32_t>(finished.size_bytes() / frameBytes);
        }
        if (got < wanted) {
            end.endedEarly = true;
            break;
        }
        if (end.writeFailed) {
            break;
        }
    }
    return end;
}

// f = W × x / H, rounded once, with x = (kSensitivityMax + 10 - sensitivity) / 10 rounded to
// single precision: x is m × 2^(e-24) with a 24-bit integer m.
ExactScale PopFactor(const PassParameters& parameters)
{
    const std::uint64_t H = static_cast<std::uint64_t>(parameters.Shoulders);
    const std::uint64_t W = static_cast<std::uint64_t>(parameters.PopWindow);
    const float x =
        RoundToFloat(static_cast<std::uint64_t>(kSensitivityMax + 10 - parameters.Sensitivity), 10);
    int exponent = 0;
    const float fraction = std::frexp(x, &exponent);
    const auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 24));
    return ExactScale(exponent <= 24 ? RoundToFloat(W * m, H << (24 - exponent))
                                     : RoundToFloat((W * m) << (exponent - 24), H));
}

// One run of the pass: its streams, the output's header and the copy of the finished frames.
class FilterRun
{
public:
    explicit FilterRun(const PassContext& context)
        : context_(context)
        , host_(context.host)
        , redrawn_(context.repairs)
    {}

    // Opens both files and reads the input's header, and the chunks to keep where asked; false
    // when the message has been shown.
    bool Open();

    const wave::SampleLayout& Layout() const { return header_.layout; }

    std::uint32_t SampleRate() const { return header_.format.fields.sampleRate; }

    // Where the filter tells its repairs: they are written over the output's copy of the input.
    RepairObserver* Repairs() { return &redrawn_; }

    // Writes the header for every frame the input promises and starts the copy; false when the
    // output failed.
    bool StartOutput();

    // Every frame through the filter, the finished ones out as soon as they are.
    template <typename Filter> LoopEnd Stream(Filter& filter, bool outputStarted);

    // Closes both files after the filter's last frames; the pass's result.
    PassResult Finish(const LoopEnd& end);

private:
    bool ReadKeptChunks();
    bool WriteHeader(std::uint32_t frames);
    bool Put(std::span<const std::byte> bytes);
    // The data's pad byte and true length after the copy ended as copied; false when a write
    // failed.
    bool CompleteOutput(const LoopEnd& end, PatchedCopy::End copied);

    const PassContext& context_;
    PassHost& host_;
    std::unique_ptr<platform::ByteStream> input_;
    std::optional<std::uint64_t> inputSize_;
    std::unique_ptr<platform::ByteStream> output_;
    PassHeader header_;
    std::uint32_t frameBytes_ = 0;
    std::uint32_t frameCount_ = 0;
    wave::WrittenLayout written_;
    bool rf64_ = false;     // the header written for the promised frames needs 64-bit sizes
    bool keptFact_ = false; // the kept chunks' source has a fact chunk, stated afresh
    RedrawnFrames redrawn_;
    // A thread of its own copies each stretch of finished frames straight from the input into
    // the output and writes the redrawn frames over it, so that the copying overlaps the
    // filtering.
    std::optional<PatchedCopy> copy_;
    std::uint32_t framesPut_ = 0;
};

bool FilterRun::Open()
{
    input_ = host_.OpenFileOrReport(context_.inputPath, "rb", messages::kCantOpen);
    if (!input_) {
        return false;
    }
    inputSize_ = platform::Files().FileSize(context_.inputPath);
    output_ = host_.OpenFileOrReport(context_.outputPath, "w+b", messages::kCantCreate);
    if (!output_) {
        return false;
    }
    if (!ReadPassHeader(*input_, header_)) {
        host_.ShowFailure(FormatMessage(messages::kNotCompatible, context_.inputPath));
        return false;
    }
    frameBytes_ = header_.layout.FrameBytes();
    return context_.keptChunksFrom.empty() || ReadKeptChunks();
}

bool FilterRun::ReadKeptChunks()
{
    const std::string& path = context_.keptChunksFrom;
    const auto source = host_.OpenFileOrReport(path, "rb", messages::kCantOpen);
    if (!source) {
        return false;
    }
    std::optional<wave::KeptChunks> kept =
        wave::ReadKeptChunks(*source, platform::Files().FileSize(path).value_or(0));
    if (!kept) {
        host_.ShowFailure(FormatMessage(messages::kReadFailed, path));
        return false;
    }
    written_.before = std::move(kept->before);
    written_.after = std::move(kept->after);
    keptFact_ = kept->fact;
    return true;
}

bool FilterRun::WriteHeader(std::uint32_t frames)
{
    const std::vector<std::uint8_t> bytes =
        wave::WrittenHeader(written_, std::uint64_t{frames} * frameBytes_, frames, rf64_);
    return output_->Write(bytes.data(), bytes.size());
}

bool FilterRun::StartOutput()
{
    frameCount_ = static_cast<std::uint32_t>(header_.dataSize / frameBytes_);
    host_.SetFrameCount(frameCount_);
    std::copy_n(header_.riff + 8, 4, written_.form.begin());
    written_.formatBytes = header_.format.WrittenBytes();
    written_.fact = header_.layout.NeedsFact() || keptFact_;
    // A header rewritten for fewer frames keeps its form, and with it its size; so the form
    // follows the frames the input holds, not those its header promises (a recorder that never
    // finished its file promises 4 GiB).
    const std::uint64_t start = input_->Position();
    const std::uint64_t held = !inputSize_           ? header_.dataSize
                               : *inputSize_ > start ? *inputSize_ - start
                                                     : 0;
    rf64_ = wave::NeedsRf64(written_,
                            std::min<std::uint64_t>(frameCount_, held / frameBytes_) * frameBytes_);
    if (!WriteHeader(frameCount_) || !output_->Flush()) {
        return false;
    }
    copy_.emplace(input_->Backend(),
                  input_->Position(),
                  output_->Backend(),
                  output_->Position(),
                  frameBytes_,
                  output_->WritesBackEarly());
    return true;
}

bool FilterRun::Put(std::span<const std::byte> bytes)
{
    const auto frames = static_cast<std::uint32_t>(bytes.size() / frameBytes_);
    const std::vector<FrameRange> redrawnHere = redrawn_.Take(framesPut_ + 1, framesPut_ + frames);
    framesPut_ += frames;
    return copy_->Add(bytes, redrawnHere);
}

template <typename Filter> LoopEnd FilterRun::Stream(Filter& filter, bool outputStarted)
{
    LoopEnd end;
    end.writeFailed = !outputStarted;
    if (outputStarted) {
        const auto checkStep = [&] {
            if (host_.AbortRequested()) {
                return false;
            }
            host_.PostProgress(filter.FramesAdded() + 1, filter.LeftPops(), filter.RightPops());
            return true;
        };
        end = RunFrames(filter,
                        *input_,
                        frameCount_,
                        frameBytes_,
                        CheckInterval(SampleRate()),
                        checkStep,
                        [this](std::span<const std::byte> bytes) { return Put(bytes); });
    }
    host_.PostPassEnd(filter.FramesAdded() + 1, filter.LeftPops(), filter.RightPops());
    // The newest frames, still within reach of a repair, were held back until now.
    if (!end.writeFailed) {
        const auto rest = std::as_bytes(filter.TakeRest());
        end.writeFailed = !rest.empty() && !Put(rest);
        end.framesWritten += static_cast<std::uint32_t>(rest.size_bytes() / frameBytes_);
    }
    return end;
}

bool FilterRun::CompleteOutput(const LoopEnd& end, PatchedCopy::End copied)
{
    bool writeFailed = end.writeFailed || copied == PatchedCopy::End::Failed;
    const std::uint64_t dataBytes = std::uint64_t{end.framesWritten} * frameBytes_;
    if (copy_) {
        // The stream goes on after the frames the copy put in.
        writeFailed = writeFailed || !output_->SeekRelative(static_cast<std::int64_t>(dataBytes));
    }
    // Data of an odd size is followed by a pad byte, as every chunk is.
    if (!writeFailed && dataBytes % 2 != 0) {
        const std::uint8_t pad = 0;
        writeFailed = !output_->Write(&pad, 1);
    }
    if (!writeFailed && !written_.after.empty()) {
        writeFailed = !output_->Write(written_.after.data(), written_.after.size());
    }
    // The header promises exactly the frames written, also for a short or odd-sized input.
    if (!writeFailed && end.framesWritten != frameCount_) {
        output_->Rewind();
        writeFailed = !WriteHeader(end.framesWritten);
    }
    return !writeFailed;
}

PassResult FilterRun::Finish(const LoopEnd& end)
{
    const PatchedCopy::End copied = copy_ ? copy_->Finish() : PatchedCopy::End::Done;
    const bool written = CompleteOutput(end, copied);
    // Data that ends before the end the file had when it was opened is no short recording: the
    // file was cut short while it was read (or its stream failed), and the rest of it is missing.
    const bool cutShort = end.endedEarly && inputSize_ && input_->Position() < *inputSize_;
    const bool readFailed = input_->Error() || cutShort || copied == PatchedCopy::End::InputEnded;
    input_->Close();
    if (!output_->Close() || !written) {
        host_.ShowFailure(FormatMessage(messages::kWriteFailed, context_.outputPath));
        return PassResult::Failed;
    }
    if (readFailed && !end.aborted) {
        host_.ShowFailure(FormatMessage(messages::kReadFailed, context_.inputPath));
        return PassResult::Failed;
    }
    return end.aborted ? PassResult::Aborted : PassResult::Done;
}

} // namespace

FilterPass::FilterPass(const PassParameters& parameters)
    : parameters_(parameters)
{}

PassResult FilterPass::Run(const PassContext& context)
{
    FilterRun run(context);
    if (!run.Open()) {
        return PassResult::Failed;
    }
    // 16-bit stereo goes through the kernels made for it, floating point through its own
    // storage; every other layout through the portable filter.
    std::optional<StereoBlockFilter> stereo16;
    std::optional<SampleBlockFilter> samples;
    std::optional<FloatBlockFilter> floats;
    try {
        const ExactScale f = PopFactor(parameters_);
        if (run.Layout().IsStereo16()) {
            stereo16.emplace(parameters_, f, PassKernel(), run.Repairs(), context.number);
        } else if (run.Layout().floatingPoint) {
            floats.emplace(parameters_, f, run.Layout(), run.Repairs(), context.number);
        } else {
            samples.emplace(parameters_, f, run.Layout(), run.Repairs(), context.number);
        }
    } catch (const std::bad_alloc&) {
        context.host.ShowFailure(messages::kNoMemory);
        return PassResult::Failed;
    }
    const bool outputStarted = run.StartOutput();
    const LoopEnd end = stereo16 ? run.Stream(*stereo16, outputStarted)
                        : floats ? run.Stream(*floats, outputStarted)
                                 : run.Stream(*samples, outputStarted);
    stereo16.reset();
    samples.reset();
    floats.reset();
    return run.Finish(end);
}

} // namespace engine

// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ExactScale.h"
#include "engine/FilterThread.h"
#include "engine/KernelChoice.h"
#include "engine/Messages.h"
#include "engine/PatchedCopy.h"
#include "engine/SampleBlockFilter.h"
#include "engine/StereoBlockFilter.h"
#include "platform/FileServices.h"
#include "wave/FormatChunk.h"
#include "wave/FormatRule.h"
#include "wave/Wave.h"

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
    std::uint32_t dataSize = 0;
};

// Reads the input's RIFF header, format chunk and data chunk header, leaving the stream at the
// first sample frame. False unless the input is a processable file: the job has validated the
// source, but the file may have changed since, and nothing else guards the frame size.
bool ReadPassHeader(platform::ByteStream& in, PassHeader& header)
{
    in.Read(header.riff, sizeof header.riff);
    std::optional<wave::FormatChunk> format = wave::ReadFormatChunk(in);
    if (!format) {
        return false;
    }
    header.format = std::move(*format);
    const std::optional<std::uint32_t> dataSize = wave::FindChunk(in, "data");
    if (!dataSize) {
        return false;
    }
    header.dataSize = *dataSize;
    const std::optional<wave::SampleLayout> layout = wave::DecideFormat(header.format).layout;
    if (!layout) {
        return false;
    }
    header.layout = *layout;
    return true;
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
// The filter's block length: its layout's where it has one.
template <typename Filter> std::uint32_t BlockFrames(const Filter& filter)
{
    if constexpr (requires { filter.BlockFrames(); }) {
        return filter.BlockFrames();
    } else {
        return Filter::kMaxBlockFrames;
    }
}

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
            std::min({BlockFrames(filter), frameCount - filter.FramesAdded(), untilCheck});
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

// f = W × x / H, rounded once, with x = (sensitivityMax + 10 - sensitivity) / 10 rounded to single
// precision: x is m × 2^(e-24) with a 24-bit integer m.
ExactScale PopFactor(std::int32_t sensitivityMax, const PassParameters& parameters)
{
    const std::uint64_t H = static_cast<std::uint64_t>(parameters.Shoulders);
    const std::uint64_t W = static_cast<std::uint64_t>(parameters.PopWindow);
    const float x =
        RoundToFloat(static_cast<std::uint64_t>(sensitivityMax + 10 - parameters.Sensitivity), 10);
    int exponent = 0;
    const float fraction = std::frexp(x, &exponent);
    const auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 24));
    return ExactScale(exponent <= 24 ? RoundToFloat(W * m, H << (24 - exponent))
                                     : RoundToFloat((W * m) << (exponent - 24), H));
}

} // namespace

PassResult TFilterThread::FilterPass(const std::string& inputPath,
                                     const std::string& outputPath,
                                     const PassParameters& parameters)
{
    auto input = OpenFileOrReport(inputPath, "rb", messages::kCantOpen);
    if (!input) {
        return PassResult::Failed;
    }
    const std::optional<std::uint64_t> inputSize = platform::Files().FileSize(inputPath);
    auto output = OpenFileOrReport(outputPath, "w+b", messages::kCantCreate);
    if (!output) {
        return PassResult::Failed;
    }
    PassHeader header;
    if (!ReadPassHeader(*input, header)) {
        Show(FormatMessage(messages::kNotCompatible, inputPath), platform::MessageIcon::Error);
        return PassResult::Failed;
    }

    // The redrawn frames are written over the output's copy of the input (below).
    RedrawnFrames redrawn(repairs_);

    // 16-bit stereo goes through the kernels made for it; every other layout through the
    // portable filter.
    std::optional<StereoBlockFilter> stereo16;
    std::optional<SampleBlockFilter> samples;
    try {
        const ExactScale f = PopFactor(SensitivityMax, parameters);
        const int pass = static_cast<int>(Status);
        if (header.layout.IsStereo16()) {
            stereo16.emplace(parameters, f, PassKernel(), &redrawn, pass);
        } else {
            samples.emplace(parameters, f, header.layout, &redrawn, pass);
        }
    } catch (const std::bad_alloc&) {
        Show(messages::kNoMemory, platform::MessageIcon::Error);
        return PassResult::Failed;
    }

    const std::uint32_t frameBytes = header.layout.FrameBytes();
    FrameCount = header.dataSize / frameBytes;
    const std::uint32_t checkStep = CheckInterval(header.format.fields.sampleRate);
    const std::vector<std::uint8_t> formatBytes = header.format.WrittenBytes();
    const auto writeHeader = [&](std::uint32_t frames) {
        const std::vector<std::uint8_t> bytes =
            wave::WrittenHeader(header.riff, formatBytes, frames * frameBytes);
        return output->Write(bytes.data(), bytes.size());
    };
    const bool headerFailed = !writeHeader(FrameCount) || !output->Flush();

    // A thread of its own copies each stretch of finished frames straight from the input into
    // the output and writes the redrawn frames over it, so that the copying overlaps the
    // filtering.
    std::optional<PatchedCopy> copy;
    if (!headerFailed) {
        copy.emplace(input->Backend(),
                     input->Position(),
                     output->Backend(),
                     output->Position(),
                     frameBytes,
                     output->WritesBackEarly());
    }
    std::uint32_t framesPut = 0;
    const auto put = [&](std::span<const std::byte> bytes) {
        const auto frames = static_cast<std::uint32_t>(bytes.size() / frameBytes);
        const std::vector<FrameRange> redrawnHere = redrawn.Take(framesPut + 1, framesPut + frames);
        framesPut += frames;
        return copy->Add(bytes, redrawnHere);
    };

    const auto run = [&](auto& filter) {
        LoopEnd end;
        end.writeFailed = headerFailed;
        if (!headerFailed) {
            end = RunFrames(
                filter,
                *input,
                FrameCount,
                frameBytes,
                checkStep,
                [&] {
                    if (Terminated()) {
                        return false;
                    }
                    PostProgress(filter.FramesAdded() + 1, filter.LeftPops(), filter.RightPops());
                    return true;
                },
                put);
        }
        SetProgress(filter.FramesAdded() + 1, filter.LeftPops(), filter.RightPops());
        ShowStatus();
        // The newest frames, still within reach of a repair, were held back until now.
        if (!end.writeFailed) {
            const auto rest = std::as_bytes(filter.TakeRest());
            end.writeFailed = !rest.empty() && !put(rest);
            end.framesWritten += static_cast<std::uint32_t>(rest.size_bytes() / frameBytes);
        }
        return end;
    };
    const LoopEnd end = stereo16 ? run(*stereo16) : run(*samples);
    stereo16.reset();
    samples.reset();

    bool writeFailed = end.writeFailed;
    bool inputEnded = false;
    if (copy) {
        const PatchedCopy::End copied = copy->Finish();
        writeFailed = writeFailed || copied == PatchedCopy::End::Failed;
        inputEnded = copied == PatchedCopy::End::InputEnded;
        // The stream goes on after the frames the copy put in.
        writeFailed = writeFailed || !output->SeekRelative(static_cast<std::int64_t>(
                                         std::uint64_t{end.framesWritten} * frameBytes));
    }
    // Data of an odd size is followed by a pad byte, as every chunk is.
    if (!writeFailed && (std::uint64_t{end.framesWritten} * frameBytes) % 2 != 0) {
        const std::uint8_t pad = 0;
        writeFailed = !output->Write(&pad, 1);
    }
    // The header promises exactly the frames written, also for a short or odd-sized input.
    if (!writeFailed && end.framesWritten != FrameCount) {
        output->Rewind();
        writeFailed = !writeHeader(end.framesWritten);
    }
    // Data that ends before the end the file had when it was opened is no short recording: the
    // file was cut short while it was read (or its stream failed), and the rest of it is missing.
    const bool cutShort = end.endedEarly && inputSize && input->Position() < *inputSize;
    const bool readFailed = input->Error() || cutShort || inputEnded;
    input->Close();
    if (!output->Close() || writeFailed) {
        Show(FormatMessage(messages::kWriteFailed, outputPath), platform::MessageIcon::Error);
        return PassResult::Failed;
    }
    if (readFailed && !end.aborted) {
        Show(FormatMessage(messages::kReadFailed, inputPath), platform::MessageIcon::Error);
        return PassResult::Failed;
    }
    return end.aborted ? PassResult::Aborted : PassResult::Done;
}

} // namespace engine

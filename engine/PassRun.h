// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What every pass that streams a WAV file's frames through a filter of its own shares: the
// input's header, the frame loop with its abort checks and progress postings, the output's
// header and the copy of the finished frames with the redrawn ones written over it, and the
// messages of a failed run. A filter for it has FramesAdded(), BlockFrames(), Room(frames) (where
// the next frames' bytes are read to), Add(frames), TakeFinished() and TakeRest() (the frames
// handed out, as bytes of whole frames), LeftPops() and RightPops(); it tells its repairs to
// Repairs() before it hands out the frames they changed.

#include "engine/Pass.h"
#include "engine/PatchedCopy.h"
#include "platform/ByteStream.h"
#include "wave/FormatChunk.h"
#include "wave/Wave.h"
#include "wave/WrittenLayout.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace engine {

// Frames between two checks for an abort, each with a progress posting: about a second of audio,
// but never fewer than 1000 frames, so that a rate of 1 or 2 in a header does not post at every
// frame.
std::uint32_t CheckInterval(std::uint32_t sampleRate);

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
bool ReadPassHeader(platform::ByteStream& in, PassHeader& header);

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

// One run of the pass: its streams, the output's header and the copy of the finished frames.
class PassRun
{
public:
    explicit PassRun(const PassContext& context)
        : context_(context)
        , host_(context.host)
        , redrawn_(context.repairs)
    {}

    // Opens both files and reads the input's header, and the chunks to keep where the context
    // names a file for them; false when the message has been shown.
    bool Open();

    const wave::SampleLayout& Layout() const { return header_.layout; }

    std::uint32_t SampleRate() const { return header_.format.fields.sampleRate; }

    // The whole frames the input's header promises.
    std::uint32_t FramesPromised() const { return header_.dataSize / header_.layout.FrameBytes(); }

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

template <typename Filter> LoopEnd PassRun::Stream(Filter& filter, bool outputStarted)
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

} // namespace engine

#include "engine/ExactScale.h"
#include "engine/FilterThread.h"
#include "engine/Messages.h"
#include "platform/FileServices.h"
#include "wave/Wave.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <new>
#include <optional>
#include <vector>

namespace engine {

namespace {

// One channel's detector: the running difference sums over the three regions of the ring, and
// the pop in progress.
struct Channel
{
    std::uint32_t earlier = 0; // earlier shoulder
    std::uint32_t pop = 0;     // pop window
    std::uint32_t later = 0;   // later shoulder
    bool inPop = false;
    SampleFrame* start = nullptr;
    std::uint32_t pops = 0;
};

// Cells of the ring relative to the cell r of the frame just read; each moves one cell forward per
// frame, wrapping from the last cell to the first.
struct RingCursor
{
    SampleFrame* first;
    SampleFrame* last;
    SampleFrame* current;     // r
    SampleFrame* oldest;      // r+1, the next frame written out
    SampleFrame* earlierLast; // r+H+1, last cell of the earlier shoulder
    SampleFrame* popLast;     // r+H+W+1, last cell of the pop window

    SampleFrame* Ahead(SampleFrame* cell, std::size_t cells) const
    {
        const std::size_t size = static_cast<std::size_t>(last - first) + 1;
        const std::size_t index = static_cast<std::size_t>(cell - first) + cells % size;
        return first + (index >= size ? index - size : index);
    }

    void Advance()
    {
        Step(current);
        Step(oldest);
        Step(earlierLast);
        Step(popLast);
    }

    void Step(SampleFrame*& cell) const { cell = cell == last ? first : cell + 1; }
};

// Updates the channel's sums for the frame just read and returns the pop test: the pop window
// is busier than each shoulder scaled to its width and multiplied by x.
template <std::uint16_t SampleFrame::*Diff>
inline bool PopTest(Channel& c, const RingCursor& at, const ExactScale& f)
{
    const std::uint32_t entering = at.popLast->*Diff;
    const std::uint32_t leaving = at.earlierLast->*Diff;
    c.later += static_cast<std::uint32_t>(at.current->*Diff) - entering;
    c.pop += entering - leaving;
    c.earlier += leaving - static_cast<std::uint32_t>(at.oldest->*Diff);
    return f.TruncatedProduct(c.later) < c.pop && f.TruncatedProduct(c.earlier) < c.pop;
}

// Where a pop beginning or ending at the frame just read starts and ends, as offsets from r.
struct PopReach
{
    std::size_t start; // r+H+2 moved back min(W/3, H) cells
    std::size_t end;   // r+H+W+1 moved forward min(W/3, H-1) cells
};

template <std::uint16_t SampleFrame::*Diff>
inline void StepChannel(TFilterThread& thread,
                        int channel,
                        Channel& c,
                        const RingCursor& at,
                        const PopReach& reach,
                        const ExactScale& f)
{
    const bool hit = PopTest<Diff>(c, at, f);
    if (!c.inPop) {
        if (hit) {
            c.start = at.Ahead(at.current, reach.start);
            ++c.pops;
            c.inPop = true;
        }
    } else if (!hit) {
        TFilterThread::RepairPop(thread, channel, c.start, at.Ahead(at.current, reach.end));
        c.inPop = false;
    }
}

inline std::uint16_t Distance(std::int16_t a, std::int16_t b)
{
    return static_cast<std::uint16_t>(std::abs(static_cast<int>(a) - static_cast<int>(b)));
}

// A frame on file is the left then the right sample, little-endian: one 32-bit word. Moving
// frames as words (never as single bytes, which may alias anything) keeps the detector's state in
// registers.
inline std::uint32_t FromLittleEndian(std::uint32_t word)
{
    if constexpr (std::endian::native == std::endian::little) {
        return word;
    } else {
        return (word >> 24) | ((word >> 8) & 0xFF00u) | ((word << 8) & 0xFF0000u) | (word << 24);
    }
}

inline std::uint32_t FrameWord(const SampleFrame& cell)
{
    return FromLittleEndian(
        static_cast<std::uint16_t>(cell.WorkLeft) |
        (static_cast<std::uint32_t>(static_cast<std::uint16_t>(cell.WorkRight)) << 16));
}

// Frames move between the streams and the ring in blocks; a block never reaches past the next
// check step, so an abort stops the reading exactly where a frame-by-frame pass would.
constexpr std::uint32_t kBlockFrames = 4096;

struct PassHeader
{
    std::uint8_t riff[wave::kRiffHeaderSize];
    std::uint8_t format[wave::kFormatFieldsSize];
    std::uint32_t dataSize = 0;
};

// Reads the input's RIFF header, format fields and data chunk header, leaving the stream at the
// first sample frame. False unless the input is a processable file: the job has validated the
// source, but the file may have changed since, and nothing else guards the frame size.
bool ReadPassHeader(platform::ByteStream& in, PassHeader& header)
{
    in.Read(header.riff, sizeof header.riff);
    wave::FindChunk(in, "fmt ");
    if (in.Eof() || in.Read(header.format, sizeof header.format) != sizeof header.format) {
        return false;
    }
    wave::FindChunk(in, "data");
    std::uint8_t dataHeader[wave::kChunkHeaderSize];
    if (in.Eof() || !in.SeekRelative(-8) || in.Read(dataHeader, sizeof dataHeader) != 8) {
        return false;
    }
    header.dataSize = wave::ReadU32(dataHeader + 4);
    return wave::FormatFields::Parse(header.format).IsProcessable();
}

// How the frame loop ended.
struct LoopEnd
{
    bool aborted = false;    // a check step found the abort request
    bool endedEarly = false; // a read came up short before FrameCount frames
    bool writeFailed = false;
};

// The frame loop and the drain of one pass over its ring: reads frames into the ring, runs both
// channels' detectors and writes each frame once it leaves the ring.
class RingPass
{
public:
    RingPass(TFilterThread& thread, SampleFrame* cells, std::size_t H, std::size_t W)
        : thread_(thread)
        , N_(2 * H + W)
        , reach_{H + 2 - std::min(W / 3, H), H + W + 1 + std::min(W / 3, H - 1)}
        , at_{cells, cells + N_ - 1, cells, nullptr, nullptr, nullptr}
    {
        at_.oldest = at_.Ahead(cells, 1);
        at_.earlierLast = at_.Ahead(cells, H + 1);
        at_.popLast = at_.Ahead(cells, H + W + 1);
    }

    std::uint32_t FramesRead() const { return framesRead_; }

    std::uint32_t LeftPops() const { return left_.pops; }

    std::uint32_t RightPops() const { return right_.pops; }

    // Runs frames 1..frameCount, calling checkStep() before frame 1 and then every
    // sampleRate - 1 frames; checkStep returns false when the pass is to stop there.
    template <typename CheckStep>
    LoopEnd Run(platform::ByteStream& input,
                platform::ByteStream& output,
                std::uint32_t frameCount,
                std::uint32_t sampleRate,
                const ExactScale& f,
                CheckStep checkStep)
    {
        LoopEnd end;
        std::uint32_t checkCounter = sampleRate;
        std::int16_t lastLeft = 0;
        std::int16_t lastRight = 0;
        const std::uint32_t* in = inBlock_.data();
        std::uint32_t* out = outBlock_.data();
        while (framesRead_ < frameCount) {
            if (checkCounter >= sampleRate) {
                if (!checkStep()) {
                    end.aborted = true;
                    break;
                }
                checkCounter = 1;
            }
            const std::uint32_t untilCheck =
                sampleRate > checkCounter ? sampleRate - checkCounter : 1;
            const std::uint32_t wanted =
                std::min({kBlockFrames, frameCount - framesRead_, untilCheck});
            const auto got =
                static_cast<std::uint32_t>(input.Read(inBlock_.data(), wanted * 4) / 4);
            if (framesRead_ == 0 && got > 0) {
                // The first frame is compared with itself, not with the empty cell before it.
                lastLeft = static_cast<std::int16_t>(FromLittleEndian(in[0]));
                lastRight = static_cast<std::int16_t>(FromLittleEndian(in[0]) >> 16);
            }
            std::uint32_t outFrames = 0;
            for (std::uint32_t i = 0; i < got; ++i) {
                const std::uint32_t k = framesRead_ + i + 1;
                const std::uint32_t word = FromLittleEndian(in[i]);
                const auto l = static_cast<std::int16_t>(word);
                const auto r = static_cast<std::int16_t>(word >> 16);
                *at_.current =
                    SampleFrame{l, r, l, r, Distance(l, lastLeft), Distance(r, lastRight), k};
                lastLeft = l;
                lastRight = r;

                StepChannel<&SampleFrame::DiffLeft>(thread_, 1, left_, at_, reach_, f);
                StepChannel<&SampleFrame::DiffRight>(thread_, 2, right_, at_, reach_, f);

                if (k >= N_) {
                    out[outFrames++] = FrameWord(*at_.oldest);
                }
                at_.Advance();
            }
            framesRead_ += got;
            checkCounter += got;
            if (outFrames > 0) {
                end.writeFailed = !output.Write(outBlock_.data(), outFrames * 4);
                framesWritten_ += end.writeFailed ? 0 : outFrames;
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

    // Writes every frame read and not yet written, oldest first; returns the frames written by
    // the whole pass, or nullopt when a write failed.
    std::optional<std::uint32_t> Drain(platform::ByteStream& output)
    {
        SampleFrame* cell = at_.Ahead(at_.first, framesWritten_ % N_);
        for (std::uint32_t i = framesWritten_; i < framesRead_; ++i) {
            const std::uint32_t word = FrameWord(*cell);
            if (!output.Write(&word, 4)) {
                return std::nullopt;
            }
            at_.Step(cell);
        }
        framesWritten_ = framesRead_;
        return framesWritten_;
    }

private:
    TFilterThread& thread_;
    const std::size_t N_;
    const PopReach reach_;
    RingCursor at_;
    Channel left_;
    Channel right_;
    std::uint32_t framesRead_ = 0;
    std::uint32_t framesWritten_ = 0;
    std::vector<std::uint32_t> inBlock_ = std::vector<std::uint32_t>(kBlockFrames);
    std::vector<std::uint32_t> outBlock_ = std::vector<std::uint32_t>(kBlockFrames);
};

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
    const std::size_t H = static_cast<std::size_t>(parameters.Shoulders);
    const std::size_t W = static_cast<std::size_t>(parameters.PopWindow);
    const std::size_t N = 2 * H + W;

    std::unique_ptr<SampleFrame[]> ring(new (std::nothrow) SampleFrame[N]());
    if (!ring) {
        Show(messages::kNoMemory, platform::MessageIcon::Error);
        return PassResult::Failed;
    }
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
        Show(FormatMessage(messages::kNotCompatible, ShownPath(inputPath)),
             platform::MessageIcon::Error);
        return PassResult::Failed;
    }
    FrameCount = header.dataSize / 4;
    const std::uint32_t sampleRate = wave::ReadU32(header.format + 4);
    const bool headerFailed =
        !output->Write(wave::WrittenHeader(header.riff, header.format, FrameCount * 4).data(),
                       wave::kWrittenHeaderSize);

    RingFirst = ring.get();
    RingLast = ring.get() + N - 1;
    RingPass pass(*this, ring.get(), H, W);
    const auto postProgress = [&] {
        CurrentFrame = pass.FramesRead() + 1;
        LeftPops = pass.LeftPops();
        RightPops = pass.RightPops();
        ShowStatus();
    };
    LoopEnd end;
    end.writeFailed = headerFailed;
    if (!headerFailed) {
        end = pass.Run(
            *input, *output, FrameCount, sampleRate, PopFactor(SensitivityMax, parameters), [&] {
                if (Terminated()) {
                    return false;
                }
                postProgress();
                return true;
            });
    }
    postProgress();

    // The ring still holds the newest frames not yet written.
    const std::optional<std::uint32_t> framesWritten =
        end.writeFailed ? std::nullopt : pass.Drain(*output);
    RingFirst = RingLast = nullptr;
    ring.reset();
    bool writeFailed = !framesWritten;

    // The header promises exactly the frames written, also for a short or odd-sized input.
    if (!writeFailed && *framesWritten != FrameCount) {
        output->Rewind();
        writeFailed = !output->Write(
            wave::WrittenHeader(header.riff, header.format, *framesWritten * 4).data(),
            wave::kWrittenHeaderSize);
    }
    // Data that ends before the end the file had when it was opened is no short recording: the
    // file was cut short while it was read (or its stream failed), and the rest of it is missing.
    const bool cutShort = end.endedEarly && inputSize && input->Position() < *inputSize;
    const bool readFailed = input->Error() || cutShort;
    input->Close();
    if (!output->Close() || writeFailed) {
        Show(FormatMessage(messages::kWriteFailed, outputPath), platform::MessageIcon::Error);
        return PassResult::Failed;
    }
    if (readFailed && !end.aborted) {
        Show(FormatMessage(messages::kReadFailed, ShownPath(inputPath)),
             platform::MessageIcon::Error);
        return PassResult::Failed;
    }
    return end.aborted ? PassResult::Aborted : PassResult::Done;
}

void TFilterThread::RepairPop(TFilterThread& thread,
                              int channel,
                              SampleFrame* start,
                              SampleFrame* end)
{
    const auto next = [&thread](SampleFrame* cell) {
        return cell == thread.RingLast ? thread.RingFirst : cell + 1;
    };
    // A pop long enough to outlast the ring has had its start cell refilled by a newer frame.
    while (start->FrameNumber > end->FrameNumber) {
        start = next(start);
    }
    const std::uint32_t span = end->FrameNumber - start->FrameNumber;
    if (span == 0) {
        return; // start and end are one frame: there is no line to draw
    }
    std::int16_t SampleFrame::*work =
        channel == 1 ? &SampleFrame::WorkLeft : &SampleFrame::WorkRight;
    const std::int32_t s = start->*work;
    const std::int32_t step = (end->*work - s) / static_cast<std::int32_t>(span);
    std::uint32_t firstFrame = 0;
    std::uint32_t lastFrame = 0;
    SampleFrame* cell = start;
    for (std::uint32_t j = 1; j <= span; ++j) {
        cell = next(cell);
        cell->*work = static_cast<std::int16_t>(s + static_cast<std::int32_t>(j) * step);
        if (cell->FrameNumber != 0) {
            firstFrame = firstFrame == 0 ? cell->FrameNumber : firstFrame;
            lastFrame = cell->FrameNumber;
        }
    }
    if (thread.repairs_ != nullptr && firstFrame != 0) {
        thread.repairs_->Repaired(static_cast<int>(thread.Status), channel, firstFrame, lastFrame);
    }
}

} // namespace engine

#include "engine/ExactScale.h"
#include "engine/FilterThread.h"
#include "engine/Messages.h"
#include "wave/Wave.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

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

// Positions in the ring relative to the cell r of the frame just read. Each moves one cell
// forward per frame; keeping them as indices avoids a modulo per access.
struct RingCursor
{
    std::size_t size;
    std::size_t current;      // r
    std::size_t oldest;       // r+1, the next frame written out
    std::size_t earlierLast;  // r+H+1, last cell of the earlier shoulder
    std::size_t popLast;      // r+H+W+1, last cell of the pop window
    std::size_t earlierFirst; // r+2
    std::size_t popStart;     // where a pop beginning now starts
    std::size_t popEnd;       // where a pop ending now ends

    void Advance()
    {
        Step(current);
        Step(oldest);
        Step(earlierLast);
        Step(popLast);
        Step(earlierFirst);
        Step(popStart);
        Step(popEnd);
    }

    void Step(std::size_t& index) const { index = index + 1 == size ? 0 : index + 1; }
};

// Updates the channel's sums for the frame just read and returns the pop test: the pop window
// is busier than each shoulder scaled to its width and multiplied by x.
template <std::uint16_t SampleFrame::*Diff>
inline bool PopTest(Channel& c, const SampleFrame* ring, const RingCursor& at, const ExactScale& f)
{
    const std::uint32_t entering = ring[at.popLast].*Diff;
    const std::uint32_t leaving = ring[at.earlierLast].*Diff;
    c.later += static_cast<std::uint32_t>(ring[at.current].*Diff) - entering;
    c.pop += entering - leaving;
    c.earlier += leaving - static_cast<std::uint32_t>(ring[at.oldest].*Diff);
    return f.TruncatedProduct(c.later) < c.pop && f.TruncatedProduct(c.earlier) < c.pop;
}

template <std::uint16_t SampleFrame::*Diff>
inline void StepChannel(TFilterThread& thread,
                        int channel,
                        Channel& c,
                        SampleFrame* ring,
                        const RingCursor& at,
                        const ExactScale& f)
{
    const bool hit = PopTest<Diff>(c, ring, at, f);
    if (!c.inPop) {
        if (hit) {
            c.start = ring + at.popStart;
            ++c.pops;
            c.inPop = true;
        }
    } else if (!hit) {
        TFilterThread::RepairPop(thread, channel, c.start, ring + at.popEnd);
        c.inPop = false;
    }
}

inline std::uint16_t Distance(std::int16_t a, std::int16_t b)
{
    return static_cast<std::uint16_t>(std::abs(static_cast<int>(a) - static_cast<int>(b)));
}

inline bool WriteFrame(platform::ByteStream& out, const SampleFrame& cell)
{
    const auto left = static_cast<std::uint16_t>(cell.WorkLeft);
    const auto right = static_cast<std::uint16_t>(cell.WorkRight);
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(left),
                                   static_cast<std::uint8_t>(left >> 8),
                                   static_cast<std::uint8_t>(right),
                                   static_cast<std::uint8_t>(right >> 8)};
    return out.Write(bytes, sizeof bytes);
}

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
    auto output = OpenFileOrReport(outputPath, "w+b", messages::kCantCreate);
    if (!output) {
        return PassResult::Failed;
    }

    PassHeader header;
    if (!ReadPassHeader(*input, header)) {
        Show(FormatMessage(messages::kNotCompatible, inputPath), platform::MessageIcon::Error);
        return PassResult::Failed;
    }
    FrameCount = header.dataSize / 4;
    const std::uint32_t sampleRate = wave::ReadU32(header.format + 4);
    bool writeFailed =
        !output->Write(wave::WrittenHeader(header.riff, header.format, FrameCount * 4).data(),
                       wave::kWrittenHeaderSize);

    const float x = RoundToFloat(static_cast<std::uint64_t>(SensitivityMax + 10 -
                                                            parameters.Sensitivity),
                                 10);
    // f = W × x / H, rounded once: x is m × 2^(e-24) with a 24-bit integer m.
    int exponent = 0;
    const float fraction = std::frexp(x, &exponent);
    const auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 24));
    const ExactScale f(exponent <= 24 ? RoundToFloat(W * m, H << (24 - exponent))
                                      : RoundToFloat((W * m) << (exponent - 24), H));

    SampleFrame* cells = ring.get();
    RingFirst = cells;
    RingLast = cells + N - 1;
    const std::size_t back = std::min(W / 3, H);
    const std::size_t forward = std::min(W / 3, H - 1);
    RingCursor at{N, 0, 1 % N, (H + 1) % N, (H + W + 1) % N, 2 % N, (H + 2 - back) % N,
                  (H + W + 1 + forward) % N};
    Channel left;
    Channel right;
    std::uint32_t checkCounter = sampleRate;
    std::int16_t lastLeft = 0;
    std::int16_t lastRight = 0;
    std::uint32_t framesRead = 0;
    std::uint32_t framesWritten = 0;
    bool aborted = false;

    for (std::uint32_t k = 1; k <= FrameCount; ++k) {
        if (checkCounter >= sampleRate) {
            if (Terminated()) {
                aborted = true;
                break;
            }
            CurrentFrame = k;
            LeftPops = left.pops;
            RightPops = right.pops;
            ShowStatus();
            checkCounter = 1;
        }
        std::uint8_t bytes[4];
        if (input->Read(bytes, sizeof bytes) != sizeof bytes) {
            break;
        }
        framesRead = k;
        const auto l = static_cast<std::int16_t>(wave::ReadU16(bytes));
        const auto r = static_cast<std::int16_t>(wave::ReadU16(bytes + 2));
        if (k == 1) {
            // The first frame is compared with itself, not with the empty cell before it.
            lastLeft = l;
            lastRight = r;
        }
        SampleFrame& cell = cells[at.current];
        CurrentCell = &cell;
        EarlierShoulderCell = cells + at.earlierFirst;
        cell = SampleFrame{l, r, l, r, Distance(l, lastLeft), Distance(r, lastRight), k};
        lastLeft = l;
        lastRight = r;

        StepChannel<&SampleFrame::DiffLeft>(*this, 1, left, cells, at, f);
        StepChannel<&SampleFrame::DiffRight>(*this, 2, right, cells, at, f);

        if (k >= N) {
            if (!WriteFrame(*output, cells[at.oldest])) {
                writeFailed = true;
                break;
            }
            ++framesWritten;
        }
        ++checkCounter;
        at.Advance();
    }

    CurrentFrame = framesRead + 1;
    LeftPops = left.pops;
    RightPops = right.pops;
    ShowStatus();

    // The ring still holds the newest frames not yet written, oldest first.
    const std::uint32_t pending = framesRead - framesWritten;
    std::size_t cell = (framesRead - pending) % N;
    for (std::uint32_t i = 0; i < pending && !writeFailed; ++i) {
        writeFailed = !WriteFrame(*output, cells[cell]);
        framesWritten += writeFailed ? 0 : 1;
        cell = cell + 1 == N ? 0 : cell + 1;
    }
    RingFirst = RingLast = CurrentCell = EarlierShoulderCell = nullptr;
    ring.reset();

    // The header promises exactly the frames written, also for a short or odd-sized input.
    if (!writeFailed && framesWritten != FrameCount) {
        output->Rewind();
        writeFailed =
            !output->Write(wave::WrittenHeader(header.riff, header.format, framesWritten * 4).data(),
                           wave::kWrittenHeaderSize);
    }
    const bool readFailed = input->Error();
    input->Close();
    if (!output->Close() || writeFailed) {
        Show(FormatMessage(messages::kWriteFailed, outputPath), platform::MessageIcon::Error);
        return PassResult::Failed;
    }
    if (readFailed && !aborted) {
        Show(FormatMessage(messages::kReadFailed, inputPath), platform::MessageIcon::Error);
        return PassResult::Failed;
    }
    return aborted ? PassResult::Aborted : PassResult::Done;
}

void TFilterThread::RepairPop(TFilterThread& thread, int channel, SampleFrame* start, SampleFrame* end)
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
    std::int16_t SampleFrame::*work = channel == 1 ? &SampleFrame::WorkLeft : &SampleFrame::WorkRight;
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

// SPDX-License-Identifier: GPL-3.0-or-later
// One filter pass (header copy, frame loop, repairs, drain) on any bytes of any layout processed,
// with small widths taken from the input, so that the ring wraps and repairs reach the first and
// last frames. Checked against the plain reading of the bytes and the slow reference filter, with
// every kernel that the processor runs.

#include "MemoryFiles.h"
#include "engine/JobProgress.h"
#include "engine/kernels/FloatSample.h"
#include "engine/kernels/KernelChoice.h"
#include "tests/engine/ReferenceFilter.h"
#include "wave/FormatChunk.h"
#include "wave/FormatRule.h"
#include "wave/Wave.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

// Keeps the repairs in the order the pass tells them, because the checks compare them with the
// reference's list in order. Channels and frames count from 1.
class RepairList : public engine::RepairObserver
{
public:
    void Repaired(int, int channel, std::uint32_t first, std::uint32_t last) override
    {
        made.push_back({channel, first, last});
    }

    std::vector<engine_test::ReferenceRepair> made;
};

// Floating-point samples travel as their bit patterns in 32-bit integers. Each becomes a float
// again and then the integer that detection works on, one for one, so positions still match the
// source.
std::vector<std::int32_t> DetectedValues(const std::vector<std::int32_t>& bits)
{
    std::vector<std::int32_t> values;
    for (const std::int32_t b : bits) {
        values.push_back(engine::DetectedValue(std::bit_cast<float>(b)));
    }
    return values;
}

// Floating point: the reference filter's repairs on the detected values, but those with a NaN or
// an infinity among their samples or ends (a line's end may lie up to the ring's length past its
// last frame when it starts before frame 1); the samples outside them bit for bit as read.
void CheckFloatOutput(const std::vector<std::int32_t>& written,
                      const std::vector<std::int32_t>& source,
                      wave::SampleLayout layout,
                      const engine_test::ReferenceSamples& expected,
                      const std::vector<engine_test::ReferenceRepair>& made,
                      std::int64_t N)
{
    const std::size_t channels = layout.channels;
    const std::size_t frames = source.size() / channels;
    // Looks at one channel from the frame before the repair to `past` frames after it, kept within
    // the file. Taking the maximum with 2 before subtracting 1 keeps a repair starting at frame 0
    // or 1 from running below frame 1. A repair of frames 10 to 12 with `past` 0 checks frames 9
    // to 12.
    const auto finite = [&](const engine_test::ReferenceRepair& r, std::size_t past) {
        for (std::size_t k = std::max<std::size_t>(r.first, 2) - 1;
             k <= std::min(frames, r.last + past);
             ++k) {
            if (!std::isfinite(std::bit_cast<float>(source[(k - 1) * channels + r.channel - 1]))) {
                return false;
            }
        }
        return true;
    };
    std::size_t next = 0;
    // The lines drawn must be the reference's with some left out, in the same order. If the
    // reference has A, B, C and the pass drew A, C, then B matches nothing and must have a
    // non-finite sample near it, and C matches next. A line the reference lacks would leave `next`
    // short of the end.
    for (const engine_test::ReferenceRepair& r : expected.repairs) {
        if (next < made.size() && made[next] == r) {
            fuzz::Check(finite(r, 0), "no line is drawn into or from a non-finite sample");
            ++next;
        } else {
            fuzz::Check(!finite(r, static_cast<std::size_t>(N)),
                        "a pop is left undrawn only for a non-finite sample");
        }
    }
    fuzz::Check(next == made.size(), "every line drawn is one of the reference's");
    std::vector<bool> redrawn(source.size(), false);
    for (const engine_test::ReferenceRepair& r : made) {
        // A repair may start at frame 0, before the file; starting at 1 keeps the index from
        // wrapping.
        for (std::size_t k = std::max<std::uint32_t>(r.first, 1); k <= r.last; ++k) {
            redrawn[(k - 1) * channels + r.channel - 1] = true;
        }
    }
    // Compared as integers, so a NaN equals itself and a changed bit in it shows.
    for (std::size_t i = 0; i < source.size(); ++i) {
        fuzz::Check(redrawn[i] || written[i] == source[i], "untouched samples stay bit for bit");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzz::QuietServices services;
    fuzz::MemoryFiles files;
    const std::string input = "/memory/in.wav";
    const std::string output = "/memory/out.wav";
    files.Put(input, data, size);
    // The last two bytes choose the parameters and still belong to the file, so the header at the
    // front isn't disturbed. The ranges are 5 to 16, 2 to 11 and 10 to 100: a = 55 and b = 200
    // give 12, 5 and 28.
    const std::uint8_t a = size > 0 ? data[size - 1] : 0;
    const std::uint8_t b = size > 1 ? data[size - 2] : 0;
    const engine::PassParameters parameters{5 + a % 12, 2 + (a >> 4) % 10, 10 + b % 91};

    const std::int64_t fmt = fuzz::ReferenceChunk(data, size, "fmt ");
    const std::int64_t dat = fuzz::ReferenceChunk(data, size, "data");
    const std::optional<wave::FormatChunk> format = fuzz::ReferenceFormat(data, size, fmt);
    const std::optional<wave::SampleLayout> layout =
        format ? wave::DecideFormat(*format).layout : std::nullopt;
    const std::uint32_t frameBytes = layout ? layout->FrameBytes() : 1;
    const bool wide =
        size >= 4 && (std::memcmp(data, "RF64", 4) == 0 || std::memcmp(data, "BW64", 4) == 0);
    // The tests run in this order because the data size can be asked for only once a data chunk
    // was found. The limit applies to the size stated, even if the file holds less.
    const bool processable =
        layout && dat >= 0 && (!wide || fuzz::ReferenceHeader(data, size)) &&
        fuzz::ReferenceDataSize(data, size, dat) / frameBytes <= engine::kMaxFrames;
    std::uint64_t frames = 0;
    std::vector<std::int32_t> source;
    engine_test::ReferenceSamples expected;
    if (processable) {
        // The lesser of what is stated and what is there, in whole frames: with 4-byte frames, 400
        // bytes stated and 250 present give 62, and the last 2 bytes are dropped.
        frames = std::min<std::uint64_t>(fuzz::ReferenceDataSize(data, size, dat) / frameBytes,
                                         (size - dat) / frameBytes);
        source = fuzz::ReferenceSamples(data + dat, frames, *layout);
        expected =
            engine_test::ReferenceFilter(layout->floatingPoint ? DetectedValues(source) : source,
                                         static_cast<int>(layout->channels),
                                         parameters.Shoulders,
                                         parameters.PopWindow,
                                         parameters.Sensitivity);
    }

    // Every kernel this processor runs, each against the same oracle.
    for (const engine::Stereo16Kernel* kernel : engine::RunnableKernels()) {
        // Declared before the job, so it is destroyed after it; the same holds for the status and
        // the repair list handed to Prepare.
        const engine::ScopedPassKernel chosen(*kernel);
        fuzz::CountingStatus status;
        RepairList repairs;
        engine::JobRequest request;
        request.SourcePath = input;
        request.TargetPath = output;
        request.PassCount = 1;
        request.Passes[0] = parameters;
        auto job = engine::TFilterThread::Prepare(std::move(request), status, &repairs);
        const engine::PassResult result = job->FilterPass(input, output, parameters);
        fuzz::Check(result == (processable ? engine::PassResult::Done : engine::PassResult::Failed),
                    "the pass runs exactly on a processable input");
        if (!processable) {
            continue;
        }

        // The stated size again, not the frames present: in a file cut short, FrameCount is larger
        // than the number of frames written.
        const std::uint64_t stated = fuzz::ReferenceDataSize(data, size, dat);
        fuzz::Check(job->FrameCount == stated / frameBytes,
                    "FrameCount follows the data chunk's size");
        // PCM keeps its 16 format bytes, floating point 18; the extensible form all 40. Floating
        // point has a fact chunk after the format.
        const bool floating = layout->floatingPoint;
        const std::size_t kept = format->fields.formatTag == 0xFFFE ? 40 : floating ? 18 : 16;
        // 28 is the 12-byte RIFF header plus the 8-byte headers of the format and data chunks; a
        // fact chunk adds 8 + 4. Plain PCM gives 44, plain floating point 58, the extensible form
        // 68 or, with floating point, 80.
        const std::size_t headerSize = 28 + kept + (floating ? 12 : 0);
        const std::uint64_t dataSize = frameBytes * frames;
        const auto* out = files.Get(output);
        // Mono 24-bit shows the pad byte: 5 frames make 15 bytes of data and one more in the file.
        // The RIFF size checked below counts that byte, the data size doesn't.
        fuzz::Check(out != nullptr && out->size() == headerSize + dataSize + dataSize % 2,
                    "the output holds the header, every whole frame read and the pad byte");
        const auto* o = reinterpret_cast<const std::uint8_t*>(out->data());
        // The format bytes start at offset 20. For the extensible form the comparison resumes at
        // 38, past the two-byte extension size at 36, which must be zero when 18 bytes are kept. A
        // fact chunk follows directly and states the frames written.
        fuzz::Check(std::memcmp(o, "RIFF", 4) == 0 && std::memcmp(o + 8, data + 8, 4) == 0 &&
                        fuzz::U32(o + 4) == out->size() - 8 &&
                        std::memcmp(o + 12, "fmt ", 4) == 0 && fuzz::U32(o + 16) == kept &&
                        std::memcmp(o + 20, data + fmt, 16) == 0 &&
                        (kept != 40 || std::memcmp(o + 38, data + fmt + 18, 22) == 0) &&
                        (kept != 18 || (o[36] == 0 && o[37] == 0)) &&
                        (!floating ||
                         (std::memcmp(o + 20 + kept, "fact", 4) == 0 &&
                          fuzz::U32(o + 24 + kept) == 4 && fuzz::U32(o + 28 + kept) == frames)) &&
                        std::memcmp(o + headerSize - 8, "data", 4) == 0 &&
                        fuzz::U32(o + headerSize - 4) == dataSize,
                    "the header keeps the format and promises exactly the frames written");

        // Floating point gets the looser check, since lines near non-finite samples may be left
        // out. The last argument is the ring's length: Shoulders 5 and PopWindow 2 give 12.
        if (floating) {
            CheckFloatOutput(fuzz::ReferenceSamples(o + headerSize, frames, *layout),
                             source,
                             *layout,
                             expected,
                             repairs.made,
                             2 * parameters.Shoulders + parameters.PopWindow);
            // The counts must match the reference's even where a line was left undrawn.
            fuzz::Check(job->LeftPops == expected.leftPops && job->RightPops == expected.rightPops,
                        "the pop counts are the reference filter's on the detected values");
            continue;
        }
        fuzz::Check(fuzz::ReferenceSamples(o + headerSize, frames, *layout) == expected.samples,
                    "the samples are the reference filter's");
        fuzz::Check(job->LeftPops == expected.leftPops && job->RightPops == expected.rightPops,
                    "the pop counts are the reference filter's");
        // Equality of the lists covers their order too, so a kernel that tells the same repairs in
        // another order fails here.
        fuzz::Check(repairs.made == expected.repairs,
                    "the repairs are told as the reference makes them");
    }
    return 0;
}

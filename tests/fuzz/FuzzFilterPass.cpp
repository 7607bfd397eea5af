// SPDX-License-Identifier: GPL-3.0-or-later
// One filter pass (header copy, frame loop, repairs, drain) on any bytes of any layout processed,
// with small widths taken from the input, so that the ring wraps and repairs reach the first and
// last frames. Checked against the plain reading of the bytes and the slow reference filter, with
// every kernel that the processor runs.

#include "MemoryFiles.h"
#include "engine/kernels/KernelChoice.h"
#include "tests/engine/ReferenceFilter.h"
#include "wave/FormatChunk.h"
#include "wave/FormatRule.h"
#include "wave/Wave.h"

#include <algorithm>
#include <cstring>

namespace {

class RepairList : public engine::RepairObserver
{
public:
    void Repaired(int, int channel, std::uint32_t first, std::uint32_t last) override
    {
        made.push_back({channel, first, last});
    }

    std::vector<engine_test::ReferenceRepair> made;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzz::QuietServices services;
    fuzz::MemoryFiles files;
    const std::string input = "/memory/in.wav";
    const std::string output = "/memory/out.wav";
    files.Put(input, data, size);
    const std::uint8_t a = size > 0 ? data[size - 1] : 0;
    const std::uint8_t b = size > 1 ? data[size - 2] : 0;
    const engine::PassParameters parameters{5 + a % 12, 2 + (a >> 4) % 10, 10 + b % 91};

    const std::int64_t fmt = fuzz::ReferenceChunk(data, size, "fmt ");
    const std::int64_t dat = fuzz::ReferenceChunk(data, size, "data");
    const std::optional<wave::FormatChunk> format = fuzz::ReferenceFormat(data, size, fmt);
    const std::optional<wave::SampleLayout> layout =
        format ? wave::DecideFormat(*format).layout : std::nullopt;
    const bool processable = layout && dat >= 0;
    const std::uint32_t frameBytes = layout ? layout->FrameBytes() : 1;
    std::uint64_t frames = 0;
    engine_test::ReferenceSamples expected;
    if (processable) {
        frames = std::min<std::uint64_t>(fuzz::U32(data + dat - 4) / frameBytes,
                                         (size - dat) / frameBytes);
        expected = engine_test::ReferenceFilter(fuzz::ReferenceSamples(data + dat, frames, *layout),
                                                static_cast<int>(layout->channels),
                                                parameters.Shoulders,
                                                parameters.PopWindow,
                                                parameters.Sensitivity);
    }

    // Every kernel this processor runs, each against the same oracle.
    for (const engine::Stereo16Kernel* kernel : engine::RunnableKernels()) {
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

        const std::uint32_t stated = fuzz::U32(data + dat - 4);
        fuzz::Check(job->FrameCount == stated / frameBytes,
                    "FrameCount follows the data chunk's size");
        // PCM keeps its 16 format bytes; the extensible form all 40.
        const std::size_t kept = format->fields.formatTag == 0xFFFE ? 40 : 16;
        const std::size_t headerSize = 28 + kept;
        const std::uint64_t dataSize = frameBytes * frames;
        const auto* out = files.Get(output);
        fuzz::Check(out != nullptr && out->size() == headerSize + dataSize + dataSize % 2,
                    "the output holds the header, every whole frame read and the pad byte");
        const auto* o = reinterpret_cast<const std::uint8_t*>(out->data());
        fuzz::Check(std::memcmp(o, data, 4) == 0 && std::memcmp(o + 8, data + 8, 4) == 0 &&
                        fuzz::U32(o + 4) == out->size() - 8 &&
                        std::memcmp(o + 12, "fmt ", 4) == 0 && fuzz::U32(o + 16) == kept &&
                        std::memcmp(o + 20, data + fmt, 16) == 0 &&
                        (kept == 16 || std::memcmp(o + 38, data + fmt + 18, 22) == 0) &&
                        std::memcmp(o + headerSize - 8, "data", 4) == 0 &&
                        fuzz::U32(o + headerSize - 4) == dataSize,
                    "the header keeps the format and promises exactly the frames written");

        fuzz::Check(fuzz::ReferenceSamples(o + headerSize, frames, *layout) == expected.samples,
                    "the samples are the reference filter's");
        fuzz::Check(job->LeftPops == expected.leftPops && job->RightPops == expected.rightPops,
                    "the pop counts are the reference filter's");
        fuzz::Check(repairs.made == expected.repairs,
                    "the repairs are told as the reference makes them");
    }
    return 0;
}

// One filter pass (header copy, frame loop, repairs, drain) on any bytes, with small widths taken
// from the input, so that the ring wraps and repairs reach the first and last frames. Checked
// against the plain reading of the bytes and the slow reference filter, with every kernel that
// the processor runs.

#include "MemoryFiles.h"
#include "engine/KernelChoice.h"
#include "tests/engine/ReferenceFilter.h"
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
    const bool processable = fmt >= 0 && static_cast<std::uint64_t>(fmt) + 16 <= size && dat >= 0 &&
                             wave::FormatFields::Parse(data + fmt).IsProcessable();
    std::uint64_t frames = 0;
    testing_support::Frames in;
    engine_test::ReferenceResult expected;
    if (processable) {
        frames = std::min<std::uint64_t>(fuzz::U32(data + dat - 4) / 4, (size - dat) / 4);
        in.resize(frames);
        for (std::uint64_t k = 0; k < frames; ++k) {
            const std::uint8_t* p = data + dat + 4 * k;
            in[k] = {static_cast<std::int16_t>(p[0] | (p[1] << 8)),
                     static_cast<std::int16_t>(p[2] | (p[3] << 8))};
        }
        expected = engine_test::ReferenceFilter(
            in, parameters.Shoulders, parameters.PopWindow, parameters.Sensitivity);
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
        fuzz::Check(job->FrameCount == stated / 4, "FrameCount follows the data chunk's size");
        const auto* out = files.Get(output);
        fuzz::Check(out != nullptr && out->size() == 44 + 4 * frames,
                    "the output holds the header and every whole frame read");
        const auto* o = reinterpret_cast<const std::uint8_t*>(out->data());
        fuzz::Check(std::memcmp(o, data, 4) == 0 && std::memcmp(o + 8, data + 8, 4) == 0 &&
                        fuzz::U32(o + 4) == 36 + 4 * frames &&
                        std::memcmp(o + 12, "fmt ", 4) == 0 && fuzz::U32(o + 16) == 16 &&
                        std::memcmp(o + 20, data + fmt, 16) == 0 &&
                        std::memcmp(o + 36, "data", 4) == 0 && fuzz::U32(o + 40) == 4 * frames,
                    "the header is the canonical one and promises exactly the frames written");

        std::vector<std::uint8_t> written(o, o + out->size());
        fuzz::Check(testing_support::FramesOf(written) == expected.frames,
                    "the frames are the reference filter's");
        fuzz::Check(job->LeftPops == expected.leftPops && job->RightPops == expected.rightPops,
                    "the pop counts are the reference filter's");
        fuzz::Check(repairs.made == expected.repairs,
                    "the repairs are told as the reference makes them");
    }
    return 0;
}

// One filter pass (header copy, frame loop, repairs, drain) on any bytes, with small widths taken
// from the input, so that the ring wraps and repairs reach the first and last frames. Checked
// against the plain reading of the bytes and the slow reference filter.

#include "MemoryFiles.h"
#include "tests/engine/ReferenceFilter.h"
#include "wave/Wave.h"

#include <algorithm>
#include <cstring>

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

    fuzz::CountingStatus status;
    engine::JobRequest request;
    request.SourcePath = input;
    request.TargetPath = output;
    request.PassCount = 1;
    request.Passes[0] = parameters;
    auto job = engine::TFilterThread::Prepare(std::move(request), status);
    const engine::PassResult result = job->FilterPass(input, output, parameters);

    const std::int64_t fmt = fuzz::ReferenceChunk(data, size, "fmt ");
    const std::int64_t dat = fuzz::ReferenceChunk(data, size, "data");
    const bool processable = fmt >= 0 && static_cast<std::uint64_t>(fmt) + 16 <= size && dat >= 0 &&
                             wave::FormatFields::Parse(data + fmt).IsProcessable();
    fuzz::Check(result == (processable ? engine::PassResult::Done : engine::PassResult::Failed),
                "the pass runs exactly on a processable input");
    if (!processable) {
        return 0;
    }

    const std::uint32_t stated = fuzz::U32(data + dat - 4);
    const std::uint64_t frames = std::min<std::uint64_t>(stated / 4, (size - dat) / 4);
    fuzz::Check(job->FrameCount == stated / 4, "FrameCount follows the data chunk's size");
    const auto* out = files.Get(output);
    fuzz::Check(out != nullptr && out->size() == 44 + 4 * frames,
                "the output holds the header and every whole frame read");
    const auto* o = reinterpret_cast<const std::uint8_t*>(out->data());
    fuzz::Check(std::memcmp(o, data, 4) == 0 && std::memcmp(o + 8, data + 8, 4) == 0 &&
                    fuzz::U32(o + 4) == 36 + 4 * frames && std::memcmp(o + 12, "fmt ", 4) == 0 &&
                    fuzz::U32(o + 16) == 16 && std::memcmp(o + 20, data + fmt, 16) == 0 &&
                    std::memcmp(o + 36, "data", 4) == 0 && fuzz::U32(o + 40) == 4 * frames,
                "the header is the canonical one and promises exactly the frames written");

    testing_support::Frames in(frames);
    for (std::uint64_t k = 0; k < frames; ++k) {
        const std::uint8_t* p = data + dat + 4 * k;
        in[k] = {static_cast<std::int16_t>(p[0] | (p[1] << 8)),
                 static_cast<std::int16_t>(p[2] | (p[3] << 8))};
    }
    const auto expected = engine_test::ReferenceFilter(
        in, parameters.Shoulders, parameters.PopWindow, parameters.Sensitivity);
    std::vector<std::uint8_t> written(o, o + out->size());
    fuzz::Check(testing_support::FramesOf(written) == expected.frames,
                "the frames are the reference filter's");
    fuzz::Check(job->LeftPops == expected.leftPops && job->RightPops == expected.rightPops,
                "the pop counts are the reference filter's");
    return 0;
}

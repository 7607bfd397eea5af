// SPDX-License-Identifier: GPL-3.0-or-later
// A whole job (validation, one to three passes, saving, and the status routine for every
// posting) on any bytes, in memory: it ends with one final posting, completes exactly on an
// accepted source (a WAV file the format rule takes, or a FLAC file the FLAC layer reads whole),
// never changes the source, and leaves no temporary file.

#include "MemoryFiles.h"
#include "engine/JobProgress.h"
#include "engine/JobStatusDisplay.h"
#include "flac/FlacReader.h"
#include "platform/ByteStream.h"
#include "wave/FormatRule.h"
#include "wave/Wave.h"

#include <cstring>

namespace {

// The window's status group without widgets: the status routine's arithmetic (bar maximum and
// position from the frame counts) runs on every posting.
class NoWidgets : public engine::JobStatusView
{
public:
    void SetStageText(const std::string&) override {}

    void SetStageColour(engine::PanelColour) override {}

    void SetProgressMaximum(std::uint32_t) override {}

    void SetProgressPosition(std::uint32_t) override {}

    void SetPopCounts(std::uint32_t, std::uint32_t) override {}

    void UpdateGoButton() override {}

    void SetExitEnabled(bool) override {}

    void SetAbortEnabled(bool) override {}
};

// A FLAC source is taken exactly when it opens and reads to its end without a fault (the MD5
// signature checked), and its length is one a job counts.
bool FlacReadsWhole(const std::uint8_t* data, std::size_t size)
{
    const auto* first = reinterpret_cast<const std::byte*>(data);
    auto stream =
        platform::OpenMemoryStream(std::make_shared<std::vector<std::byte>>(first, first + size));
    if (!flac::HasFlacSignature(*stream)) {
        return false;
    }
    flac::OpenResult opened = flac::Reader::Open(*stream, size);
    if (!opened.reader) {
        return false;
    }
    const flac::StreamFormat format = opened.reader->Format();
    std::vector<std::int32_t> block(4096 * format.channels);
    std::uint64_t frames = 0;
    for (;;) {
        const flac::ReadResult r = opened.reader->Read(block);
        if (r.fault) {
            return false;
        }
        if (r.frames == 0) {
            break;
        }
        frames += r.frames;
    }
    return frames <= engine::kMaxFrames;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzz::QuietServices services;
    fuzz::MemoryFiles files;
    const std::string source = "/memory/in.wav";
    const std::string target = "/memory/out.wav";
    files.Put(source, data, size);
    engine::JobRequest request;
    request.SourcePath = source;
    request.TargetPath = target;
    request.PassCount = 1 + (size > 0 ? data[size - 1] % 3 : 0);
    request.Passes = {{{5, 2, 80}, {6, 3, 40}, {5, 4, 100}}};

    NoWidgets widgets;
    engine::JobStatusDisplay display(widgets);
    fuzz::CountingStatus status(&display);
    engine::TFilterThread::Prepare(std::move(request), status)->RunHere();

    const std::int64_t fmt = fuzz::ReferenceChunk(data, size, "fmt ");
    const std::optional<wave::SampleLayout> layout =
        wave::DecideFormat(fuzz::ReferenceFormat(data, size, fmt).value_or(wave::FormatChunk{}))
            .layout;
    const std::int64_t dat = fuzz::ReferenceChunk(data, size, "data");
    const bool accepted =
        FlacReadsWhole(data, size) ||
        (fuzz::ReferenceHeader(data, size) && fmt >= 0 && layout && dat >= 0 &&
         fuzz::ReferenceDataSize(data, size, dat) / layout->FrameBytes() <= engine::kMaxFrames);
    fuzz::Check(status.finals == 1, "exactly one final posting");
    fuzz::Check(status.last == (accepted ? engine::JobStatus::Complete : engine::JobStatus::Error),
                "the job completes exactly on an accepted source");
    const auto* kept = files.Get(source);
    fuzz::Check(kept != nullptr && kept->size() == size &&
                    (size == 0 || std::memcmp(kept->data(), data, size) == 0),
                "the source is never changed");
    const auto names = files.Names();
    fuzz::Check(names.size() == (accepted ? 2u : 1u), "no temporary file is left");
    if (accepted) {
        const auto* out = files.Get(target);
        fuzz::Check(out != nullptr && out->size() >= 44, "the target holds a whole header");
        const auto* o = reinterpret_cast<const std::uint8_t*>(out->data());
        const std::size_t headerSize = 28 + fuzz::U32(o + 16);
        fuzz::Check(out->size() >= headerSize, "the target holds a whole header");
        const std::uint32_t dataSize = fuzz::U32(o + headerSize - 4);
        fuzz::Check(dataSize + dataSize % 2 == out->size() - headerSize &&
                        fuzz::U32(o + 4) == out->size() - 8,
                    "the target's header promises exactly the frames it holds");
    }
    return 0;
}

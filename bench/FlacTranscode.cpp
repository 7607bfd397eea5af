// SPDX-License-Identifier: GPL-3.0-or-later
// Decodes a FLAC file through the FLAC layer and encodes it again, as a job with a FLAC source
// and target does around its passes: tamrel-flac-transcode SOURCE [TARGET]. Without a target it
// only decodes (with the MD5 check). bench/flac_vs_command.sh times it against the flac command.
#include "flac/FlacReader.h"
#include "flac/FlacWriter.h"
#include "platform/FileServices.h"

#include <cstdio>
#include <vector>

namespace {

constexpr std::size_t kBlockFrames = 16384;

int Fail(const char* what, const std::string& reason)
{
    std::fprintf(stderr,
                 "tamrel-flac-transcode: %s%s%s\n",
                 what,
                 reason.empty() ? "" : ": ",
                 reason.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: tamrel-flac-transcode SOURCE.flac [TARGET.flac]\n");
        return 64;
    }
    platform::FileServices& files = platform::Files();
    const auto size = files.FileSize(argv[1]);
    auto source = files.OpenRead(argv[1]);
    if (!source || !size) {
        return Fail("can't open the source", {});
    }
    flac::OpenResult opened = flac::Reader::Open(*source, *size);
    if (!opened.reader) {
        return Fail("source refused", opened.fault->reason);
    }
    flac::Reader& reader = *opened.reader;

    std::unique_ptr<platform::ByteStream> target;
    std::unique_ptr<flac::Writer> writer;
    if (argc == 3) {
        target = files.OpenWrite(argv[2]);
        if (!target) {
            return Fail("can't create the target", {});
        }
        flac::WriterOpenResult started =
            flac::Writer::Open(*target, reader.Format(), reader.Tags());
        if (!started.writer) {
            return Fail("target refused", started.fault->reason);
        }
        writer = std::move(started.writer);
    }

    std::vector<std::int32_t> block(kBlockFrames * reader.Format().channels);
    for (;;) {
        const flac::ReadResult r = reader.Read(block);
        if (r.fault) {
            return Fail("source damaged", r.fault->reason);
        }
        if (r.frames == 0) {
            break;
        }
        if (writer && !writer->Write(std::span(block).first(r.frames * reader.Format().channels))) {
            return Fail("write failed", {});
        }
    }
    if (writer && (!writer->Finish() || !target->Close())) {
        return Fail("write failed", {});
    }
    return 0;
}

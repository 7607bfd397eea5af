// SPDX-License-Identifier: GPL-3.0-or-later
#include "review/WavRewrite.h"

#include "flac/FlacFormat.h"
#include "flac/FlacWriter.h"
#include "flac/PcmBytes.h"
#include "wave/Wave.h"
#include "wave/WrittenLayout.h"

#include <algorithm>
#include <vector>

namespace review {

namespace {

// Writes a new audio file from an open input, passing its sample frames through the caller's edit
// a block at a time. RewriteWav picks one of three routes from the kinds of input and output: WAV
// to WAV copies the bytes around the samples as they are, a FLAC output is encoded anew, and a
// FLAC input going to WAV gets a newly built header. The two FLAC routes read through EditBlocks;
// the WAV route reads a second stream on the same file, whose position must move on without a gap.
// A false from any read, edit or write ends the route with false.
constexpr std::size_t kBlockFrames = 16384;
constexpr std::size_t kCopyBytes = 65536;

// Copies `bytes` bytes from in to out; false when either side fails.
bool CopyBytes(platform::ByteStream& in, platform::ByteStream& out, std::uint64_t bytes)
{
    std::vector<std::uint8_t> buffer(kCopyBytes);
    while (bytes > 0) {
        // The last part is shorter: 100000 bytes go as 65536 and then 34464.
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, buffer.size()));
        // The length was promised by the caller, so a short read is a failure here, unlike in
        // CopyRest.
        if (in.Read(buffer.data(), n) != n || !out.Write(buffer.data(), n)) {
            return false;
        }
        bytes -= n;
    }
    return true;
}

// Everything up to the end of the file, however long.
bool CopyRest(platform::ByteStream& in, platform::ByteStream& out)
{
    std::vector<std::uint8_t> buffer(kCopyBytes);
    for (;;) {
        const std::size_t n = in.Read(buffer.data(), buffer.size());
        if (n > 0 && !out.Write(buffer.data(), n)) {
            return false;
        }
        // A short read means either the end of the file or a read error, and only Error() tells
        // them apart.
        if (n < buffer.size()) {
            return !in.Error();
        }
    }
}

// The input's frames a block at a time, edited, handed to put(block, count); false when a read,
// the edit or put fails.
template <typename Put> bool EditBlocks(WavAudio& input, const BlockEdit& edit, Put put)
{
    // One buffer serves all blocks, so put must be done with the bytes when it returns.
    std::vector<std::uint8_t> block(kBlockFrames * input.Format().blockAlign);
    for (std::uint64_t first = 0; first < input.FrameCount(); first += kBlockFrames) {
        const auto count = static_cast<std::size_t>(
            std::min<std::uint64_t>(kBlockFrames, input.FrameCount() - first));
        // The order matters: the edit sees only a block read in full, and put gets only a block
        // the edit accepted.
        if (input.ReadBytes(first, count, block.data()) != count ||
            !edit(first, count, block.data()) || !put(block.data(), count)) {
            return false;
        }
    }
    return true;
}

// A FLAC file of the edited frames, with a FLAC input's comments and pictures.
bool WriteEditedFlac(WavAudio& input, const BlockEdit& edit, platform::ByteStream& out)
{
    const wave::FormatFields& format = input.Format();
    const flac::Tags noTags;
    flac::WriterOpenResult started = flac::Writer::Open(
        out,
        {format.channels, format.bitsPerSample, format.sampleRate, input.FrameCount()},
        input.FlacTags() != nullptr ? *input.FlacTags() : noTags);
    if (!started.writer) {
        return false;
    }
    std::vector<std::int32_t> samples(kBlockFrames * format.channels);
    // The result is kept rather than returned at once, so that Finish below runs even after a
    // failed edit; the function still returns false then.
    const bool edited = EditBlocks(input, edit, [&](const std::uint8_t* block, std::size_t count) {
        // The last block may hold fewer than kBlockFrames frames, so only its part of the buffer
        // is filled and written.
        const auto some = std::span(samples).first(count * format.channels);
        flac::UnpackSamples(block, format.bitsPerSample / 8u, some);
        return started.writer->Write(some);
    });
    return started.writer->Finish() && edited;
}

// A FLAC input's edited frames as a WAV file of its format.
bool WriteEditedWavOfFlac(WavAudio& input, const BlockEdit& edit, platform::ByteStream& out)
{
    const wave::FormatFields& format = input.Format();
    const std::uint64_t dataSize = input.FrameCount() * format.blockAlign;
    // Checked before the first write, since the header states the data size and comes ahead of the
    // frames.
    if (dataSize > wave::kMaxWrittenDataSize) {
        return false;
    }
    wave::WrittenLayout layout;
    layout.formatBytes =
        flac::FormatChunkOf(
            {format.channels, format.bitsPerSample, format.sampleRate, input.FrameCount()})
            .WrittenBytes();
    const std::vector<std::uint8_t> header = wave::WrittenHeader(layout, dataSize, 0);
    // RIFF chunks start at even offsets: 5 mono frames of 24 bits make 15 bytes, so one zero byte
    // follows them.
    const std::uint8_t pad = 0;
    return out.Write(header.data(), header.size()) &&
           EditBlocks(input,
                      edit,
                      [&](const std::uint8_t* block, std::size_t count) {
                          return out.Write(block, count * format.blockAlign);
                      }) &&
           (dataSize % 2 == 0 || out.Write(&pad, 1));
}

bool WriteEdited(WavAudio& input,
                 platform::ByteStream& inputBytes,
                 const BlockEdit& edit,
                 platform::ByteStream& out)
{
    const std::size_t frameBytes = input.Format().blockAlign;
    // Leaves inputBytes standing at frame 0, where the loop below goes on reading; nothing in
    // between may move it.
    if (!CopyBytes(inputBytes, out, input.DataOffset())) {
        return false;
    }
    std::vector<std::uint8_t> block(kBlockFrames * frameBytes);
    for (std::uint64_t first = 0; first < input.FrameCount(); first += kBlockFrames) {
        const auto count = static_cast<std::size_t>(
            std::min<std::uint64_t>(kBlockFrames, input.FrameCount() - first));
        // input gives only the format and the counts here; the bytes come from inputBytes in file
        // order.
        if (inputBytes.Read(block.data(), count * frameBytes) != count * frameBytes ||
            !edit(first, count, block.data()) || !out.Write(block.data(), count * frameBytes)) {
            return false;
        }
    }
    // What follows the last whole frame, such as a pad byte and later chunks, is carried over
    // unchanged.
    return CopyRest(inputBytes, out);
}

} // namespace

bool RewriteWav(WavAudio& input,
                const std::string& inputPath,
                const std::string& outputPath,
                platform::NewFileAccess access,
                const BlockEdit& edit)
{
    platform::FileServices& files = platform::Files();
    // A stream of its own, apart from the one input reads, opened before the output is begun
    // because both paths may name one file.
    auto inputBytes = files.OpenRead(inputPath);
    if (!inputBytes) {
        return false;
    }
    // Rewritten in place, a file keeps its kind; a new one is FLAC by its name.
    const bool flacInput = input.FlacTags() != nullptr;
    // With equal paths the name's ending plays no part: a FLAC file without a FLAC name stays
    // FLAC.
    const bool flacOutput = outputPath == inputPath ? flacInput : flac::HasFlacName(outputPath);
    return files.WriteWholeFile(
        outputPath,
        [&](platform::ByteStream& out) {
            if (flacOutput) {
                return WriteEditedFlac(input, edit, out);
            }
            return flacInput ? WriteEditedWavOfFlac(input, edit, out)
                             : WriteEdited(input, *inputBytes, edit, out);
        },
        access);
}

} // namespace review

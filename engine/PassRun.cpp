// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/PassRun.h"

#include "engine/FormatMessage.h"
#include "engine/JobProgress.h"
#include "engine/Messages.h"
#include "platform/FileServices.h"
#include "wave/ChunkList.h"
#include "wave/FormatRule.h"
#include "wave/KeptChunks.h"

namespace engine {

std::uint32_t CheckInterval(std::uint32_t sampleRate)
{
    return std::max<std::uint32_t>(sampleRate, 1000);
}

bool ReadPassHeader(platform::ByteStream& in, PassHeader& header)
{
    in.Read(header.riff, sizeof header.riff);
    std::optional<wave::FormatChunk> format = wave::ReadFormatChunk(in);
    if (!format) {
        return false;
    }
    header.format = std::move(*format);
    const std::optional<std::uint64_t> dataSize = wave::FindSizedChunk(in, "data");
    if (!dataSize) {
        return false;
    }
    header.dataSize = *dataSize;
    const std::optional<wave::SampleLayout> layout = wave::DecideFormat(header.format).layout;
    if (!layout) {
        return false;
    }
    header.layout = *layout;
    return header.dataSize / layout->FrameBytes() <= kMaxFrames;
}

bool PassRun::Open()
{
    input_ = host_.OpenFileOrReport(context_.inputPath, "rb", messages::kCantOpen);
    if (!input_) {
        return false;
    }
    inputSize_ = platform::Files().FileSize(context_.inputPath);
    output_ = host_.OpenFileOrReport(context_.outputPath, "w+b", messages::kCantCreate);
    if (!output_) {
        return false;
    }
    if (!ReadPassHeader(*input_, header_)) {
        host_.ShowFailure(FormatMessage(messages::kNotCompatible, context_.inputPath));
        return false;
    }
    frameBytes_ = header_.layout.FrameBytes();
    return context_.keptChunksFrom.empty() || ReadKeptChunks();
}

bool PassRun::ReadKeptChunks()
{
    const std::string& path = context_.keptChunksFrom;
    const auto source = host_.OpenFileOrReport(path, "rb", messages::kCantOpen);
    if (!source) {
        return false;
    }
    std::optional<wave::KeptChunks> kept =
        wave::ReadKeptChunks(*source, platform::Files().FileSize(path).value_or(0));
    if (!kept) {
        host_.ShowFailure(FormatMessage(messages::kReadFailed, path));
        return false;
    }
    written_.before = std::move(kept->before);
    written_.after = std::move(kept->after);
    keptFact_ = kept->fact;
    return true;
}

bool PassRun::WriteHeader(std::uint32_t frames)
{
    const std::vector<std::uint8_t> bytes =
        wave::WrittenHeader(written_, std::uint64_t{frames} * frameBytes_, frames, rf64_);
    return output_->Write(bytes.data(), bytes.size());
}

bool PassRun::StartOutput()
{
    frameCount_ = static_cast<std::uint32_t>(header_.dataSize / frameBytes_);
    host_.SetFrameCount(frameCount_);
    std::copy_n(header_.riff + 8, 4, written_.form.begin());
    written_.formatBytes = header_.format.WrittenBytes();
    written_.fact = header_.layout.NeedsFact() || keptFact_;
    // A header rewritten for fewer frames keeps its form, and with it its size; so the form
    // follows the frames the input holds, not those its header promises (a recorder that never
    // finished its file promises 4 GiB).
    const std::uint64_t start = input_->Position();
    const std::uint64_t held = !inputSize_           ? header_.dataSize
                               : *inputSize_ > start ? *inputSize_ - start
                                                     : 0;
    rf64_ = wave::NeedsRf64(written_,
                            std::min<std::uint64_t>(frameCount_, held / frameBytes_) * frameBytes_);
    if (!WriteHeader(frameCount_) || !output_->Flush()) {
        return false;
    }
    copy_.emplace(input_->Backend(),
                  input_->Position(),
                  output_->Backend(),
                  output_->Position(),
                  frameBytes_,
                  output_->WritesBackEarly());
    return true;
}

bool PassRun::Put(std::span<const std::byte> bytes)
{
    const auto frames = static_cast<std::uint32_t>(bytes.size() / frameBytes_);
    const std::vector<FrameRange> redrawnHere = redrawn_.Take(framesPut_ + 1, framesPut_ + frames);
    framesPut_ += frames;
    return copy_->Add(bytes, redrawnHere);
}

bool PassRun::CompleteOutput(const LoopEnd& end, PatchedCopy::End copied)
{
    bool writeFailed = end.writeFailed || copied == PatchedCopy::End::Failed;
    const std::uint64_t dataBytes = std::uint64_t{end.framesWritten} * frameBytes_;
    if (copy_) {
        // The stream goes on after the frames the copy put in.
        writeFailed = writeFailed || !output_->SeekRelative(static_cast<std::int64_t>(dataBytes));
    }
    // Data of an odd size is followed by a pad byte, as every chunk is.
    if (!writeFailed && dataBytes % 2 != 0) {
        const std::uint8_t pad = 0;
        writeFailed = !output_->Write(&pad, 1);
    }
    if (!writeFailed && !written_.after.empty()) {
        writeFailed = !output_->Write(written_.after.data(), written_.after.size());
    }
    // The header promises exactly the frames written, also for a short or odd-sized input.
    if (!writeFailed && end.framesWritten != frameCount_) {
        output_->Rewind();
        writeFailed = !WriteHeader(end.framesWritten);
    }
    return !writeFailed;
}

PassResult PassRun::Finish(const LoopEnd& end)
{
    const PatchedCopy::End copied = copy_ ? copy_->Finish() : PatchedCopy::End::Done;
    const bool written = CompleteOutput(end, copied);
    // Data that ends before the end the file had when it was opened is no short recording: the
    // file was cut short while it was read (or its stream failed), and the rest of it is missing.
    const bool cutShort = end.endedEarly && inputSize_ && input_->Position() < *inputSize_;
    const bool readFailed = input_->Error() || cutShort || copied == PatchedCopy::End::InputEnded;
    input_->Close();
    if (!output_->Close() || !written) {
        host_.ShowFailure(FormatMessage(messages::kWriteFailed, context_.outputPath));
        return PassResult::Failed;
    }
    if (readFailed && !end.aborted) {
        host_.ShowFailure(FormatMessage(messages::kReadFailed, context_.inputPath));
        return PassResult::Failed;
    }
    return end.aborted ? PassResult::Aborted : PassResult::Done;
}
} // namespace engine

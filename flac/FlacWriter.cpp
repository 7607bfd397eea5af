// SPDX-License-Identifier: GPL-3.0-or-later
#include "flac/FlacWriter.h"

#include "flac/FlacMessages.h"
#include "flac/SeekTo.h"

#include <FLAC++/encoder.h>
#include <FLAC++/metadata.h>
#include <algorithm>

namespace flac {

namespace {

// The room left after the metadata for tags added later, as the flac command leaves it.
constexpr unsigned kPaddingBytes = 8192;
// A seek point every 10 seconds, as the flac command puts them.
constexpr std::uint64_t kSeekPointSeconds = 10;

// For a format or tags that can't be written, with the reason in words. A failure of libFLAC or
// the target is WriteFailed, whose reason stays empty.
WriteFault Refused(std::string reason)
{
    return {WriteFault::Kind::Refused, std::move(reason)};
}

} // namespace

// The libFLAC stream encoder over a byte stream, with the metadata blocks it writes (libFLAC
// keeps pointers to them until finish()).
class Writer::Encoder final : public FLAC::Encoder::Stream
{
public:
    explicit Encoder(platform::ByteStream& target)
        : target_(target)
    {}

    std::optional<WriteFault> Start(const StreamFormat& format, const Tags& tags)
    {
        // Write needs this to turn a count of samples into sample frames.
        channels_ = format.channels;
        if (!BuildMetadata(format, tags)) {
            return Refused(messages::kBadTags);
        }
        // libFLAC takes settings only before init(), so all of them, the metadata included, come
        // first.
        set_channels(format.channels);
        set_bits_per_sample(format.bitsPerSample);
        set_sample_rate(format.sampleRate);
        // The streamable subset leaves out rates a frame header can't state; any FLAC rate is
        // taken, as the file's stream information states it.
        set_streamable_subset(FLAC__format_sample_rate_is_subset(format.sampleRate));
        set_compression_level(kCompressionLevel);
        set_total_samples_estimate(format.totalFrames);
        set_metadata(blocks_.data(), static_cast<std::uint32_t>(blocks_.size()));
        // init() already writes the signature and the metadata blocks through write_callback, so a
        // target that can't be written to may show itself here, before any sample.
        const FLAC__StreamEncoderInitStatus status = init();
        if (status == FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
            return std::nullopt;
        }
        if (status == FLAC__STREAM_ENCODER_INIT_STATUS_INVALID_METADATA) {
            return Refused(messages::kBadTags);
        }
        return WriteFault{WriteFault::Kind::WriteFailed, {}};
    }

    bool Write(std::span<const std::int32_t> samples)
    {
        const std::size_t frames = samples.size() / channels_;
        // Once set, failed_ stays set and the short circuit keeps further samples from libFLAC, so
        // after one false every later Write is false and Finish can't succeed. The count is in
        // sample frames: 8192 stereo samples are 4096.
        failed_ = failed_ ||
                  !process_interleaved(samples.data(), static_cast<std::uint32_t>(frames)) ||
                  target_.Error();
        return !failed_;
    }

    // libFLAC finishes a stream whose samples it refused as a sound one of fewer frames.
    bool Finish() { return finish() && !failed_ && !target_.Error(); }

private:
    bool BuildMetadata(const StreamFormat& format, const Tags& tags)
    {
        // The points are laid out over the whole length beforehand, so a stream of unknown length
        // gets no table. At 44100 Hz they are 441000 frames apart: 30 seconds, 1323000 frames, get
        // points at 0, 441000 and 882000. Even at the highest FLAC rate the distance, 10485750,
        // fits 32 bits.
        if (format.totalFrames > 0) {
            seekTable_.template_append_spaced_points_by_samples(
                static_cast<std::uint32_t>(format.sampleRate * kSeekPointSeconds),
                format.totalFrames);
            seekTable_.template_sort(true);
            blocks_.push_back(&seekTable_);
        }
        for (const std::string& comment : tags.comments) {
            const FLAC::Metadata::VorbisComment::Entry entry(
                comment.data(), static_cast<std::uint32_t>(comment.size()));
            if (!entry.is_valid() || !comments_.append_comment(entry)) {
                return false;
            }
        }
        // Added even when there are no comments. The blocks are written in the order they are
        // pushed: seek table, comments, pictures, padding.
        blocks_.push_back(&comments_);
        for (const Picture& p : tags.pictures) {
            // Each picture is allocated on its own because blocks_ keeps its address, which must
            // hold when pictures_ grows.
            auto& picture = pictures_.emplace_back(std::make_unique<FLAC::Metadata::Picture>());
            picture->set_type(static_cast<FLAC__StreamMetadata_Picture_Type>(p.type));
            const bool set =
                picture->set_mime_type(p.mimeType.c_str()) &&
                picture->set_description(
                    reinterpret_cast<const FLAC__byte*>(p.description.c_str())) &&
                picture->set_data(p.data.data(), static_cast<std::uint32_t>(p.data.size()));
            picture->set_width(p.width);
            picture->set_height(p.height);
            picture->set_depth(p.depth);
            picture->set_colors(p.colors);
            const char* violation = nullptr;
            // The setters fail when memory runs out; is_legal checks the content, such as a MIME
            // type in printable ASCII and a description in valid UTF-8. Either one refuses the
            // whole file rather than leaving the picture out.
            if (!set || !picture->is_legal(&violation)) {
                return false;
            }
            blocks_.push_back(picture.get());
        }
        padding_.set_length(kPaddingBytes);
        blocks_.push_back(&padding_);
        return true;
    }

    ::FLAC__StreamEncoderWriteStatus write_callback(const FLAC__byte buffer[],
                                                    size_t bytes,
                                                    uint32_t /*samples*/,
                                                    uint32_t /*current_frame*/) override
    {
        // The fatal status makes the libFLAC call in progress fail, which is how Write and Finish
        // learn of it.
        return target_.Write(buffer, bytes) ? FLAC__STREAM_ENCODER_WRITE_STATUS_OK
                                            : FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    }

    ::FLAC__StreamEncoderSeekStatus seek_callback(FLAC__uint64 offset) override
    {
        // Needed for finish(), which goes back to fill in what is known only at the end: the frame
        // count, the MD5 signature and the seek points.
        return SeekTo(target_, offset) ? FLAC__STREAM_ENCODER_SEEK_STATUS_OK
                                       : FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
    }

    ::FLAC__StreamEncoderTellStatus tell_callback(FLAC__uint64* offset) override
    {
        *offset = target_.Position();
        return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
    }

    // Not owned: the stream must outlive the encoder, whose callbacks write to it.
    platform::ByteStream& target_;
    unsigned channels_ = 0;
    bool failed_ = false; // a Write failed: the file is of no use
    FLAC::Metadata::SeekTable seekTable_;
    FLAC::Metadata::VorbisComment comments_;
    std::vector<std::unique_ptr<FLAC::Metadata::Picture>> pictures_;
    FLAC::Metadata::Padding padding_;
    // Points at the members above and at the pictures, so an Encoder must stay where it is in
    // memory once Start has run.
    std::vector<FLAC::Metadata::Prototype*> blocks_;
};

Writer::Writer(std::unique_ptr<Encoder> encoder)
    : encoder_(std::move(encoder))
{}

Writer::~Writer() = default;

WriterOpenResult
Writer::Open(platform::ByteStream& target, const StreamFormat& format, const Tags& tags)
{
    // Tested before there is an encoder, so a refused format leaves the target untouched.
    std::string unsupported = Unsupported(format);
    if (!unsupported.empty()) {
        return {nullptr, Refused(std::move(unsupported))};
    }
    auto encoder = std::make_unique<Encoder>(target);
    if (std::optional<WriteFault> fault = encoder->Start(format, tags)) {
        return {nullptr, std::move(fault)};
    }
    return {std::unique_ptr<Writer>(new Writer(std::move(encoder))), std::nullopt};
}

bool Writer::Write(std::span<const std::int32_t> samples)
{
    return encoder_->Write(samples);
}

bool Writer::Finish()
{
    return encoder_->Finish();
}

} // namespace flac

// SPDX-License-Identifier: GPL-3.0-or-later
#include "flac/FlacReader.h"

#include "flac/FlacMessages.h"
#include "flac/ReasonText.h"
#include "flac/SeekTo.h"

#include <FLAC++/decoder.h>
#include <algorithm>

namespace flac {

namespace {

// Decodes a FLAC file through libFLAC's callbacks and hands the samples out in blocks of the
// caller's size. Open checks the signature, starts the decoder and reads the metadata; after that
// Read empties a one-frame buffer and has Fill decode the next frame when it runs dry. The
// callbacks put samples in that buffer or note what went wrong, and FaultSeen turns the notes into
// a fault once libFLAC has returned. The running end of the decoded frames ties it together: it
// checks that frames follow on, places faults and tells when the stream is complete.
ReadFault Damaged(std::string reason)
{
    return {ReadFault::Kind::Damaged, std::move(reason)};
}

// Each text returned here except kBadMetadata has a "%s" for a sample frame. FaultSeen relies on
// that, so a new case whose text has no number needs handling there too.
const char* ReasonOf(FLAC__StreamDecoderErrorStatus status)
{
    switch (status) {
    case FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC:
        return messages::kLostSync;
    case FLAC__STREAM_DECODER_ERROR_STATUS_BAD_HEADER:
        return messages::kBadHeader;
    case FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH:
        return messages::kBadCrc;
    case FLAC__STREAM_DECODER_ERROR_STATUS_BAD_METADATA:
        return messages::kBadMetadata;
    default:
        return messages::kUnparseable;
    }
}

// Everything is copied, because libFLAC frees the block after the metadata callback returns. The
// two texts end at their first zero byte; the image is copied by its length, as its bytes may well
// be zero.
Picture PictureOf(const FLAC__StreamMetadata_Picture& p)
{
    Picture picture;
    picture.type = static_cast<std::uint32_t>(p.type);
    picture.mimeType = p.mime_type;
    picture.description = reinterpret_cast<const char*>(p.description);
    picture.width = p.width;
    picture.height = p.height;
    picture.depth = p.depth;
    picture.colors = p.colors;
    picture.data.assign(p.data, p.data + p.data_length);
    return picture;
}

} // namespace

// The libFLAC stream decoder over a byte stream. libFLAC calls back into it from within
// process_single and seek_absolute; what the callbacks see is kept here for Read to turn into a
// result, as a callback itself can only stop the decoder.
class Reader::Decoder final : public FLAC::Decoder::Stream
{
public:
    Decoder(platform::ByteStream& stream, std::uint64_t streamSize)
        : stream_(stream)
        , size_(streamSize)
    {}

    bool Start()
    {
        // These settings must be made before init(), and made again after finish(), which puts
        // libFLAC's defaults back; that is why Seek calls Start anew. By default only the stream
        // information is passed on, so comments and pictures have to be asked for.
        set_md5_checking(true);
        set_metadata_respond(FLAC__METADATA_TYPE_VORBIS_COMMENT);
        set_metadata_respond(FLAC__METADATA_TYPE_PICTURE);
        return init() == FLAC__STREAM_DECODER_INIT_STATUS_OK;
    }

    std::optional<ReadFault> ReadMetadata()
    {
        const bool ok = process_until_end_of_metadata();
        metadataRead_ = true;
        // Noted faults are looked at before the result of the call, so that a read error or a
        // damaged block is reported as such and not as missing stream information.
        if (std::optional<ReadFault> fault = FaultSeen()) {
            return fault;
        }
        if (!ok || !streamInfoSeen_) {
            return Damaged(messages::kNoStreamInfo);
        }
        std::string unsupported = Unsupported(format_);
        if (!unsupported.empty()) {
            return ReadFault{ReadFault::Kind::Unsupported, std::move(unsupported)};
        }
        return std::nullopt;
    }

    ReadResult Read(std::span<std::int32_t> out)
    {
        const std::size_t channels = format_.channels;
        // Rounds down to whole sample frames: room for 9 samples of a stereo file takes 4 frames,
        // and the ninth place stays untouched.
        const std::size_t want = out.size() / channels;
        std::size_t done = 0;
        while (done < want && !fault_) {
            if (pendingPos_ == pending_.size()) {
                fault_ = Fill();
                // An empty buffer after Fill means the end of the stream or a fault; fault_ tells
                // which.
                if (pending_.empty()) {
                    break;
                }
            }
            const std::size_t n = std::min(want - done, (pending_.size() - pendingPos_) / channels);
            std::copy_n(pending_.begin() + static_cast<std::ptrdiff_t>(pendingPos_),
                        n * channels,
                        out.begin() + static_cast<std::ptrdiff_t>(done * channels));
            pendingPos_ += n * channels;
            done += n;
        }
        position_ += done;
        // A fault met after some frames were copied waits for the next call. If 1000 of 4096
        // wanted frames are there before a bad one, this Read gives 1000, and the next skips the
        // loop and gives 0 with the fault.
        return done > 0 ? ReadResult{done, std::nullopt} : ReadResult{0, fault_};
    }

    std::optional<ReadFault> Seek(std::uint64_t frame)
    {
        const std::uint64_t total = format_.totalFrames;
        // Refused before any state changes, so after a frame out of range reading goes on where it
        // was.
        if (total == 0 || frame > total) {
            return Damaged(WithNumbers(messages::kNoSuchFrame, {frame}));
        }
        // A read error stays on the stream until it is rewound; the seek moves it anyway.
        if (stream_.Error()) {
            stream_.Rewind();
        }
        // Old faults must go before the seek: write_callback turns away every frame while error_
        // is set.
        ClearFaults();
        md5Live_ = false;
        pending_.clear();
        pendingPos_ = 0;
        // Set before seek_absolute, which calls write_callback from within. libFLAC trims the
        // frame it finds so that it starts exactly at the target, and the callback accepts it only
        // when that start equals decodedEnd_.
        position_ = decodedEnd_ = frame;
        // There is no frame to decode at the very end. The next Read finds decodedEnd_ at the
        // total and gives 0 frames with no fault.
        if (frame == total) {
            return std::nullopt;
        }
        if (finished_) {
            // Started again, the decoder reads the metadata again, from the first byte.
            finished_ = false;
            stream_.Rewind();
            if (!Start()) {
                return Damaged(WithNumbers(messages::kNoSuchFrame, {frame}));
            }
        } else if (get_state() != FLAC__STREAM_DECODER_SEARCH_FOR_FRAME_SYNC &&
                   get_state() != FLAC__STREAM_DECODER_READ_FRAME) {
            flush();
        }
        const bool ok = seek_absolute(frame);
        std::optional<ReadFault> fault = FaultSeen();
        // A successful seek has already put the target frame in pending_, so an empty buffer
        // counts as failure even when libFLAC reports none.
        if (!ok || fault || pending_.empty()) {
            // libFLAC decodes nothing more after a failed seek until it is flushed.
            if (get_state() == FLAC__STREAM_DECODER_SEEK_ERROR) {
                flush();
            }
            // Kept as well as returned: every Read after a failed Seek reports it until another
            // Seek clears it.
            fault_ = fault ? fault : Damaged(WithNumbers(messages::kNoSuchFrame, {frame}));
            pending_.clear();
            return fault_;
        }
        return std::nullopt;
    }

    const StreamFormat& Format() const { return format_; }

    const flac::Tags& Tags() const { return tags_; }

    std::uint64_t Position() const { return position_; }

private:
    // Decodes the next frame into pending_; leaves it empty at the end of the stream or on a
    // fault, which it returns.
    std::optional<ReadFault> Fill()
    {
        pending_.clear();
        pendingPos_ = 0;
        const std::uint64_t total = format_.totalFrames;
        while (pending_.empty()) {
            // Once the stated number of frames is decoded, the decoder is not asked for more,
            // whatever bytes follow. Without a stated length only the decoder's own state tells
            // the end.
            if (finished_ || (total > 0 && decodedEnd_ >= total) ||
                get_state() == FLAC__STREAM_DECODER_END_OF_STREAM) {
                return AtEnd();
            }
            const bool ok = process_single();
            // A stream that ends inside a frame loses its sync there: it is cut short all the same.
            if (!readFailed_ && total > 0 && pending_.empty() &&
                get_state() == FLAC__STREAM_DECODER_END_OF_STREAM) {
                return AtEnd();
            }
            // libFLAC can report an error and still go on to a later frame within one call, so
            // whatever is in the buffer is dropped along with the fault.
            if (std::optional<ReadFault> fault = FaultSeen()) {
                pending_.clear();
                return fault;
            }
            // The decoder gave up without a callback noting why. Reaching the end is no failure:
            // the loop goes round once more and AtEnd judges it.
            if (!ok && get_state() != FLAC__STREAM_DECODER_END_OF_STREAM) {
                return Damaged(WithNumbers(messages::kUnparseable, {decodedEnd_}));
            }
        }
        return std::nullopt;
    }

    // Every frame the stream holds has been handed to Fill: the stream is whole when it holds
    // the frames stated and, read from its start, its MD5 signature matches.
    std::optional<ReadFault> AtEnd()
    {
        const std::uint64_t total = format_.totalFrames;
        // With 441000 frames stated and 400000 decoded, the fault names both numbers. A file that
        // states no length can't be found short here.
        if (total > 0 && decodedEnd_ < total) {
            return Damaged(WithNumbers(messages::kCutShort, {decodedEnd_, total}));
        }
        // finish() closes the decoder, so it runs once at most, and later Reads at the end come
        // through here without it. After a Seek the signature can't be checked, and the decoder is
        // left open.
        if (md5Live_ && !finished_) {
            finished_ = true;
            // finish() is false exactly when the signature is set and does not match.
            if (!finish()) {
                return Damaged(messages::kMd5Mismatch);
            }
        }
        return std::nullopt;
    }

    std::optional<ReadFault> FaultSeen() const
    {
        // A read error comes first, since damage noted beside it may be no more than its result.
        if (readFailed_) {
            return ReadFault{ReadFault::Kind::ReadFailed, {}};
        }
        if (error_) {
            const char* reason = ReasonOf(*error_);
            // Compares the pointers, not the texts, which works because ReasonOf returns that very
            // constant.
            return Damaged(reason == messages::kBadMetadata ? std::string(reason)
                                                            : WithNumbers(reason, {errorAt_}));
        }
        if (frameMismatchAt_) {
            return Damaged(WithNumbers(messages::kFrameFormat, {*frameMismatchAt_}));
        }
        if (gapAt_) {
            return Damaged(WithNumbers(messages::kLostSync, {*gapAt_}));
        }
        return std::nullopt;
    }

    void ClearFaults()
    {
        readFailed_ = false;
        error_.reset();
        frameMismatchAt_.reset();
        gapAt_.reset();
        fault_.reset();
    }

    ::FLAC__StreamDecoderReadStatus read_callback(FLAC__byte buffer[], size_t* bytes) override
    {
        *bytes = stream_.Read(buffer, *bytes);
        // Tested before the byte count, so that a failed read of 0 bytes isn't taken for the end
        // of the stream.
        if (stream_.Error()) {
            readFailed_ = true;
            return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
        }
        return *bytes == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                           : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }

    ::FLAC__StreamDecoderSeekStatus seek_callback(FLAC__uint64 offset) override
    {
        return SeekTo(stream_, offset) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                       : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }

    ::FLAC__StreamDecoderTellStatus tell_callback(FLAC__uint64* offset) override
    {
        *offset = stream_.Position();
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    ::FLAC__StreamDecoderLengthStatus length_callback(FLAC__uint64* length) override
    {
        *length = size_;
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    bool eof_callback() override { return stream_.Position() >= size_; }

    ::FLAC__StreamDecoderWriteStatus write_callback(const ::FLAC__Frame* frame,
                                                    const FLAC__int32* const buffer[]) override
    {
        // A frame that arrives after an error is one libFLAC found further on; taking it would
        // hide the damage in between.
        if (error_) {
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }
        const FLAC__FrameHeader& h = frame->header;
        // The copy below goes by format_.channels, so a frame with fewer channels would have it
        // read buffers that aren't there.
        if (h.channels != format_.channels || h.bits_per_sample != format_.bitsPerSample) {
            frameMismatchAt_ = decodedEnd_;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }
        // A frame that does not follow on from the last one means frames are missing.
        if (h.number.sample_number != decodedEnd_) {
            gapAt_ = decodedEnd_;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }
        // With 10000 frames stated and blocks of 4096, the third block starts at 8192 and is cut
        // to 1808.
        std::size_t frames = h.blocksize;
        const std::uint64_t total = format_.totalFrames;
        if (total > 0) {
            // Samples past the stated length are not handed out; the MD5 check tells of them.
            frames = static_cast<std::size_t>(std::min<std::uint64_t>(frames, total - decodedEnd_));
        }
        const std::size_t channels = format_.channels;
        pending_.resize(frames * channels);
        for (std::size_t c = 0; c < channels; ++c) {
            const FLAC__int32* in = buffer[c];
            for (std::size_t i = 0; i < frames; ++i) {
                // In stereo, sample 5 of the second channel goes to 5 × 2 + 1 = 11.
                pending_[i * channels + c] = in[i];
            }
        }
        pendingPos_ = 0;
        decodedEnd_ += frames;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    void metadata_callback(const ::FLAC__StreamMetadata* metadata) override
    {
        if (metadataRead_) {
            return;
        }
        switch (metadata->type) {
        case FLAC__METADATA_TYPE_STREAMINFO: {
            const FLAC__StreamMetadata_StreamInfo& info = metadata->data.stream_info;
            format_ = {info.channels, info.bits_per_sample, info.sample_rate, info.total_samples};
            streamInfoSeen_ = true;
            break;
        }
        case FLAC__METADATA_TYPE_VORBIS_COMMENT: {
            const FLAC__StreamMetadata_VorbisComment& vc = metadata->data.vorbis_comment;
            for (FLAC__uint32 i = 0; i < vc.num_comments; ++i) {
                const FLAC__StreamMetadata_VorbisComment_Entry& e = vc.comments[i];
                // Copied by the stated length, as an entry is not bound to end at a zero byte.
                tags_.comments.emplace_back(reinterpret_cast<const char*>(e.entry), e.length);
            }
            break;
        }
        case FLAC__METADATA_TYPE_PICTURE:
            tags_.pictures.push_back(PictureOf(metadata->data.picture));
            break;
        default:
            break;
        }
    }

    void error_callback(::FLAC__StreamDecoderErrorStatus status) override
    {
        // Only the first error is kept, as later ones may just follow from it. Its place is the
        // end of the last good frame, which is where the damage begins.
        if (!error_) {
            error_ = status;
            errorAt_ = decodedEnd_;
        }
    }

    platform::ByteStream& stream_;
    const std::uint64_t size_;
    StreamFormat format_;
    flac::Tags tags_;
    bool streamInfoSeen_ = false;
    bool metadataRead_ = false; // a restart after finish() reads the blocks again; they are kept

    std::vector<std::int32_t> pending_; // the frame decoded last, interleaved
    std::size_t pendingPos_ = 0;        // samples of it handed out
    std::uint64_t position_ = 0;        // the sample frame the next Read begins at
    std::uint64_t decodedEnd_ = 0;      // the sample frame after pending_'s last

    bool md5Live_ = true;   // read from the first frame, never moved
    bool finished_ = false; // finish() has run: the decoder must start again to seek
    // While this is set, Read decodes nothing; ClearFaults, called from Seek, is what takes it
    // away.
    std::optional<ReadFault> fault_;
    // This and the four fields below are set inside callbacks and read by FaultSeen after the
    // libFLAC call.
    bool readFailed_ = false;
    std::optional<FLAC__StreamDecoderErrorStatus> error_;
    std::uint64_t errorAt_ = 0;
    std::optional<std::uint64_t> frameMismatchAt_;
    std::optional<std::uint64_t> gapAt_;
};

Reader::Reader(std::unique_ptr<Decoder> decoder)
    : decoder_(std::move(decoder))
{}

// Defined here because destroying the unique_ptr needs the complete Decoder, which the header only
// declares.
Reader::~Reader() = default;

OpenResult Reader::Open(platform::ByteStream& stream, std::uint64_t streamSize)
{
    const bool signature = HasFlacSignature(stream);
    // A failed read also makes the signature test false, so the stream's error is asked for first;
    // otherwise an unreadable file would be called "not a FLAC file".
    if (stream.Error()) {
        return {nullptr, ReadFault{ReadFault::Kind::ReadFailed, {}}};
    }
    if (!signature) {
        return {nullptr, ReadFault{ReadFault::Kind::Unsupported, messages::kNotFlac}};
    }
    // The signature test leaves the stream anywhere, while libFLAC expects its first byte and
    // skips an ID3v2 tag itself.
    stream.Rewind();
    auto decoder = std::make_unique<Decoder>(stream, streamSize);
    if (!decoder->Start()) {
        return {nullptr, Damaged(messages::kNoStreamInfo)};
    }
    if (std::optional<ReadFault> fault = decoder->ReadMetadata()) {
        return {nullptr, std::move(fault)};
    }
    return {std::unique_ptr<Reader>(new Reader(std::move(decoder))), std::nullopt};
}

const StreamFormat& Reader::Format() const
{
    return decoder_->Format();
}

const Tags& Reader::Tags() const
{
    return decoder_->Tags();
}

std::uint64_t Reader::Position() const
{
    return decoder_->Position();
}

ReadResult Reader::Read(std::span<std::int32_t> out)
{
    return decoder_->Read(out);
}

std::optional<ReadFault> Reader::Seek(std::uint64_t frame)
{
    return decoder_->Seek(frame);
}

} // namespace flac

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ByteStream.h"

#include <algorithm>
#include <limits>

namespace platform {

// Puts one read or write buffer between callers and positioned backend calls, and supplies the
// generic backend copy and a backend over a byte vector. The header's inline calls serve what the
// current buffer can satisfy and come here for the rest. A stream starts out reading and turns to
// writing for good at its first write, which begins at the reader's position. The logical position
// is a buffer's file offset plus the index in it, so whatever empties a buffer must adjust its
// offset too. Failures gather in error_, while writeLost_ remembers lost writes across a rewind.
ByteStream::ByteStream(std::unique_ptr<StreamBackend> backend)
    : backend_(std::move(backend))
    , readBuffer_(kBufferSize)
{}

ByteStream::~ByteStream()
{
    Close();
}

std::uint64_t ByteStream::Position() const
{
    return writing_ ? writeBufferOffset_ + writeFill_ : readBufferOffset_ + readPos_;
}

// Folds the consumed bytes into the offset, so Position stays the same while the read-ahead is
// forgotten: offset 0 with readPos_ 100 becomes offset 100 with readPos_ 0.
void ByteStream::DropReadBuffer()
{
    readBufferOffset_ += readPos_;
    readPos_ = 0;
    readEnd_ = 0;
}

std::size_t ByteStream::ReadSlow(std::byte* buffer, std::size_t size)
{
    if (closed_ || writing_) {
        eof_ = true;
        error_ = true;
        return 0;
    }
    // Decided once from the full request: with 10000 bytes buffered, a read of 100000 copies those
    // and still fetches the other 90000 directly.
    const bool direct = size >= kBufferSize;
    std::size_t done = 0;
    while (done < size) {
        if (readPos_ == readEnd_) {
            DropReadBuffer();
            // A large read takes what the buffer did not hold straight into the caller's memory.
            std::byte* into = direct ? buffer + done : readBuffer_.data();
            const std::int64_t got =
                backend_->ReadAt(readBufferOffset_, into, direct ? size - done : kBufferSize);
            // Only 0 or a negative result ends the loop; a short backend read just goes round
            // again. Bytes already delivered are still counted in the return value.
            if (got <= 0) {
                eof_ = true;
                error_ = error_ || got < 0;
                return done;
            }
            if (direct) {
                readBufferOffset_ += static_cast<std::uint64_t>(got);
                done += static_cast<std::size_t>(got);
                continue;
            }
            readEnd_ = static_cast<std::size_t>(got);
        }
        const std::size_t n = std::min(size - done, readEnd_ - readPos_);
        std::memcpy(buffer + done, readBuffer_.data() + readPos_, n);
        readPos_ += n;
        done += n;
    }
    return done;
}

bool ByteStream::WriteSlow(const std::byte* data, std::size_t size)
{
    if (closed_) {
        error_ = true;
        return false;
    }
    // The read buffer must be dropped first, as that moves readBufferOffset_ to the logical
    // position where writing starts.
    if (!writing_) {
        DropReadBuffer();
        writeBufferOffset_ = readBufferOffset_;
        writeBackFrom_ = writeBufferOffset_;
        writeBuffer_.resize(kBufferSize);
        writeFill_ = 0;
        writing_ = true;
    }
    while (size > 0) {
        if (writeFill_ == kBufferSize && !Flush()) {
            return false;
        }
        // With 60000 bytes buffered, a write of 200000 first adds 5536 to fill the buffer and
        // flushes it, then sends 131072 directly and buffers the last 63392.
        if (writeFill_ == 0 && size >= kBufferSize) {
            const std::size_t whole = size - size % kBufferSize;
            if (!WriteThrough(data, whole)) {
                return false;
            }
            data += whole;
            size -= whole;
            continue;
        }
        const std::size_t n = std::min(size, kBufferSize - writeFill_);
        std::memcpy(writeBuffer_.data() + writeFill_, data, n);
        writeFill_ += n;
        data += n;
        size -= n;
    }
    return !error_;
}

// Whole buffers straight from the caller's memory, where the buffer would have written them; a
// failure counts as a lost write, as one of the buffer's would.
bool ByteStream::WriteThrough(const std::byte* data, std::size_t size)
{
    if (!backend_->WriteAt(writeBufferOffset_, data, size)) {
        error_ = true;
        writeLost_ = true;
    }
    Sent(size);
    return !error_;
}

// Moves past size bytes handed to the backend, starting their write-back once a whole chunk has
// gathered. A rewrite of bytes before writeBackFrom_ (a header) is left to Sync.
void ByteStream::Sent(std::size_t size)
{
    writeBufferOffset_ += size;
    // Adding the chunk, rather than subtracting offsets, keeps the unsigned comparison right when
    // a rewind has put the offset below writeBackFrom_.
    if (writeBackEarly_ && writeBufferOffset_ >= writeBackFrom_ + kWriteBackChunk) {
        backend_->StartWriteBack(writeBackFrom_, writeBufferOffset_ - writeBackFrom_);
        writeBackFrom_ = writeBufferOffset_;
    }
}

bool ByteStream::Flush()
{
    if (writing_ && writeFill_ > 0) {
        if (!backend_->WriteAt(writeBufferOffset_, writeBuffer_.data(), writeFill_)) {
            error_ = true;
            writeLost_ = true;
        }
        // The offset advances and the buffer empties even after a failure, so lost bytes are not
        // retried but still count in Position.
        Sent(writeFill_);
        writeFill_ = 0;
    }
    return !error_;
}

bool ByteStream::SeekRelative(std::int64_t offset)
{
    const std::uint64_t here = Position();
    // Adding 1 before negating keeps the most negative offset from overflowing; -5 gives 4 + 1 =
    // 5.
    if (offset < 0 && static_cast<std::uint64_t>(-(offset + 1)) + 1 > here) {
        return false;
    }
    if (offset > 0 && here > std::numeric_limits<std::uint64_t>::max() - offset) {
        return false;
    }
    const std::uint64_t target = here + static_cast<std::uint64_t>(offset);
    if (writing_) {
        // Must come before the offset changes, since Flush writes at writeBufferOffset_.
        Flush();
        writeBufferOffset_ = target;
    } else if (target >= readBufferOffset_ && target <= readBufferOffset_ + readEnd_) {
        // A target inside the buffered range, its end included, keeps the data; at the end the
        // next read refills.
        readPos_ = static_cast<std::size_t>(target - readBufferOffset_);
    } else {
        readBufferOffset_ = target;
        readPos_ = 0;
        readEnd_ = 0;
    }
    eof_ = false;
    return true;
}

// A stream that has written stays a writer: later writes overwrite from byte 0, and reads still
// fail.
void ByteStream::Rewind()
{
    if (writing_) {
        Flush();
        writeBufferOffset_ = 0;
    } else if (readBufferOffset_ == 0) {
        readPos_ = 0;
    } else {
        readBufferOffset_ = 0;
        readPos_ = 0;
        readEnd_ = 0;
    }
    eof_ = false;
    // A caller that rewinds to rewrite a header must still learn that the flush above failed.
    error_ = writeLost_;
}

bool ByteStream::Sync()
{
    return Flush() && backend_->Sync();
}

bool ByteStream::Close()
{
    if (closed_) {
        return !error_;
    }
    // The result can be ignored because error_ keeps it, and the backend is closed either way.
    Flush();
    if (!backend_->Close()) {
        error_ = true;
    }
    closed_ = true;
    return !error_;
}

std::int64_t StreamBackend::CopyTo(StreamBackend& target,
                                   std::uint64_t from,
                                   std::uint64_t to,
                                   std::uint64_t size,
                                   std::span<std::byte> scratch)
{
    std::uint64_t done = 0;
    while (done < size) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(size - done, scratch.size()));
        const std::int64_t got = ReadAt(from + done, scratch.data(), want);
        if (got < 0) {
            return -1;
        }
        if (got > 0 && !target.WriteAt(to + done, scratch.data(), static_cast<std::size_t>(got))) {
            return -1;
        }
        done += static_cast<std::uint64_t>(got);
        // A short read is taken as the end of the data: copying 100 bytes through a scratch of 40
        // from a source of 70 reads 40, then 30, and returns 70.
        if (static_cast<std::size_t>(got) < want) {
            break;
        }
    }
    return static_cast<std::int64_t>(done);
}

MemoryBackend::MemoryBackend(std::shared_ptr<std::vector<std::byte>> bytes)
    : bytes_(std::move(bytes))
{}

std::int64_t MemoryBackend::ReadAt(std::uint64_t offset, void* buffer, std::size_t size)
{
    // Checked first so that the subtraction below cannot wrap.
    if (offset >= bytes_->size()) {
        return 0;
    }
    const std::size_t n = std::min<std::uint64_t>(size, bytes_->size() - offset);
    std::memcpy(buffer, bytes_->data() + offset, n);
    return static_cast<std::int64_t>(n);
}

bool MemoryBackend::WriteAt(std::uint64_t offset, const void* data, std::size_t size)
{
    // Writing past the end zero-fills the gap: 4 bytes at offset 20 of a 10-byte vector make it 24
    // long. Growth may move the storage, so earlier data() pointers go stale.
    if (offset + size > bytes_->size()) {
        bytes_->resize(offset + size);
    }
    std::memcpy(bytes_->data() + offset, data, size);
    return true;
}

// A caller that keeps its own shared_ptr sees written bytes only once the stream has flushed them.
std::unique_ptr<ByteStream> OpenMemoryStream(std::shared_ptr<std::vector<std::byte>> bytes)
{
    return std::make_unique<ByteStream>(std::make_unique<MemoryBackend>(std::move(bytes)));
}

} // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

namespace platform {

// Where a stream's bytes live. Offsets are absolute; a read past the end returns 0 bytes.
class StreamBackend
{
public:
    virtual ~StreamBackend() = default;
    // Returns the bytes read (0 at or past the end), or -1 on a read error.
    virtual std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) = 0;
    // Returns false unless all size bytes were written.
    virtual bool WriteAt(std::uint64_t offset, const void* data, std::size_t size) = 0;

    // Makes written bytes durable where the backend can; false on failure.
    virtual bool Sync() { return true; }

    // Asks for size bytes from offset, written already, to start on their way to the disk
    // without waiting for them. A hint: failures are Sync's to report.
    virtual void StartWriteBack(std::uint64_t /*offset*/, std::uint64_t /*size*/) {}

    // Releases the backend; false when that reports a failure (a late write error, for one).
    virtual bool Close() { return true; }

    // Copies size bytes from offset `from` of this backend to offset `to` of target. Returns the
    // bytes copied, fewer only where this backend's data ends, or -1 when a read or a write
    // failed. This one goes through scratch; a file copies within the system where it can. Reads
    // are by offset, so a copy may run on one thread while another reads.
    virtual std::int64_t CopyTo(StreamBackend& target,
                                std::uint64_t from,
                                std::uint64_t to,
                                std::uint64_t size,
                                std::span<std::byte> scratch);
};

// A buffered byte stream with the C-stream behaviour the WAV code relies on: a rewind goes back
// to the first byte and clears the end-of-file and error indicators, a read that comes up short
// sets end-of-file (and the error indicator too when the backend failed), and a seek relative to
// the current position may pass the end. A stream is used by one thread at a time. A stream either
// reads or writes: the first write drops what was buffered for reading. A read of at least
// kBufferSize bytes takes what the buffer does not hold straight into the caller's memory. A
// write of at least kBufferSize bytes fills the buffer up first and then sends whole buffers of
// it straight from the caller's memory: the backend gets the writes, at the offsets and in the
// multiples of the buffer's size, that the buffer would have given it (ext4 pays dearly for
// writes that begin or end inside a page), without the copies.
class ByteStream
{
public:
    static constexpr std::size_t kBufferSize = 64 * 1024;

    explicit ByteStream(std::unique_ptr<StreamBackend> backend);
    ~ByteStream();
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;

    // Reads up to size bytes and returns how many were read; fewer sets end-of-file.
    std::size_t Read(void* buffer, std::size_t size)
    {
        if (size <= readEnd_ - readPos_) {
            // copy_n, unlike memcpy, is defined for an empty (null) buffer of size 0.
            std::copy_n(readBuffer_.data() + readPos_, size, static_cast<std::byte*>(buffer));
            readPos_ += size;
            return size;
        }
        return ReadSlow(static_cast<std::byte*>(buffer), size);
    }

    // Queues size bytes for writing; false (and the error indicator) once any write failed.
    bool Write(const void* data, std::size_t size)
    {
        if (writing_ && size < kBufferSize && size <= kBufferSize - writeFill_) {
            std::copy_n(
                static_cast<const std::byte*>(data), size, writeBuffer_.data() + writeFill_);
            writeFill_ += size;
            return !error_;
        }
        return WriteSlow(static_cast<const std::byte*>(data), size);
    }

    // Moves offset bytes from the current position; the position may pass the end of the data.
    // Clears end-of-file. False (position unchanged) when it would go before the first byte.
    bool SeekRelative(std::int64_t offset);
    // Back to the first byte; clears end-of-file and the error indicator (pending writes are
    // flushed first). A write that failed stays reported by Write, Flush, Sync and Close.
    void Rewind();

    std::uint64_t Position() const;

    bool Eof() const { return eof_; }

    bool Error() const { return error_; }

    // Marks what is written from here on as data to keep: every kWriteBackChunk bytes handed to
    // the backend start on their way to the disk at once, so that the Sync that makes the data
    // durable finds little left to write. Data soon deleted is better left unmarked, as it need
    // never reach the disk at all.
    void WriteBackEarly() { writeBackEarly_ = true; }

    static constexpr std::uint64_t kWriteBackChunk = 8 * 1024 * 1024;

    bool WritesBackEarly() const { return writeBackEarly_; }

    // The backend underneath, for positioned reads or writes beside the stream, from another
    // thread too; the stream must not write while something else does.
    StreamBackend& Backend() { return *backend_; }

    // Hands buffered writes to the backend; false once any write failed.
    bool Flush();
    // Flushes and makes the data durable; false once any write failed.
    bool Sync();
    // Flushes and releases the backend; false when anything written failed. Idempotent.
    bool Close();

private:
    std::size_t ReadSlow(std::byte* buffer, std::size_t size);
    bool WriteSlow(const std::byte* data, std::size_t size);
    bool WriteThrough(const std::byte* data, std::size_t size);
    void Sent(std::size_t size);
    void DropReadBuffer();

    std::unique_ptr<StreamBackend> backend_;
    std::vector<std::byte> readBuffer_;
    std::size_t readPos_ = 0;
    std::size_t readEnd_ = 0;
    std::uint64_t readBufferOffset_ = 0; // file offset of readBuffer_[0]
    std::vector<std::byte> writeBuffer_;
    std::size_t writeFill_ = 0;
    std::uint64_t writeBufferOffset_ = 0; // file offset of writeBuffer_[0]
    std::uint64_t writeBackFrom_ = 0;     // where the next early write-back begins
    bool writeBackEarly_ = false;
    bool writing_ = false;
    bool eof_ = false;
    bool error_ = false;
    bool writeLost_ = false; // bytes that never reached the backend; nothing clears it
    bool closed_ = false;
};

// A stream over bytes held in memory, for tests, benchmarks and the fuzzer. Written bytes can be
// read back through the returned pointer's data().
class MemoryBackend : public StreamBackend
{
public:
    explicit MemoryBackend(std::shared_ptr<std::vector<std::byte>> bytes);
    std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override;
    bool WriteAt(std::uint64_t offset, const void* data, std::size_t size) override;

private:
    std::shared_ptr<std::vector<std::byte>> bytes_;
};

std::unique_ptr<ByteStream> OpenMemoryStream(std::shared_ptr<std::vector<std::byte>> bytes);

} // namespace platform

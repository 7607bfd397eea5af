// SPDX-License-Identifier: GPL-3.0-or-later
#include "FlacFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace flac_testing {

// Makes test signals, turns them into FLAC files in memory and reads such files back. Signal mixes
// a tone with noise from a seeded generator whose unsigned arithmetic wraps, so equal arguments
// give equal samples. Encode and DecodeAll each run a Writer or a Reader over a memory stream, and
// DecodeAll leaves the reading to ReadRest. The remaining helpers patch the stated length and
// convert between byte types and raw PCM.
Samples Signal(unsigned channels, unsigned bits, std::size_t frames, std::uint32_t seed)
{
    const std::int32_t top = (1 << (bits - 1)) - 1;
    const std::int32_t bottom = -top - 1;
    Samples out(frames * channels);
    std::uint32_t noise = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < frames; ++i) {
        for (unsigned c = 0; c < channels; ++c) {
            // The generator moves on for each sample, not for each frame, so the channels get
            // different noise.
            noise = noise * 1664525u + 1013904223u;
            const double tone = std::sin(0.01 * static_cast<double>(i) * (c + 1)) * 0.6 * top;
            // The upper 12 bits give 0 to 4095, so the jitter runs from -2048 to 2047; for 24 bits
            // it is scaled by 64 to stay noticeable beside the larger tone.
            const std::int32_t jitter = static_cast<std::int32_t>(noise >> 20) - 2048;
            std::int64_t v = static_cast<std::int64_t>(tone) + jitter * (bits == 24 ? 64 : 1);
            // Clipped stretches reach both extremes.
            if (i % 997 < 3) {
                // Three frames out of every 997 are clipped, in turn to the top (0 to 2) and to
                // the bottom (997 to 999).
                v = (i / 997) % 2 == 0 ? top : bottom;
            }
            out[i * channels + c] =
                static_cast<std::int32_t>(std::clamp<std::int64_t>(v, bottom, top));
        }
    }
    return out;
}

Bytes Encode(const flac::StreamFormat& format,
             const Samples& samples,
             const flac::Tags& tags,
             std::size_t blockFrames)
{
    // The buffer is shared with the stream, so it can still be read here after the stream is
    // closed.
    auto bytes = std::make_shared<Bytes>();
    auto stream = platform::OpenMemoryStream(bytes);
    flac::WriterOpenResult opened = flac::Writer::Open(*stream, format, tags);
    if (!opened.writer) {
        ADD_FAILURE() << "refused: " << opened.fault->reason;
        return {};
    }
    const std::size_t block = blockFrames * format.channels;
    for (std::size_t at = 0; at < samples.size(); at += block) {
        const std::size_t n = std::min(block, samples.size() - at);
        EXPECT_TRUE(opened.writer->Write(std::span(samples).subspan(at, n)));
    }
    // Finish needs the stream still open, so it comes before Close, and the bytes are copied out
    // only after both.
    EXPECT_TRUE(opened.writer->Finish());
    EXPECT_TRUE(stream->Close());
    return *bytes;
}

void StateLength(Bytes& file, std::uint64_t frames)
{
    // The lowest 36 bits of the big-endian word at byte 18 (STREAMINFO's 10th byte) hold it.
    ASSERT_GT(file.size(), 26u);
    // The upper four bits of byte 21 belong to the sample size and are kept; the lower four take
    // bits 32 to 35 of the length. For 100000 frames they are 0 and the next four bytes are 00 01
    // 86 A0.
    file[18 + 3] = (file[18 + 3] & std::byte{0xF0}) | static_cast<std::byte>(frames >> 32 & 0x0F);
    for (int i = 0; i < 4; ++i) {
        file[18 + 4 + static_cast<std::size_t>(i)] = static_cast<std::byte>(frames >> (24 - 8 * i));
    }
}

Samples
ReadRest(flac::Reader& reader, std::size_t blockFrames, std::optional<flac::ReadFault>& fault)
{
    Samples out;
    Samples block(blockFrames * reader.Format().channels);
    for (;;) {
        const flac::ReadResult r = reader.Read(block);
        // Zero frames mean either the end or a fault. The fault is assigned in both cases, so an
        // old value in the caller's variable doesn't survive.
        if (r.frames == 0) {
            fault = r.fault;
            return out;
        }
        out.insert(out.end(),
                   block.begin(),
                   block.begin() +
                       static_cast<std::ptrdiff_t>(r.frames * reader.Format().channels));
    }
}

Decoded DecodeAll(const Bytes& file, std::size_t blockFrames)
{
    Decoded d;
    auto stream = platform::OpenMemoryStream(std::make_shared<Bytes>(file));
    flac::OpenResult opened = flac::Reader::Open(*stream, file.size());
    if (!opened.reader) {
        // The format stays empty here, which is how a caller tells a file that didn't open from
        // one that failed later.
        d.fault = opened.fault;
        return d;
    }
    d.format = opened.reader->Format();
    d.tags = opened.reader->Tags();
    d.samples = ReadRest(*opened.reader, blockFrames, d.fault);
    return d;
}

Samples FromRawPcm(const std::vector<std::uint8_t>& raw, unsigned bytesPerSample)
{
    Samples out(raw.size() / bytesPerSample);
    const unsigned shift = 32 - 8 * bytesPerSample;
    for (std::size_t i = 0; i < out.size(); ++i) {
        std::uint32_t v = 0;
        for (unsigned b = 0; b < bytesPerSample; ++b) {
            v |= static_cast<std::uint32_t>(raw[i * bytesPerSample + b]) << (8 * b);
        }
        // Moves the sample's sign bit to bit 31 and shifts back arithmetically: FF FF becomes
        // 0xFFFF0000 and then -1. Done with 16-bit samples the shift is 16, with 24-bit ones 8.
        out[i] = static_cast<std::int32_t>(v << shift) >> shift;
    }
    return out;
}

std::vector<std::uint8_t> AsUint8(const Bytes& bytes)
{
    std::vector<std::uint8_t> out(bytes.size());
    std::transform(bytes.begin(), bytes.end(), out.begin(), [](std::byte b) {
        return static_cast<std::uint8_t>(b);
    });
    return out;
}

Bytes AsBytes(const std::vector<std::uint8_t>& bytes)
{
    Bytes out(bytes.size());
    std::transform(bytes.begin(), bytes.end(), out.begin(), [](std::uint8_t b) {
        return static_cast<std::byte>(b);
    });
    return out;
}

} // namespace flac_testing

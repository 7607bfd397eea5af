// SPDX-License-Identifier: GPL-3.0-or-later
#include "flac/FlacFormat.h"

#include "flac/FlacMessages.h"
#include "flac/ReasonText.h"
#include "wave/FormatRule.h"

#include <algorithm>
#include <array>

namespace flac {

namespace {

// Recognises FLAC by content or by name and decides whether a stream's format is processed. The
// content test reads ten bytes, enough for an ID3v2 header, and goes further into the stream just
// when those bytes begin a tag. The format test rebuilds the stream's numbers as WAV format bytes,
// so that the WAV rule can be asked about them.
constexpr std::array<char, 4> kSignature = {'f', 'L', 'a', 'C'};
constexpr std::size_t kId3HeaderSize = 10;
constexpr std::uint8_t kId3FooterFlag = 0x10;

bool IsSignature(const std::uint8_t* bytes)
{
    return std::equal(kSignature.begin(), kSignature.end(), bytes);
}

// The size of the ID3v2 tag that begins with these 10 bytes, header and footer included; 0 when
// they begin none. Its size is stored in four bytes of 7 bits each.
std::uint64_t Id3TagSize(const std::uint8_t* h)
{
    if (!std::equal(h, h + 3, "ID3") || h[3] == 0xFF || h[4] == 0xFF) {
        return 0;
    }
    std::uint64_t size = 0;
    for (int i = 6; i < 10; ++i) {
        if (h[i] & 0x80) {
            return 0;
        }
        // Bytes 0, 0, 2, 1 give 2 × 128 + 1 = 257, so the whole tag is 267 bytes, or 277 with a
        // footer. A byte with its top bit set can't be part of such a size.
        size = size << 7 | h[i];
    }
    return kId3HeaderSize + size + ((h[5] & kId3FooterFlag) ? kId3HeaderSize : 0);
}

} // namespace

bool HasFlacSignature(platform::ByteStream& stream)
{
    stream.Rewind();
    std::uint8_t head[kId3HeaderSize];
    const std::size_t got = stream.Read(head, sizeof head);
    if (got >= kSignature.size() && IsSignature(head)) {
        return true;
    }
    const std::uint64_t tag = got == sizeof head ? Id3TagSize(head) : 0;
    // The ten header bytes are already read, so a tag of 267 bytes needs a move of 257. A tag size
    // is never below 10, so the difference can't wrap.
    if (tag == 0 || !stream.SeekRelative(static_cast<std::int64_t>(tag - got))) {
        return false;
    }
    std::uint8_t after[kSignature.size()];
    return stream.Read(after, sizeof after) == sizeof after && IsSignature(after);
}

bool HasFlacName(std::string_view path)
{
    constexpr std::string_view kExtension = ".flac";
    // The length test must come first: for a shorter path the start of the comparison would lie
    // before the string.
    return path.size() >= kExtension.size() &&
           std::equal(
               kExtension.begin(),
               kExtension.end(),
               path.end() - kExtension.size(),
               [](char e, char c) { return e == (c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
}

wave::FormatChunk FormatChunkOf(const StreamFormat& format)
{
    const auto blockAlign =
        static_cast<std::uint16_t>(format.channels * (format.bitsPerSample / 8));
    wave::FormatChunk chunk;
    chunk.fields = {wave::kFormatPcm,
                    static_cast<std::uint16_t>(format.channels),
                    format.sampleRate,
                    format.sampleRate * blockAlign,
                    blockAlign,
                    static_cast<std::uint16_t>(format.bitsPerSample)};
    const wave::FormatFields& f = chunk.fields;
    chunk.bytes.resize(wave::kFormatFieldsSize);
    std::uint8_t* b = chunk.bytes.data();
    // Together with the two 32-bit fields written after the loop, these fill bytes 0 to 15 without
    // a gap.
    for (const auto& [at, value] : {std::pair<int, std::uint16_t>{0, f.formatTag},
                                    {2, f.channels},
                                    {12, f.blockAlign},
                                    {14, f.bitsPerSample}}) {
        wave::WriteU16(b + at, value);
    }
    wave::WriteU32(b + 4, f.sampleRate);
    wave::WriteU32(b + 8, f.byteRate);
    return chunk;
}

std::string Unsupported(const StreamFormat& format)
{
    std::string refusal = wave::DecideFormat(FormatChunkOf(format)).refusal;
    // The rate limit is looked at last, so a refusal by the WAV rule keeps its own words.
    if (refusal.empty() && format.sampleRate > kMaxSampleRate) {
        return WithNumbers(messages::kRateTooHigh, {format.sampleRate});
    }
    return refusal;
}

} // namespace flac

// SPDX-License-Identifier: GPL-3.0-or-later
#include "FormatChunk.h"

#include <algorithm>

namespace wave {

namespace {

// Every sub-format GUID made from a format tag: the tag in its first two bytes, then these 14.
constexpr std::uint8_t kTagGuidTail[14] = {
    0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The sub-format GUID fills the last 16 bytes of an extensible format, after the common fields,
// the extension's size, the valid bits and the channel mask.
constexpr std::size_t kSubFormatAt = 24;

} // namespace

std::optional<std::uint16_t> FormatChunk::SubFormatTag() const
{
    if (!HasExtension()) {
        return std::nullopt;
    }
    // A GUID with another tail is not made from a tag, so its first two bytes mean nothing by
    // themselves and are not returned.
    const std::uint8_t* guid = bytes.data() + kSubFormatAt;
    if (!std::equal(guid + 2, guid + 16, kTagGuidTail)) {
        return std::nullopt;
    }
    return ReadU16(guid);
}

std::vector<std::uint8_t> FormatChunk::WrittenBytes() const
{
    if (!IsExtensible()) {
        // Only the common fields are kept for a format that is not extensible; resize fills the
        // two bytes added for float with zeros.
        std::vector<std::uint8_t> out(bytes.begin(), bytes.begin() + kFormatFieldsSize);
        if (fields.formatTag == kFormatFloat) {
            out.resize(kFormatFieldsSize + 2); // its extension's size, 0, as every non-PCM format's
        }
        return out;
    }
    if (!HasExtension()) {
        return bytes; // refused by the format rule; kept as read
    }
    std::vector<std::uint8_t> out = bytes;
    // The extension's size does not count its own two bytes: 40 - 16 - 2 = 22, which fits the low
    // byte. It replaces whatever size the file stated.
    out[16] = static_cast<std::uint8_t>(kExtensibleFormatSize - kFormatFieldsSize - 2);
    out[17] = 0;
    return out;
}

std::optional<FormatChunk> ReadFormatChunk(platform::ByteStream& stream)
{
    const std::optional<std::uint32_t> declared = FindChunk(stream, "fmt ");
    if (!declared) {
        return std::nullopt;
    }
    FormatChunk chunk;
    chunk.bytes.resize(kFormatFieldsSize);
    if (stream.Read(chunk.bytes.data(), kFormatFieldsSize) != kFormatFieldsSize) {
        return std::nullopt;
    }
    chunk.fields = FormatFields::Parse(chunk.bytes.data());
    // An extension is read for the extensible format only, and never past its full length: a chunk
    // of 18 bytes gives 2 more, one of 60 gives 24.
    if (chunk.IsExtensible() && *declared > kFormatFieldsSize) {
        const std::size_t wanted =
            std::min<std::size_t>(*declared, kExtensibleFormatSize) - kFormatFieldsSize;
        chunk.bytes.resize(kFormatFieldsSize + wanted);
        const std::size_t got = stream.Read(chunk.bytes.data() + kFormatFieldsSize, wanted);
        // A file that ends inside the extension is no failure here; the bytes are trimmed to those
        // that arrived, and SubFormatTag and WrittenBytes ask HasExtension before they use them.
        chunk.bytes.resize(kFormatFieldsSize + got);
    }
    return chunk;
}

} // namespace wave

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ByteStream.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wave {

// All numbers in a RIFF file are little-endian; identifiers are four ASCII bytes compared
// exactly, letter case included.
inline std::uint16_t ReadU16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t ReadU32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline void WriteU16(std::uint8_t* p, std::uint16_t value)
{
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void WriteU32(std::uint8_t* p, std::uint32_t value)
{
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
    p[2] = static_cast<std::uint8_t>(value >> 16);
    p[3] = static_cast<std::uint8_t>(value >> 24);
}

constexpr std::size_t kRiffHeaderSize = 12;
constexpr std::size_t kChunkHeaderSize = 8;
constexpr std::size_t kFormatFieldsSize = 16;
// Every file written: RIFF header, "fmt " header, 16 format bytes, "data" header.
constexpr std::size_t kWrittenHeaderSize = 44;
// The data size a written header can announce with its RIFF size (data size + 36) in 32 bits.
constexpr std::uint32_t kMaxWrittenDataSize = 0xFFFFFFFFu - 36;

// The first 16 bytes of a "fmt " chunk's data.
struct FormatFields
{
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t byteRate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;

    static FormatFields Parse(const std::uint8_t* bytes);
};

// Moves the stream to the first data byte of the first top-level chunk whose identifier is id
// (four characters), with its end-of-file indicator clear, and returns the size its header
// declares (the pad byte not counted; the file may hold fewer bytes). Nullopt when there is no
// such chunk, with end-of-file left set. Always starts again from the first chunk, and never
// moves backwards.
std::optional<std::uint32_t> FindChunk(platform::ByteStream& stream, const char* id);

// The 44-byte header, with the 16 format bytes: that of every 16-bit stereo PCM file written.
std::array<std::uint8_t, kWrittenHeaderSize> WrittenHeader(const std::uint8_t* riffHeader,
                                                           const std::uint8_t* formatBytes,
                                                           std::uint32_t dataSize);

} // namespace wave

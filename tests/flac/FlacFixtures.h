// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "flac/FlacReader.h"
#include "flac/FlacWriter.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace flac_testing {

using Bytes = std::vector<std::byte>;
using Samples = std::vector<std::int32_t>;

// Interleaved samples of a tone with noise over the whole range of the bits, both extremes
// included, different in each channel; the same for the same arguments.
Samples Signal(unsigned channels, unsigned bits, std::size_t frames, std::uint32_t seed = 1);

// A FLAC file of the samples written by the Writer in blocks of blockFrames; fails the test
// when the writer refuses or fails.
Bytes Encode(const flac::StreamFormat& format,
             const Samples& samples,
             const flac::Tags& tags = {},
             std::size_t blockFrames = 4000);

// Makes the file's stream information state a length of frames sample frames (0: not stated),
// whatever it holds.
void StateLength(Bytes& file, std::uint64_t frames);

// What a whole read gave: the samples, and the fault that ended it when one did.
struct Decoded
{
    Samples samples;
    std::optional<flac::ReadFault> fault;
    std::optional<flac::StreamFormat> format; // nullopt when the file did not open
    flac::Tags tags;
};

// Opens the file and reads it to its end in blocks of blockFrames.
Decoded DecodeAll(const Bytes& file, std::size_t blockFrames = 1000);

// Reads the rest of an open reader in blocks of blockFrames, to its end or a fault.
Samples
ReadRest(flac::Reader& reader, std::size_t blockFrames, std::optional<flac::ReadFault>& fault);

// The little-endian samples of raw PCM of bytesPerSample bytes each, sign-extended.
Samples FromRawPcm(const std::vector<std::uint8_t>& raw, unsigned bytesPerSample);

std::vector<std::uint8_t> AsUint8(const Bytes& bytes);
Bytes AsBytes(const std::vector<std::uint8_t>& bytes);

} // namespace flac_testing

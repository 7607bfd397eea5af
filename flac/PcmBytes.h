// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>

namespace flac {

// The samples as a WAV file's data holds them: little-endian signed integers of bytesPerSample
// (2 or 3) bytes each, into out, which holds samples.size() × bytesPerSample bytes.
void PackSamples(std::span<const std::int32_t> samples, unsigned bytesPerSample, std::uint8_t* out);

// The other way: out.size() samples of bytesPerSample bytes each from bytes, sign-extended.
void UnpackSamples(const std::uint8_t* bytes, unsigned bytesPerSample, std::span<std::int32_t> out);

} // namespace flac

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Why a format is refused, as the second part of a message: what was found and, where it helps,
// what is needed. "%s" stands for a number.
namespace wave::texts {

inline constexpr const char* kCompressed = "compressed samples (format tag %s)";
inline constexpr const char* kExtensionCutShort = "an extensible format chunk cut short";
inline constexpr const char* kUnknownSubFormat = "an extensible WAV file of an unknown sub-format";
inline constexpr const char* kChannels = "%s channels; 1 or 2 are needed";
inline constexpr const char* kBits = "%s bits per sample; 16 or 24 are needed";
inline constexpr const char* kFloatBits = "%s-bit floating-point samples; 32-bit ones are needed";
// The first "%s" is what the file states, the second what its channels and bits make.
inline constexpr const char* kBlockAlign = "%s bytes per sample frame; %s are needed";
inline constexpr const char* kValidBits = "%s valid bits in %s-bit samples; all are needed";
inline constexpr const char* kRateZero = "a sample rate of 0 Hz";

} // namespace wave::texts

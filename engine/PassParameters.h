// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

namespace engine {

// One pass's detection parameters. Widths are in sample frames.
struct PassParameters
{
    std::int32_t Shoulders = 0;   // reference waveform on each side of the pop window
    std::int32_t PopWindow = 0;   // waveform scanned for pops
    std::int32_t Sensitivity = 0; // read against the top of the scale, 100

    friend bool operator==(const PassParameters&, const PassParameters&) = default;
};

constexpr int kMaxPasses = 3;
// The top of the sensitivity scale, which every sensitivity is read against.
constexpr std::int32_t kSensitivityMax = 100;

// What a job accepts. The widths reach the ring as 16-bit quantities.
constexpr std::int32_t kMinShoulders = 5;
constexpr std::int32_t kMinPopWindow = 2;
constexpr std::int32_t kMaxWidth = 32767;
constexpr std::int32_t kMinSensitivity = 10;

bool IsAccepted(const PassParameters& parameters);

// The default parameters of pass 1, 2 or 3 for a sample rate: each width is the rate times a
// factor over 44100 (product first, remainder dropped), never below its floor. Nullopt for any
// other pass. Rates of any size are computed without overflow; widths above kMaxWidth are left
// for the job to refuse.
std::optional<PassParameters> DefaultPassParameters(int pass, std::int32_t sampleRate);

} // namespace engine

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace engine::restoration {

// The crackle strengths a user chooses from: 1 repairs only the clearest impulses, 10 also
// faint ones (at more risk of redrawing music that merely looks like an impulse). 5 is the
// setting measured to remove most crackle without touching clean music.
inline constexpr int kMinCrackleStrength = 1;
inline constexpr int kMaxCrackleStrength = 10;
inline constexpr int kDefaultCrackleStrength = 5;

// What the crackle restorer of one channel is told about its input.
struct CrackleSettings
{
    std::uint32_t sampleRate = 44100; // frames per second
    // Full scale of the integer samples: 32768 for 16-bit, 8388608 for 24-bit. Samples lie in
    // [-fullScale, fullScale - 1]; levels and floors below are set relative to it.
    std::int32_t fullScale = 32768;
    int strength = kDefaultCrackleStrength; // kMinCrackleStrength..kMaxCrackleStrength
    // The level |sample| at which the recording was clipped (ClipLevelScan finds it), or 0 when
    // it shows none: an impulse touching the clip level is left alone.
    std::int32_t clipLevel = 0;
};

// The detection threshold of a strength, in robust standard deviations of the whitened
// impulse: 6 at the default, 0.4 lower for each step up. Strengths outside the range are
// taken as the nearest end.
double CrackleThreshold(int strength);

// The constants of the method, with every width in samples scaled from its value at 44.1 kHz.
struct CrackleParameters
{
    int order = 48;             // AR model order
    int block = 2048;           // samples whose impulses one model judges
    int margin = 256;           // samples either side of a block the model is also fitted on
    int subBlock = 256;         // samples per robust-scale estimate
    int maxImpulse = 3;         // longest impulse tested, samples
    int neighbourhood = 3;      // a detection is the largest within this many samples
    int localWindow = 16;       // samples either side whose unexplained energy raises the scale
    int clipGuard = 3;          // samples either side of a sample near the clip level left alone
    int bigGuard = 64;          // samples either side of a too-large impulse left alone
    int wideWindow = 12;        // samples a wide disturbance is measured over
    int rounds = 3;             // fit, detect and repair this many times
    double threshold = 6.0;     // CrackleThreshold(strength)
    double lengthPenalty = 6.0; // statistic a longer span must gain per extra sample
    double residualFloor = 4.0; // robust scale floor, prediction-error units
    double inputFloor = 2.0;    // white-noise floor at the input, sample units
    double maxAmplitude =
        0.06; // largest crackle impulse, sample units (from a share of full scale)
    double clipFraction = 0.99; // samples at this share of the clip level count as clipped
    double giveBack = 2.0;      // posterior deviations within which a span end is given back
    // Where no impulse of crackle's length explains the prediction error around a start (its
    // scale above wideRatio times the robust one), the samples there are interpolated over
    // wideWindow; a departure beyond maxAmplitude and wideDeviations posterior deviations marks a
    // disturbance too large for crackle (a wide click).
    double wideRatio = 6.0;
    double wideDeviations = 4.0;
};

// The parameters for a channel with these settings: floors in units of the 16-bit step scaled to
// the full scale, widths scaled with the rate (and kept large enough to stay meaningful).
CrackleParameters CrackleParametersFor(const CrackleSettings& settings);

} // namespace engine::restoration

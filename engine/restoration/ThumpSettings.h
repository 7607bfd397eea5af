// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

namespace engine::restoration {

// The thump pass's one setting, from 1 (only the loudest, plainest thumps) to 10 (quieter and
// less certain ones as well). At the default every constant is the measured one; each step up
// lowers the loudness floors (onset step, body peak) by 3 dB and the significance a fit must
// reach by the same factor, each step down raises them likewise.
constexpr int kThumpStrengthMin = 1;
constexpr int kThumpStrengthMax = 10;
constexpr int kThumpStrengthDefault = 5;

// Everything the thump restorer needs at one sample rate and strength. Lengths are in samples
// of one channel; levels are fractions of full scale.
struct ThumpSettings
{
    int order = 0;     // of the music's AR model
    int fitLength = 0; // samples fitted on each side of a candidate
    int onsetGap = 0;  // samples from the onset on that are redrawn by the model (one more before)
    int longestBody = 0; // the largest support in the grid
    int stepWindow = 0;  // the first difference's recent level is measured over this many samples
    std::vector<int> supports; // the grid of body supports, ascending
    int basisSize = 4;         // smooth functions per support

    double onsetFloor = 0.0; // a candidate's first-difference step is above this
    double onsetRatio = 6.0; // and above this times the recent RMS of the first difference

    // A fit is a thump when the onset is sharp (its step above stepRatio × the body peak) and
    // either test holds: the plain one, or the one for an onset masked by crackle before it.
    double stepRatio = 0.8;
    double minSignificance = 0.0; // energy the body explains over the model's error variance
    double minShare = 0.01;       // and as a share of what the onset alone leaves
    double minPeak = 0.0;         // body peak
    double minSharpness = 15.0;   // onset step over the recent RMS of the first difference
    double maxLate = 0.55;        // share of the body's energy after its first quarter
    double maskedMinSignificance = 0.0;
    double maskedMinShare = 0.4;
    double maskedMinPeak = 0.0;
    double maskedMaxLate = 0.62;
    // A first difference inside the onset gap this large against the onset step is the return
    // of a click that ends there: the gap's redraw removes it, and a body fitted after it would
    // be the music's own movement, not a thump's swing.
    double maxReturn = 0.7;

    // Samples of source a candidate waits for past its onset before it is judged.
    int LookAhead() const { return longestBody + fitLength + order; }

    // Samples before a candidate's onset that its judgement reads.
    int History() const { return fitLength + order + stepWindow + 2; }
};

// The settings for a sample rate (above 0) and a strength (clamped to the range above): widths
// scale with the rate from the measured ones at 44100 Hz.
ThumpSettings ThumpSettingsFor(std::int32_t sampleRate, int strength);

} // namespace engine::restoration

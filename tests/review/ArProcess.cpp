// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/review/ArProcess.h"

#include <cmath>

namespace review_test {

// Each channel draws noise from its own generator, seeded with seed + c, and feeds it through a
// recursion over its last four outputs, starting from zeros.
std::vector<std::int32_t>
ArProcess(std::size_t frames, unsigned channels, double amplitude, std::uint32_t seed)
{
    std::vector<std::int32_t> samples(frames * channels);
    for (unsigned c = 0; c < channels; ++c) {
        std::uint32_t state = seed + c;
        double y1 = 0, y2 = 0, y3 = 0, y4 = 0;
        for (std::size_t t = 0; t < frames; ++t) {
            state = state * 1664525u + 1013904223u;
            // The upper 24 bits of the state, scaled and centred, give noise from -0.5 up to but
            // excluding 0.5.
            const double noise = (static_cast<double>(state >> 8) / 16777216.0 - 0.5);
            const double y =
                2.81645629 * y1 - 3.72961529 * y2 + 2.81364054 * y3 - 0.9980015 * y4 + noise;
            // Oldest first, so no output is overwritten before it moves on.
            y4 = y3;
            y3 = y2;
            y2 = y1;
            y1 = y;
            samples[t * channels + c] =
                static_cast<std::int32_t>(std::lround(amplitude * 0.0125 * y));
        }
    }
    return samples;
}

} // namespace review_test

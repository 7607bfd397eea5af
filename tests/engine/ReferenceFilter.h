// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/support/WavBuilder.h"

namespace engine_test {

// One repair as the filter reports it: frames first..last of channel (1 left, 2 right).
struct ReferenceRepair
{
    int channel;
    std::uint32_t first;
    std::uint32_t last;
    friend bool operator==(const ReferenceRepair&, const ReferenceRepair&) = default;
};

struct ReferenceResult
{
    testing_support::Frames frames;
    std::uint32_t leftPops = 0;
    std::uint32_t rightPops = 0;
    std::vector<ReferenceRepair> repairs; // in the order made
};

// The same for interleaved samples of any width: samples[channels × i + c] is channel c of frame
// i + 1. A mono file's pops are all left-channel pops.
struct ReferenceSamples
{
    std::vector<std::int32_t> samples;
    std::uint32_t leftPops = 0;
    std::uint32_t rightPops = 0;
    std::vector<ReferenceRepair> repairs; // in the order made
};

// The filter pass written the slow and obvious way, to check the streaming one against: every
// region sum is added up anew for every frame, positions are taken modulo the ring size, f is
// computed in double precision as W × x / H and the test products in long double (exact: a sum
// of 24-bit differences over at most 32767 frames times f's 24-bit significand has at most 63
// bits). Repairs are recorded with the real frames they redraw (cells that have not held a frame
// left out).
ReferenceSamples
ReferenceFilter(const std::vector<std::int32_t>& samples, int channels, int H, int W, int S);

// 16-bit stereo frames.
ReferenceResult ReferenceFilter(const testing_support::Frames& input, int H, int W, int S);

} // namespace engine_test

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

// The filter pass written the slow and obvious way, to check the streaming one against: every
// region sum is added up anew for every frame, positions are taken modulo the ring size, f is
// computed in double precision as W × x / H and the test products in long double. Repairs are
// recorded with the real frames they redraw (cells that have not held a frame left out).
ReferenceResult ReferenceFilter(const testing_support::Frames& input, int H, int W, int S);

} // namespace engine_test

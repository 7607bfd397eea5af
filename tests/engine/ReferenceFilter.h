#pragma once

#include "tests/support/WavBuilder.h"

namespace engine_test {

struct ReferenceResult
{
    testing_support::Frames frames;
    std::uint32_t leftPops = 0;
    std::uint32_t rightPops = 0;
};

// The filter pass written the slow and obvious way, to check the streaming one against: every
// region sum is added up anew for every frame, positions are taken modulo the ring size, f is
// computed in double precision as W × x / H and the test products in long double.
ReferenceResult ReferenceFilter(const testing_support::Frames& input, int H, int W, int S);

} // namespace engine_test

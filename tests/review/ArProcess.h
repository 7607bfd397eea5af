// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace review_test {

// A resonant AR(4) process (poles of radius 0.9995 at 0.3 and 1.1 radians) driven by a fixed
// pseudo-random sequence, `frames` interleaved frames of `channels` (each its own sequence),
// peaking near amplitude over 40000 frames: audio an AR model fits, the same on every run.
std::vector<std::int32_t>
ArProcess(std::size_t frames, unsigned channels, double amplitude, std::uint32_t seed = 7);

} // namespace review_test

// SPDX-License-Identifier: GPL-3.0-or-later
// The kernel in plain C++. Each loop runs over lanes with no dependence from one lane to the next
// except the running sum itself, so that the compiler can vectorise the test for any processor.

#include "engine/kernels/Stereo16Kernel.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

// A word as on file, left sample in its first two bytes, as a native integer with left low.
std::uint32_t Native(std::uint32_t word)
{
    if constexpr (std::endian::native == std::endian::little) {
        return word;
    } else {
        return (word >> 24) | ((word >> 8) & 0xFF00u) | ((word << 8) & 0xFF0000u) | (word << 24);
    }
}

std::uint32_t Distance(std::int32_t a, std::int32_t b)
{
    return static_cast<std::uint32_t>(a > b ? a - b : b - a);
}

void Accumulate(const std::uint32_t* __restrict words,
                std::size_t frames,
                std::uint32_t previous,
                std::uint32_t* __restrict prefix)
{
    std::uint32_t left = prefix[-2];
    std::uint32_t right = prefix[-1];
    previous = Native(previous);
    auto lastLeft = static_cast<std::int32_t>(static_cast<std::int16_t>(previous));
    auto lastRight = static_cast<std::int32_t>(static_cast<std::int16_t>(previous >> 16));
    for (std::size_t i = 0; i < frames; ++i) {
        const std::uint32_t word = Native(words[i]);
        const auto l = static_cast<std::int32_t>(static_cast<std::int16_t>(word));
        const auto r = static_cast<std::int32_t>(static_cast<std::int16_t>(word >> 16));
        left += Distance(l, lastLeft);
        right += Distance(r, lastRight);
        prefix[2 * i] = left;
        prefix[2 * i + 1] = right;
        lastLeft = l;
        lastRight = r;
    }
}

// The test exactly in 64-bit integers, for blocks that the test in doubles cannot take.
void DetectExactly(const std::uint32_t* __restrict prefix,
                   std::size_t lanes,
                   const PopTestShape& shape,
                   std::uint8_t* __restrict hits)
{
    const std::uint32_t* laterStart = prefix - shape.laterBack;
    const std::uint32_t* popStart = prefix - shape.popBack;
    const std::uint32_t* earlierStart = prefix - shape.earlierBack;
    for (std::size_t j = 0; j < lanes; ++j) {
        const std::uint32_t later = prefix[j] - laterStart[j];
        const std::uint32_t pop = laterStart[j] - popStart[j];
        const std::uint32_t earlier = popStart[j] - earlierStart[j];
        const std::uint32_t busier = later > earlier ? later : earlier;
        hits[j] = ((busier * shape.mantissa) >> shape.shift) < pop ? 1 : 0;
    }
}

// Processors without 64-bit integer comparisons still vectorise doubles. A sum is below 2^31 (at
// most 32767 × 65535), so it converts to a double exactly, and f is exact as a double: while
// sum × mantissa < 2^53 the product is exact, the difference from the pop sum has the exact sign,
// and the test is its sign bit. A block with a larger sum is tested again in integers. Lanes go
// in chunks through a small buffer of differences, since compilers vectorise the arithmetic and
// the narrowing of the sign bits to bytes as two loops, not as one.
void Detect(const std::uint32_t* __restrict prefix,
            std::size_t lanes,
            const PopTestShape& shape,
            std::uint8_t* __restrict hits)
{
    const std::uint32_t* __restrict laterStart = prefix - shape.laterBack;
    const std::uint32_t* __restrict popStart = prefix - shape.popBack;
    const std::uint32_t* __restrict earlierStart = prefix - shape.earlierBack;
    const double f =
        std::ldexp(static_cast<double>(shape.mantissa), -static_cast<int>(shape.shift));
    const std::uint64_t exactBelow = shape.mantissa == 0
                                         ? std::uint64_t{INT32_MAX}
                                         : ((std::uint64_t{1} << 53) - 1) / shape.mantissa;
    constexpr std::size_t kChunk = 64;
    double excess[kChunk];
    std::int32_t busiest = 0;
    for (std::size_t from = 0; from < lanes; from += kChunk) {
        const std::size_t n = std::min(kChunk, lanes - from);
        for (std::size_t j = 0; j < n; ++j) {
            const std::size_t at = from + j;
            const auto later = static_cast<std::int32_t>(prefix[at] - laterStart[at]);
            const auto pop = static_cast<std::int32_t>(laterStart[at] - popStart[at]);
            const auto earlier = static_cast<std::int32_t>(popStart[at] - earlierStart[at]);
            const std::int32_t busier = later > earlier ? later : earlier;
            busiest = busier > busiest ? busier : busiest;
            excess[j] = static_cast<double>(busier) * f - static_cast<double>(pop);
        }
        for (std::size_t j = 0; j < n; ++j) {
            std::uint64_t bits = 0;
            std::memcpy(&bits, &excess[j], sizeof bits);
            hits[from + j] = static_cast<std::uint8_t>(bits >> 63);
        }
    }
    if (static_cast<std::uint64_t>(busiest) > exactBelow) {
        DetectExactly(prefix, lanes, shape, hits);
    }
}

} // namespace

const Stereo16Kernel kPortableKernel{"portable", Accumulate, Detect};

} // namespace engine

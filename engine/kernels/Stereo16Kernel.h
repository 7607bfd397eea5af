// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The arithmetic of a filter pass over 16-bit stereo frames, a block of frames at a time, in
// versions for different processors. Everything here works on lanes: lane 2i is frame i's left
// channel, lane 2i + 1 its right. This header holds declarations only, so that a version compiled
// for a newer processor cannot lend its code for an inline function to the others.

#include <cstddef>
#include <cstdint>

namespace engine {

// Where a frame's three region sums come from, as lanes back from the frame's own prefix sum P[k]:
// later shoulder P[k] - P[k-H+1], pop window P[k-H+1] - P[k-H-W+1], earlier shoulder
// P[k-H-W+1] - P[k-N+1]. The factor f is mantissa × 2^-shift (see ExactScale).
struct PopTestShape
{
    std::size_t laterBack;   // 2 × (H - 1)
    std::size_t popBack;     // 2 × (H + W - 1)
    std::size_t earlierBack; // 2 × (N - 1)
    std::uint64_t mantissa;  // below 2^24
    unsigned shift;          // below 64
};

struct Stereo16Kernel
{
    const char* name;

    // Prefix sums of the absolute differences of neighbouring samples, modulo 2^32:
    // prefix[2i + c] = prefix[2i + c - 2] + |sample c of words[i] - sample c of words[i - 1]| for
    // i in [0, frames), where words[-1] is previous. A word is a frame as on file, read as a
    // native 32-bit integer on a little-endian processor: left sample low. prefix[-2] and
    // prefix[-1] hold the sums before the block.
    void (*accumulate)(const std::uint32_t* words,
                       std::size_t frames,
                       std::uint32_t previous,
                       std::uint32_t* prefix);

    // The pop test of every lane j in [0, lanes): hits[j] = 1 when trunc(max(later, earlier) × f)
    // < pop, which is the test of both shoulders at once (the product is monotonic), else 0.
    // prefix points at the block's first lane and reaches back shape.earlierBack lanes.
    void (*detect)(const std::uint32_t* prefix,
                   std::size_t lanes,
                   const PopTestShape& shape,
                   std::uint8_t* hits);
};

// Plain C++ that the compiler vectorises for the processor it builds for.
extern const Stereo16Kernel kPortableKernel;

#if TAMREL_AVX2_KERNEL
// AVX2 intrinsics: built for x86-64 only, and to be run only where the processor has AVX2.
extern const Stereo16Kernel kAvx2Kernel;
#endif

} // namespace engine

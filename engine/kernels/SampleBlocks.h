// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The prefix sums and the pop test on wide sums of a block of frames of any layout, in versions
// for different processors (see SampleBlockBody.inc). This header holds declarations only.

#include "engine/kernels/Stereo16Kernel.h"
#include "wave/FormatChunk.h"

#include <cstddef>
#include <cstdint>

namespace engine {

// A prefix sum of a lane kept modulo 2^40 in two arrays: its low 32 bits (which the 16-bit stereo
// kernels test) and its next 8. Every difference of sums used is a region sum, below 2^39 (32767
// differences of 24-bit samples), so it is exact.
struct SplitPrefix
{
    std::uint32_t* low;
    std::uint8_t* high;
};

// bytes: a block's frames as on file (readable one byte past the last); last: each channel's
// sample before the block, as read, updated to the block's last; prefix: the block's lanes, with
// the sums before the block at [-channels .. -1]. See SampleBlockBody.inc.
using SampleAccumulate = void (*)(const std::uint8_t* bytes,
                                  std::size_t frames,
                                  std::int32_t* last,
                                  SplitPrefix prefix);

// The same, the low halves alone: most blocks never need the high ones, which are then rebuilt
// from the low ones only when a block does (see SampleBlockFilter).
using SampleAccumulateLow = void (*)(const std::uint8_t* bytes,
                                     std::size_t frames,
                                     std::int32_t* last,
                                     std::uint32_t* low);

// A layout's sums, both ways.
struct LayoutSums
{
    SampleAccumulate split;
    SampleAccumulateLow low;
};

// The pop test on 40-bit prefix sums, as Stereo16Kernel::detect on 32-bit ones (shape in lanes,
// whatever the channels).
using SampleDetect = void (*)(const std::uint32_t* low,
                              const std::uint8_t* high,
                              std::size_t lanes,
                              const PopTestShape& shape,
                              std::uint8_t* hits);

struct SampleBlocks
{
    const char* name;
    LayoutSums mono16;
    LayoutSums mono24;
    LayoutSums stereo16;
    LayoutSums stereo24;
    LayoutSums monoFloat; // on the detected values of the samples (FloatSample.h)
    LayoutSums stereoFloat;
    SampleDetect detectWide;

    LayoutSums For(wave::SampleLayout layout) const
    {
        if (layout.floatingPoint) {
            return layout.channels == 1 ? monoFloat : stereoFloat;
        }
        if (layout.channels == 1) {
            return layout.bytesPerSample == 2 ? mono16 : mono24;
        }
        return layout.bytesPerSample == 2 ? stereo16 : stereo24;
    }
};

// Plain C++ that the compiler vectorises for the processor it builds for.
extern const SampleBlocks kPortableSampleBlocks;

#if TAMREL_AVX2_KERNEL
// The same built for AVX2: x86-64 only, to be run only where the processor has AVX2.
extern const SampleBlocks kAvx2SampleBlocks;
#endif

} // namespace engine

#pragma once

// The prefix sums and pop tests of a block of frames of one layout, in versions for different
// processors (see SampleBlockBody.inc). This header holds declarations only.

#include "wave/FormatChunk.h"

#include <cstddef>
#include <cstdint>

namespace engine {

// Where a frame's region sums lie, in lanes back from its own prefix sum, and the factor f as
// mantissa × 2^-shift (see ExactScale).
struct SampleShape
{
    std::size_t laterBack;   // channels × (H - 1)
    std::size_t popBack;     // channels × (H + W - 1)
    std::size_t earlierBack; // channels × (N - 1)
    std::uint64_t mantissa;  // below 2^24
    unsigned shift;          // below 64
};

// bytes: the block's frames as on file (readable one byte past the last); last: each channel's
// sample before the block, as read, updated to the block's last; prefix: the block's lanes, with
// the sums before the block at prefix[-channels .. -1] and the history at least earlierBack lanes
// back; hits: one byte per lane, 1 where the pop test holds.
using BlockKernel = void (*)(const std::uint8_t* bytes,
                             std::size_t frames,
                             std::int32_t* last,
                             std::uint64_t* prefix,
                             const SampleShape& shape,
                             std::uint8_t* hits);

struct SampleBlocks
{
    const char* name;
    BlockKernel mono16;
    BlockKernel mono24;
    BlockKernel stereo16;
    BlockKernel stereo24;

    BlockKernel For(wave::SampleLayout layout) const
    {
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

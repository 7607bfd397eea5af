// SPDX-License-Identifier: GPL-3.0-or-later
// The kernel in AVX2 intrinsics: four frames, eight lanes, per operation. This file alone is
// compiled for AVX2, and it includes nothing with inline functions, so no code of it can stand in
// for a function that the rest of the program calls on any processor. Block ends that do not fill
// a vector go to the portable kernel, which gives the same results.

#include "engine/kernels/Stereo16Kernel.h"

#include <immintrin.h>

namespace engine {

namespace {

void Accumulate(const std::uint32_t* words,
                std::size_t frames,
                std::uint32_t previous,
                std::uint32_t* prefix)
{
    if (frames == 0) {
        return;
    }
    // The first frame is measured against previous, not against the word before it in memory.
    kPortableKernel.accumulate(words, 1, previous, prefix);
    std::size_t i = 1;
    const __m256i upperHalf = _mm256_setr_epi32(0, 0, 0, 0, -1, -1, -1, -1);
    const __m256i secondFrame = _mm256_setr_epi32(0, 0, 0, 0, 2, 3, 2, 3);
    const __m256i lastFrame = _mm256_setr_epi32(6, 7, 6, 7, 6, 7, 6, 7);
    __m256i carry = _mm256_set1_epi64x(
        static_cast<long long>(prefix[0] | (static_cast<std::uint64_t>(prefix[1]) << 32)));
    for (; i + 4 <= frames; i += 4) {
        const __m256i now =
            _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(words + i)));
        const __m256i before =
            _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(words + i - 1)));
        __m256i sums = _mm256_abs_epi32(_mm256_sub_epi32(now, before));
        // Running sums of the four frames alone: within each 128-bit half, then the lower half's
        // total into the upper half. Only the addition of the sums before them depends on the
        // previous four frames, so one step waits for the last by a single addition.
        sums = _mm256_add_epi32(sums, _mm256_slli_si256(sums, 8));
        sums = _mm256_add_epi32(
            sums, _mm256_and_si256(_mm256_permutevar8x32_epi32(sums, secondFrame), upperHalf));
        const __m256i total = _mm256_permutevar8x32_epi32(sums, lastFrame);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(prefix + 2 * i),
                            _mm256_add_epi32(sums, carry));
        carry = _mm256_add_epi32(carry, total);
    }
    kPortableKernel.accumulate(words + i, frames - i, words[i - 1], prefix + 2 * i);
}

// Eight bytes of 0 or 1 from the eight bits of a lane mask, lowest bit first.
struct ByteMasks
{
    std::uint64_t of[256];
};

constexpr ByteMasks MakeByteMasks()
{
    ByteMasks masks{};
    for (unsigned bits = 0; bits < 256; ++bits) {
        for (unsigned lane = 0; lane < 8; ++lane) {
            masks.of[bits] |= static_cast<std::uint64_t>((bits >> lane) & 1u) << (8 * lane);
        }
    }
    return masks;
}

constexpr ByteMasks kByteMasks = MakeByteMasks();

void Detect(const std::uint32_t* prefix,
            std::size_t lanes,
            const PopTestShape& shape,
            std::uint8_t* hits)
{
    const __m256i mantissa = _mm256_set1_epi64x(static_cast<long long>(shape.mantissa));
    const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(shape.shift));
    const __m256i low32 = _mm256_set1_epi64x(0xFFFFFFFFll);
    std::size_t j = 0;
    for (; j + 8 <= lanes; j += 8) {
        const auto load = [&](std::size_t back) {
            return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(prefix + j - back));
        };
        const __m256i atFrame = load(0);
        const __m256i atLater = load(shape.laterBack);
        const __m256i atPop = load(shape.popBack);
        const __m256i atEarlier = load(shape.earlierBack);
        const __m256i pop = _mm256_sub_epi32(atLater, atPop);
        const __m256i busier = _mm256_max_epu32(_mm256_sub_epi32(atFrame, atLater),
                                                _mm256_sub_epi32(atPop, atEarlier));
        // trunc(busier × f) exactly: 32 × 24-bit products in 64-bit lanes, even and odd lanes
        // apart, compared with the pop sum as a 64-bit number.
        const __m256i evenScaled = _mm256_srl_epi64(_mm256_mul_epu32(busier, mantissa), shift);
        const __m256i oddScaled =
            _mm256_srl_epi64(_mm256_mul_epu32(_mm256_srli_epi64(busier, 32), mantissa), shift);
        const __m256i evenHit = _mm256_cmpgt_epi64(_mm256_and_si256(pop, low32), evenScaled);
        const __m256i oddHit = _mm256_cmpgt_epi64(_mm256_srli_epi64(pop, 32), oddScaled);
        const __m256i hit = _mm256_blend_epi32(evenHit, oddHit, 0xAA);
        const std::uint64_t bytes = kByteMasks.of[_mm256_movemask_ps(_mm256_castsi256_ps(hit))];
        __builtin_memcpy(hits + j, &bytes, sizeof bytes);
    }
    kPortableKernel.detect(prefix + j, lanes - j, shape, hits + j);
}

} // namespace

const Stereo16Kernel kAvx2Kernel{"avx2", Accumulate, Detect};

} // namespace engine

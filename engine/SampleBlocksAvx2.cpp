// SPDX-License-Identifier: GPL-3.0-or-later
// The block arithmetic of the layouts besides 16-bit stereo, built for AVX2.

#include "engine/SampleBlocks.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <immintrin.h>

namespace engine {

namespace {

#include "SampleBlockBody.inc"

// Each half of a 16-byte load of four 24-bit samples: a sample in the top three bytes of each lane.
__m256i SpreadSamples24()
{
    return _mm256_setr_epi8(-1,
                            0,
                            1,
                            2,
                            -1,
                            3,
                            4,
                            5,
                            -1,
                            6,
                            7,
                            8,
                            -1,
                            9,
                            10,
                            11,
                            -1,
                            0,
                            1,
                            2,
                            -1,
                            3,
                            4,
                            5,
                            -1,
                            6,
                            7,
                            8,
                            -1,
                            9,
                            10,
                            11);
}

// Eight 24-bit samples from 24 bytes at p, which must be readable for 28.
__m256i LoadSamples24(const std::uint8_t* p)
{
    const __m256i raw = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)),
        1);
    return _mm256_srai_epi32(_mm256_shuffle_epi8(raw, SpreadSamples24()), 8);
}

// |now - the frame before|, lane by lane: frameBack moves each lane a frame on, and the lanes of
// FirstFrame (a blend mask) take theirs from the last frame of previous.
template <int FirstFrame> __m256i Differences(__m256i now, __m256i previous, __m256i frameBack)
{
    const __m256i before = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(now, frameBack),
                                              _mm256_permutevar8x32_epi32(previous, frameBack),
                                              FirstFrame);
    return _mm256_abs_epi32(_mm256_sub_epi32(now, before));
}

// The 48-bit sums before the vector (carryLow and carryHigh, the same in every lane of its
// channel) plus each lane's running sum of the vector alone, stored as eight lanes of prefix;
// the carries then become those of lastLane, the vector's last lane of each channel.
void StoreSums(__m256i sums,
               __m256i& carryLow,
               __m256i& carryHigh,
               __m256i lastLane,
               std::uint32_t* low,
               std::uint16_t* high)
{
    // The low halves wrap where they come out below the sums added: a carry into the high.
    const __m256i signBit = _mm256_set1_epi32(INT32_MIN);
    const __m256i sumLow = _mm256_add_epi32(carryLow, sums);
    const __m256i wrapped =
        _mm256_cmpgt_epi32(_mm256_xor_si256(sums, signBit), _mm256_xor_si256(sumLow, signBit));
    const __m256i sumHigh =
        _mm256_and_si256(_mm256_sub_epi32(carryHigh, wrapped), _mm256_set1_epi32(0xFFFF));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(low), sumLow);
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(sumHigh, sumHigh), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(high), _mm256_castsi256_si128(packed));
    carryLow = _mm256_permutevar8x32_epi32(sumLow, lastLane);
    carryHigh = _mm256_permutevar8x32_epi32(sumHigh, lastLane);
}

// Accumulate<1, Bytes> eight frames at a time: mono frames are so small that the sums, one a
// frame, would otherwise cost more than all the rest of the pass.
template <unsigned Bytes>
void AccumulateMono(const std::uint8_t* bytes,
                    std::size_t frames,
                    std::int32_t* last,
                    SplitPrefix prefix)
{
    const __m256i upperHalf = _mm256_setr_epi32(0, 0, 0, 0, -1, -1, -1, -1);
    const __m256i fourthFrame = _mm256_set1_epi32(3);
    const __m256i lastFrame = _mm256_set1_epi32(7);
    const __m256i frameBack = _mm256_setr_epi32(7, 0, 1, 2, 3, 4, 5, 6);
    __m256i previous = _mm256_set1_epi32(last[0]);
    __m256i carryLow = _mm256_set1_epi32(static_cast<int>(prefix.low[-1]));
    __m256i carryHigh = _mm256_set1_epi32(prefix.high[-1]);
    std::size_t i = 0;
    // A 24-bit step reads 28 bytes from its first frame: the block and its spare byte hold them
    // while a ninth frame follows.
    for (; i + 9 <= frames; i += 8) {
        const std::uint8_t* p = bytes + Bytes * i;
        __m256i now;
        if constexpr (Bytes == 2) {
            now = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        } else {
            now = LoadSamples24(p);
        }
        // Running sums of the eight frames alone (below 2^27).
        __m256i sums = Differences<0x01>(now, previous, frameBack);
        previous = now;
        sums = _mm256_add_epi32(sums, _mm256_slli_si256(sums, 4));
        sums = _mm256_add_epi32(sums, _mm256_slli_si256(sums, 8));
        sums = _mm256_add_epi32(
            sums, _mm256_and_si256(_mm256_permutevar8x32_epi32(sums, fourthFrame), upperHalf));
        StoreSums(sums, carryLow, carryHigh, lastFrame, prefix.low + i, prefix.high + i);
    }
    if (i > 0) {
        last[0] = _mm256_extract_epi32(previous, 7);
    }
    Accumulate<1, Bytes>(bytes + Bytes * i, frames - i, last, {prefix.low + i, prefix.high + i});
}

// Accumulate<2, 3> four frames at a time: the data of 24-bit stereo is half as large again as
// 16-bit stereo's, so its sums must cost less per frame to keep the pass near the 16-bit one's.
void AccumulateStereo24(const std::uint8_t* bytes,
                        std::size_t frames,
                        std::int32_t* last,
                        SplitPrefix prefix)
{
    const __m256i upperHalf = _mm256_setr_epi32(0, 0, 0, 0, -1, -1, -1, -1);
    const __m256i secondFrame = _mm256_setr_epi32(0, 0, 0, 0, 2, 3, 2, 3);
    const __m256i lastFrame = _mm256_setr_epi32(6, 7, 6, 7, 6, 7, 6, 7);
    const __m256i frameBack = _mm256_setr_epi32(6, 7, 0, 1, 2, 3, 4, 5);
    const auto pair = [](std::uint32_t left, std::uint32_t right) {
        return _mm256_set1_epi64x(
            static_cast<long long>(left | (static_cast<std::uint64_t>(right) << 32)));
    };
    __m256i previous =
        pair(static_cast<std::uint32_t>(last[0]), static_cast<std::uint32_t>(last[1]));
    __m256i carryLow = pair(prefix.low[-2], prefix.low[-1]);
    __m256i carryHigh = pair(prefix.high[-2], prefix.high[-1]);
    std::size_t i = 0;
    // Each step reads 28 bytes from its first frame: the block and its spare byte hold them while
    // a fifth frame follows.
    for (; i + 5 <= frames; i += 4) {
        const __m256i now = LoadSamples24(bytes + 6 * i);
        // Running sums of the four frames alone (below 2^26), as Stereo16's kernel takes them.
        __m256i sums = Differences<0x03>(now, previous, frameBack);
        previous = now;
        sums = _mm256_add_epi32(sums, _mm256_slli_si256(sums, 8));
        sums = _mm256_add_epi32(
            sums, _mm256_and_si256(_mm256_permutevar8x32_epi32(sums, secondFrame), upperHalf));
        StoreSums(sums, carryLow, carryHigh, lastFrame, prefix.low + 2 * i, prefix.high + 2 * i);
    }
    if (i > 0) {
        last[0] = _mm256_extract_epi32(previous, 6);
        last[1] = _mm256_extract_epi32(previous, 7);
    }
    Accumulate<2, 3>(bytes + 6 * i, frames - i, last, {prefix.low + 2 * i, prefix.high + 2 * i});
}

} // namespace

const SampleBlocks kAvx2SampleBlocks{
    "avx2", AccumulateMono<2>, AccumulateMono<3>, Accumulate<2, 2>, AccumulateStereo24, DetectWide};

} // namespace engine

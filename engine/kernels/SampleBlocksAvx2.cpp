// SPDX-License-Identifier: GPL-3.0-or-later
// The block arithmetic of the layouts besides 16-bit stereo, built for AVX2.

#include "engine/kernels/FloatSample.h"
#include "engine/kernels/SampleBlocks.h"
#include "wave/Int24.h"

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

// Eight floating-point samples from 32 bytes at p, as detection sees them: DetectedValue in
// vectors.
__m256i LoadFloats(const std::uint8_t* p)
{
    const __m256 full = _mm256_set1_ps(kFloatFullScale);
    __m256 y = _mm256_mul_ps(_mm256_loadu_ps(reinterpret_cast<const float*>(p)), full);
    y = _mm256_andnot_ps(_mm256_cmp_ps(y, y, _CMP_UNORD_Q), y); // NaN: 0
    y = _mm256_max_ps(y, _mm256_set1_ps(-kFloatFullScale));
    y = _mm256_min_ps(y, _mm256_set1_ps(kFloatFullScale - 1.0f));
    const __m256i whole = _mm256_cvttps_epi32(y);
    const __m256 fraction = _mm256_sub_ps(y, _mm256_cvtepi32_ps(whole));
    // A true comparison is -1 in every bit: subtract it to add 1.
    const __m256i up =
        _mm256_castps_si256(_mm256_cmp_ps(fraction, _mm256_set1_ps(0.5f), _CMP_GT_OQ));
    const __m256i down =
        _mm256_castps_si256(_mm256_cmp_ps(fraction, _mm256_set1_ps(-0.5f), _CMP_LT_OQ));
    return _mm256_add_epi32(_mm256_sub_epi32(whole, up), down);
}

// |now - the frame before|, lane by lane, where a frame is FrameBytes of a lane: previous's last
// frame, then the frames of now but its last.
template <int FrameBytes> __m256i Differences(__m256i now, __m256i previous)
{
    const __m256i before =
        _mm256_alignr_epi8(now, _mm256_permute2x128_si256(previous, now, 0x21), 16 - FrameBytes);
    return _mm256_abs_epi32(_mm256_sub_epi32(now, before));
}

// The 40-bit sums before the vector (carryLow and carryHigh, the same in every lane of its
// channel) plus each lane's running sum of the vector alone, stored as eight lanes of prefix;
// the carries then grow by the vector's sum of each channel, at lastLane, its last lane of each
// channel. The carries depend on the vector before only through one addition each, so that one
// step hardly waits for the last. Without High, the low halves alone (high is not touched).
template <bool High>
void StoreSums(__m256i sums,
               __m256i lastLane,
               __m256i& carryLow,
               __m256i& carryHigh,
               std::uint32_t* low,
               std::uint8_t* high,
               std::size_t lane)
{
    const __m256i sumLow = _mm256_add_epi32(carryLow, sums);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(low + lane), sumLow);
    const __m256i total = _mm256_permutevar8x32_epi32(sums, lastLane);
    carryLow = _mm256_add_epi32(carryLow, total);
    if constexpr (High) {
        // A low half wraps where it comes out below the sum added: a carry into the high one.
        const __m256i signBit = _mm256_set1_epi32(INT32_MIN);
        const auto carries = [&](__m256i added, __m256i sum) {
            return _mm256_cmpgt_epi32(_mm256_xor_si256(added, signBit),
                                      _mm256_xor_si256(sum, signBit));
        };
        const __m256i sumHigh = _mm256_sub_epi32(carryHigh, carries(sums, sumLow));
        // The low byte of each lane, those of the lower half of the vector first.
        const __m256i lowBytes = _mm256_setr_epi64x(0x0C080400ll, 0, 0x0C080400ll, 0);
        const __m256i packed = _mm256_permutevar8x32_epi32(
            _mm256_shuffle_epi8(sumHigh, lowBytes), _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(high + lane), _mm256_castsi256_si128(packed));
        carryHigh = _mm256_sub_epi32(carryHigh, carries(total, carryLow));
    }
}

// Accumulate<1, Bytes> eight frames at a time: mono frames are so small that the sums, one a
// frame, would otherwise cost more than all the rest of the pass.
template <unsigned Bytes, bool High>
void AccumulateMono(const std::uint8_t* bytes,
                    std::size_t frames,
                    std::int32_t* last,
                    std::uint32_t* low,
                    std::uint8_t* high)
{
    const __m256i upperHalf = _mm256_setr_epi32(0, 0, 0, 0, -1, -1, -1, -1);
    const __m256i fourthFrame = _mm256_set1_epi32(3);
    const __m256i lastFrame = _mm256_set1_epi32(7);
    __m256i previous = _mm256_set1_epi32(last[0]);
    __m256i carryLow = _mm256_set1_epi32(static_cast<int>(low[-1]));
    __m256i carryHigh = _mm256_set1_epi32(High ? high[-1] : 0);
    std::size_t i = 0;
    // A 24-bit step reads 28 bytes from its first frame: the block and its spare byte hold them
    // while a ninth frame follows.
    for (; i + 9 <= frames; i += 8) {
        const std::uint8_t* p = bytes + Bytes * i;
        __m256i now;
        if constexpr (Bytes == 2) {
            now = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        } else if constexpr (Bytes == 4) {
            now = LoadFloats(p);
        } else {
            now = LoadSamples24(p);
        }
        // Running sums of the eight frames alone (below 2^27).
        __m256i sums = Differences<4>(now, previous);
        previous = now;
        sums = _mm256_add_epi32(sums, _mm256_slli_si256(sums, 4));
        sums = _mm256_add_epi32(sums, _mm256_slli_si256(sums, 8));
        sums = _mm256_add_epi32(
            sums, _mm256_and_si256(_mm256_permutevar8x32_epi32(sums, fourthFrame), upperHalf));
        StoreSums<High>(sums, lastFrame, carryLow, carryHigh, low, high, i);
    }
    if (i > 0) {
        last[0] = _mm256_extract_epi32(previous, 7);
    }
    AccumulateHalves<1, Bytes, High>(
        bytes + Bytes * i, frames - i, last, low + i, High ? high + i : nullptr);
}

// Accumulate<2, 3> four frames at a time: the data of 24-bit stereo is half as large again as
// 16-bit stereo's, so its sums must cost less per frame to keep the pass near the 16-bit one's.
// Floating-point stereo (Bytes 4) the same way, on its detected values.
template <unsigned Bytes, bool High>
void AccumulateStereo(const std::uint8_t* bytes,
                      std::size_t frames,
                      std::int32_t* last,
                      std::uint32_t* low,
                      std::uint8_t* high)
{
    const __m256i upperHalf = _mm256_setr_epi32(0, 0, 0, 0, -1, -1, -1, -1);
    const __m256i secondFrame = _mm256_setr_epi32(0, 0, 0, 0, 2, 3, 2, 3);
    const __m256i lastFrame = _mm256_setr_epi32(6, 7, 6, 7, 6, 7, 6, 7);
    const auto pair = [](std::uint32_t left, std::uint32_t right) {
        return _mm256_set1_epi64x(
            static_cast<long long>(left | (static_cast<std::uint64_t>(right) << 32)));
    };
    __m256i previous =
        pair(static_cast<std::uint32_t>(last[0]), static_cast<std::uint32_t>(last[1]));
    __m256i carryLow = pair(low[-2], low[-1]);
    __m256i carryHigh = High ? pair(high[-2], high[-1]) : _mm256_setzero_si256();
    std::size_t i = 0;
    // Each step reads 28 bytes from its first frame: the block and its spare byte hold them while
    // a fifth frame follows.
    for (; i + 5 <= frames; i += 4) {
        const __m256i now = Bytes == 4 ? LoadFloats(bytes + 8 * i) : LoadSamples24(bytes + 6 * i);
        // Running sums of the four frames alone (below 2^26), as Stereo16's kernel takes them.
        __m256i sums = Differences<8>(now, previous);
        previous = now;
        sums = _mm256_add_epi32(sums, _mm256_slli_si256(sums, 8));
        sums = _mm256_add_epi32(
            sums, _mm256_and_si256(_mm256_permutevar8x32_epi32(sums, secondFrame), upperHalf));
        StoreSums<High>(sums, lastFrame, carryLow, carryHigh, low, high, 2 * i);
    }
    if (i > 0) {
        last[0] = _mm256_extract_epi32(previous, 6);
        last[1] = _mm256_extract_epi32(previous, 7);
    }
    AccumulateHalves<2, Bytes, High>(
        bytes + 2 * Bytes * i, frames - i, last, low + 2 * i, High ? high + 2 * i : nullptr);
}

// A vector version both ways, for a LayoutSums.
template <
    void (*Sums)(const std::uint8_t*, std::size_t, std::int32_t*, std::uint32_t*, std::uint8_t*)>
void Split(const std::uint8_t* bytes, std::size_t frames, std::int32_t* last, SplitPrefix prefix)
{
    Sums(bytes, frames, last, prefix.low, prefix.high);
}

template <
    void (*Sums)(const std::uint8_t*, std::size_t, std::int32_t*, std::uint32_t*, std::uint8_t*)>
void LowOnly(const std::uint8_t* bytes, std::size_t frames, std::int32_t* last, std::uint32_t* low)
{
    Sums(bytes, frames, last, low, nullptr);
}

// Four bytes of 0 or 1 from the four bits of a lane mask, lowest bit first.
constexpr std::uint32_t kLaneBytes[16] = {
    0x00000000,
    0x00000001,
    0x00000100,
    0x00000101,
    0x00010000,
    0x00010001,
    0x00010100,
    0x00010101,
    0x01000000,
    0x01000001,
    0x01000100,
    0x01000101,
    0x01010000,
    0x01010001,
    0x01010100,
    0x01010101,
};

// DetectWide four lanes at a time, each sum in a 64-bit lane; its scalar version takes the lanes
// that do not fill a vector.
void DetectWideVectors(const std::uint32_t* low,
                       const std::uint8_t* high,
                       std::size_t lanes,
                       const PopTestShape& shape,
                       std::uint8_t* hits)
{
    const __m256i mantissa = _mm256_set1_epi64x(static_cast<long long>(shape.mantissa));
    const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(shape.shift));
    const __m256i mask40 = _mm256_set1_epi64x((1ll << 40) - 1);
    std::size_t j = 0;
    for (; j + 4 <= lanes; j += 4) {
        const auto load = [&](std::size_t back) {
            const __m256i lows = _mm256_cvtepu32_epi64(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(low + j - back)));
            int fourHighs = 0;
            std::memcpy(&fourHighs, high + j - back, 4);
            const __m256i highs = _mm256_cvtepu8_epi64(_mm_cvtsi32_si128(fourHighs));
            return _mm256_or_si256(lows, _mm256_slli_epi64(highs, 32));
        };
        const __m256i atFrame = load(0);
        const __m256i atLater = load(shape.laterBack);
        const __m256i atPop = load(shape.popBack);
        const __m256i atEarlier = load(shape.earlierBack);
        const __m256i later = _mm256_and_si256(_mm256_sub_epi64(atFrame, atLater), mask40);
        const __m256i pop = _mm256_and_si256(_mm256_sub_epi64(atLater, atPop), mask40);
        const __m256i earlier = _mm256_and_si256(_mm256_sub_epi64(atPop, atEarlier), mask40);
        const __m256i busier =
            _mm256_blendv_epi8(earlier, later, _mm256_cmpgt_epi64(later, earlier));
        const __m256i lowProduct = _mm256_mul_epu32(busier, mantissa);
        const __m256i highProduct = _mm256_mul_epu32(_mm256_srli_epi64(busier, 32), mantissa);
        const __m256i scaled = _mm256_srl_epi64(
            _mm256_add_epi64(lowProduct, _mm256_slli_epi64(highProduct, 32)), shift);
        const int hit = _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpgt_epi64(pop, scaled)));
        std::memcpy(hits + j, &kLaneBytes[hit], 4);
    }
    DetectWide(low + j, high + j, lanes - j, shape, hits + j);
}

} // namespace

const SampleBlocks kAvx2SampleBlocks{
    "avx2",
    {Split<AccumulateMono<2, true>>, LowOnly<AccumulateMono<2, false>>},
    {Split<AccumulateMono<3, true>>, LowOnly<AccumulateMono<3, false>>},
    TAMREL_LAYOUT_SUMS(2, 2),
    {Split<AccumulateStereo<3, true>>, LowOnly<AccumulateStereo<3, false>>},
    {Split<AccumulateMono<4, true>>, LowOnly<AccumulateMono<4, false>>},
    {Split<AccumulateStereo<4, true>>, LowOnly<AccumulateStereo<4, false>>},
    DetectWideVectors};

} // namespace engine

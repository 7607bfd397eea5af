// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReferenceFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace engine_test {

namespace {

struct Cell
{
    std::int32_t value[2] = {0, 0}; // as read
    std::int32_t work[2] = {0, 0};
    std::uint32_t diff[2] = {0, 0};
    // Frames count from 1; 0 marks a slot not yet filled, which a repair may write to but does not
    // report.
    std::uint32_t frame = 0;
};

// Kept per channel between frames: start is the ring position taken when a pop opens, used once
// the test stops holding. A pop still open when the samples run out is counted but not repaired.
struct State
{
    bool inPop = false;
    long start = 0;
    std::uint32_t pops = 0;
};

} // namespace

ReferenceSamples
ReferenceFilter(const std::vector<std::int32_t>& samples, int channels, int H, int W, int S)
{
    const long N = 2L * H + W;
    std::vector<Cell> ring(static_cast<std::size_t>(N));
    const auto at = [&](long index) -> Cell& {
        // A negative index leaves a negative remainder, so N is added before the second modulo.
        // Position p holds frame p + 1.
        return ring[static_cast<std::size_t>(((index % N) + N) % N)];
    };
    const float x = static_cast<float>((100.0 + 10.0 - S) / 10.0);
    const float f = static_cast<float>(static_cast<double>(W) * static_cast<double>(x) / H);
    State state[2];

    ReferenceSamples result;
    const auto sumOver = [&](int ch, long firstFrame, long lastFrame) {
        std::uint64_t sum = 0;
        for (long j = std::max(1L, firstFrame); j <= lastFrame; ++j) {
            sum += at(j - 1).diff[ch];
        }
        return sum;
    };
    const auto repair = [&](int ch, long start, long end) {
        // The start's slot may have been refilled with a newer frame since the pop opened. The
        // walk stops at the end's own slot at the latest.
        while (at(start).frame > at(end).frame) {
            ++start;
        }
        const long span = static_cast<long>(at(end).frame) - static_cast<long>(at(start).frame);
        if (span == 0) {
            return;
        }
        const long s = at(start).work[ch];
        // Division drops the remainder, so the end can shift: from 0 to 10 over 3 frames the step
        // is 3 and the end becomes 9.
        const long step = (at(end).work[ch] - s) / span;
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        for (long j = 1; j <= span; ++j) {
            Cell& cell = at(start + j);
            cell.work[ch] = static_cast<std::int32_t>(s + j * step);
            if (cell.frame != 0) {
                first = first == 0 ? cell.frame : first;
                last = cell.frame;
            }
        }
        if (first != 0) {
            result.repairs.push_back({ch + 1, first, last});
        }
    };
    const auto emit = [&](const Cell& out) {
        for (int ch = 0; ch < channels; ++ch) {
            result.samples.push_back(out.work[ch]);
        }
    };

    const long n = static_cast<long>(samples.size()) / channels;
    const auto sample = [&](long frame, int ch) {
        return samples[static_cast<std::size_t>(channels * (frame - 1) + ch)];
    };
    for (long k = 1; k <= n; ++k) {
        const long r = k - 1;
        Cell& cell = at(r);
        cell.frame = static_cast<std::uint32_t>(k);
        for (int ch = 0; ch < channels; ++ch) {
            cell.value[ch] = cell.work[ch] = sample(k, ch);
            // Differences come from the input, so repairs never alter later detection. Frame 1 is
            // compared with itself and gets 0.
            cell.diff[ch] = static_cast<std::uint32_t>(
                std::abs(sample(k, ch) - sample(k == 1 ? 1 : k - 1, ch)));
        }
        for (int ch = 0; ch < channels; ++ch) {
            // The sums cover H, W and H - 1 differences: with H = 40, W = 20 and k = 200, frames
            // 102 to 141, 142 to 161 and 162 to 200.
            const std::uint64_t earlier = sumOver(ch, k - N + 2, k - H - W + 1);
            const std::uint64_t pop = sumOver(ch, k - H - W + 2, k - H + 1);
            const std::uint64_t later = sumOver(ch, k - H + 2, k);
            const auto scaled = [&](std::uint64_t sum) {
                return static_cast<std::uint64_t>(std::trunc(static_cast<long double>(sum) * f));
            };
            // Both tests are strict, so silence, with every sum 0, is no hit.
            const bool hit = scaled(later) < pop && scaled(earlier) < pop;
            State& st = state[ch];
            if (!st.inPop && hit) {
                // Modulo N this is the pop region's first frame less a margin: in the same example
                // position 235 is slot 35, holding frame 136, six before 142.
                st.start = r + H + 2 - std::min(W / 3, H);
                ++st.pops;
                st.inPop = true;
            } else if (st.inPop && !hit) {
                // Capping the margin at H - 1 keeps the end from passing frame k, the newest.
                repair(ch, st.start, r + H + W + 1 + std::min(W / 3, H - 1));
                st.inPop = false;
            }
        }
        // Slot r + 1 holds the oldest frame, which the next one overwrites, so it leaves after any
        // repair made at frame k.
        if (k >= N) {
            emit(at(r + 1));
        }
    }
    // The last N - 1 frames are still in the ring, or all n if it never filled.
    for (long j = std::max(1L, n - N + 2); j <= n; ++j) {
        emit(at(j - 1));
    }
    result.leftPops = state[0].pops;
    result.rightPops = state[1].pops;
    return result;
}

ReferenceResult ReferenceFilter(const testing_support::Frames& input, int H, int W, int S)
{
    std::vector<std::int32_t> samples;
    for (const auto& [left, right] : input) {
        samples.push_back(left);
        samples.push_back(right);
    }
    ReferenceSamples out = ReferenceFilter(samples, 2, H, W, S);
    ReferenceResult result;
    for (std::size_t i = 0; i + 1 < out.samples.size(); i += 2) {
        // Repaired values lie between the two ends of their line, so narrowing to 16 bits loses
        // nothing.
        result.frames.emplace_back(static_cast<std::int16_t>(out.samples[i]),
                                   static_cast<std::int16_t>(out.samples[i + 1]));
    }
    result.leftPops = out.leftPops;
    result.rightPops = out.rightPops;
    result.repairs = std::move(out.repairs);
    return result;
}

} // namespace engine_test

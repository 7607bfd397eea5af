// SPDX-License-Identifier: GPL-3.0-or-later
#include "review/AsSaved.h"

#include "review/LineRepair.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace review {

AsSaved::AsSaved(const SpanSet& takenBack, std::vector<Repair> made)
    : takenBack_(takenBack)
    , made_(std::move(made))
{}

void AsSaved::Apply(WavAudio& result,
                    std::uint64_t first,
                    const std::vector<Frame>& source,
                    std::vector<Frame>& frames) const
{
    takenBack_.Restore(first, source, frames);
    const std::uint64_t end = first + frames.size();
    for (const Repair& r : made_) {
        if (r.last <= first || r.first - 1u >= end) {
            continue;
        }
        float Frame::*sample = r.channel == 1 ? &Frame::left : &Frame::right;
        // The line is drawn from the stored samples in the very steps a save writes; the frames'
        // floats are those samples scaled (floating-point ones as they are).
        const unsigned bits = result.Format().bitsPerSample;
        const bool floating = bits == 32;
        const double scale = floating ? 1.0 : std::ldexp(1.0, static_cast<int>(bits) - 1);
        const auto at = [&](std::uint64_t frame) {
            return StoredSample(result, frame, r.channel).value_or(0);
        };
        const std::vector<std::int32_t> line =
            StoredLineSamples(bits, r.first == 1 ? 0 : at(r.first - 2), at(r.last - 1), r.Length());
        if (line.empty()) {
            continue; // no line from a non-finite end
        }
        for (std::uint64_t f = std::max<std::uint64_t>(first, r.first - 1u);
             f < std::min<std::uint64_t>(end, r.last);
             ++f) {
            const std::int32_t stored = line[f - (r.first - 1u)];
            frames[f - first].*sample =
                floating ? std::bit_cast<float>(stored) : static_cast<float>(stored / scale);
        }
    }
}

} // namespace review

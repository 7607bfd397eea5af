// SPDX-License-Identifier: GPL-3.0-or-later
#include "review/AsSaved.h"

#include "review/LineRepair.h"

#include <algorithm>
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
        // The frames' floats are the stored integers scaled, so the line is drawn from those
        // integers in the very steps a save writes.
        const double scale = std::ldexp(1.0, result.Format().bitsPerSample - 1);
        const auto at = [&](std::uint64_t frame) {
            const auto read = result.Read(frame, 1);
            return read.empty() ? 0
                                : static_cast<std::int32_t>(std::lround(read[0].*sample * scale));
        };
        const std::vector<std::int32_t> line =
            LineSamples(r.first == 1 ? 0 : at(r.first - 2), at(r.last - 1), r.Length());
        for (std::uint64_t f = std::max<std::uint64_t>(first, r.first - 1u);
             f < std::min<std::uint64_t>(end, r.last);
             ++f) {
            frames[f - first].*sample = static_cast<float>(line[f - (r.first - 1u)] / scale);
        }
    }
}

} // namespace review

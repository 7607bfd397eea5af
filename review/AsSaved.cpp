// SPDX-License-Identifier: GPL-3.0-or-later
#include "review/AsSaved.h"

#include "review/ModelFill.h"

#include <algorithm>
#include <cmath>

namespace review {

AsSaved::AsSaved(const SpanSet& takenBack, std::vector<Repair> made, const SpanSet& repaired)
    : takenBack_(takenBack)
    , made_(std::move(made))
    , repaired_(repaired)
    , drawn_(made_.size())
{}

void AsSaved::Apply(WavAudio& result,
                    std::uint64_t first,
                    const std::vector<Frame>& source,
                    std::vector<Frame>& frames) const
{
    takenBack_.Restore(first, source, frames);
    const std::uint64_t end = first + frames.size();
    // The frames' floats are the stored integers scaled, so the drawn integers are shown as
    // the very values a save writes.
    const double scale = std::ldexp(1.0, result.Format().bitsPerSample - 1);
    for (std::size_t i = 0; i < made_.size(); ++i) {
        const Repair& r = made_[i];
        if (r.last <= first || r.first - 1u >= end) {
            continue;
        }
        if (!drawn_[i]) {
            drawn_[i] = FilledSamples(result, r, repaired_).value_or(std::vector<std::int32_t>{});
        }
        const std::vector<std::int32_t>& drawn = *drawn_[i];
        if (drawn.size() != r.Length()) {
            continue; // not readable: shown as the result holds it
        }
        float Frame::*sample = r.channel == 1 ? &Frame::left : &Frame::right;
        for (std::uint64_t f = std::max<std::uint64_t>(first, r.first - 1u);
             f < std::min<std::uint64_t>(end, r.last);
             ++f) {
            frames[f - first].*sample = static_cast<float>(drawn[f - (r.first - 1u)] / scale);
        }
    }
}

} // namespace review

// SPDX-License-Identifier: GPL-3.0-or-later
#include "review/AsSaved.h"

#include "review/ModelFill.h"

#include <algorithm>
#include <bit>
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
    // The frames' floats are the stored samples scaled (floating-point ones as they are), so the
    // drawn samples are shown as the very values a save writes.
    const unsigned bits = result.Format().bitsPerSample;
    const bool floating = bits == 32;
    const double scale = floating ? 1.0 : std::ldexp(1.0, static_cast<int>(bits) - 1);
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
            const std::int32_t stored = drawn[f - (r.first - 1u)];
            frames[f - first].*sample =
                floating ? std::bit_cast<float>(stored) : static_cast<float>(stored / scale);
        }
    }
}

} // namespace review

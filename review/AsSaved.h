// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "review/Repair.h"
#include "review/SpanSet.h"
#include "review/WavAudio.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace review {

// The result as the next save will leave it, for showing and hearing before it is written:
// frames, which hold the result's frames from `first` on (indexed from 0), get the source's
// samples in every span of takenBack and, in every repair of made, the values FilledSamples
// draws from result as it stands (repaired: every repair of the list, which a model fill leaves
// out of its fit), exactly as a save will write them. source holds the same frames of the
// source. Each repair is drawn once, when first met, for every later Apply.
class AsSaved
{
public:
    AsSaved(const SpanSet& takenBack, std::vector<Repair> made, const SpanSet& repaired);

    void Apply(WavAudio& result,
               std::uint64_t first,
               const std::vector<Frame>& source,
               std::vector<Frame>& frames) const;

private:
    const SpanSet& takenBack_;
    std::vector<Repair> made_;
    const SpanSet& repaired_;
    mutable std::vector<std::optional<std::vector<std::int32_t>>> drawn_; // by made_'s index
};

} // namespace review

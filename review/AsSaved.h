// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "review/Repair.h"
#include "review/SpanSet.h"
#include "review/WavAudio.h"

#include <cstdint>
#include <vector>

namespace review {

// The result as the next save will leave it, for showing and hearing before it is written:
// frames, which hold the result's frames from `first` on (indexed from 0), get the source's
// samples in every span of takenBack and the straight line of LineSamples in every repair of
// made, its ends read from result as it stands, exactly as a save will write it. source holds the
// same frames of the source.
class AsSaved
{
public:
    AsSaved(const SpanSet& takenBack, std::vector<Repair> made);

    void Apply(WavAudio& result,
               std::uint64_t first,
               const std::vector<Frame>& source,
               std::vector<Frame>& frames) const;

private:
    const SpanSet& takenBack_;
    std::vector<Repair> made_;
};

} // namespace review

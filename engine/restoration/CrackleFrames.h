// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/restoration/CrackleRestorer.h"
#include "engine/restoration/CrackleSettings.h"
#include "engine/restoration/InterleavedChannels.h"

#include <cstdint>
#include <vector>

namespace engine::restoration {

// Samples the restorer changed: frames first..last (from 0, inclusive) of channel `channel`
// (from 0).
struct CrackleRepair
{
    int channel = 0;
    std::int64_t first = 0;
    std::int64_t last = 0;

    bool operator==(const CrackleRepair&) const = default;
};

// The crackle restorer for interleaved frames: one CrackleRestorer per channel. Every channel's
// restorer holds back the same number of frames.
class CrackleFrames : public InterleavedChannels<CrackleRestorer>
{
public:
    // channels >= 1; the settings apply to every channel. `parallel`: see InterleavedChannels.
    CrackleFrames(int channels, const CrackleSettings& settings, bool parallel = false);

    // The repairs completed by the pulls so far and not yet taken, ordered by first frame and
    // then channel.
    std::vector<CrackleRepair> TakeRepairs();
};

} // namespace engine::restoration

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/restoration/InterleavedChannels.h"
#include "engine/restoration/ThumpRestorer.h"

#include <cstdint>
#include <vector>

namespace engine::restoration {

// Samples first..last (counted from 0, inclusive) of channel `channel` (from 0) were changed.
struct ThumpRepair
{
    int channel;
    std::int64_t first;
    std::int64_t last;

    friend bool operator==(const ThumpRepair&, const ThumpRepair&) = default;
};

// The thump restorer over interleaved frames: one independent restorer per channel; a frame is
// ready once every channel has reported the changes up to it (see ThumpRestorer::Ready).
class ThumpChannels : public InterleavedChannels<ThumpRestorer>
{
public:
    // channels >= 1; sampleRate > 0. `parallel`: see InterleavedChannels.
    ThumpChannels(int channels,
                  std::int32_t sampleRate,
                  std::int32_t fullScale,
                  int strength,
                  bool parallel = false);

    // The spans of changed samples found since the last call, channel by channel.
    std::vector<ThumpRepair> TakeRepairs();

    std::uint32_t Thumps(int channel) const { return (*this)[Index(channel)].Thumps(); }

    std::uint32_t Fitted(int channel) const { return (*this)[Index(channel)].Fitted(); }

private:
    static std::size_t Index(int channel) { return static_cast<std::size_t>(channel); }
};

} // namespace engine::restoration

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/restoration/ThumpRestorer.h"

#include <cstdint>
#include <span>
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

// The thump restorer over interleaved frames: one independent restorer per channel. With
// `parallel`, a push large enough to be worth it runs the channels on threads of their own (one
// per channel beyond the first, for that push); the channels share nothing, so the samples are
// the same either way.
class ThumpChannels
{
public:
    // channels ≥ 1; sampleRate > 0.
    ThumpChannels(int channels,
                  std::int32_t sampleRate,
                  std::int32_t fullScale,
                  int strength,
                  bool parallel = false);

    // Whole frames of interleaved samples.
    void Push(std::span<const std::int32_t> frames);
    void Finish();

    // Frames finished in every channel, with every change among them reported (see
    // ThumpRestorer::Available), and not yet pulled.
    std::size_t Available() const;
    // Moves up to out.size() / channels finished frames to out; returns how many frames.
    std::size_t Pull(std::span<std::int32_t> out);

    // The spans of changed samples found since the last call, channel by channel.
    std::vector<ThumpRepair> TakeRepairs();

    std::uint32_t Thumps(int channel) const { return channels_[channel].Thumps(); }

    std::uint32_t Fitted(int channel) const { return channels_[channel].Fitted(); }

private:
    std::vector<ThumpRestorer> channels_;
    std::vector<std::vector<std::int32_t>> scratch_; // one per channel
    bool parallel_;
};

} // namespace engine::restoration

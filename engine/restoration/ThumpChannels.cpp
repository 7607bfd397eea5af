// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/restoration/ThumpChannels.h"

namespace engine::restoration {

namespace {

// Runs one ThumpRestorer per channel, all built from the same settings. InterleavedChannels feeds
// each its own samples, and TakeRepairs gathers the spans they report, tagged with their channel.
std::vector<ThumpRestorer>
Restorers(int channels, std::int32_t sampleRate, std::int32_t fullScale, int strength)
{
    const ThumpSettings settings = ThumpSettingsFor(sampleRate, strength);
    std::vector<ThumpRestorer> restorers;
    restorers.reserve(static_cast<std::size_t>(channels));
    for (int c = 0; c < channels; ++c) {
        restorers.emplace_back(settings, fullScale);
    }
    return restorers;
}

} // namespace

ThumpChannels::ThumpChannels(
    int channels, std::int32_t sampleRate, std::int32_t fullScale, int strength, bool parallel)
    : InterleavedChannels(Restorers(channels, sampleRate, fullScale, strength), parallel)
{}

std::vector<ThumpRepair> ThumpChannels::TakeRepairs()
{
    std::vector<ThumpRepair> repairs;
    // Ordered by channel first, not by time: a repair at sample 5000 of channel 0 comes before one
    // at sample 10 of channel 1.
    for (std::size_t c = 0; c < Count(); ++c) {
        for (const ThumpSpan& span : (*this)[c].TakeSpans()) {
            repairs.push_back({static_cast<int>(c), span.first, span.last});
        }
    }
    return repairs;
}

} // namespace engine::restoration

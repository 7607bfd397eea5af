// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/restoration/CrackleFrames.h"

#include <algorithm>
#include <tuple>

namespace engine::restoration {

namespace {

// Gives each channel its own restorer, built from the same settings, and merges the channels'
// completed runs of changed samples into one list.
std::vector<CrackleRestorer> Restorers(int channels, const CrackleSettings& settings)
{
    std::vector<CrackleRestorer> restorers;
    restorers.reserve(static_cast<std::size_t>(channels));
    for (int c = 0; c < channels; ++c) {
        restorers.emplace_back(settings);
    }
    return restorers;
}

} // namespace

CrackleFrames::CrackleFrames(int channels, const CrackleSettings& settings, bool parallel)
    : InterleavedChannels(Restorers(channels, settings), parallel)
{}

std::vector<CrackleRepair> CrackleFrames::TakeRepairs()
{
    std::vector<CrackleRepair> repairs;
    for (std::size_t c = 0; c < Count(); ++c) {
        for (const ChangedSpan& span : (*this)[c].TakeChanges()) {
            repairs.push_back({static_cast<int>(c), span.first, span.last});
        }
    }
    // Runs were appended channel after channel, so frame order must be restored across channels.
    // Runs starting at the same frame go by channel, and one channel's runs never share a first
    // frame, so no two entries tie.
    std::sort(repairs.begin(), repairs.end(), [](const CrackleRepair& a, const CrackleRepair& b) {
        return std::tie(a.first, a.channel) < std::tie(b.first, b.channel);
    });
    return repairs;
}

} // namespace engine::restoration

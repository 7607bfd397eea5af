// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/restoration/ThumpChannels.h"

#include <algorithm>

namespace engine::restoration {

ThumpChannels::ThumpChannels(int channels,
                             std::int32_t sampleRate,
                             std::int32_t fullScale,
                             int strength)
{
    const ThumpSettings settings = ThumpSettingsFor(sampleRate, strength);
    channels_.reserve(static_cast<std::size_t>(channels));
    for (int c = 0; c < channels; ++c) {
        channels_.emplace_back(settings, fullScale);
    }
}

void ThumpChannels::Push(std::span<const std::int32_t> frames)
{
    const std::size_t count = channels_.size();
    const std::size_t n = frames.size() / count;
    scratch_.resize(n);
    for (std::size_t c = 0; c < count; ++c) {
        for (std::size_t i = 0; i < n; ++i) {
            scratch_[i] = frames[i * count + c];
        }
        channels_[c].Push(scratch_);
    }
}

void ThumpChannels::Finish()
{
    for (ThumpRestorer& channel : channels_) {
        channel.Finish();
    }
}

std::size_t ThumpChannels::Available() const
{
    std::size_t n = channels_.front().Available();
    for (const ThumpRestorer& channel : channels_) {
        n = std::min(n, channel.Available());
    }
    return n;
}

std::size_t ThumpChannels::Pull(std::span<std::int32_t> out)
{
    const std::size_t count = channels_.size();
    const std::size_t n = std::min(out.size() / count, Available());
    scratch_.resize(n);
    for (std::size_t c = 0; c < count; ++c) {
        channels_[c].Pull(scratch_);
        for (std::size_t i = 0; i < n; ++i) {
            out[i * count + c] = scratch_[i];
        }
    }
    return n;
}

std::vector<ThumpRepair> ThumpChannels::TakeRepairs()
{
    std::vector<ThumpRepair> repairs;
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        for (const ThumpSpan& span : channels_[c].TakeSpans()) {
            repairs.push_back({static_cast<int>(c), span.first, span.last});
        }
    }
    return repairs;
}

} // namespace engine::restoration

// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/restoration/CrackleFrames.h"

#include <algorithm>
#include <cassert>
#include <tuple>

namespace engine::restoration {

CrackleFrames::CrackleFrames(int channels, const CrackleSettings& settings)
{
    assert(channels >= 1);
    channels_.reserve(static_cast<std::size_t>(channels));
    for (int c = 0; c < channels; ++c) {
        channels_.emplace_back(settings);
    }
}

void CrackleFrames::Push(std::span<const std::int32_t> interleaved)
{
    const std::size_t n = channels_.size();
    assert(interleaved.size() % n == 0);
    const std::size_t frames = interleaved.size() / n;
    scratch_.resize(frames);
    for (std::size_t c = 0; c < n; ++c) {
        for (std::size_t f = 0; f < frames; ++f) {
            scratch_[f] = interleaved[f * n + c];
        }
        channels_[c].Push(scratch_);
    }
}

void CrackleFrames::Finish()
{
    for (CrackleRestorer& channel : channels_) {
        channel.Finish();
    }
}

std::int64_t CrackleFrames::Ready() const
{
    return channels_.front().Ready();
}

std::size_t CrackleFrames::Pull(std::span<std::int32_t> interleaved)
{
    const std::size_t n = channels_.size();
    const std::size_t frames = std::min<std::size_t>(interleaved.size() / n, Ready());
    scratch_.resize(frames);
    for (std::size_t c = 0; c < n; ++c) {
        channels_[c].Pull(scratch_);
        for (std::size_t f = 0; f < frames; ++f) {
            interleaved[f * n + c] = scratch_[f];
        }
    }
    return frames;
}

std::vector<CrackleRepair> CrackleFrames::TakeRepairs()
{
    std::vector<CrackleRepair> repairs;
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        for (const ChangedSpan& span : channels_[c].TakeChanges()) {
            repairs.push_back({static_cast<int>(c), span.first, span.last});
        }
    }
    std::sort(repairs.begin(), repairs.end(), [](const CrackleRepair& a, const CrackleRepair& b) {
        return std::tie(a.first, a.channel) < std::tie(b.first, b.channel);
    });
    return repairs;
}

} // namespace engine::restoration

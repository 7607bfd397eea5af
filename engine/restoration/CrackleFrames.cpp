// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/restoration/CrackleFrames.h"

#include <algorithm>
#include <cassert>
#include <thread>
#include <tuple>

namespace engine::restoration {

CrackleFrames::CrackleFrames(int channels, const CrackleSettings& settings, bool parallel)
    : scratch_(static_cast<std::size_t>(channels))
    , parallel_(parallel && channels > 1)
{
    assert(channels >= 1);
    channels_.reserve(static_cast<std::size_t>(channels));
    for (int c = 0; c < channels; ++c) {
        channels_.emplace_back(settings);
    }
}

template <typename Work> void CrackleFrames::ForEachChannel(Work work)
{
    if (!parallel_) {
        for (std::size_t c = 0; c < channels_.size(); ++c) {
            work(c);
        }
        return;
    }
    // The channels share nothing, so the threads need no lock; the caller waits for them all
    // before it returns, as the restorers are the caller's again after.
    std::vector<std::thread> threads;
    for (std::size_t c = 1; c < channels_.size(); ++c) {
        threads.emplace_back(work, c);
    }
    work(0);
    for (std::thread& thread : threads) {
        thread.join();
    }
}

void CrackleFrames::Push(std::span<const std::int32_t> interleaved)
{
    const std::size_t n = channels_.size();
    assert(interleaved.size() % n == 0);
    const std::size_t frames = interleaved.size() / n;
    ForEachChannel([&](std::size_t c) {
        std::vector<std::int32_t>& samples = scratch_[c];
        samples.resize(frames);
        for (std::size_t f = 0; f < frames; ++f) {
            samples[f] = interleaved[f * n + c];
        }
        channels_[c].Push(samples);
    });
}

void CrackleFrames::Finish()
{
    ForEachChannel([&](std::size_t c) { channels_[c].Finish(); });
}

std::int64_t CrackleFrames::Ready() const
{
    return channels_.front().Ready();
}

std::size_t CrackleFrames::Pull(std::span<std::int32_t> interleaved)
{
    const std::size_t n = channels_.size();
    const std::size_t frames = std::min<std::size_t>(interleaved.size() / n, Ready());
    std::vector<std::int32_t>& samples = scratch_.front();
    samples.resize(frames);
    for (std::size_t c = 0; c < n; ++c) {
        channels_[c].Pull(samples);
        for (std::size_t f = 0; f < frames; ++f) {
            interleaved[f * n + c] = samples[f];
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

// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/restoration/ThumpChannels.h"

#include <algorithm>
#include <thread>

namespace engine::restoration {

namespace {

// Below this many frames a push is not worth a thread's start.
constexpr std::size_t kParallelFrames = 2048;

} // namespace

ThumpChannels::ThumpChannels(
    int channels, std::int32_t sampleRate, std::int32_t fullScale, int strength, bool parallel)
    : scratch_(static_cast<std::size_t>(channels))
    , parallel_(parallel)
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
    for (std::size_t c = 0; c < count; ++c) {
        scratch_[c].resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            scratch_[c][i] = frames[i * count + c];
        }
    }
    if (!parallel_ || count == 1 || n < kParallelFrames) {
        for (std::size_t c = 0; c < count; ++c) {
            channels_[c].Push(scratch_[c]);
        }
        return;
    }
    std::vector<std::thread> others;
    for (std::size_t c = 1; c < count; ++c) {
        others.emplace_back([this, c] { channels_[c].Push(scratch_[c]); });
    }
    channels_[0].Push(scratch_[0]);
    // The other channels' pushes must be over before their samples can be pulled.
    for (std::thread& thread : others) {
        thread.join();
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
    std::vector<std::int32_t>& scratch = scratch_.front();
    scratch.resize(n);
    for (std::size_t c = 0; c < count; ++c) {
        channels_[c].Pull(scratch);
        for (std::size_t i = 0; i < n; ++i) {
            out[i * count + c] = scratch[i];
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

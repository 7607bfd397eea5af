// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "review/WavAudio.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace review {

// The stored integers of one channel (1 left, 2 right) of frames first .. first + count - 1
// (indexed from 0), as the file holds them; nullopt when they cannot all be read. What a
// redrawing works on, so that it computes in the very units a save writes.
std::optional<std::vector<std::int32_t>>
ReadChannelSamples(WavAudio& audio, std::uint64_t first, std::size_t count, int channel);

} // namespace review

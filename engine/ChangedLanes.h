// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <bit>
#include <cstdint>

namespace engine {

// Eight one-byte lanes loaded as one 64-bit word, with a lane nonzero where something changed:
// the lane of the first change, and the word without it, in memory order on any processor.
inline unsigned FirstLane(std::uint64_t changes)
{
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<unsigned>(std::countr_zero(changes)) / 8;
    } else {
        return static_cast<unsigned>(std::countl_zero(changes)) / 8;
    }
}

inline std::uint64_t WithoutFirstLane(std::uint64_t changes)
{
    if constexpr (std::endian::native == std::endian::little) {
        return changes & (changes - 1);
    } else {
        return changes & ~(std::uint64_t{0x8000000000000000u} >> std::countl_zero(changes));
    }
}

} // namespace engine

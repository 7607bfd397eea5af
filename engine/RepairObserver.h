// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace engine {

// Told of every repair a pass makes, on the job's thread: frames first..last (counted from 1 in
// the pass) of the channel (1 left, 2 right) were redrawn.
class RepairObserver
{
public:
    virtual ~RepairObserver() = default;
    virtual void Repaired(int pass, int channel, std::uint32_t first, std::uint32_t last) = 0;
};

} // namespace engine

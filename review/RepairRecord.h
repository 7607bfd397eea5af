// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/RepairObserver.h"
#include "review/Repair.h"

#include <mutex>
#include <vector>

namespace review {

// Collects the repairs of one job as its passes make them. Repaired runs on the job's thread;
// Take may be called from any thread and hands over everything recorded so far, so the main
// thread can take the record once the job has ended.
class RepairRecorder : public engine::RepairObserver
{
public:
    void Repaired(int pass, int channel, std::uint32_t first, std::uint32_t last) override;

    // The repairs recorded since the last Take, in the order they were made.
    std::vector<Repair> Take();

private:
    std::mutex guard_;
    std::vector<Repair> repairs_;
};

} // namespace review

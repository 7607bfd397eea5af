// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/RepairObserver.h"
#include "engine/restoration/SpanFill.h"

#include <array>
#include <cstdint>
#include <vector>

namespace engine {

// Passes every repair on, and keeps the frames the detection passes (1 to 3) redrew, per
// channel, for the model fill that follows them: a line's frames first..last, its last one
// included, since the line writes it in its integer steps too.
class DetectionSpans final : public RepairObserver
{
public:
    explicit DetectionSpans(RepairObserver* next);

    void Repaired(int pass, int channel, std::uint32_t first, std::uint32_t last) override;

    // The spans kept for each of `channels` channels (1 or 2), frames from 0; they are let go of.
    std::vector<std::vector<restoration::FaultySpan>> Take(unsigned channels);

private:
    RepairObserver* next_;
    std::array<std::vector<restoration::FaultySpan>, 2> spans_;
};

} // namespace engine

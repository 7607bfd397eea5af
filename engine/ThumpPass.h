// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Pass.h"

#include <cstdint>

namespace engine {

// The thump pass: streams the input through the thump restorer (restoration/ThumpChannels), each
// channel on its own, and writes every frame to the output, the frames of removed thumps
// changed. It reports the changed samples' spans as repairs, and counts them as each channel's
// pops (a thump whose redrawing matches the source somewhere inside it is more than one span),
// so that the status, the labels and the review agree.
class ThumpPass final : public Pass
{
public:
    // strength: 1 to 10 (RestorationPasses).
    explicit ThumpPass(std::int32_t strength);

    PassResult Run(const PassContext& context) override;

private:
    const std::int32_t strength_;
};

} // namespace engine

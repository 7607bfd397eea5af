// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Pass.h"
#include "engine/PassParameters.h"

#include <cstdint>

namespace engine {

// The pop detection and repair: streams the input through the block filter of its layout and
// writes every frame to the output, the redrawn ones changed, the header promising exactly the
// frames written.
class FilterPass final : public Pass
{
public:
    // The parameters must be accepted ones (IsAccepted) with a sensitivity below the scale's top
    // + 10.
    FilterPass(const PassParameters& parameters, std::int32_t sensitivityMax);

    PassResult Run(const PassContext& context) override;

private:
    const PassParameters parameters_;
    const std::int32_t sensitivityMax_;
};

} // namespace engine

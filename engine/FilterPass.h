// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Pass.h"
#include "engine/PassParameters.h"

namespace engine {

// The pop detection and repair: streams the input through the block filter of its layout and
// writes every frame to the output, the redrawn ones changed, the header promising exactly the
// frames written, and around them the chunks of the file the context names to keep.
class FilterPass final : public Pass
{
public:
    // The parameters must be accepted ones (IsAccepted).
    explicit FilterPass(const PassParameters& parameters);

    PassResult Run(const PassContext& context) override;

private:
    const PassParameters parameters_;
};

} // namespace engine

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/DetectionSpans.h"
#include "engine/Pass.h"

namespace engine {

// The model fill: after the detection passes, every span they redrew as a straight line is
// redrawn from an AR model of the music around it (restoration::SpanFillFrames), the other
// repairs left out of the model. Every other sample is written as read. It tells of no repair
// of its own: the detection passes' repairs name the frames it may change.
class ModelFillPass final : public Pass
{
public:
    // spans: filled by the detection passes before this one runs.
    explicit ModelFillPass(DetectionSpans& spans);

    PassResult Run(const PassContext& context) override;

private:
    DetectionSpans& spans_;
};

} // namespace engine

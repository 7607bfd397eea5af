// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ModelFillPass.h"

#include "engine/PassRun.h"
#include "engine/RestorationFilter.h"
#include "engine/SampleCoding.h"
#include "engine/restoration/SpanFill.h"

namespace engine {

// Hands the spans gathered by the detection passes to the shared streaming routine. They are held
// by reference, so their owner must outlive this pass.
ModelFillPass::ModelFillPass(DetectionSpans& spans)
    : spans_(spans)
{}

PassResult ModelFillPass::Run(const PassContext& context)
{
    PassRun run(context);
    if (!run.Open()) {
        return PassResult::Failed;
    }
    const restoration::SpanFillSettings settings{run.SampleRate(),
                                                 FullScale(run.Layout().bytesPerSample)};
    // The spans are taken only after Open has succeeded, as the channel count comes from the
    // input's header.
    return StreamRestoration<restoration::SpanFillFrames>(
        run, context, settings, spans_.Take(run.Layout().channels));
}

} // namespace engine

// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FilterPass.h"

#include "engine/ExactScale.h"
#include "engine/FloatBlockFilter.h"
#include "engine/Messages.h"
#include "engine/PassRun.h"
#include "engine/SampleBlockFilter.h"
#include "engine/StereoBlockFilter.h"
#include "engine/kernels/KernelChoice.h"

#include <cmath>
#include <new>
#include <optional>

namespace engine {

namespace {

// f = W × x / H, rounded once, with x = (kSensitivityMax + 10 - sensitivity) / 10 rounded to
// single precision: x is m × 2^(e-24) with a 24-bit integer m.
ExactScale PopFactor(const PassParameters& parameters)
{
    const std::uint64_t H = static_cast<std::uint64_t>(parameters.Shoulders);
    const std::uint64_t W = static_cast<std::uint64_t>(parameters.PopWindow);
    const float x =
        RoundToFloat(static_cast<std::uint64_t>(kSensitivityMax + 10 - parameters.Sensitivity), 10);
    int exponent = 0;
    const float fraction = std::frexp(x, &exponent);
    const auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 24));
    return ExactScale(exponent <= 24 ? RoundToFloat(W * m, H << (24 - exponent))
                                     : RoundToFloat((W * m) << (exponent - 24), H));
}

} // namespace

FilterPass::FilterPass(const PassParameters& parameters)
    : parameters_(parameters)
{}

PassResult FilterPass::Run(const PassContext& context)
{
    PassRun run(context);
    if (!run.Open()) {
        return PassResult::Failed;
    }
    // 16-bit stereo goes through the kernels made for it, floating point through its own
    // storage; every other layout through the portable filter.
    std::optional<StereoBlockFilter> stereo16;
    std::optional<SampleBlockFilter> samples;
    std::optional<FloatBlockFilter> floats;
    try {
        const ExactScale f = PopFactor(parameters_);
        if (run.Layout().IsStereo16()) {
            stereo16.emplace(parameters_, f, PassKernel(), run.Repairs(), context.number);
        } else if (run.Layout().floatingPoint) {
            floats.emplace(parameters_, f, run.Layout(), run.Repairs(), context.number);
        } else {
            samples.emplace(parameters_, f, run.Layout(), run.Repairs(), context.number);
        }
    } catch (const std::bad_alloc&) {
        context.host.ShowFailure(messages::kNoMemory);
        return PassResult::Failed;
    }
    const bool outputStarted = run.StartOutput();
    const LoopEnd end = stereo16 ? run.Stream(*stereo16, outputStarted)
                        : floats ? run.Stream(*floats, outputStarted)
                                 : run.Stream(*samples, outputStarted);
    stereo16.reset();
    samples.reset();
    floats.reset();
    return run.Finish(end);
}

} // namespace engine

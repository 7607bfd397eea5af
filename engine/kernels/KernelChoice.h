// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/kernels/SampleBlocks.h"
#include "engine/kernels/Stereo16Kernel.h"

#include <span>

namespace engine {

// The kernels that this processor can run, the portable one first.
std::span<const Stereo16Kernel* const> RunnableKernels();

// The kernel filter passes use: the last of RunnableKernels(), unless one has been chosen below.
// Any thread may call it.
const Stereo16Kernel& PassKernel();

// The block arithmetic of the other layouts for the same processor as PassKernel().
const SampleBlocks& PassSampleBlocks();

// Chooses the kernel of every pass for the lifetime of this object, so that tests and benchmarks
// run each version on the same processor.
class ScopedPassKernel
{
public:
    explicit ScopedPassKernel(const Stereo16Kernel& kernel);
    ~ScopedPassKernel();
    ScopedPassKernel(const ScopedPassKernel&) = delete;
    ScopedPassKernel& operator=(const ScopedPassKernel&) = delete;

private:
    const Stereo16Kernel* previous_;
};

} // namespace engine

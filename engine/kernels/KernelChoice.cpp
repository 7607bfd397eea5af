// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/kernels/KernelChoice.h"

#include <atomic>
#include <vector>

namespace engine {

namespace {

// Picks a kernel at run time: the processor is probed once, the last runnable kernel is the
// default, and an atomic pointer, while not null, overrides it.
std::vector<const Stereo16Kernel*> FindRunnable()
{
    std::vector<const Stereo16Kernel*> kernels{&kPortableKernel};
#if TAMREL_AVX2_KERNEL
    if (__builtin_cpu_supports("avx2")) {
        kernels.push_back(&kAvx2Kernel);
    }
#endif
    return kernels;
}

std::atomic<const Stereo16Kernel*> chosen{nullptr};

} // namespace

std::span<const Stereo16Kernel* const> RunnableKernels()
{
    // Built once even if threads race to the first call, so returned spans stay valid.
    static const std::vector<const Stereo16Kernel*> kernels = FindRunnable();
    return kernels;
}

const Stereo16Kernel& PassKernel()
{
    const Stereo16Kernel* kernel = chosen.load();
    return kernel != nullptr ? *kernel : *RunnableKernels().back();
}

const SampleBlocks& PassSampleBlocks()
{
#if TAMREL_AVX2_KERNEL
    // Compared by address: any other kernel gets the portable blocks.
    if (&PassKernel() == &kAvx2Kernel) {
        return kAvx2SampleBlocks;
    }
#endif
    return kPortableSampleBlocks;
}

ScopedPassKernel::ScopedPassKernel(const Stereo16Kernel& kernel)
    : previous_(chosen.exchange(&kernel))
{}

ScopedPassKernel::~ScopedPassKernel()
{
    // Nested scopes must end in reverse order, or an ended scope's kernel returns.
    chosen.store(previous_);
}

} // namespace engine

// SPDX-License-Identifier: GPL-3.0-or-later
// Built for AVX2 (and nothing more: no fused multiply-add); run only where the processor has it.
#include "engine/restoration/ArKernels.h"

#include <cstring>

namespace engine::restoration {

using V = double __attribute__((vector_size(4 * sizeof(double))));
#include "ArKernelsBody.inc"

const ArKernels* Avx2ArKernels()
{
    static const ArKernels kernels{"avx2", Convolve, CrossAndEnergy, Reflect};
    return __builtin_cpu_supports("avx2") ? &kernels : nullptr;
}

} // namespace engine::restoration

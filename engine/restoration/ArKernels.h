// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

namespace engine::restoration {

// The inner loops of the AR numerics, in one version per instruction set. Every version gives
// the same bits: outputs are summed tap by tap in one order, reductions keep eight partial sums
// (by index modulo 8) joined in one fixed tree, and no multiply is fused with an add.
struct ArKernels
{
    const char* name;
    // out[t] = sum_{k=0}^{taps-1} h[k] in[t + taps - 1 - k] for t = 0..count - 1, summed in k
    // order.
    void (*convolve)(
        const double* in, const double* h, std::size_t taps, double* out, std::size_t count);
    // sum_i u[i] v[i] and sum_i (u[i]^2 + v[i]^2) for i = 0..n - 1.
    void (*crossAndEnergy)(
        const double* u, const double* v, std::size_t n, double& cross, double& energy);
    // One Burg stage: f[i] += k b[i] and b[i] += k f[i] (the old f[i]) for i = 0..n - 1.
    void (*reflect)(double* f, double* b, std::size_t n, double k);
};

// The version every x86-64 processor runs (two-double vectors).
const ArKernels& PortableArKernels();

// The AVX2 version (four-double vectors), or null where it is not built in or the processor
// lacks AVX2.
const ArKernels* Avx2ArKernels();

// The fastest version this processor runs, chosen once.
const ArKernels& ChosenArKernels();

} // namespace engine::restoration

// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/restoration/ArKernels.h"

#include <cstring>

namespace engine::restoration {

using V = double __attribute__((vector_size(2 * sizeof(double))));
#include "ArKernelsBody.inc"

const ArKernels& PortableArKernels()
{
    static const ArKernels kernels{"portable", Convolve, CrossAndEnergy, Reflect};
    return kernels;
}

const ArKernels& ChosenArKernels()
{
    // The first call makes the choice and later calls reuse it. The lambda's explicit reference
    // return type hands back the static table itself, not a copy.
    static const ArKernels& chosen = []() -> const ArKernels& {
        const ArKernels* avx2 = Avx2ArKernels();
        return avx2 != nullptr ? *avx2 : PortableArKernels();
    }();
    return chosen;
}

#ifndef TAMREL_RESTORATION_AVX2
// Defined only without the macro; its null sends ChosenArKernels to the portable table.
const ArKernels* Avx2ArKernels()
{
    return nullptr;
}
#endif

} // namespace engine::restoration

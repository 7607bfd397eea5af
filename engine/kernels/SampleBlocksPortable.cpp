// SPDX-License-Identifier: GPL-3.0-or-later
// The block arithmetic of the layouts besides 16-bit stereo, built for any processor.

#include "engine/kernels/FloatSample.h"
#include "engine/kernels/SampleBlocks.h"
#include "wave/Int24.h"

#include <cstdlib>

namespace engine {

namespace {

#include "SampleBlockBody.inc"

} // namespace

const SampleBlocks kPortableSampleBlocks = TAMREL_SAMPLE_BLOCKS("portable");

} // namespace engine

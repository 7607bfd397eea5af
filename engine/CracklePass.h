// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Pass.h"

namespace engine {

// The crackle removal: every sample of the input is first scanned for the level it was clipped
// at, then the input streams through the crackle restorer (an AR model of the music, impulses
// of a few samples found on its prediction error and redrawn by least-squares interpolation).
// Every sample it leaves alone is written as read.
class CracklePass final : public Pass
{
public:
    // strength 1 to 10 (restoration::CrackleSettings).
    explicit CracklePass(int strength);

    PassResult Run(const PassContext& context) override;

private:
    const int strength_;
};

} // namespace engine

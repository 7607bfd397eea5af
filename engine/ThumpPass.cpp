// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ThumpPass.h"

#include "engine/PassRun.h"
#include "engine/RestorationFilter.h"
#include "engine/SampleCoding.h"
#include "engine/restoration/ThumpChannels.h"

#include <algorithm>
#include <limits>
#include <thread>

namespace engine {

// Runs the thump restorer over one pass: Run opens a PassRun on the context, then hands it to
// StreamRestoration with the layout, rate and full scale it reports, and returns that result.
ThumpPass::ThumpPass(std::int32_t strength)
    : strength_(strength)
{}

PassResult ThumpPass::Run(const PassContext& context)
{
    PassRun run(context);
    if (!run.Open()) {
        return PassResult::Failed;
    }
    // The unsigned rate is capped at 2147483647 before the signed cast below; 3000000000 would
    // otherwise turn negative.
    constexpr auto kMaxRate = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
    // The channels share nothing, so a second core takes the second channel.
    const bool parallel = std::thread::hardware_concurrency() > 1;
    return StreamRestoration<restoration::ThumpChannels>(
        run,
        context,
        static_cast<int>(run.Layout().channels),
        static_cast<std::int32_t>(std::min(run.SampleRate(), kMaxRate)),
        FullScale(run.Layout().bytesPerSample),
        static_cast<int>(strength_),
        parallel);
}

} // namespace engine

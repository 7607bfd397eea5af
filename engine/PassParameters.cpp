// SPDX-License-Identifier: GPL-3.0-or-later
#include "PassParameters.h"

#include <algorithm>

namespace engine {

namespace {

// A default width for the rate: rate × factor / 44100, product first and remainder dropped, at
// least floor.
std::int32_t DefaultWidth(std::int32_t sampleRate, std::int64_t factor, std::int32_t floor)
{
    // The 64-bit factor widens the product before it can overflow. Dividing first would lose the
    // fraction: 22050 × 50 / 44100 is 25, but 22050 / 44100 is already 0.
    return static_cast<std::int32_t>(std::max<std::int64_t>(floor, sampleRate * factor / 44100));
}

} // namespace

bool IsAccepted(const PassParameters& p)
{
    // Both ends of each range are accepted.
    return p.Shoulders >= kMinShoulders && p.Shoulders <= kMaxWidth &&
           p.PopWindow >= kMinPopWindow && p.PopWindow <= kMaxWidth &&
           p.Sensitivity >= kMinSensitivity && p.Sensitivity <= kSensitivityMax;
}

std::optional<PassParameters> DefaultPassParameters(int pass, std::int32_t sampleRate)
{
    // At 8000 Hz pass 3 computes widths of 3 and 1, which the floors raise to 5 and 3. From
    // 4816896 Hz the shoulders of pass 1 exceed kMaxWidth and IsAccepted turns them down.
    switch (pass) {
    case 1:
        return PassParameters{
            DefaultWidth(sampleRate, 300, 5), DefaultWidth(sampleRate, 50, 3), 80};
    case 2:
        return PassParameters{DefaultWidth(sampleRate, 60, 5), DefaultWidth(sampleRate, 20, 3), 65};
    case 3:
        return PassParameters{DefaultWidth(sampleRate, 20, 5), DefaultWidth(sampleRate, 6, 3), 65};
    default:
        return std::nullopt;
    }
}

} // namespace engine

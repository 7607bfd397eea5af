// SPDX-License-Identifier: GPL-3.0-or-later
#include "SuggestedPresets.h"

#include <algorithm>

namespace engine {

namespace {

// Measured on real recordings with added clicks, crackle and thumps (bench/quality): narrow pop
// windows keep each repair close to its click, and moderate sensitivities spare the music's own
// sharp sounds. The clicks chain reaches further; the crackle chain is narrower and gentler.
// The clicks chain's first pass stays below 50, which takes speech onsets after digital silence
// for pops, and its last pass, whose short shoulders see a percussive hit as a pop, acts only on
// strong remnants. The worn record chain adds the model-based passes to the clicks chain: they
// take the crackle and the thumps that no detection pass can, and leave the clicks to the
// detection passes. Thump strength 7 removed more thumps than 5 (54 % against 49 %) and gained on
// mixed damage without changing more of the clean music; below crackle strength 5 the crackle
// gained more with fewer false repairs, 2 keeping the most of the clicks. The crackle chain's
// narrow detection passes alone made quiet ambient music with crackle worse; its crackle pass at
// strength 5 takes that crackle first (+20 dB on crackle, no recording made worse). The model
// fill redraws the clicks chain's repairs from the music around them (clicks +8.86 dB to about
// +10.5 dB, nothing made worse); after the crackle chain's short windows it harmed (orchestral
// clicks +3.8 dB to +0.4 dB), so only the worn record chain holds it.
constexpr std::array<SuggestedPreset, 3> kSuggested{{
    {"Suggested: clicks",
     3,
     {{{150, 5, 40}, {150, 8, 45}, {50, 3, 20}}},
     {RestorationPasses::kOff, RestorationPasses::kOff}},
    {"Suggested: crackle",
     3,
     {{{40, 3, 45}, {30, 3, 40}, {20, 3, 35}}},
     {RestorationPasses::kOff, RestorationPasses::kDefault}},
    {"Suggested: worn record", 3, {{{150, 5, 40}, {150, 8, 45}, {50, 3, 20}}}, {7, 2, true}},
}};

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A width given at kSuggestedPresetRate carried over to sampleRate, rounded, at least floor.
std::int32_t WidthRoundedToRate(std::int32_t width, std::int32_t sampleRate, std::int32_t floor)
{
    const std::int64_t rate = std::max<std::int32_t>(sampleRate, 0);
    // round(width * rate / 44100) with halves upward, in integers so that no rate rounds by luck.
    const std::int64_t scaled =
        (2 * width * rate + kSuggestedPresetRate) / (2 * std::int64_t{kSuggestedPresetRate});
    return static_cast<std::int32_t>(std::max<std::int64_t>(floor, scaled));
}

} // namespace

bool SamePresetName(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) { return Lower(x) == Lower(y); });
}

std::span<const SuggestedPreset> SuggestedPresets()
{
    return kSuggested;
}

const SuggestedPreset* FindSuggestedPreset(std::string_view name)
{
    const auto found = std::ranges::find_if(kSuggested, [name](const SuggestedPreset& preset) {
        return SamePresetName(preset.Name, name);
    });
    return found == kSuggested.end() ? nullptr : &*found;
}

std::array<PassParameters, kMaxPasses> ScaledPasses(const SuggestedPreset& preset,
                                                    std::int32_t sampleRate)
{
    std::array<PassParameters, kMaxPasses> passes{};
    std::ranges::transform(preset.Passes, passes.begin(), [sampleRate](const PassParameters& p) {
        return PassParameters{WidthRoundedToRate(p.Shoulders, sampleRate, kMinShoulders),
                              WidthRoundedToRate(p.PopWindow, sampleRate, kMinPopWindow),
                              p.Sensitivity};
    });
    return passes;
}

} // namespace engine

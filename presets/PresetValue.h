// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/PassParameters.h"
#include "engine/RestorationPasses.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace presets {

// One model-based pass as a preset holds it: whether a job runs it, and its strength, kept while
// it is off so that switching it on again brings back the strength chosen.
struct RestorationChoice
{
    bool On = false;
    std::int32_t Strength = engine::RestorationPasses::kDefault; // 1 to 10

    friend bool operator==(const RestorationChoice&, const RestorationChoice&) = default;
};

struct RestorationChoices
{
    RestorationChoice Thumps;
    RestorationChoice Crackle;
    // The detection passes' repairs redrawn from a model of the music rather than as lines.
    bool ModelFill = false;

    // What a job is asked for: each pass's strength, 0 for a pass that is off, and the fill.
    engine::RestorationPasses Passes() const;

    friend bool operator==(const RestorationChoices&, const RestorationChoices&) = default;
};

// The choices that run exactly these strengths (0: off, at the default strength) and fill.
RestorationChoices ChoicesOf(const engine::RestorationPasses& passes);

// What a preset holds: the pass count and all three passes' records, also those beyond the
// count, and the model-based passes.
struct PresetNumbers
{
    std::int32_t PassCount = 2;                                      // 1 to 3
    std::array<engine::PassParameters, engine::kMaxPasses> Passes{}; // pass 1 first
    RestorationChoices Restoration;

    friend bool operator==(const PresetNumbers&, const PresetNumbers&) = default;
};

// A preset's stored text: the pass count and the nine numbers of the three passes (pass 1's
// shoulders, pop window and sensitivity first), then the thump pass's and the crackle pass's
// switch (1 on, 0 off) and strength, then the fill (1 model, 0 line):
// "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d". Values saved before the model-based passes
// existed end after the tenth number, those saved before the model fill after the fourteenth.
std::string FormatPreset(const PresetNumbers& numbers);

// The longest stored text that is read; the rest is ignored. Every text FormatPreset writes is
// shorter (at most 131 characters).
constexpr std::size_t kMaxPresetValueLength = 151;

// The numbers of a stored text, in the order FormatPreset writes them, read straight into
// numbers. Each number may have blanks and a sign before it and, but for the last, a comma right
// after it; reading stops where the text breaks this pattern, and later fields keep their
// values. A number beyond 32 bits is held at the nearest 32-bit value. A pass count other than
// 1, 2 or 3 is read but not taken, so PassCount always names a pass; a switch is on, and the fill
// model, for any number but 0; a strength is held to 1..10. A text that ends after its tenth
// number, as every value saved before the model-based passes did, holds them off (their strengths
// stay); one that ends after its tenth or fourteenth number, as every value saved before the model
// fill did, holds the line fill. Returns how many numbers were read (0 to 15).
int ReadPreset(const std::string& text, PresetNumbers& numbers);

} // namespace presets

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/PassParameters.h"
#include "engine/SuggestedPresets.h"
#include "presets/PresetValue.h"

#include <array>
#include <cstdint>
#include <string>

namespace ui {

// The main window's detection parameters: the pass count, the pass shown, the three passes'
// records and the title that names the set in use. The window's controls show one pass at a
// time and hand every change here; everything lives on the GUI thread, and a job takes its own
// copy at Go.
class PassParameterState
{
public:
    std::int32_t CurrentPass = 1; // the pass the scroll bars show, 1 to 3
    std::int32_t PassCount = 2;   // 1 to 3; records beyond it are kept, not cleared
    // Set while the program itself moves the scroll bars or loads a preset: such moves neither
    // mark the title modified nor clear AtDefaults.
    bool LoadingParameters = false;
    std::int32_t SampleRate = 44100; // Hz; the rate the defaults are computed for
    // Set while the records hold the defaults for SampleRate, so that naming a source of another
    // rate recomputes them.
    bool AtDefaults = false;
    // The suggested preset the records hold, scaled for SampleRate, while they are unchanged by
    // the user; naming a source of another rate scales them again. Null otherwise, and always
    // while AtDefaults is set.
    const engine::SuggestedPreset* AtSuggested = nullptr;
    std::array<engine::PassParameters, engine::kMaxPasses> Passes{}; // pass 1 first
    // The model-based passes. They hold no widths, so neither the defaults nor a suggested
    // preset's scaling touch them when the rate changes.
    presets::RestorationChoices Restoration;

    static bool IsPass(std::int32_t pass) { return pass >= 1 && pass <= engine::kMaxPasses; }

    // The record of pass 1, 2 or 3.
    engine::PassParameters& Pass(std::int32_t pass) { return Passes[pass - 1]; }

    const engine::PassParameters& Pass(std::int32_t pass) const { return Passes[pass - 1]; }

    // The window title, UTF-8: "Tamrel - " and a name, at most 99 characters.
    const std::string& Title() const { return title_; }

    // Title = "Tamrel - " + name, cut to the title's length.
    void NameTitle(const std::string& name);

    // The title after "Tamrel - ": the set's name, with " (modified)" when it has been marked.
    std::string ShownName() const;

    // Appends " (modified)" unless LoadingParameters is set or the title already holds
    // "(modified)" anywhere.
    void MarkModified();

    // Writes the defaults of pass 1, 2 or 3 for SampleRate; any other pass number does nothing.
    void SetPassDefaults(std::int32_t pass);

    // The defaults of all passes, two passes, the model-based passes off at their default
    // strengths and the line fill, titled "Defaults", AtDefaults set. The caller then shows pass 1.
    void LoadDefaults();

    // A pass-count button became selected: the count, the pass to show (CurrentPass, moved back
    // into the new count), and the modified mark.
    void SetPassCount(std::int32_t count);

    // Steps CurrentPass to the next pass, back to 1 past PassCount.
    void StepPass();

    // A scroll bar moved to value: the shown pass's field takes it; a move by the user (not
    // while LoadingParameters) marks the title and clears AtDefaults and AtSuggested.
    void BarMoved(std::int32_t engine::PassParameters::*field, std::int32_t value);

    // A model-based pass switched on or off, or its strength moved (held to 1..10), by the user
    // or, while LoadingParameters, by the program: marks the title modified as a scroll bar
    // does. AtDefaults and AtSuggested stay, as the widths they follow are untouched.
    void SetRestorationOn(presets::RestorationChoice presets::RestorationChoices::*pass, bool on);
    void SetRestorationStrength(presets::RestorationChoice presets::RestorationChoices::*pass,
                                std::int32_t strength);
    // The model fill chosen or left, marking the title as a switch does.
    void SetModelFill(bool on);

    // A stereo 16-bit source of this rate was named. True when the records were recomputed (they
    // held the defaults or an unchanged suggested preset), so the caller shows the current pass
    // again.
    bool AdoptSampleRate(std::int32_t rate);

private:
    std::string title_;
};

} // namespace ui

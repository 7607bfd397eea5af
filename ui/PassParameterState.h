#pragma once

#include "engine/PassParameters.h"

#include <array>
#include <cstdint>

namespace ui {

// The main window's detection parameters: the pass count, the pass shown and the three passes'
// records. The window's controls show one pass at a time; everything here lives on the GUI
// thread, and a job takes its own copy at Go.
struct PassParameterState
{
    std::int32_t CurrentPass = 1; // the pass the scroll bars show, 1 to 3
    std::int32_t PassCount = 2;   // 1 to 3; records beyond it are kept, not cleared
    // Set while the program itself moves the scroll bars or loads a preset: such moves neither
    // mark the title modified nor clear AtDefaults.
    std::int32_t LoadingParameters = 0;
    std::int32_t SampleRate = 44100; // Hz; the rate the defaults are computed for
    // Set while the records hold the defaults for SampleRate, so that naming a source of another
    // rate recomputes them.
    std::int32_t AtDefaults = 0;
    std::array<engine::PassParameters, engine::kMaxPasses> Passes{}; // pass 1 first

    static bool IsPass(std::int32_t pass) { return pass >= 1 && pass <= engine::kMaxPasses; }

    // The record of pass 1, 2 or 3.
    engine::PassParameters& Pass(std::int32_t pass) { return Passes[pass - 1]; }

    const engine::PassParameters& Pass(std::int32_t pass) const { return Passes[pass - 1]; }

    // Writes the defaults of pass 1, 2 or 3 for SampleRate; any other pass number does nothing.
    void SetPassDefaults(std::int32_t pass);

    // The pass after CurrentPass, back to 1 past PassCount.
    std::int32_t NextPass() const;
};

} // namespace ui

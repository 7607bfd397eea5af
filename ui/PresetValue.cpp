/*
 * Turns a pass-parameter state into one line of comma-separated numbers and back. Both directions
 * walk the fields in the same order, so a change to one must be made in the other. Reading fills
 * the pass fields in place, but holds the pass count back until it has been checked.
 */
#include "PresetValue.h"

#include "ui/DecimalText.h"

#include <array>
#include <cstdint>

namespace ui {

std::string FormatPreset(const PassParameterState& state)
{
    std::string text = std::to_string(state.PassCount);
    for (const auto& pass : state.Passes) {
        for (const std::int32_t field : {pass.Shoulders, pass.PopWindow, pass.Sensitivity}) {
            text += ',';
            text += std::to_string(field);
        }
    }
    return text;
}

int ReadPreset(const std::string& stored, PassParameterState& state)
{
    const std::string text = stored.substr(0, kMaxPresetValueLength);
    // Starts at the present count, so a text that yields no number leaves it unchanged.
    std::int32_t passCount = state.PassCount;
    const std::array<std::int32_t*, 10> fields = {
        &passCount,
        &state.Passes[0].Shoulders,
        &state.Passes[0].PopWindow,
        &state.Passes[0].Sensitivity,
        &state.Passes[1].Shoulders,
        &state.Passes[1].PopWindow,
        &state.Passes[1].Sensitivity,
        &state.Passes[2].Shoulders,
        &state.Passes[2].PopWindow,
        &state.Passes[2].Sensitivity,
    };
    std::size_t pos = 0;
    int read = 0;
    for (std::int32_t* field : fields) {
        if (!ReadDecimal(text, pos, *field)) {
            break;
        }
        ++read;
        if (read == static_cast<int>(fields.size())) {
            break;
        }
        // The number before a missing comma still counts: "2,300x,5" sets the pass count and the
        // first shoulders, then returns 2.
        if (pos >= text.size() || text[pos] != ',') {
            break;
        }
        ++pos;
    }
    if (PassParameterState::IsPass(passCount)) {
        state.PassCount = passCount;
    }
    return read;
}

} // namespace ui

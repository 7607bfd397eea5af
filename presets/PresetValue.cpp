// SPDX-License-Identifier: GPL-3.0-or-later
#include "PresetValue.h"

#include "presets/DecimalNumber.h"

namespace presets {

// Turns preset numbers into one line of comma-separated text and back. Writer and reader each
// spell out the field order, so a change to one must be made in the other or stored presets load
// into the wrong fields.
std::string FormatPreset(const PresetNumbers& numbers)
{
    std::string text = std::to_string(numbers.PassCount);
    for (const auto& pass : numbers.Passes) {
        for (const std::int32_t field : {pass.Shoulders, pass.PopWindow, pass.Sensitivity}) {
            text += ',';
            text += std::to_string(field);
        }
    }
    return text;
}

int ReadPreset(const std::string& stored, PresetNumbers& numbers)
{
    const std::string text = stored.substr(0, kMaxPresetValueLength);
    // Read into a local first, so that a count out of range never reaches numbers.
    std::int32_t passCount = numbers.PassCount;
    const std::array<std::int32_t*, 10> fields = {
        &passCount,
        &numbers.Passes[0].Shoulders,
        &numbers.Passes[0].PopWindow,
        &numbers.Passes[0].Sensitivity,
        &numbers.Passes[1].Shoulders,
        &numbers.Passes[1].PopWindow,
        &numbers.Passes[1].Sensitivity,
        &numbers.Passes[2].Shoulders,
        &numbers.Passes[2].PopWindow,
        &numbers.Passes[2].Sensitivity,
    };
    std::size_t pos = 0;
    int read = 0;
    for (std::int32_t* field : fields) {
        if (!ReadDecimal(text, pos, *field)) {
            break;
        }
        ++read;
        // Leaves before the comma test, so whatever follows the tenth number is not looked at.
        if (read == static_cast<int>(fields.size())) {
            break;
        }
        if (pos >= text.size() || text[pos] != ',') {
            break;
        }
        ++pos;
    }
    // "5,20" returns 2 and sets pass 1's shoulders to 20, while PassCount keeps its former value.
    if (passCount >= 1 && passCount <= engine::kMaxPasses) {
        numbers.PassCount = passCount;
    }
    return read;
}

} // namespace presets

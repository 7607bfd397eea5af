#include "PresetValue.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <limits>

namespace ui {

namespace {

// Reads one number at pos in the way "%d" does: blanks, an optional sign, at least one digit.
bool ReadNumber(const std::string& text, std::size_t& pos, std::int32_t& value)
{
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    if (pos >= text.size() || !std::isdigit(static_cast<unsigned char>(text[pos]))) {
        return false;
    }
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
        magnitude = std::min(kLimit, magnitude * 10 + (text[pos] - '0'));
        ++pos;
    }
    const std::int64_t signedValue = negative ? -magnitude : magnitude;
    value = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(signedValue,
                                 std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max()));
    return true;
}

} // namespace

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
        if (!ReadNumber(text, pos, *field)) {
            break;
        }
        ++read;
        if (read == static_cast<int>(fields.size())) {
            break;
        }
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

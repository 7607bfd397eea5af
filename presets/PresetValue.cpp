// SPDX-License-Identifier: GPL-3.0-or-later
#include "PresetValue.h"

#include "presets/DecimalNumber.h"

#include <algorithm>

namespace presets {

namespace {

using engine::RestorationPasses;

// The detection numbers that every stored value holds, the pass count first.
constexpr int kDetectionNumbers = 1 + 3 * engine::kMaxPasses;
// ... and with the model-based passes' switches and strengths, as values held before the fill.
constexpr int kNumbersBeforeFill = kDetectionNumbers + 4;

// Off becomes a default choice instead of one with strength kOff, so a pass that is switched on
// later starts from a strength in the valid range.
RestorationChoice ChoiceOf(std::int32_t strength)
{
    return strength == RestorationPasses::kOff ? RestorationChoice{}
                                               : RestorationChoice{true, strength};
}

} // namespace

// The strength of a pass that is off is lost here: off at 7 comes out as kOff, and ChoicesOf turns
// that back into off at the default strength.
RestorationPasses RestorationChoices::Passes() const
{
    const auto strength = [](const RestorationChoice& choice) {
        return choice.On ? choice.Strength : RestorationPasses::kOff;
    };
    return {strength(Thumps), strength(Crackle), ModelFill};
}

RestorationChoices ChoicesOf(const RestorationPasses& passes)
{
    return {ChoiceOf(passes.ThumpStrength), ChoiceOf(passes.CrackleStrength), passes.ModelFill};
}

// Writes fifteen numbers: the count, nine for the passes, two for each model-based pass and the
// fill. The order must stay that of the fields in ReadPreset, and new numbers can only go at the
// end, because older texts are recognised by how many numbers they hold.
std::string FormatPreset(const PresetNumbers& numbers)
{
    std::string text = std::to_string(numbers.PassCount);
    const auto append = [&text](std::int32_t field) {
        text += ',';
        text += std::to_string(field);
    };
    for (const auto& pass : numbers.Passes) {
        for (const std::int32_t field : {pass.Shoulders, pass.PopWindow, pass.Sensitivity}) {
            append(field);
        }
    }
    for (const RestorationChoice& choice :
         {numbers.Restoration.Thumps, numbers.Restoration.Crackle}) {
        append(choice.On ? 1 : 0);
        append(choice.Strength);
    }
    append(numbers.Restoration.ModelFill ? 1 : 0);
    return text;
}

int ReadPreset(const std::string& stored, PresetNumbers& numbers)
{
    const std::string text = stored.substr(0, kMaxPresetValueLength);
    // The pass count, the switches and the fill are read into locals, because they are checked or
    // turned into bool before they are taken. They start from the caller's values, so a field that
    // the text does not reach comes out unchanged.
    std::int32_t passCount = numbers.PassCount;
    RestorationChoices& restoration = numbers.Restoration;
    std::int32_t thumpsOn = restoration.Thumps.On ? 1 : 0;
    std::int32_t crackleOn = restoration.Crackle.On ? 1 : 0;
    std::int32_t modelFill = restoration.ModelFill ? 1 : 0;
    // The order of the text, number by number. The other fields are written straight into numbers,
    // so what was read before a break in the text stays.
    const std::array<std::int32_t*, 15> fields = {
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
        &thumpsOn,
        &restoration.Thumps.Strength,
        &crackleOn,
        &restoration.Crackle.Strength,
        &modelFill,
    };
    std::size_t pos = 0;
    int read = 0;
    for (std::int32_t* field : fields) {
        // On failure the field keeps its value and is not counted: "2,5,x" sets the count and pass
        // 1's shoulders and gives 2.
        if (!ReadDecimal(text, pos, *field)) {
            break;
        }
        ++read;
        if (read == static_cast<int>(fields.size())) {
            break;
        }
        // The comma must follow the digits directly, so "2 ,5" ends after its first number.
        if (pos >= text.size() || text[pos] != ',') {
            break;
        }
        ++pos;
    }
    if (passCount >= 1 && passCount <= engine::kMaxPasses) {
        numbers.PassCount = passCount;
    }
    // Exactly ten or fourteen numbers mark a complete text of an older form, where what is missing
    // means off. After any other count, such as 5, the fields not reached keep the caller's
    // values.
    if (read == kDetectionNumbers) {
        thumpsOn = 0;
        crackleOn = 0;
    }
    if (read == kDetectionNumbers || read == kNumbersBeforeFill) {
        modelFill = 0;
    }
    restoration.Thumps.On = thumpsOn != 0;
    restoration.Crackle.On = crackleOn != 0;
    restoration.ModelFill = modelFill != 0;
    for (RestorationChoice* choice : {&restoration.Thumps, &restoration.Crackle}) {
        // Clamped after reading, for passes that are off as well: a stored strength of 0 becomes
        // the weakest and 99 the strongest.
        choice->Strength = std::clamp(
            choice->Strength, RestorationPasses::kWeakest, RestorationPasses::kStrongest);
    }
    return read;
}

} // namespace presets

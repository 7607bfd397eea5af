// SPDX-License-Identifier: GPL-3.0-or-later
#include "PassParameterState.h"

#include "ui/WindowTexts.h"

#include <algorithm>
#include <cstring>

namespace ui {

namespace {

// The first `characters` UTF-8 characters of text.
std::string FirstCharacters(const std::string& text, int characters)
{
    std::size_t end = 0;
    // With "aéb" and 2 characters, the loop passes a and both bytes of é and stops at b, so end is
    // 3 and the text is never cut inside a character.
    for (int seen = 0; end < text.size(); ++end) {
        // A character begins at every byte that is not a continuation byte (10xxxxxx).
        if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80 && seen++ == characters) {
            break;
        }
    }
    return text.substr(0, end);
}

} // namespace

void PassParameterState::NameTitle(const std::string& name)
{
    title_ = FirstCharacters(texts::kTitlePrefix + name, texts::kMaxTitleLength);
}

std::string PassParameterState::ShownName() const
{
    // title_ is empty until the first NameTitle, and substr throws when its start lies past the
    // end; min turns that case into an empty name.
    return title_.substr(std::min(title_.size(), std::strlen(texts::kTitlePrefix)));
}

void PassParameterState::MarkModified()
{
    if (LoadingParameters || title_.find(texts::kModified) != std::string::npos) {
        return;
    }
    // A marker cut off by the length limit is not found next time, but adding it to a full title
    // again gives the same text.
    title_ = FirstCharacters(title_ + texts::kModifiedMarker, texts::kMaxTitleLength);
}

void PassParameterState::SetPassDefaults(std::int32_t pass)
{
    if (const auto defaults = engine::DefaultPassParameters(pass, SampleRate)) {
        Pass(pass) = *defaults;
    }
}

void PassParameterState::LoadDefaults()
{
    PassCount = 2;
    // The records beyond the two passes in use are filled too, so raising the count later finds
    // defaults there.
    for (std::int32_t pass = 1; pass <= engine::kMaxPasses; ++pass) {
        SetPassDefaults(pass);
    }
    Restoration = {};
    NameTitle(texts::kDefaults);
    AtDefaults = true;
    AtSuggested = nullptr;
}

void PassParameterState::SetPassCount(std::int32_t count)
{
    if (!IsPass(count)) {
        return;
    }
    PassCount = count;
    if (CurrentPass > count) {
        CurrentPass = count;
    }
    MarkModified();
}

void PassParameterState::StepPass()
{
    // The >= also catches a CurrentPass left above the count, since PresetStore::Load sets
    // PassCount without touching it.
    CurrentPass = CurrentPass >= PassCount ? 1 : CurrentPass + 1;
}

void PassParameterState::BarMoved(std::int32_t engine::PassParameters::*field, std::int32_t value)
{
    Pass(CurrentPass).*field = value;
    MarkModified();
    if (!LoadingParameters) {
        AtDefaults = false;
        AtSuggested = nullptr;
    }
}

void PassParameterState::SetRestorationOn(
    presets::RestorationChoice presets::RestorationChoices::*pass, bool on)
{
    (Restoration.*pass).On = on;
    MarkModified();
}

void PassParameterState::SetRestorationStrength(
    presets::RestorationChoice presets::RestorationChoices::*pass, std::int32_t strength)
{
    (Restoration.*pass).Strength = std::clamp(
        strength, engine::RestorationPasses::kWeakest, engine::RestorationPasses::kStrongest);
    MarkModified();
}

void PassParameterState::SetModelFill(bool on)
{
    Restoration.ModelFill = on;
    MarkModified();
}

bool PassParameterState::AdoptSampleRate(std::int32_t rate)
{
    // Stored first because SetPassDefaults computes for SampleRate.
    SampleRate = rate;
    if (AtSuggested != nullptr) {
        // Scaled from the preset itself, not from the records already scaled, so repeated rate
        // changes build up no rounding.
        Passes = engine::ScaledPasses(*AtSuggested, rate);
        return true;
    }
    if (!AtDefaults) {
        return false;
    }
    for (std::int32_t pass = 1; pass <= engine::kMaxPasses; ++pass) {
        SetPassDefaults(pass);
    }
    return true;
}

} // namespace ui

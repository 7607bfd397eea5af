// SPDX-License-Identifier: GPL-3.0-or-later
// tamrel-preset-args RATE SETTING: prints the tamrel-cli arguments, one a line, that run SETTING
// on a source of RATE Hz, the model-based passes and the fill a suggested preset holds included.
// SETTING is "defaults" (--window-defaults: the window's defaults follow the source), the name of a
// suggested preset, or a chain "H,W,S[/H,W,S[/H,W,S]]" given at 44100 Hz whose widths are scaled as
// a suggested preset's are. The quality benchmark uses it so that it never holds a copy of the
// presets or of their scaling.

#include "engine/SuggestedPresets.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

namespace {

int Usage(const char* problem)
{
    std::fprintf(
        stderr, "tamrel-preset-args: %s\nUsage: tamrel-preset-args RATE SETTING\n", problem);
    std::fprintf(stderr, "SETTING: defaults, H,W,S[/H,W,S[/H,W,S]] at 44100 Hz, or one of:\n");
    for (const auto& preset : engine::SuggestedPresets()) {
        std::fprintf(stderr, "  %.*s\n", static_cast<int>(preset.Name.size()), preset.Name.data());
    }
    return 64;
}

// A chain of one to three passes, each "H,W,S", separated by '/'.
std::optional<engine::SuggestedPreset> ParseChain(const std::string& text)
{
    engine::SuggestedPreset chain{"", 0, {}, {}};
    std::istringstream in(text);
    std::string pass;
    while (std::getline(in, pass, '/')) {
        if (chain.PassCount == engine::kMaxPasses) {
            return std::nullopt;
        }
        engine::PassParameters& p = chain.Passes[static_cast<std::size_t>(chain.PassCount++)];
        char tail = 0;
        if (std::sscanf(
                pass.c_str(), "%d,%d,%d%c", &p.Shoulders, &p.PopWindow, &p.Sensitivity, &tail) !=
            3) {
            return std::nullopt;
        }
    }
    if (chain.PassCount == 0) {
        return std::nullopt;
    }
    return chain;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        return Usage("needs RATE and SETTING");
    }
    char* end = nullptr;
    const long rate = std::strtol(argv[1], &end, 10);
    if (end == argv[1] || *end != '\0' || rate <= 0 || rate > 2147483647L) {
        return Usage("RATE must be a positive whole number of Hz");
    }
    const std::string setting = argv[2];
    if (setting == "defaults") {
        std::printf("--window-defaults\n");
        return 0;
    }
    std::optional<engine::SuggestedPreset> chosen;
    if (const auto* preset = engine::FindSuggestedPreset(setting)) {
        chosen = *preset;
    } else {
        chosen = ParseChain(setting);
    }
    if (!chosen) {
        return Usage(("unknown setting '" + setting + "'").c_str());
    }
    const auto passes = engine::ScaledPasses(*chosen, static_cast<std::int32_t>(rate));
    std::printf("--passes\n%d\n", chosen->PassCount);
    for (int i = 0; i < chosen->PassCount; ++i) {
        const auto& p = passes[static_cast<std::size_t>(i)];
        std::printf("--pass%d\n%d,%d,%d\n", i + 1, p.Shoulders, p.PopWindow, p.Sensitivity);
    }
    if (const std::int32_t thumps = chosen->Restoration.ThumpStrength; thumps != 0) {
        std::printf("--thumps=%d\n", thumps);
    }
    if (const std::int32_t crackle = chosen->Restoration.CrackleStrength; crackle != 0) {
        std::printf("--crackle=%d\n", crackle);
    }
    if (chosen->Restoration.ModelFill) {
        std::printf("--fill=model\n");
    }
    return 0;
}

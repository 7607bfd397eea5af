// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/PassParameters.h"
#include "engine/RestorationPasses.h"
#include "presets/PresetList.h"
#include "review/Repair.h"
#include "version/Version.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cli {

inline constexpr const char* kVersionText = "tamrel-cli " TAMREL_VERSION;

// The suggested preset a run starts from unless told otherwise: measured on real recordings,
// where the window's defaults make most music worse.
inline constexpr const char* kDefaultPreset = "Suggested: clicks";

// What --preset names to start from the window's defaults (the window's title calls them so).
inline constexpr const char* kWindowDefaultsName = "Defaults";

// The most jobs a batch runs at once.
inline constexpr int kMaxJobs = 1024;

// Exit codes of the tool.
inline constexpr int kExitComplete = 0;
inline constexpr int kExitError = 1;
inline constexpr int kExitAborted = 2;
inline constexpr int kExitUsage = 64; // as sysexits' EX_USAGE

// One run of the tool as the command line asks for it.
struct Options
{
    int passCount = 2;
    bool passCountGiven = false; // by -n or --passes, which a preset's pass count gives way to
    // Parameters given for pass 1, 2 and 3; a pass without them takes the preset's, else (with
    // the window's defaults) the defaults for the source's sample rate.
    std::array<std::optional<engine::PassParameters>, engine::kMaxPasses> passes{};
    std::optional<std::string> presetName; // as given with --preset
    // The preset the run starts from, once chosen (ChoosePreset): the one --preset names, else
    // kDefaultPreset; none with the window's defaults.
    std::optional<presets::PresetEntry> preset;
    bool windowDefaults = false; // --window-defaults, or --preset Defaults
    std::optional<std::string> tempDirectory;
    // --thumps and --crackle with their strengths, and the fill of the detection passes' repairs
    // (--fill, else the preset's: ChoosePreset).
    engine::RestorationPasses restoration;
    std::optional<std::string> labelsPath;
    // With --revert: no job; the spans listed in this labels file are restored in TARGET (the
    // result) from SOURCE.
    std::optional<std::string> revertLabels;
    // With --repair: no job; TARGET is written as SOURCE with the spans listed in this labels
    // file redrawn.
    std::optional<std::string> repairLabels;
    // --fill as given: how a job's detection passes redraw their repairs, or how --repair redraws
    // the spans; --repair draws the straight line unless told, so that a job's own labels give
    // the result of that job run with the line fill.
    std::optional<review::Fill> fill;
    bool assumeYes = false;
    bool quiet = false;
    bool json = false;
    bool keepChunks = false; // --keep-chunks: the source's other chunks travel into the target
    std::string source;
    std::string target;
    // Batch mode (-o DIR): each of sources is cleaned into outputDirectory under its own name,
    // jobs at once (nullopt: one per core); source and target then stay empty.
    std::optional<std::string> outputDirectory;
    std::optional<int> jobs;
    std::vector<std::string> sources;

    friend bool operator==(const Options&, const Options&) = default;
};

enum class Action
{
    Run,
    Help,
    Version,
    ListPresets,
    UsageError, // error holds the reason
};

struct ParsedCommandLine
{
    Action action = Action::UsageError;
    Options options;
    std::string error;
};

// Parses the arguments after the program's name. Options and operands may be mixed; "--" ends
// the options. A value may follow its option as the next argument or after '=' (long options)
// or directly (-n2). -h/--help, --version and --list-presets take effect where they stand, so a
// mistake before them is still reported.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);

// The parameters of the three passes for a source of sampleRate Hz: those given, else the
// preset's (a suggested preset's widths scaled to the rate, a stored preset's as far as its text
// goes), else the defaults. Defaults may lie outside what a job accepts (very high rates); the
// job says so.
std::array<engine::PassParameters, engine::kMaxPasses> ResolvePasses(const Options& options,
                                                                     std::int32_t sampleRate);

// Which passes hold the defaults for the source's rate: those given no values and no preset.
std::array<bool, engine::kMaxPasses> PassesAtDefaults(const Options& options);

// What the command line asks for that the run will not do, one warning each: parameters given
// for a pass beyond the pass count.
std::vector<std::string> IgnoredOptions(const Options& options);

std::string HelpText();

} // namespace cli

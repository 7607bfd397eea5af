// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CommandLine.h"

#include "cli/Messages.h"
#include "cli/PassDefaults.h"
#include "platform/InstalledHelp.h"

#include <charconv>

namespace cli {

namespace {

// Turns the arguments into a ParsedCommandLine, and the options later into the figures for each
// pass. Parser walks the arguments once; the main loop and Value share next_, so an option can
// take the argument after it. The first error, or an option such as --help, sets done_ and ends
// the walk. Rules about combined options are checked after the walk, so the order of the options
// does not matter to them. ResolvePasses needs the sample rate and so is a separate step from
// parsing.
struct Range
{
    const char* name;
    std::int32_t low;
    std::int32_t high;
};

namespace text = messages;

// Both ends of each range are allowed values. PassOption reads the fields in the order of these
// three.
constexpr Range kShoulders{text::kShoulders, engine::kMinShoulders, engine::kMaxWidth};
constexpr Range kPopWindow{text::kPopWindow, engine::kMinPopWindow, engine::kMaxWidth};
constexpr Range kSensitivity{text::kSensitivity, engine::kMinSensitivity, engine::kSensitivityMax};

// A whole decimal number, sign allowed so that "-5" is reported as out of range, not as text.
std::optional<std::int64_t> ParseNumber(const std::string& text)
{
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars accepts a minus but no plus, so a leading plus is stepped over here: "+12" gives
    // 12.
    if (first != last && *first == '+') {
        ++first;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // The whole text must be used up: "12x" stops at the x and is refused. An empty text, a lone
    // "+" and a number too large for 64 bits give no value either.
    if (first == last || error != std::errc() || end != last) {
        return std::nullopt;
    }
    return value;
}

// Good for one Run: the collected options, the position and the first error stay in the members.
// It keeps a reference to the arguments, which must outlive it.
class Parser
{
public:
    explicit Parser(const std::vector<std::string>& args)
        : args_(args)
    {}

    // Sorts arguments into options and operands, then checks the combinations, then decides
    // between a batch and a single file.
    ParsedCommandLine Run()
    {
        std::vector<std::string> operands;
        bool optionsEnded = false;
        // next_ has no step in the loop head because Value may also move it past an option's
        // value.
        for (next_ = 0; next_ < args_.size() && !done_;) {
            const std::string arg = args_[next_++];
            // A lone "-" is shorter than two characters and so counts as an operand, as does
            // everything after "--".
            if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
                operands.push_back(arg);
            } else if (arg == "--") {
                optionsEnded = true;
            } else if (arg.starts_with("--")) {
                LongOption(arg);
            } else {
                ShortOptions(arg);
            }
        }
        // result_ already holds the error or the action. Leaving here means that --help is
        // answered even when the options before it contradict each other or operands are missing.
        if (done_) {
            return result_;
        }
        if (result_.options.windowDefaults && result_.options.presetName) {
            return Fail(text::kDefaultsOrPreset);
        }
        // A revert or a repair runs no job: an option for one would silently do nothing.
        if (result_.options.revertLabels && result_.options.repairLabels) {
            return Fail(text::kRevertAndRepair);
        }
        // With an output directory this check stands aside, so that Batch can refuse --revert with
        // its own message.
        if (result_.options.revertLabels && !result_.options.outputDirectory) {
            // --fill is for --repair and for jobs, neither of which --revert runs.
            if (notForRevert_ || result_.options.fill) {
                // --fill is not recorded in notForRevert_, since --repair accepts it, and is
                // therefore named here by hand. An option that was recorded is named first.
                return Fail(text::Format(text::kNotForRevert, {notForRevert_.value_or("--fill")}));
            }
        }
        if (result_.options.repairLabels && notForRevert_ && !result_.options.outputDirectory) {
            return Fail(text::Format(text::kNotForRepair, {*notForRevert_}));
        }
        if (result_.options.outputDirectory) {
            return Batch(std::move(operands));
        }
        if (result_.options.jobs) {
            return Fail(text::kJobsNeedBatch);
        }
        // Reverting and repairing come through here too, so they also need a source and a target.
        if (operands.size() < 2) {
            return Fail(operands.empty() ? text::kMissingOperands : text::kMissingTarget);
        }
        // operands[2] is the first one too many, the one the message names.
        if (operands.size() > 2) {
            return Fail(text::Format(text::kTooManyOperands, {operands[2]}));
        }
        result_.action = Action::Run;
        result_.options.source = operands[0];
        result_.options.target = operands[1];
        return result_;
    }

private:
    // Every operand is a source here, and none is taken as a target: the targets come from the
    // output directory.
    ParsedCommandLine Batch(std::vector<std::string> sources)
    {
        if (sources.empty()) {
            return Fail(text::kMissingSources);
        }
        // One labels file cannot describe several targets, nor restore several results.
        if (result_.options.labelsPath) {
            return Fail(text::kLabelsInBatch);
        }
        if (result_.options.revertLabels) {
            return Fail(text::kRevertInBatch);
        }
        if (result_.options.repairLabels) {
            return Fail(text::kRepairInBatch);
        }
        result_.action = Action::Run;
        result_.options.sources = std::move(sources);
        return result_;
    }

    // Run returns this result directly. The option handlers drop it and rely on done_ to end the
    // loops, so they must do no more work after calling it, or a second failure would replace the
    // first message.
    ParsedCommandLine Fail(const std::string& error)
    {
        result_.action = Action::UsageError;
        result_.error = error;
        done_ = true;
        return result_;
    }

    // An option --revert (and --repair) has no use for, the first one given.
    void NotForRevert(const std::string& option)
    {
        if (!notForRevert_) {
            notForRevert_ = option;
        }
    }

    // Ends parsing without an error. Arguments after this option are not looked at, so a mistake
    // further on goes unreported.
    void Finish(Action action)
    {
        result_.action = action;
        done_ = true;
    }

    // The value of an option: the text after '=' or after the letter, else the next argument.
    std::optional<std::string> Value(const std::string& option,
                                     const std::optional<std::string>& attached)
    {
        // An attached value counts even when it is empty: "--labels=" yields an empty text and
        // does not take the next argument.
        if (attached) {
            return attached;
        }
        if (next_ < args_.size()) {
            // Taken as it stands, even with a leading dash: "--jobs -5" reads "-5" as the value,
            // which Jobs then refuses as out of range.
            return args_[next_++];
        }
        Fail(text::Format(text::kNeedsValue, {option}));
        return std::nullopt;
    }

    void LongOption(const std::string& arg)
    {
        std::string name = arg;
        std::optional<std::string> attached;
        // Only the first '=' splits, so "--labels=a=b.txt" gives the value "a=b.txt".
        if (const auto eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            attached = arg.substr(eq + 1);
        }
        // An option that takes no value has to be listed here as well as below; otherwise
        // "--name=x" would be accepted and its value dropped without a word.
        const bool isFlag = name == "--yes" || name == "--quiet" || name == "--json" ||
                            name == "--help" || name == "--version" || name == "--list-presets" ||
                            name == "--window-defaults" || name == "--keep-chunks";
        if (isFlag && attached) {
            Fail(text::Format(text::kTakesNoValue, {name}));
            return;
        }
        // The names left out either suit a revert or a repair or have checks of their own in Run.
        // Any new option is recorded unless it is added here.
        if (name != "--quiet" && name != "--revert" && name != "--repair" && name != "--fill" &&
            name != "--output-dir" && name != "--jobs") {
            NotForRevert(name);
        }
        if (name == "--yes") {
            result_.options.assumeYes = true;
        } else if (name == "--quiet") {
            result_.options.quiet = true;
        } else if (name == "--json") {
            result_.options.json = true;
        } else if (name == "--window-defaults") {
            result_.options.windowDefaults = true;
        } else if (name == "--keep-chunks") {
            result_.options.keepChunks = true;
        } else if (name == "--help") {
            Finish(Action::Help);
        } else if (name == "--version") {
            Finish(Action::Version);
        } else if (name == "--list-presets") {
            Finish(Action::ListPresets);
        } else if (name == "--preset") {
            // Only the name is stored. ResolvePasses reads options.preset, which the parser does
            // not set.
            if (auto value = Value(name, attached)) {
                if (value->empty()) {
                    Fail(text::kPresetNeedsName);
                } else {
                    result_.options.presetName = *value;
                }
            }
        } else if (name == "--passes") {
            if (auto value = Value(name, attached)) {
                PassCount(name, *value);
            }
        } else if (name == "--pass1" || name == "--pass2" || name == "--pass3") {
            if (auto value = Value(name, attached)) {
                // The last digit becomes an index from 0: for "--pass2", '2' - '1' is 1.
                PassOption(name, name.back() - '1', *value);
            }
        } else if (name == "--temp-dir") {
            if (auto value = Value(name, attached)) {
                result_.options.tempDirectory = *value;
            }
        } else if (name == "--output-dir") {
            if (auto value = Value(name, attached)) {
                OutputDirectory(*value);
            }
        } else if (name == "--jobs") {
            if (auto value = Value(name, attached)) {
                Jobs(name, *value);
            }
        } else if (name == "--thumps" || name == "--crackle") {
            // The strength only attached: a bare option must not take the next argument.
            Strength(name,
                     attached.value_or(std::to_string(engine::RestorationPasses::kDefault)),
                     name == "--thumps" ? result_.options.restoration.ThumpStrength
                                        : result_.options.restoration.CrackleStrength);
        } else if (name == "--labels") {
            FileOption(name, attached, text::kLabelsNeedName, result_.options.labelsPath);
        } else if (name == "--revert") {
            FileOption(name, attached, text::kRevertNeedsName, result_.options.revertLabels);
        } else if (name == "--repair") {
            FileOption(name, attached, text::kRepairNeedsName, result_.options.repairLabels);
        } else if (name == "--fill") {
            if (auto value = Value(name, attached)) {
                Fill(name, *value);
            }
        } else {
            Fail(text::Format(text::kUnknownOption, {name}));
        }
    }

    void Fill(const std::string& name, const std::string& value)
    {
        if (value == "model") {
            result_.options.fill = review::Fill::Model;
        } else if (value == "line") {
            result_.options.fill = review::Fill::Line;
        } else {
            Fail(text::Format(text::kBadFill, {name, value}));
            return;
        }
        // Jobs read the choice from the restoration settings. The optional fill stays beside it
        // because Run needs to know whether the option was given at all.
        result_.options.restoration.ModelFill = result_.options.fill == review::Fill::Model;
    }

    // An option whose value names a file, which an empty text cannot; emptyMessage says so.
    void FileOption(const std::string& name,
                    const std::optional<std::string>& attached,
                    const char* emptyMessage,
                    std::optional<std::string>& into)
    {
        if (auto value = Value(name, attached)) {
            if (value->empty()) {
                Fail(emptyMessage);
            } else {
                into = *value;
            }
        }
    }

    // A cluster of one-letter options such as -yq or -yn3.
    void ShortOptions(const std::string& arg)
    {
        // Letters are handled from left to right. In "-qh", quiet is set first, and then help ends
        // the loop.
        for (std::size_t i = 1; i < arg.size() && !done_; ++i) {
            // The short forms of options that LongOption records too. -q, -j and -o are left out
            // just as their long forms are.
            if (arg[i] == 'y' || arg[i] == 'n') {
                NotForRevert(std::string{'-', arg[i]});
            }
            switch (arg[i]) {
            case 'y':
                result_.options.assumeYes = true;
                break;
            case 'q':
                result_.options.quiet = true;
                break;
            case 'h':
                Finish(Action::Help);
                break;
            case 'n':
            case 'j':
            case 'o': {
                // The rest of the cluster, if any, is the value.
                const std::string option{'-', arg[i]};
                const std::optional<std::string> attached =
                    i + 1 < arg.size() ? std::optional(arg.substr(i + 1)) : std::nullopt;
                // In "-yn3" the n stands at index 2, so "3" is its value; in "-yn" nothing
                // follows, and the next argument is taken. In "-nq" the value is "q", which
                // PassCount refuses.
                if (auto value = Value(option, attached)) {
                    if (arg[i] == 'n') {
                        PassCount(option, *value);
                    } else if (arg[i] == 'j') {
                        Jobs(option, *value);
                    } else {
                        OutputDirectory(*value);
                    }
                }
                // Leaves the function and not just the switch: the rest of the cluster was the
                // value and must not be read as further letters.
                return;
            }
            default:
                Fail(text::Format(text::kUnknownOption, {std::string("-") + arg[i]}));
                break;
            }
        }
    }

    void PassCount(const std::string& option, const std::string& value)
    {
        const auto n = ParseNumber(value);
        // Compared while still 64 bits wide, so a huge number cannot wrap into the allowed range
        // when it is narrowed below.
        if (!n || *n < 1 || *n > engine::kMaxPasses) {
            Fail(text::Format(text::kBadPassCount, {option, value}));
            return;
        }
        result_.options.passCount = static_cast<int>(*n);
        // Tells a count the user asked for from the one passCount holds anyway.
        result_.options.passCountGiven = true;
    }

    // Both ends of the range are allowed. LongOption passes the default strength as text when none
    // is attached, so it takes the same path as a given one.
    void Strength(const std::string& option, const std::string& value, std::int32_t& into)
    {
        const auto n = ParseNumber(value);
        if (!n || *n < engine::RestorationPasses::kWeakest ||
            *n > engine::RestorationPasses::kStrongest) {
            Fail(text::Format(text::kBadStrength, {option, value}));
            return;
        }
        into = static_cast<std::int32_t>(*n);
    }

    void Jobs(const std::string& option, const std::string& value)
    {
        const auto n = ParseNumber(value);
        if (!n || *n < 1 || *n > kMaxJobs) {
            Fail(text::Format(text::kBadJobs, {option, std::to_string(kMaxJobs), value}));
            return;
        }
        // While this stays empty, a batch uses DefaultJobCount. Run also takes its presence
        // without an output directory as an error.
        result_.options.jobs = static_cast<int>(*n);
    }

    void OutputDirectory(const std::string& value)
    {
        if (value.empty()) {
            Fail(text::kOutputDirNeedsName);
            return;
        }
        result_.options.outputDirectory = value;
    }

    // Reads "shoulders,window,sensitivity" for the pass at index, counted from 0. The pass is
    // stored only after all three fields have been accepted, so a refused value leaves it as it
    // was.
    void PassOption(const std::string& option, int index, const std::string& value)
    {
        std::int32_t fields[3] = {};
        const Range* ranges[3] = {&kShoulders, &kPopWindow, &kSensitivity};
        std::size_t start = 0;
        for (int f = 0; f < 3; ++f) {
            const std::size_t comma = value.find(',', start);
            const bool last = f == 2;
            // The first two fields must be followed by a comma and the third must not. "20,30"
            // fails at the second field, where no comma is left, and "1,2,3,4" at the third, where
            // one still is.
            if (last != (comma == std::string::npos)) {
                Fail(text::Format(text::kBadPassShape, {option, value}));
                return;
            }
            const std::string part = value.substr(start, last ? std::string::npos : comma - start);
            const auto n = ParseNumber(part);
            // An empty field, as in "1,,3", ends here as well and is reported with its field's
            // name.
            if (!n) {
                Fail(text::Format(text::kNotANumber, {option, ranges[f]->name, part}));
                return;
            }
            if (*n < ranges[f]->low || *n > ranges[f]->high) {
                Fail(text::Format(text::kOutOfRange,
                                  {option,
                                   ranges[f]->name,
                                   std::to_string(ranges[f]->low),
                                   std::to_string(ranges[f]->high),
                                   part}));
                return;
            }
            fields[f] = static_cast<std::int32_t>(*n);
            // In the last round comma is npos and this sum wraps to 0, which does no harm because
            // start is not read again.
            start = comma + 1;
        }
        // The braces fill PassParameters by position, so the order of ranges above must match the
        // order of its members.
        result_.options.passes[static_cast<std::size_t>(index)] =
            engine::PassParameters{fields[0], fields[1], fields[2]};
    }

    const std::vector<std::string>& args_;
    std::size_t next_ = 0;
    bool done_ = false;
    // Empty until such an option is seen; Run reads it after the walk to name the option in its
    // message.
    std::optional<std::string> notForRevert_;
    ParsedCommandLine result_;
};

} // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args)
{
    return Parser(args).Run();
}

// Builds the figures in three layers, each over the one before: the defaults for this pass count
// and sample rate, the preset, then the --pass options. All passes are filled in, including those
// beyond passCount.
std::array<engine::PassParameters, engine::kMaxPasses> ResolvePasses(const Options& options,
                                                                     std::int32_t sampleRate)
{
    presets::PresetNumbers numbers = DefaultNumbers(options.passCount, sampleRate);
    if (options.preset) {
        // An entry that yields no numbers leaves the defaults in place.
        numbers = presets::EntryNumbers(*options.preset, sampleRate, numbers).value_or(numbers);
    }
    for (std::size_t i = 0; i < numbers.Passes.size(); ++i) {
        // A --pass option replaces all the figures of its pass. With a preset and only --pass2
        // given, pass 1 keeps the preset's figures.
        if (const auto& given = options.passes[i]) {
            numbers.Passes[i] = *given;
        }
    }
    return numbers.Passes;
}

std::array<bool, engine::kMaxPasses> PassesAtDefaults(const Options& options)
{
    std::array<bool, engine::kMaxPasses> atDefaults{};
    for (std::size_t i = 0; i < atDefaults.size(); ++i) {
        // A preset clears the mark for every pass, even if its numbers happen to equal the
        // defaults.
        atDefaults[i] = !options.passes[i] && !options.preset;
    }
    return atDefaults;
}

std::vector<std::string> IgnoredOptions(const Options& options)
{
    std::vector<std::string> warnings;
    // pass counts from 1, the array from 0. With a pass count of 1 and --pass3 given, the loop
    // starts at 2 and warns about pass 3 alone; with the highest count it does not run.
    for (int pass = options.passCount + 1; pass <= engine::kMaxPasses; ++pass) {
        if (options.passes[static_cast<std::size_t>(pass - 1)]) {
            warnings.push_back(messages::Format(
                options.passCount == 1 ? messages::kIgnoredPassOfOne : messages::kIgnoredPass,
                {std::to_string(pass), std::to_string(options.passCount)}));
        }
    }
    return warnings;
}

std::string HelpText()
{
    // The installed help folder is filled in at run time, so the text names the place this
    // installation uses.
    return messages::Format(messages::kHelp, {platform::InstalledHelpFolder()});
}

} // namespace cli

#include "cli/CommandLine.h"

#include <charconv>

namespace cli {

namespace {

struct Range
{
    const char* name;
    std::int32_t low;
    std::int32_t high;
};

constexpr Range kShoulders{"shoulders", engine::kMinShoulders, engine::kMaxWidth};
constexpr Range kPopWindow{"pop window", engine::kMinPopWindow, engine::kMaxWidth};
constexpr Range kSensitivity{"sensitivity", engine::kMinSensitivity, engine::kSensitivityMax};

// A whole decimal number, sign allowed so that "-5" is reported as out of range, not as text.
std::optional<std::int64_t> ParseNumber(const std::string& text)
{
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') {
        ++first;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (first == last || error != std::errc() || end != last) {
        return std::nullopt;
    }
    return value;
}

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

class Parser
{
public:
    explicit Parser(const std::vector<std::string>& args)
        : args_(args)
    {}

    ParsedCommandLine Run()
    {
        std::vector<std::string> operands;
        bool optionsEnded = false;
        for (next_ = 0; next_ < args_.size() && !done_;) {
            const std::string arg = args_[next_++];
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
        if (done_) {
            return result_;
        }
        if (operands.size() < 2) {
            return Fail(operands.empty() ? "missing SOURCE and TARGET" : "missing TARGET");
        }
        if (operands.size() > 2) {
            return Fail("too many operands, starting with " + Quoted(operands[2]) +
                        "; give one SOURCE and one TARGET");
        }
        result_.action = Action::Run;
        result_.options.source = operands[0];
        result_.options.target = operands[1];
        return result_;
    }

private:
    ParsedCommandLine Fail(const std::string& error)
    {
        result_.action = Action::UsageError;
        result_.error = error;
        done_ = true;
        return result_;
    }

    void Finish(Action action)
    {
        result_.action = action;
        done_ = true;
    }

    // The value of an option: the text after '=' or after the letter, else the next argument.
    std::optional<std::string> Value(const std::string& option,
                                     const std::optional<std::string>& attached)
    {
        if (attached) {
            return attached;
        }
        if (next_ < args_.size()) {
            return args_[next_++];
        }
        Fail("option " + option + " needs a value");
        return std::nullopt;
    }

    void LongOption(const std::string& arg)
    {
        std::string name = arg;
        std::optional<std::string> attached;
        if (const auto eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            attached = arg.substr(eq + 1);
        }
        const bool isFlag = name == "--yes" || name == "--quiet" || name == "--json" ||
                            name == "--help" || name == "--version";
        if (isFlag && attached) {
            Fail("option " + name + " takes no value");
            return;
        }
        if (name == "--yes") {
            result_.options.assumeYes = true;
        } else if (name == "--quiet") {
            result_.options.quiet = true;
        } else if (name == "--json") {
            result_.options.json = true;
        } else if (name == "--help") {
            Finish(Action::Help);
        } else if (name == "--version") {
            Finish(Action::Version);
        } else if (name == "--passes") {
            if (auto value = Value(name, attached)) {
                PassCount(name, *value);
            }
        } else if (name == "--pass1" || name == "--pass2" || name == "--pass3") {
            if (auto value = Value(name, attached)) {
                PassOption(name, name.back() - '1', *value);
            }
        } else if (name == "--temp-dir") {
            if (auto value = Value(name, attached)) {
                result_.options.tempDirectory = *value;
            }
        } else if (name == "--labels") {
            FileOption(name, attached, "a file name", result_.options.labelsPath);
        } else if (name == "--revert") {
            FileOption(name, attached, "a labels file name", result_.options.revertLabels);
        } else {
            Fail("unknown option " + Quoted(name));
        }
    }

    // An option whose value names a file, which an empty text cannot.
    void FileOption(const std::string& name,
                    const std::optional<std::string>& attached,
                    const std::string& what,
                    std::optional<std::string>& into)
    {
        if (auto value = Value(name, attached)) {
            if (value->empty()) {
                Fail("option " + name + " needs " + what);
            } else {
                into = *value;
            }
        }
    }

    // A cluster of one-letter options such as -yq or -yn3.
    void ShortOptions(const std::string& arg)
    {
        for (std::size_t i = 1; i < arg.size() && !done_; ++i) {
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
            case 'n': {
                const std::optional<std::string> attached =
                    i + 1 < arg.size() ? std::optional(arg.substr(i + 1)) : std::nullopt;
                if (auto value = Value("-n", attached)) {
                    PassCount("-n", *value);
                }
                return;
            }
            default:
                Fail("unknown option " + Quoted(std::string("-") + arg[i]));
                break;
            }
        }
    }

    void PassCount(const std::string& option, const std::string& value)
    {
        const auto n = ParseNumber(value);
        if (!n || *n < 1 || *n > engine::kMaxPasses) {
            Fail("option " + option + " must be 1, 2 or 3, not " + Quoted(value));
            return;
        }
        result_.options.passCount = static_cast<int>(*n);
    }

    void PassOption(const std::string& option, int index, const std::string& value)
    {
        std::int32_t fields[3] = {};
        const Range* ranges[3] = {&kShoulders, &kPopWindow, &kSensitivity};
        std::size_t start = 0;
        for (int f = 0; f < 3; ++f) {
            const std::size_t comma = value.find(',', start);
            const bool last = f == 2;
            if (last != (comma == std::string::npos)) {
                Fail("option " + option +
                     " takes shoulders, pop window and sensitivity as three whole numbers "
                     "separated by commas, such as 300,50,80; not " +
                     Quoted(value));
                return;
            }
            const std::string part = value.substr(start, last ? std::string::npos : comma - start);
            const auto n = ParseNumber(part);
            if (!n) {
                Fail("option " + option + ": the " + ranges[f]->name + " " + Quoted(part) +
                     " is not a whole number");
                return;
            }
            if (*n < ranges[f]->low || *n > ranges[f]->high) {
                Fail("option " + option + ": " + ranges[f]->name + " must be " +
                     std::to_string(ranges[f]->low) + " to " + std::to_string(ranges[f]->high) +
                     ", not " + part);
                return;
            }
            fields[f] = static_cast<std::int32_t>(*n);
            start = comma + 1;
        }
        result_.options.passes[static_cast<std::size_t>(index)] =
            engine::PassParameters{fields[0], fields[1], fields[2]};
    }

    const std::vector<std::string>& args_;
    std::size_t next_ = 0;
    bool done_ = false;
    ParsedCommandLine result_;
};

} // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args)
{
    return Parser(args).Run();
}

std::array<engine::PassParameters, engine::kMaxPasses> ResolvePasses(const Options& options,
                                                                     std::int32_t sampleRate)
{
    std::array<engine::PassParameters, engine::kMaxPasses> passes{};
    for (int i = 0; i < engine::kMaxPasses; ++i) {
        const auto& given = options.passes[static_cast<std::size_t>(i)];
        passes[static_cast<std::size_t>(i)] =
            given ? *given : *engine::DefaultPassParameters(i + 1, sampleRate);
    }
    return passes;
}

std::string HelpText()
{
    return "Usage: tamrel-cli [options] SOURCE TARGET\n"
           "       tamrel-cli --revert LABELS SOURCE RESULT\n"
           "Removes clicks and pops from a 16-bit stereo PCM WAV file SOURCE and writes the\n"
           "repaired audio to TARGET.\n"
           "\n"
           "Options:\n"
           "  -n, --passes N     number of filter passes, 1 to 3 (default 2)\n"
           "  --pass1 H,W,S      shoulders, pop window and sensitivity of pass 1\n"
           "  --pass2 H,W,S      the same for pass 2\n"
           "  --pass3 H,W,S      the same for pass 3\n"
           "                     H 5..32767 and W 2..32767 sample frames, S 10..100; a pass\n"
           "                     not given uses the defaults for the source's sample rate\n"
           "                     (300,50,80 / 60,20,65 / 20,6,65 at 44100 Hz)\n"
           "  --temp-dir DIR     directory for the temporary files (default: $TMP, $TMPDIR\n"
           "                     or /tmp)\n"
           "  -y, --yes          agree to overwrite the source when TARGET names it\n"
           "  -q, --quiet        no progress display and no summary\n"
           "  --json             print the outcome as one JSON object on standard output\n"
           "  --labels FILE      write every repaired span as a label track (start, end and\n"
           "                     label, tab-separated, times in seconds)\n"
           "  --revert LABELS    run no job: restore in RESULT, from SOURCE, the spans that\n"
           "                     the labels file LABELS lists (as --labels writes them)\n"
           "  -h, --help         show this help and exit\n"
           "  --version          show the version and exit\n"
           "\n"
           "Exit status: 0 complete, 1 error, 2 aborted (Ctrl-C, or overwrite declined),\n"
           "64 usage error.\n";
}

} // namespace cli

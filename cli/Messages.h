#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Every text the command-line tool itself prints, in one place; the job's own messages stand in
// engine/Messages.h. Each "%s" is filled in by Format, in order.
namespace cli::messages {

// Starts every line on standard error, the job's messages and the tool's own alike.
inline constexpr const char* kPrefix = "tamrel-cli: ";

// Usage errors, each printed after kPrefix and followed by kTryHelp.
inline constexpr const char* kTryHelp = "Try 'tamrel-cli --help' for more information.";
inline constexpr const char* kMissingOperands = "missing SOURCE and TARGET";
inline constexpr const char* kMissingTarget = "missing TARGET";
inline constexpr const char* kTooManyOperands =
    "too many operands, starting with '%s'; give one SOURCE and one TARGET";
inline constexpr const char* kNeedsValue = "option %s needs a value";
inline constexpr const char* kTakesNoValue = "option %s takes no value";
inline constexpr const char* kLabelsNeedName = "option --labels needs a file name";
inline constexpr const char* kRevertNeedsName = "option --revert needs a labels file name";
inline constexpr const char* kUnknownOption = "unknown option '%s'";
inline constexpr const char* kBadPassCount = "option %s must be 1, 2 or 3, not '%s'";
inline constexpr const char* kBadPassShape =
    "option %s takes shoulders, pop window and sensitivity as three whole numbers separated by "
    "commas, such as 300,50,80; not '%s'";
inline constexpr const char* kNotANumber = "option %s: the %s '%s' is not a whole number";
inline constexpr const char* kOutOfRange = "option %s: %s must be %s to %s, not %s";
inline constexpr const char* kShoulders = "shoulders";
inline constexpr const char* kPopWindow = "pop window";
inline constexpr const char* kSensitivity = "sensitivity";

// The overwrite question on standard error.
inline constexpr const char* kAnswerChoices = " [y/N] ";
inline constexpr const char* kNobodyToAsk =
    " [y/N] no: standard input is not a terminal (-y agrees)";

// The labels file, each printed after kPrefix.
inline constexpr const char* kCantCreateLabels = "can't create the labels file \"%s\": %s";
inline constexpr const char* kLabelsNameSource = "--labels names the source \"%s\"";
inline constexpr const char* kLabelsNameTarget = "--labels names the target \"%s\"";
inline constexpr const char* kLabelsOnJsonOutput =
    "--labels names standard output, where --json writes";
inline constexpr const char* kDanglingLink = "it is a symbolic link that leads nowhere";
inline constexpr const char* kLabelsWriteFailed = "error writing the labels file \"%s\": %s";

// The summary on standard output.
inline constexpr const char* kCompleteSummary =
    "Complete: %s found in the left channel, %s in the right.";
inline constexpr const char* kAbortedSummary = "Aborted: the target was not written.";
inline constexpr const char* kErrorSummary = "Error: the target was not written.";
inline constexpr const char* kPassSummary = "  pass %s (%s,%s,%s): %s frames, %s left, %s right";
inline constexpr const char* kOnePop = " pop";
inline constexpr const char* kPops = " pops";

// Warnings in the summary and the JSON report.
inline constexpr const char* kIgnoredPass = "--pass%s is ignored: the job runs %s passes";
inline constexpr const char* kIgnoredPassOfOne = "--pass%s is ignored: the job runs %s pass";
inline constexpr const char* kShortSource = "the source's header promised %s, the file holds %s";
inline constexpr const char* kOneFrame = " frame";
inline constexpr const char* kFrames = " frames";
inline constexpr const char* kWarning = "Warning: ";

// "%s" is the folder the help pages are installed in.
inline constexpr const char* kHelp =
    "Usage: tamrel-cli [options] SOURCE TARGET\n"
    "       tamrel-cli --revert LABELS SOURCE RESULT\n"
    "Removes clicks and pops from a PCM WAV file SOURCE and writes the repaired\n"
    "audio to TARGET.\n"
    "\n"
    "Supported files: RIFF WAVE files of uncompressed PCM (plain or extensible), 1 or\n"
    "2 channels, 16 or 24 bits per sample, at any sample rate above 0 Hz; the name\n"
    "must contain \".wav\" in any letter case. 8- or 32-bit, floating-point,\n"
    "compressed, surround and RF64 files are refused with the reason. TARGET is\n"
    "written as a new regular file in the source's format.\n"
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
    "                     label, tab-separated, times in seconds); FILE is replaced\n"
    "                     only when the job completes, '-' is standard output\n"
    "  --revert LABELS    run no job: restore in RESULT, from SOURCE, the spans that\n"
    "                     the labels file LABELS lists (as --labels writes them)\n"
    "  -h, --help         show this help and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "Exit status: 0 complete, 1 error, 2 aborted (Ctrl-C, or overwrite declined),\n"
    "64 usage error.\n"
    "\n"
    "The help pages (the parameters, the messages and what to do about each) are\n"
    "installed with the window, starting at\n"
    "  %s/index.html\n";

// The text with each "%s" replaced by the next of values; a "%s" beyond them stays.
inline std::string Format(std::string_view text, std::initializer_list<std::string_view> values)
{
    std::string out;
    auto value = values.begin();
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t hole = text.find("%s", at);
        if (hole == std::string_view::npos || value == values.end()) {
            out.append(text.substr(at));
            break;
        }
        out.append(text.substr(at, hole - at)).append(*value++);
        at = hole + 2;
    }
    return out;
}

} // namespace cli::messages

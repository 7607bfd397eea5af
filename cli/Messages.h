// SPDX-License-Identifier: GPL-3.0-or-later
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
inline constexpr const char* kRepairNeedsName = "option --repair needs a labels file name";
inline constexpr const char* kUnknownOption = "unknown option '%s'";
inline constexpr const char* kBadPassCount = "option %s must be 1, 2 or 3, not '%s'";
inline constexpr const char* kBadPassShape =
    "option %s takes shoulders, pop window and sensitivity as three whole numbers separated by "
    "commas, such as 300,50,80; not '%s'";
inline constexpr const char* kNotANumber = "option %s: the %s '%s' is not a whole number";
inline constexpr const char* kOutOfRange = "option %s: %s must be %s to %s, not %s";
inline constexpr const char* kPresetNeedsName = "option --preset needs a preset name";
// "%s": the name given, then every preset's kQuotedName, separated by ", ".
inline constexpr const char* kUnknownPreset =
    "unknown preset '%s'; the presets are %s (see --list-presets)";
inline constexpr const char* kQuotedName = "'%s'";
inline constexpr const char* kDefaultsOrPreset =
    "--window-defaults and --preset both say what to start from; give one of them";
inline constexpr const char* kMissingSources = "missing SOURCE: -o DIR needs one or more sources";
inline constexpr const char* kJobsNeedBatch =
    "option -j runs several files at once; it needs -o DIR";
inline constexpr const char* kBadJobs = "option %s must be a whole number from 1 to %s, not '%s'";
inline constexpr const char* kBadStrength = "option %s takes a strength from 1 to 10, not '%s'";
inline constexpr const char* kOutputDirNeedsName = "option -o needs a folder name";
inline constexpr const char* kLabelsInBatch =
    "--labels writes the labels of one job; it can't be used with -o DIR";
inline constexpr const char* kRevertInBatch =
    "--revert restores the spans of one result; it can't be used with -o DIR";
inline constexpr const char* kRepairInBatch =
    "--repair redraws the spans of one source; it can't be used with -o DIR";
inline constexpr const char* kNotForRevert =
    "option %s has no use with --revert, which runs no job and takes only -q";
inline constexpr const char* kNotForRepair =
    "option %s has no use with --repair, which runs no job and takes only -q and --fill";
inline constexpr const char* kBadFill = "option %s takes 'model' or 'line', not '%s'";
inline constexpr const char* kRevertAndRepair = "--revert and --repair can't be used together";
inline constexpr const char* kShoulders = "shoulders";
inline constexpr const char* kPopWindow = "pop window";
inline constexpr const char* kSensitivity = "sensitivity";

// Why a batch cannot run as given, each printed after kPrefix and followed by kTryHelp.
inline constexpr const char* kBatchNoFileName = "the source '%s' names no file";
inline constexpr const char* kBatchSameName =
    "the sources '%s' and '%s' would both be cleaned into '%s'; run them in separate batches "
    "or rename one";
inline constexpr const char* kBatchTargetIsAnotherSource =
    "the source '%s' would be cleaned into '%s', which is the source '%s'";

// A batch, each line on standard error after kPrefix.
inline constexpr const char* kBatchNotAFolder = "the output folder \"%s\" is not a folder";
inline constexpr const char* kBatchCantMakeFolder = "can't make the output folder \"%s\": %s";
// After kPrefix and the source's name.
inline constexpr const char* kBatchTargetIsSource =
    "the target \"%s\" is this source itself; -y allows writing over it";

// A batch's report on standard output: after each file's name, its outcome line (the first line
// of its summary); then the total.
inline constexpr const char* kBatchFileLine = "%s: %s";
inline constexpr const char* kBatchFileWarning = "%s: Warning: %s";
// The last "%s": the pops of the completed files, as kStereoPops, kMonoPops or, when the batch
// holds files of both kinds, kMixedPops.
inline constexpr const char* kBatchTotal =
    "Total: %s: %s complete, %s failed, %s aborted, %s not started; %s";
inline constexpr const char* kOneFile = " file";
inline constexpr const char* kFiles = " files";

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

// --revert: its own refusals, each printed after kPrefix (the take-back's own stand in
// review/Messages.h), and its summary on standard output.
inline constexpr const char* kCantReadLabels = "can't read the labels file \"%s\"";
// The second "%s" is the reason from the labels parser: "line N: ...".
inline constexpr const char* kBadLabels = "the labels file \"%s\", %s";
inline constexpr const char* kRevertFolderRefuses =
    "Could not write \"%s\": no new file can be made in its folder (%s); it was not changed.";
inline constexpr const char* kRestored = "Restored %s%s from the source.";
inline constexpr const char* kOneSpan = " span";
inline constexpr const char* kSpans = " spans";

// The summary on standard output. "%s": the pops, as kStereoPops or kMonoPops.
inline constexpr const char* kCompleteSummary = "Complete: %s";
inline constexpr const char* kStereoPops = "%s found in the left channel, %s in the right.";
inline constexpr const char* kMonoPops = "%s found in the mono channel.";
inline constexpr const char* kMixedPops =
    "%s found in the left channel and %s in the right of the stereo files, %s in the mono "
    "files.";
inline constexpr const char* kAbortedSummary = "Aborted: the target was not written.";
inline constexpr const char* kErrorSummary = "Error: the target was not written.";
// What the passes not given start from: the second line of the summary after two blanks, the
// first line of a batch's report after kBatchFrom.
inline constexpr const char* kFromPreset = "from the preset \"%s\"";
inline constexpr const char* kFromDefaultPreset =
    "from the preset \"%s\", the tool's default (--window-defaults for the window's)";
inline constexpr const char* kFromWindowDefaults =
    "from the window's defaults for the source's sample rate";
inline constexpr const char* kBatchFrom = "All files: %s";
// The last "%s": the pass's pops, as kPassStereoPops or, for a mono source, one count.
inline constexpr const char* kPassSummary = "  pass %s (%s,%s,%s): %s frames, %s";
// A model-based pass's line: its name (as its labels give it) and strength.
inline constexpr const char* kModelPassSummary = "  %s (strength %s): %s frames, %s";
// The model fill's line: its frames and the spans it redrew (runs of samples it changed), as
// kSpansRedrawn in kPassStereoPops, or kSpansRedrawn alone for a mono source.
inline constexpr const char* kModelFillSummary = "  model fill: %s frames, %s";
inline constexpr const char* kSpansRedrawn = "%s redrawn";
inline constexpr const char* kPassStereoPops = "%s left, %s right";
inline constexpr const char* kOnePop = " pop";
inline constexpr const char* kPops = " pops";

// --list-presets on standard output, one kListedPreset line per preset: the name, its kind, the
// pass count, the three passes (a pass beyond the count as kListedUnusedPass) and the model-based
// passes' strengths (kListedPassOff for one that is off).
inline constexpr const char* kListedPreset = "%s\t%s\t%s\t%s\t%s\n";
inline constexpr const char* kSuggestedPreset = "suggested";
inline constexpr const char* kUserPreset = "user";
inline constexpr const char* kOnePass = "%s pass";
inline constexpr const char* kPasses = "%s passes";
inline constexpr const char* kListedPass = "%s,%s,%s";
inline constexpr const char* kListedUnusedPass = "[%s]";
inline constexpr const char* kListedRestoration = "thumps %s, crackle %s";
inline constexpr const char* kListedModelFill = ", model fill";
inline constexpr const char* kListedPassOff = "off";

// The window's settings file, read for --preset and --list-presets: a line on standard error
// after kPrefix and kWarning. "%s": the file, the line's number, one of the reasons below.
inline constexpr const char* kSettingsDamaged =
    "the settings file \"%s\" is damaged at line %s (%s): only the lines before it were read, "
    "and the file was left as it is";
inline constexpr const char* kNotUtf8 = "bytes that are not UTF-8 text";
inline constexpr const char* kControlCharacter = "a control character";
inline constexpr const char* kBadHeader = "a section header that is not closed by ']'";
inline constexpr const char* kNoEquals = "a line that is no \"name=value\"";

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
    "       tamrel-cli [options] -o DIR SOURCE...\n"
    "       tamrel-cli --revert LABELS SOURCE RESULT\n"
    "       tamrel-cli --repair LABELS SOURCE TARGET\n"
    "Removes clicks and pops from a PCM WAV or FLAC file SOURCE and writes the\n"
    "repaired audio to TARGET; with -o, cleans each SOURCE into the folder DIR under\n"
    "its own file name.\n"
    "\n"
    "Supported files: RIFF WAVE files of uncompressed PCM (plain or extensible), 1 or\n"
    "2 channels, 16 or 24 bits per sample, or of 32-bit floating point, at any\n"
    "sample rate above 0 Hz, also as RF64 or BW64 with their ds64 chunk; the name\n"
    "must contain \".wav\" in any letter case. 8- or 32-bit integer, 64-bit\n"
    "floating-point, compressed and surround files, and files of more than\n"
    "4294967294 sample frames, are refused with the reason. TARGET is written as a\n"
    "new regular file in the source's format (RF64 past 4 GiB, a fact chunk for\n"
    "floating point); the source's other chunks only with --keep-chunks.\n"
    "FLAC files of 1 or 2 channels, 16 or 24 bits, are read whatever their name (by\n"
    "their signature); a TARGET whose name ends in .flac, in any letter case, is\n"
    "written as FLAC (with its MD5 signature, and a FLAC source's comments and\n"
    "pictures), holding the samples a WAV target would. A damaged FLAC source (a\n"
    "wrong checksum or MD5 signature, a file cut short) is refused with the reason.\n"
    "\n"
    "Options:\n"
    "  -n, --passes N     number of filter passes, 1 to 3 (default: the preset's\n"
    "                     pass count; 2 with --window-defaults)\n"
    "  --pass1 H,W,S      shoulders, pop window and sensitivity of pass 1\n"
    "  --pass2 H,W,S      the same for pass 2\n"
    "  --pass3 H,W,S      the same for pass 3\n"
    "                     H 5..32767 and W 2..32767 sample frames, S 10..100; a pass\n"
    "                     not given takes the preset's values\n"
    "  --preset NAME      start from a preset: \"Suggested: clicks\", \"Suggested:\n"
    "                     crackle\", \"Suggested: worn record\" or one saved in the\n"
    "                     window, named in any letter case (a saved one before a\n"
    "                     suggested one of its name); the widths of a suggested one\n"
    "                     follow the sample rate. It also runs the thump and crackle\n"
    "                     passes it holds, unless asked for with their own strength,\n"
    "                     and its fill, unless --fill gives one.\n"
    "                     Without --preset: \"Suggested: clicks\", measured on real\n"
    "                     recordings (3 passes, 150,5,40 / 150,8,45 / 50,3,20 at\n"
    "                     44100 Hz)\n"
    "  --window-defaults  start from the window's Defaults instead (also --preset\n"
    "                     Defaults): 2 passes of the defaults for the source's\n"
    "                     sample rate (300,50,80 / 60,20,65 / 20,6,65 at 44100 Hz)\n"
    "  --list-presets     list the presets and their values at 44100 Hz, and exit\n"
    "  --crackle[=S]      remove crackle (impulses of 1 to 3 samples, hundreds a\n"
    "                     second on a worn record) against a model of the music, S\n"
    "                     from 1 (only the clearest) to 10 (faint ones too), default\n"
    "                     5; crackle, then thumps, run before the filter passes\n"
    "  --thumps[=S]       remove thumps (wide pops: a sharp onset and a swing\n"
    "                     of up to 8 ms that dies away), strength S from 1 (only the\n"
    "                     loudest, plainest) to 10 (quieter, less certain ones too),\n"
    "                     default 5; each step is 3 dB on the loudness it needs\n"
    "  --temp-dir DIR     directory for the temporary files (default: $TMP, $TMPDIR\n"
    "                     or /tmp)\n"
    "  --keep-chunks      keep the source's other chunks (LIST, bext, iXML, cue ,\n"
    "                     smpl and any other) in the target, in their order and byte\n"
    "                     for byte; fact and ds64 are written afresh; a FLAC target\n"
    "                     gets the LIST/INFO titles as Vorbis comments\n"
    "  -y, --yes          agree to overwrite the source when TARGET names it\n"
    "  -q, --quiet        no progress display and no summary\n"
    "  --json             print the outcome as one JSON object on standard output\n"
    "                     (a byte of a file name that is not UTF-8 as \\udcXX, XX its\n"
    "                     value, as Python's surrogateescape reads it); a pass's pops\n"
    "                     are \"left\" and \"right\", a mono source's one count \"mono\"\n"
    "  --labels FILE      write every repaired span as a label track (start, end and\n"
    "                     label, tab-separated, times in seconds; the label names the\n"
    "                     pass and the channel: left, right, or mono for a mono\n"
    "                     source); FILE is replaced only when the job completes, '-'\n"
    "                     is standard output\n"
    "  -o, --output-dir DIR\n"
    "                     clean each SOURCE into DIR under its own file name (DIR is\n"
    "                     made, as mkdir -p does, when it is missing); a\n"
    "                     source in DIR is written over only with -y, and two sources\n"
    "                     with one file name refuse the batch (--labels is refused)\n"
    "  -j, --jobs N       with -o, files cleaned at once, 1 to 1024 (default: one per\n"
    "                     processor); one line (or JSON object) per file, then a\n"
    "                     total (the pops of mono files apart from stereo files')\n"
    "  --revert LABELS    run no job: restore, from SOURCE, the spans that the labels\n"
    "                     file LABELS lists (as --labels writes them) in RESULT, an\n"
    "                     existing file it edits in place; of the other options it\n"
    "                     takes only -q\n"
    "  --repair LABELS    run no job: write TARGET as SOURCE with each span LABELS\n"
    "                     lists redrawn as a pass redraws a pop (a straight line from\n"
    "                     the frame before the span to its last frame, the first good\n"
    "                     one); a job's own labels give that job's repairs; of the\n"
    "                     other options it takes only -q and --fill\n"
    "  --fill=model|line  draw the filter passes' repairs, after the last pass, as an\n"
    "                     AR model of the music around each predicts them (model,\n"
    "                     slower; a floating-point source keeps the line) or as\n"
    "                     straight lines (line); default: the preset's fill (model\n"
    "                     in \"Suggested: worn record\"), line with --window-defaults.\n"
    "                     With --repair: how each span is redrawn (model: the line\n"
    "                     where the model has no room, within 48 frames at 44100 Hz\n"
    "                     of the file's start or end or of another span; line, the\n"
    "                     default, whatever the preset)\n"
    "  -h, --help         show this help and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "Exit status: 0 complete, 1 error, 2 aborted (Ctrl-C, or overwrite declined),\n"
    "64 usage error. With -o: 0 when every file completed, 1 when any failed, 2 when\n"
    "the batch was aborted (Ctrl-C stops every running job and starts no new one).\n"
    "An abort leaves no temporary file and the target (or RESULT) as it was; a\n"
    "second Ctrl-C ends the tool at once, after removing its temporary files.\n"
    "\n"
    "More machines: GNU parallel hands each file to tamrel-cli on the hosts named,\n"
    "copies it there and the result back, for example\n"
    "  parallel --sshlogin 8/host1,8/host2,: --trc {.}.clean.wav \\\n"
    "      tamrel-cli -q {} {.}.clean.wav ::: album/*.wav\n"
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

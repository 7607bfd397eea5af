// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CommandLine.h"

#include "cli/Console.h"
#include "cli/JobReport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using cli::Action;
using cli::Options;
using engine::PassParameters;

// Starts from default Options, fills in the two operands that most rows use, then applies the
// row's own change. What a row leaves out is therefore expected to keep its default.
Options Expected(const std::function<void(Options&)>& change)
{
    Options o;
    o.source = "in.wav";
    o.target = "out.wav";
    // The change runs last so that a row can replace the operands too, as DoubleDashEndsOptions
    // and LoneDashIsAnOperand do.
    change(o);
    return o;
}

// A batch into "out" of sources (a.wav and b.wav unless given).
Options Batch(const std::function<void(Options&)>& change,
              std::vector<std::string> sources = {"a.wav", "b.wav"})
{
    // source and target stay at their defaults here: with an output folder the operands are
    // expected in sources, even when there is just one, as in BatchOfOne.
    Options o;
    o.outputDirectory = "out";
    o.sources = std::move(sources);
    change(o);
    return o;
}

struct ParseCase
{
    // Becomes part of the test's name, so it must be unique within the table and hold only
    // letters, digits and underscores; GoogleTest refuses other names.
    const char* name;
    // The arguments without the program name, in the order they are typed.
    std::vector<std::string> args;
    Options expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// the type. Without it a failure would show the raw bytes of the row.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

const ParseCase kParseCases[] = {
    {"Defaults", {"in.wav", "out.wav"}, Expected([](Options&) {})},
    {"PassesShort", {"-n", "3", "in.wav", "out.wav"}, Expected([](Options& o) {
         o.passCount = 3;
         // The flag is expected next to the count in the rows that give one, so an explicit count
         // can be told from the default.
         o.passCountGiven = true;
     })},
    {"PassesShortAttached", {"-n1", "in.wav", "out.wav"}, Expected([](Options& o) {
         o.passCount = 1;
         o.passCountGiven = true;
     })},
    {"PassesLongEquals", {"--passes=1", "in.wav", "out.wav"}, Expected([](Options& o) {
         o.passCount = 1;
         o.passCountGiven = true;
     })},
    {"PassesLastWins", {"-n1", "in.wav", "--passes", "3", "out.wav"}, Expected([](Options& o) {
         // Both spellings write the same field, so the later 3 replaces the earlier 1. The operand
         // between them does not end the options.
         o.passCount = 3;
         o.passCountGiven = true;
     })},
    {"Pass1Lowest", {"--pass1", "5,2,10", "in.wav", "out.wav"}, Expected([](Options& o) {
         // The lowest value accepted for each of the three fields; 4, 1 and 9 are refused in
         // kUsageErrors. Option numbers count from 1 and the array from 0, so --pass1 fills
         // passes[0].
         o.passes[0] = PassParameters{5, 2, 10};
     })},
    {"Pass2Highest", {"--pass2=32767,32767,100", "in.wav", "out.wav"}, Expected([](Options& o) {
         // The highest values accepted: 32768 for either width and 101 for the sensitivity are
         // refused in kUsageErrors.
         o.passes[1] = PassParameters{32767, 32767, 100};
     })},
    {"Pass3", {"in.wav", "out.wav", "--pass3", "+20,6,65"}, Expected([](Options& o) {
         // A leading plus sign is accepted, and options may follow the operands.
         o.passes[2] = PassParameters{20, 6, 65};
     })},
    {"TempDir", {"--temp-dir", "/var/x", "in.wav", "out.wav"}, Expected([](Options& o) {
         o.tempDirectory = "/var/x";
     })},
    {"TempDirEmptyMeansSystem", {"--temp-dir=", "in.wav", "out.wav"}, Expected([](Options& o) {
         // An empty value is accepted here, whereas --labels=, --revert=, --preset= and
         // --output-dir= are usage errors.
         o.tempDirectory = "";
     })},
    {"Labels", {"--labels", "l.txt", "in.wav", "out.wav"}, Expected([](Options& o) {
         o.labelsPath = "l.txt";
     })},
    {"Revert", {"--revert", "l.txt", "in.wav", "out.wav"}, Expected([](Options& o) {
         o.revertLabels = "l.txt";
     })},
    {"LongFlags",
     {"--yes", "--quiet", "--json", "--keep-chunks", "in.wav", "out.wav"},
     Expected([](Options& o) { o.assumeYes = o.quiet = o.json = o.keepChunks = true; })},
    {"ShortCluster", {"-yqn1", "in.wav", "out.wav"}, Expected([](Options& o) {
         // In a cluster the letters are read one by one until one takes a value, which is then the
         // rest of the argument: y and q are flags, and n takes "1". A letter with a value must
         // therefore come last.
         o.assumeYes = o.quiet = true;
         o.passCount = 1;
         o.passCountGiven = true;
     })},
    // The name only: the preset is looked up in the settings after parsing.
    {"Preset", {"--preset", "Suggested: clicks", "in.wav", "out.wav"}, Expected([](Options& o) {
         o.presetName = "Suggested: clicks";
     })},
    {"PresetLastWins",
     {"--preset=a", "in.wav", "--preset", "b", "out.wav"},
     Expected([](Options& o) { o.presetName = "b"; })},
    {"DoubleDashEndsOptions", {"--", "-n", "--json"}, Expected([](Options& o) {
         // After the double dash even arguments that look like options are operands, which allows
         // file names that start with a dash.
         o.source = "-n";
         o.target = "--json";
     })},
    {"LoneDashIsAnOperand", {"-", "out.wav"}, Expected([](Options& o) { o.source = "-"; })},
    {"BatchOfOne", {"-o", "out", "in.wav"}, Batch([](Options&) {}, {"in.wav"})},
    {"BatchSourcesAnywhere",
     {"a.wav", "--output-dir=out", "b.wav", "-n1", "c.wav"},
     Batch(
         [](Options& o) {
             // Options may stand between the sources, which keep the order in which they were
             // typed.
             o.passCount = 1;
             o.passCountGiven = true;
         },
         {"a.wav", "b.wav", "c.wav"})},
    {"BatchJobs", {"-j", "4", "-o", "out", "a.wav", "b.wav"}, Batch([](Options& o) {
         o.jobs = 4;
     })},
    {"BatchClusterWithAttachedValues", {"-yj2", "-oout", "a.wav", "b.wav"}, Batch([](Options& o) {
         // Here j ends the cluster with its value 2, and -oout carries its folder name without a
         // space.
         o.assumeYes = true;
         o.jobs = 2;
     })},
    {"BatchJobsLong", {"--jobs=1024", "-o", "out", "a.wav", "b.wav"}, Batch([](Options& o) {
         // 1024 is the highest number of jobs accepted; JobsTooMany covers 1025.
         o.jobs = 1024;
     })},
    // A bare --thumps takes the default strength and leaves the next argument an operand.
    {"Thumps", {"--thumps", "in.wav", "out.wav"}, Expected([](Options& o) {
         // Naming the engine's constant instead of a number keeps this row valid if the default
         // strength changes.
         o.restoration.ThumpStrength = engine::RestorationPasses::kDefault;
     })},
    {"ThumpsStrength", {"in.wav", "--thumps=10", "out.wav"}, Expected([](Options& o) {
         // The strength has to be attached with an equals sign; 10 is the top of the range, and
         // ThumpsEleven covers the next value.
         o.restoration.ThumpStrength = 10;
     })},
    {"Crackle", {"--crackle", "in.wav", "out.wav"}, Expected([](Options& o) {
         o.restoration.CrackleStrength = engine::RestorationPasses::kDefault;
     })},
    {"CrackleStrengthAndThumps",
     {"--crackle=+1", "--thumps=3", "in.wav", "out.wav"},
     Expected([](Options& o) {
         // 1 is the lowest strength, here with a plus sign. The two restoration options are set
         // independently of each other.
         o.restoration.CrackleStrength = 1;
         o.restoration.ThumpStrength = 3;
     })},
};

class ParseTest : public testing::TestWithParam<ParseCase>
{
};

TEST_P(ParseTest, GivesTheOptions)
{
    const auto parsed = cli::ParseCommandLine(GetParam().args);
    // Stops the test if parsing failed, so that the parser's message is shown instead of a
    // misleading difference between options.
    ASSERT_EQ(parsed.action, Action::Run) << parsed.error;
    // Compares the whole object through the equality operator of Options, so a value set by
    // mistake can fail a row that never mentions it.
    EXPECT_EQ(parsed.options, GetParam().expected);
}

// The lambda names each test after its row, giving
// CommandLine/ParseTest.GivesTheOptions/PassesShort rather than a bare index that would shift when
// rows are inserted.
INSTANTIATE_TEST_SUITE_P(CommandLine,
                         ParseTest,
                         testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ActionCase
{
    const char* name;
    std::vector<std::string> args;
    Action action;
};

void PrintTo(const ActionCase& c, std::ostream* os)
{
    *os << c.name;
}

// These rows pin down left-to-right reading. In "-n 9 --help" the 9 is refused before --help is
// reached, so the mistake wins. In "--list-presets a b c" the three operands would be too many for
// a normal run, but the listing has already been chosen.
const ActionCase kActionCases[] = {
    {"HelpShort", {"-h"}, Action::Help},
    {"HelpWithoutOperands", {"--help", "only-one"}, Action::Help},
    {"Version", {"in.wav", "--version"}, Action::Version},
    {"MistakeBeforeHelpIsReported", {"-n", "9", "--help"}, Action::UsageError},
    {"ListPresetsWithoutOperands", {"--list-presets"}, Action::ListPresets},
    {"ListPresetsBeforeAnOperandMistake", {"--list-presets", "a", "b", "c"}, Action::ListPresets},
    {"MistakeBeforeListPresetsIsReported", {"--preset=", "--list-presets"}, Action::UsageError},
};

class ActionTest : public testing::TestWithParam<ActionCase>
{
};

TEST_P(ActionTest, TakesEffectWhereItStands)
{
    EXPECT_EQ(cli::ParseCommandLine(GetParam().args).action, GetParam().action);
}

INSTANTIATE_TEST_SUITE_P(CommandLine,
                         ActionTest,
                         testing::ValuesIn(kActionCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct UsageErrorCase
{
    const char* name;
    std::vector<std::string> args;
    // The start of the expected error, not necessarily the whole text.
    const char* message;
};

void PrintTo(const UsageErrorCase& c, std::ostream* os)
{
    *os << c.name;
}

// Messages mostly name the option as it was typed, so -n and --passes have separate rows, but an
// empty --output-dir= is reported under -o. A cluster such as -yx is blamed on the one unknown
// letter. A number that can be read but is out of range, like -300, gets the range message, while
// the twenty-digit one, too large to be read, is reported as not a whole number.
const UsageErrorCase kUsageErrors[] = {
    {"NoOperands", {}, "missing SOURCE and TARGET"},
    {"NoTarget", {"in.wav"}, "missing TARGET"},
    {"ThreeOperands", {"a.wav", "b.wav", "c.wav"}, "too many operands, starting with 'c.wav'"},
    {"UnknownLong", {"--frobnicate", "a", "b"}, "unknown option '--frobnicate'"},
    {"UnknownShort", {"-yx", "a", "b"}, "unknown option '-x'"},
    {"PassesZero", {"-n", "0", "a", "b"}, "option -n must be 1, 2 or 3, not '0'"},
    {"PassesFour", {"--passes=4", "a", "b"}, "option --passes must be 1, 2 or 3, not '4'"},
    {"PassesText", {"-ntwo", "a", "b"}, "option -n must be 1, 2 or 3, not 'two'"},
    {"PassesWithoutValue", {"a", "b", "-n"}, "option -n needs a value"},
    {"PresetWithoutValue", {"a", "b", "--preset"}, "option --preset needs a value"},
    {"PresetEmpty", {"--preset=", "a", "b"}, "option --preset needs a preset name"},
    {"ListPresetsWithValue", {"--list-presets=x"}, "option --list-presets takes no value"},
    {"Pass1WithoutValue", {"a", "b", "--pass1"}, "option --pass1 needs a value"},
    {"ShouldersLow",
     {"--pass1", "4,50,80", "a", "b"},
     "option --pass1: shoulders must be 5 to 32767, not 4"},
    {"ShouldersHigh",
     {"--pass1", "32768,50,80", "a", "b"},
     "option --pass1: shoulders must be 5 to 32767, not 32768"},
    {"PopWindowLow",
     {"--pass2", "300,1,80", "a", "b"},
     "option --pass2: pop window must be 2 to 32767, not 1"},
    {"PopWindowHigh",
     {"--pass2", "300,32768,80", "a", "b"},
     "option --pass2: pop window must be 2 to 32767, not 32768"},
    {"SensitivityLow",
     {"--pass3", "300,50,9", "a", "b"},
     "option --pass3: sensitivity must be 10 to 100, not 9"},
    {"SensitivityHigh",
     {"--pass3", "300,50,101", "a", "b"},
     "option --pass3: sensitivity must be 10 to 100, not 101"},
    {"NegativeWidth",
     {"--pass1=-300,50,80", "a", "b"},
     "option --pass1: shoulders must be 5 to 32767, not -300"},
    {"TwoFields",
     {"--pass1", "300,50", "a", "b"},
     "option --pass1 takes shoulders, pop window and sensitivity as three whole numbers"},
    {"FourFields",
     {"--pass1", "300,50,80,1", "a", "b"},
     "option --pass1 takes shoulders, pop window and sensitivity as three whole numbers"},
    {"FieldNotANumber",
     {"--pass1", "300,5x,80", "a", "b"},
     "option --pass1: the pop window '5x' is not a whole number"},
    {"EmptyField",
     {"--pass1", "300,,80", "a", "b"},
     "option --pass1: the pop window '' is not a whole number"},
    {"FieldOverflows",
     {"--pass1", "99999999999999999999,50,80", "a", "b"},
     "option --pass1: the shoulders '99999999999999999999' is not a whole number"},
    {"FlagWithValue", {"--yes=1", "a", "b"}, "option --yes takes no value"},
    {"EmptyLabels", {"--labels=", "a", "b"}, "option --labels needs a file name"},
    {"BatchWithoutSources", {"-o", "out"}, "missing SOURCE: -o DIR needs one or more sources"},
    {"BatchWithoutFolder", {"a.wav", "-o"}, "option -o needs a value"},
    {"BatchIntoEmptyName", {"--output-dir=", "a.wav"}, "option -o needs a folder name"},
    {"JobsWithoutBatch",
     {"-j", "2", "a.wav", "b.wav"},
     "option -j runs several files at once; it needs -o DIR"},
    {"JobsZero",
     {"-j0", "-o", "out", "a"},
     "option -j must be a whole number from 1 to 1024, not '0'"},
    {"JobsTooMany",
     {"--jobs", "1025", "-o", "out", "a"},
     "option --jobs must be a whole number from 1 to 1024, not '1025'"},
    {"JobsText", {"-j", "all", "-o", "out", "a"}, "option -j must be a whole number"},
    {"LabelsInBatch",
     {"--labels", "l.txt", "-o", "out", "a"},
     "--labels writes the labels of one job; it can't be used with -o DIR"},
    {"RevertInBatch",
     {"--revert", "l.txt", "-o", "out", "a"},
     "--revert restores the spans of one result; it can't be used with -o DIR"},
    {"EmptyRevert", {"--revert=", "a", "b"}, "option --revert needs a labels file name"},
    {"RevertWithoutValue", {"a", "b", "--revert"}, "option --revert needs a value"},
    {"ThumpsZero",
     {"--thumps=0", "a", "b"},
     "option --thumps takes a strength from 1 to 10, not '0'"},
    {"ThumpsEleven",
     {"--thumps=11", "a", "b"},
     "option --thumps takes a strength from 1 to 10, not '11'"},
    {"ThumpsText",
     {"--thumps=hard", "a", "b"},
     "option --thumps takes a strength from 1 to 10, not 'hard'"},
    {"CrackleEleven",
     {"--crackle=11", "a", "b"},
     "option --crackle takes a strength from 1 to 10, not '11'"},
    {"CrackleNegative",
     {"--crackle=-5", "a", "b"},
     "option --crackle takes a strength from 1 to 10, not '-5'"},
    {"ThumpsEmpty",
     {"--thumps=", "a", "b"},
     "option --thumps takes a strength from 1 to 10, not ''"},
};

class UsageErrorTest : public testing::TestWithParam<UsageErrorCase>
{
};

TEST_P(UsageErrorTest, SaysWhatIsWrong)
{
    const auto parsed = cli::ParseCommandLine(GetParam().args);
    // The error text is only worth comparing once parsing has been refused, so a wrong action ends
    // the test here.
    ASSERT_EQ(parsed.action, Action::UsageError);
    // Cuts the error to the length of the expected text, so a row may give just the beginning:
    // JobsText stops before the range. If the error is shorter, substr returns all of it and the
    // comparison fails as it should.
    EXPECT_EQ(parsed.error.substr(0, std::string(GetParam().message).size()), GetParam().message)
        << parsed.error;
}

INSTANTIATE_TEST_SUITE_P(CommandLine,
                         UsageErrorTest,
                         testing::ValuesIn(kUsageErrors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ResolvePasses, GivenPassesStayAndTheOthersFollowTheSampleRate)
{
    // Only the second pass is given by the user; the first and third are left for ResolvePasses to
    // fill in.
    Options o = Expected([](Options& o) { o.passes[1] = PassParameters{7, 5, 11}; });
    const auto at44100 = cli::ResolvePasses(o, 44100);
    EXPECT_EQ(at44100[0], (PassParameters{300, 50, 80}));
    EXPECT_EQ(at44100[1], (PassParameters{7, 5, 11}));
    EXPECT_EQ(at44100[2], (PassParameters{20, 6, 65}));
    const auto at96000 = cli::ResolvePasses(o, 96000);
    // The widths grow with the sample rate and the sensitivity stays. 300 * 96000 / 44100 is
    // 653.06, giving 653; 50 becomes 108.84, giving 108, so the fraction is cut off, not rounded.
    EXPECT_EQ(at96000[0], (PassParameters{653, 108, 80}));
    // Given values are taken as they stand at any rate; scaled, the 7 would have become 15.
    EXPECT_EQ(at96000[1], (PassParameters{7, 5, 11}));
    // Again cut off: 20 becomes 43.54 and then 43, and 6 becomes 13.06 and then 13.
    EXPECT_EQ(at96000[2], (PassParameters{43, 13, 65}));
}

struct OneLineCase
{
    const char* name;
    const char* text;
    const char* line;
};

void PrintTo(const OneLineCase& c, std::ostream* os)
{
    *os << c.name;
}

// A run of line breaks and carriage returns becomes one space, so "\n\n\r" does not leave three.
// Breaks at either end vanish, along with the blank after a leading one, but double blanks within
// a line are kept.
const OneLineCase kOneLineCases[] = {
    {"Plain", "Can't open file \"A.WAV\".", "Can't open file \"A.WAV\"."},
    {"BreakAndCarriageReturn",
     "File \"A.WAV\" is not a compatible format.\n\n\rSee Tamrel Help for details.",
     "File \"A.WAV\" is not a compatible format. See Tamrel Help for details."},
    {"LeadingAndTrailingBreaks",
     "\n Error creating file \"/t/x\"\n",
     "Error creating file \"/t/x\""},
    {"BlanksInsideALineStay", "a  b\r\nc", "a  b c"},
};

class OneLineTest : public testing::TestWithParam<OneLineCase>
{
};

TEST_P(OneLineTest, JoinsTheLines)
{
    EXPECT_EQ(cli::OneLine(GetParam().text), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Console,
                         OneLineTest,
                         testing::ValuesIn(kOneLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct LabelCase
{
    const char* name;
    int pass;
    int channel;
    // Frames count from 1, so the span starts at (first - 1) / rate seconds.
    std::uint32_t first;
    // The last frame belongs to the span, which therefore ends at last / rate seconds. A span of
    // one frame still has a length.
    std::uint32_t last;
    std::uint32_t rate;
    int channels;
    // Start, end and text separated by tabs, including the newline that ends the line.
    const char* line;
};

void PrintTo(const LabelCase& c, std::ostream* os)
{
    *os << c.name;
}

// For frame 44101 at 44100 Hz the start is 44100 / 44100 = 1 and the end 44101 / 44100 = 1.000023.
// At 48000 Hz frames 2 to 3 run from 20.83 to 62.5 microseconds, written as 21 and 63.
// PastTwoHours uses the largest 32-bit frame number, where adding one would wrap to 0 and single
// precision would lose the microseconds. Channel 1 is "left" in stereo but "mono" when there is
// one channel.
const LabelCase kLabelCases[] = {
    {"FirstFrameStartsAtZero", 1, 1, 1, 44100, 44100, 2, "0.000000\t1.000000\tpass 1 left\n"},
    {"SpanCoversItsLastFrame", 3, 2, 44101, 44101, 44100, 2, "1.000000\t1.000023\tpass 3 right\n"},
    {"RoundsToTheNearestMicrosecond", 2, 1, 2, 3, 48000, 2, "0.000021\t0.000063\tpass 2 left\n"},
    {"PastTwoHours",
     1,
     2,
     4294967295u,
     4294967295u,
     192000,
     2,
     "22369.621323\t22369.621328\tpass 1 right\n"},
    {"MonoChannel", 2, 1, 44101, 44101, 44100, 1, "1.000000\t1.000023\tpass 2 mono\n"},
};

class LabelLineTest : public testing::TestWithParam<LabelCase>
{
};

TEST_P(LabelLineTest, GivesSecondsOfTheSpan)
{
    const LabelCase& c = GetParam();
    // The arguments are all integers, so two swapped by mistake would still compile; keep them in
    // the order LabelLine expects.
    EXPECT_EQ(cli::LabelLine(c.pass, c.channel, c.first, c.last, c.rate, c.channels), c.line);
}

INSTANTIATE_TEST_SUITE_P(Labels,
                         LabelLineTest,
                         testing::ValuesIn(kLabelCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
// --preset and --list-presets through the built tamrel-cli, with the window's settings file in a
// scratch XDG_CONFIG_HOME.

#include "cli/JobSetup.h"
#include "cli/PresetOption.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What one run of the tool left behind. The exit code starts at -1, which none of the tests
// expects, so an unfilled outcome can't pass for a success.
struct Outcome
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Every test gets a fresh folder with its own settings folder and temporary folder, and
// XDG_CONFIG_HOME points into it while the test runs. The tool started by Tool() inherits that
// variable and so reads the test's settings file, not the one of the user running the tests.
class PresetToolTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp needs the six X's at the end and writes the real name over them, so the pattern
        // must be a writable string and dir_ can be set only after the call.
        std::string pattern = (fs::temp_directory_path() / "tamrel-cli-presets-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // Only the folder is made here. Tamrel.ini itself appears when a test stores presets, so a
        // test can also run with no settings file at all.
        fs::create_directories(dir_ / "config" / "Quorvane");
        fs::create_directory(dir_ / "tmp");
        // The value is copied before setenv, which may invalidate the pointer that getenv gave. An
        // empty optional records that the variable was not set, which differs from being set to an
        // empty text.
        const char* saved = std::getenv("XDG_CONFIG_HOME");
        savedConfigHome_ = saved != nullptr ? std::optional<std::string>(saved) : std::nullopt;
        ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    }

    void TearDown() override
    {
        // A variable that was unset before the test is removed again, not left empty, so later
        // tests in this process see the environment they would have had.
        if (savedConfigHome_) {
            ::setenv("XDG_CONFIG_HOME", savedConfigHome_->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        fs::remove_all(dir_);
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    std::string SettingsPath() const { return Path("config/Quorvane/Tamrel.ini"); }

    // The window's settings file holding these "name=value" lines under [Presets].
    void StorePresets(const std::vector<std::string>& lines) const
    {
        // No lines means no file, not a file with an empty section: this is how the cases "without
        // settings" are made.
        if (lines.empty()) {
            return;
        }
        // Binary mode writes the lines byte for byte.
        std::ofstream file(SettingsPath(), std::ios::binary);
        file << "[Presets]\n";
        for (const std::string& line : lines) {
            file << line << '\n';
        }
    }

    // Writes 20000 frames with one click in the first channel. The rate changes what the header
    // says, not the samples, so runs at different rates differ in the parameters chosen for them
    // and not in the music.
    std::string WriteSource(std::uint32_t rate) const
    {
        const std::string path = Path("source.wav");
        testing_support::WriteFile(path,
                                   testing_support::CanonicalWav(
                                       testing_support::MusicWithClicks(20000, {5000}, {}), rate));
        return path;
    }

    Outcome Tool(std::vector<std::string> args) const
    {
        // The temporary folder goes in front of the test's own options, which keeps working files
        // inside the folder that TearDown removes.
        args.insert(args.begin(), {"--temp-dir", Path("tmp")});
        testing_support::Child child(TAMREL_CLI, args, dir_.string());
        const testing_support::ChildOutcome ended = child.Wait();
        // A death by signal becomes 128 plus its number, as shells report it: signal 11 gives 139.
        // None of the expected codes 0, 1 and 64 can be mistaken for that.
        return {ended.signal != 0 ? 128 + ended.signal : ended.exitCode, ended.out, ended.err};
    }

    fs::path dir_;
    std::optional<std::string> savedConfigHome_;
};

// The "H,W,S" of every pass the summary reports.
std::vector<std::string> SummaryPasses(const std::string& out)
{
    // Static because the iterators keep a pointer to the expression, and so that it is built once.
    // A match starts with the line break before its line and ends at the colon, so it leaves the
    // next line's break in place and passes on neighbouring lines are all found.
    static const std::regex line(R"(\n  pass [123] \((\d+,\d+,\d+)\): )");
    std::vector<std::string> passes;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator();
         ++it) {
        passes.push_back((*it)[1]);
    }
    return passes;
}

// One run of the tool and all that is expected of it. A case that is refused has no passes, and
// its err holds the complete text of standard error.
struct RunCase
{
    const char* name;
    std::vector<std::string> stored; // "name=value" lines of [Presets]
    std::uint32_t rate;
    std::vector<std::string> options;
    // 0 for a finished job, 64 for a command line that is refused, 1 for a job that fails.
    int exitCode;
    std::vector<std::string> passes; // as the summary shows them
    const char* err;
};

// GoogleTest finds this overload through the namespace of its argument and prints the case's name.
// Without it, a failure would show the raw bytes of the struct.
void PrintTo(const RunCase& c, std::ostream* os)
{
    *os << c.name;
}

// The number of passes, then three numbers for each of three passes: "100,20,50", "70,21,66" and
// "30,7,60" in the summary's form.
const std::vector<std::string> kRock{"Rock=3,100,20,50,70,21,66,30,7,60"};

// Suggested presets are given for 44100 Hz and their first two numbers scale with the rate,
// rounded to the nearest: at 48000 Hz 150 becomes 163.3, so 163, and 8 becomes 8.7, so 9. The
// third number stays. Stored presets are taken as they are at any rate. At 10000000 Hz 150 becomes
// about 34014, above the limit of 32767, which is why that case fails in the job (exit code 1) and
// not as a usage error (64).
const RunCase kRuns[] = {
    // The settings are not read for it: a stored preset of its name does not take its place.
    {"NoOptionsStartFromSuggestedClicksScaled",
     {"Suggested: clicks=1,40,3,45"},
     48000,
     {},
     0,
     {"163,5,40", "163,9,45", "54,3,20"},
     ""},
    {"PassOptionsGoOverSuggestedClicks",
     {},
     44100,
     {"-n", "2", "--pass2", "100,10,60"},
     0,
     {"150,5,40", "100,10,60"},
     ""},
    {"WindowDefaultsOfTheRate", {}, 22050, {"--window-defaults"}, 0, {"150,25,80", "30,10,65"}, ""},
    {"PresetDefaultsInAnyCaseIsTheWindowsDefaults",
     {},
     44100,
     {"--preset", "defaults", "-n", "3"},
     0,
     {"300,50,80", "60,20,65", "20,6,65"},
     ""},
    {"WindowDefaultsAndAPresetRefused",
     {},
     44100,
     {"--window-defaults", "--preset", "Suggested: crackle"},
     64,
     {},
     "tamrel-cli: --window-defaults and --preset both say what to start from; give one of them\n"
     "Try 'tamrel-cli --help' for more information.\n"},
    {"SuggestedClicksAt44k",
     {},
     44100,
     {"--preset", "Suggested: clicks"},
     0,
     {"150,5,40", "150,8,45", "50,3,20"},
     ""},
    {"SuggestedClicksScaledTo48k",
     kRock,
     48000,
     {"--preset=Suggested: clicks"},
     0,
     {"163,5,40", "163,9,45", "54,3,20"},
     ""},
    {"SuggestedCrackleAt96kInAnyCase",
     {},
     96000,
     {"--preset", "sUGGESTED: CRACKLE"},
     0,
     {"87,7,45", "65,7,40", "44,7,35"},
     ""},
    {"PassCountGivenWinsOverThePresets",
     {},
     48000,
     {"-n", "1", "--preset", "Suggested: clicks"},
     0,
     {"163,5,40"},
     ""},
    {"GivenPassOverridesThePresets",
     {},
     44100,
     {"--pass2", "100,10,60", "--preset", "Suggested: crackle"},
     0,
     {"40,3,45", "100,10,60", "20,3,35"},
     ""},
    {"StoredPresetNotScaled",
     kRock,
     96000,
     {"--preset", "ROCK"},
     0,
     {"100,20,50", "70,21,66", "30,7,60"},
     ""},
    {"StoredPresetWinsOverASuggestedOneOfItsName",
     {"suggested: CLICKS=1,40,3,45"},
     44100,
     {"--preset", "Suggested: clicks"},
     0,
     {"40,3,45"},
     ""},
    // As the window reads a short text over the parameters in use: here the rate's defaults.
    {"ShortStoredPresetReadOverTheDefaultsOfTheRate",
     {"Short=2,200"},
     22050,
     {"--preset", "short"},
     0,
     {"200,25,80", "30,10,65"},
     ""},
    {"RaisedPassCountUsesThePresetsThirdPass",
     {"Two=2,300,50,80,60,20,65,25,7,70"},
     44100,
     {"--preset", "Two", "-n", "3"},
     0,
     {"300,50,80", "60,20,65", "25,7,70"},
     ""},
    {"UnknownNameListsThePresets",
     kRock,
     44100,
     {"--preset", "Rockabilly"},
     64,
     {},
     "tamrel-cli: unknown preset 'Rockabilly'; the presets are 'Suggested: clicks', "
     "'Suggested: crackle', 'Suggested: worn record', 'Rock' (see --list-presets)\n"
     "Try 'tamrel-cli --help' for more information.\n"},
    {"UnknownNameWithoutSettings",
     {},
     44100,
     {"--preset", "Suggested"},
     64,
     {},
     "tamrel-cli: unknown preset 'Suggested'; the presets are 'Suggested: clicks', "
     "'Suggested: crackle', 'Suggested: worn record' (see --list-presets)\n"
     "Try 'tamrel-cli --help' for more information.\n"},
    {"EmptyName",
     {},
     44100,
     {"--preset="},
     64,
     {},
     "tamrel-cli: option --preset needs a preset name\n"
     "Try 'tamrel-cli --help' for more information.\n"},
    // The preset's widths are no defaults: the job names the parameters, not the rate's defaults.
    {"SuggestedTooWideAtAHugeRate",
     {},
     10000000,
     {"--preset", "Suggested: clicks"},
     1,
     {},
     "tamrel-cli: The parameters of pass 1 are out of range: shoulders must be 5 to 32767, pop "
     "window 2 to 32767 and sensitivity 10 to 100.\n"
     "Error: the target was not written.\n"},
};

class PresetRun : public PresetToolTest, public testing::WithParamInterface<RunCase>
{
};

// Runs one case of kRuns from the settings file to the target. The state of the settings is
// recorded before the run, so that the tool creating, changing or deleting the file would show up
// afterwards.
TEST_P(PresetRun, UsesThePresetsPassesAndLeavesTheSettingsAlone)
{
    const RunCase& c = GetParam();
    StorePresets(c.stored);
    const bool hadSettings = fs::exists(SettingsPath());
    const auto settingsBefore =
        hadSettings ? testing_support::ReadFile(SettingsPath()) : std::vector<std::uint8_t>{};
    std::vector<std::string> args = c.options;
    // The operands go last, behind the options of the case. The target name is new in the test's
    // folder, so its existence afterwards depends on this run alone.
    args.insert(args.end(), {WriteSource(c.rate), Path("out.wav")});
    const Outcome run = Tool(args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(run.err, c.err);
    // For the refused cases this checks that no pass was reported, since the expected list is
    // empty.
    EXPECT_EQ(SummaryPasses(run.out), c.passes) << run.out;
    // The target must exist after a success and must be absent after any failure.
    EXPECT_EQ(fs::exists(Path("out.wav")), c.exitCode == 0);
    // ASSERT and not EXPECT: the comparison below reads the file and makes no sense if it is gone.
    ASSERT_EQ(fs::exists(SettingsPath()), hadSettings) << "the tool never writes the settings";
    if (hadSettings) {
        EXPECT_EQ(testing_support::ReadFile(SettingsPath()), settingsBefore);
    }
}

// The case's name becomes part of the test's name, so names in the table must be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Tool, PresetRun, testing::ValuesIn(kRuns), [](const auto& info) {
    return std::string(info.param.name);
});

// One listing: the presets stored, the arguments, and the complete standard output expected.
struct ListCase
{
    const char* name;
    std::vector<std::string> stored;
    std::vector<std::string> options;
    const char* out;
};

void PrintTo(const ListCase& c, std::ostream* os)
{
    *os << c.name;
}

// A line holds the name, the origin, the number of passes, the parameters and the other repairs,
// separated by tabs. Passes beyond the preset's count stand in square brackets: "Alpha=2,..."
// shows its third pass as [20,6,65]. Numbers missing from a stored text come from the window's
// defaults at 44100 Hz, so "Short=1,200" lists 200,50,80. Names sort without regard to case:
// "Short" comes before "SUGGESTED: crackle", which byte order would reverse.
const ListCase kLists[] = {
    {"OnlySuggestedWithoutSettings",
     {},
     {"--list-presets"},
     "Suggested: clicks\tsuggested\t3 passes\t150,5,40 150,8,45 50,3,20\tthumps off, crackle off\n"
     "Suggested: crackle\tsuggested\t3 passes\t40,3,45 30,3,40 20,3,35\tthumps off, crackle 5\n"
     "Suggested: worn record\tsuggested\t3 passes\t150,5,40 150,8,45 50,3,20\tthumps 7, crackle "
     "2, model fill\n"},
    {"StoredAfterSuggestedAlphabetically",
     {"zed=1,100,20,50,70,21,66,30,7,60", "Alpha=2,300,50,80,60,20,65,20,6,65,0,5,0,5,1"},
     {"--list-presets"},
     "Suggested: clicks\tsuggested\t3 passes\t150,5,40 150,8,45 50,3,20\tthumps off, crackle off\n"
     "Suggested: crackle\tsuggested\t3 passes\t40,3,45 30,3,40 20,3,35\tthumps off, crackle 5\n"
     "Suggested: worn record\tsuggested\t3 passes\t150,5,40 150,8,45 50,3,20\tthumps 7, crackle 2, "
     "model fill\n"
     "Alpha\tuser\t2 passes\t300,50,80 60,20,65 [20,6,65]\tthumps off, crackle off, model fill\n"
     "zed\tuser\t1 pass\t100,20,50 [70,21,66] [30,7,60]\tthumps off, crackle off\n"},
    {"StoredOneOfASuggestedNameListedAsTheUsers",
     {"SUGGESTED: crackle=3,41,3,45,30,3,40,20,3,35", "Short=1,200", "Empty="},
     {"--list-presets"},
     "Suggested: clicks\tsuggested\t3 passes\t150,5,40 150,8,45 50,3,20\tthumps off, crackle off\n"
     "Suggested: worn record\tsuggested\t3 passes\t150,5,40 150,8,45 50,3,20\tthumps 7, crackle 2, "
     "model fill\n"
     "Empty\tuser\t2 passes\t300,50,80 60,20,65 [20,6,65]\tthumps off, crackle off\n"
     "Short\tuser\t1 pass\t200,50,80 [60,20,65] [20,6,65]\tthumps off, crackle off\n"
     "SUGGESTED: crackle\tuser\t3 passes\t41,3,45 30,3,40 20,3,35\tthumps off, crackle off\n"},
    // It acts where it stands, as --help does: no operands are needed, others are not run.
    {"NeedsNoOperandsAndRunsNoJob",
     {},
     {"-n", "1", "--list-presets", "in.wav"},
     "Suggested: clicks\tsuggested\t3 passes\t150,5,40 150,8,45 50,3,20\tthumps off, crackle off\n"
     "Suggested: crackle\tsuggested\t3 passes\t40,3,45 30,3,40 20,3,35\tthumps off, crackle 5\n"
     "Suggested: worn record\tsuggested\t3 passes\t150,5,40 150,8,45 50,3,20\tthumps 7, crackle "
     "2, model fill\n"},
};

class PresetList : public PresetToolTest, public testing::WithParamInterface<ListCase>
{
};

// Output and standard error are compared whole, so the order of the presets, the tabs and the
// absence of any warning are checked too.
TEST_P(PresetList, PrintsEveryPresetWithItsValuesAt44k)
{
    StorePresets(GetParam().stored);
    const Outcome list = Tool(GetParam().options);
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_EQ(list.err, "");
    EXPECT_EQ(list.out, GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Tool, PresetList, testing::ValuesIn(kLists), [](const auto& info) {
    return std::string(info.param.name);
});

// A settings file the window would set aside: the tool reads the presets before the damage,
// names the file and the line, and leaves the file as it was, under its own name.
struct DamagedCase
{
    const char* name;
    // A std::string and not a plain pointer, because one case holds a zero byte, at which a C
    // string would end.
    std::string damage; // a line after a good preset
    // The words in brackets in the tool's warning.
    const char* reason;
};

void PrintTo(const DamagedCase& c, std::ostream* os)
{
    *os << c.name;
}

class DamagedSettings : public PresetToolTest, public testing::WithParamInterface<DamagedCase>
{
protected:
    // Runs the tool on the damaged file and checks all that the file and standard error show.
    Outcome RunOnDamagedFile(const std::vector<std::string>& args)
    {
        const std::string bytes = "[Presets]\nRock=3,100,20,50,70,21,66,30,7,60\n" +
                                  GetParam().damage + "\nZeta=1,200,20,50,70,21,66,30,7,60\n";
        testing_support::WriteFile(SettingsPath(),
                                   std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        const Outcome run = Tool(args);
        // The text must match completely, so a second warning, or an error caused by the unread
        // lines, would fail here.
        EXPECT_EQ(run.err,
                  "tamrel-cli: Warning: the settings file \"" + SettingsPath() +
                      "\" is damaged at line 3 (" + GetParam().reason +
                      "): only the lines before it were read, and the file was left as it is\n");
        std::vector<std::string> names;
        // Just one name may be found: a backup, or the damaged file moved aside under another
        // name, would add to the list or change it.
        for (const auto& entry : fs::directory_iterator(dir_ / "config" / "Quorvane")) {
            names.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(names, std::vector<std::string>{"Tamrel.ini"});
        EXPECT_EQ(testing_support::ReadFile(SettingsPath()),
                  std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        return run;
    }
};

TEST_P(DamagedSettings, ListPresetsReadsUpToTheDamageAndLeavesTheFile)
{
    // The listing ends with Rock. Zeta is missing although its own line is sound, and the exit
    // code is still 0, since the damage is a warning here.
    const Outcome list = RunOnDamagedFile({"--list-presets"});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_EQ(list.out,
              "Suggested: clicks\tsuggested\t3 passes\t150,5,40 150,8,45 50,3,20\tthumps off, "
              "crackle off\n"
              "Suggested: crackle\tsuggested\t3 passes\t40,3,45 30,3,40 20,3,35\tthumps off, "
              "crackle 5\n"
              "Suggested: worn record\tsuggested\t3 passes\t150,5,40 150,8,45 50,3,20\tthumps 7, "
              "crackle 2, model fill\n"
              "Rock\tuser\t3 passes\t100,20,50 70,21,66 30,7,60\tthumps off, crackle off\n");
}

TEST_P(DamagedSettings, PresetReadsUpToTheDamageAndLeavesTheFile)
{
    // The source is written while the arguments are built, before the helper writes the settings.
    // The name in small letters must still find Rock, which stands before the damage.
    const Outcome run = RunOnDamagedFile({"--preset", "rock", WriteSource(44100), Path("out.wav")});
    EXPECT_EQ(run.exitCode, 0);
    // The extra parentheses around the expected list keep the macro from taking the commas between
    // its braces as separators of arguments.
    EXPECT_EQ(SummaryPasses(run.out),
              (std::vector<std::string>{"100,20,50", "70,21,66", "30,7,60"}));
}

// Each damage breaks a different rule. The byte e9 starts a longer sequence in UTF-8, and the
// equals sign after it can't continue one. The zero byte needs the explicit length 4, or the
// string would end before it.
INSTANTIATE_TEST_SUITE_P(
    Tool,
    DamagedSettings,
    testing::Values(DamagedCase{"Latin1Byte", "Caf\xe9=1,100", "bytes that are not UTF-8 text"},
                    DamagedCase{"LineWithoutEquals", "a note", "a line that is no \"name=value\""},
                    DamagedCase{"Nul", std::string("x=1\0", 4), "a control character"},
                    DamagedCase{
                        "UnclosedHeader", "[Path", "a section header that is not closed by ']'"}),
    [](const auto& info) { return std::string(info.param.name); });

// The preset and the asked values go in, and the restoration part of the job request must come
// out.
struct RestorationCase
{
    const char* name;
    std::vector<std::string> stored;
    std::optional<std::string> preset; // --preset; none: the built-in default preset
    engine::RestorationPasses asked;   // by --thumps and --crackle
    engine::RestorationPasses request;
};

void PrintTo(const RestorationCase& c, std::ostream* os)
{
    *os << c.name;
}

// The first number is the thumps strength, the second the crackle strength, and 0 means that pass
// does not run. An asked value replaces the preset's for that pass alone: {9, 0} over the worn
// record's 7 and 2 gives 9 and 2. In a stored text four numbers follow the passes, a switch and a
// strength for each repair: "1,7,0,3" runs thumps at 7, and leaves crackle off despite its 3.
const RestorationCase kRestorations[] = {
    {"WornRecordRunsBoth", {}, "Suggested: worn record", {0, 0}, {7, 2, true}},
    {"WornRecordInAnyCase", {}, "suggested: WORN record", {0, 0}, {7, 2, true}},
    {"AskedThumpsGoOverThePresets", {}, "Suggested: worn record", {9, 0}, {9, 2, true}},
    {"AskedCrackleGoesOverThePresets", {}, "Suggested: worn record", {0, 6}, {7, 6, true}},
    {"DefaultPresetRunsNone", {}, std::nullopt, {0, 0}, {0, 0}},
    {"DefaultPresetWithAskedCrackle", {}, std::nullopt, {0, 9}, {0, 9}},
    {"StoredNewValue", {"Mine=2,300,50,80,60,20,65,20,6,65,1,7,0,3"}, "mine", {0, 0}, {7, 0}},
    {"StoredOldValueRunsNone", kRock, "Rock", {0, 0}, {0, 0}},
    {"WindowDefaultsRunOnlyWhatIsAsked", {}, "Defaults", {4, 0}, {4, 0}},
};

class PresetRestoration : public PresetToolTest, public testing::WithParamInterface<RestorationCase>
{
};

// Calls the tool's own functions in this process, because the request itself is to be compared,
// not a report about it.
TEST_P(PresetRestoration, ReachesTheJobRequest)
{
    const RestorationCase& c = GetParam();
    StorePresets(c.stored);
    cli::Options options;
    options.presetName = c.preset;
    options.restoration = c.asked;
    // Must come before SetUpJob: the options are all that passes from one call to the other, so
    // the preset's values travel in them. An empty result means there was no error.
    ASSERT_EQ(cli::ChoosePreset(options, SettingsPath()), std::nullopt);
    const cli::JobSetup setup = cli::SetUpJob(options, WriteSource(44100), Path("out.wav"));
    EXPECT_EQ(setup.request.Restoration, c.request);
}

INSTANTIATE_TEST_SUITE_P(Tool,
                         PresetRestoration,
                         testing::ValuesIn(kRestorations),
                         [](const auto& info) { return std::string(info.param.name); });

// How a job's detection repairs are drawn: --fill, else the preset's fill, for one job and for a
// batch alike.
struct FillCase
{
    const char* name;
    std::vector<std::string> stored;
    std::vector<std::string> options; // before the operands
    bool batch;                       // -o DIR and the source, else SOURCE TARGET
    engine::RestorationPasses request;
};

void PrintTo(const FillCase& c, std::ostream* os)
{
    *os << c.name;
}

// Shared by the single job and the batch, which must reach the same request.
const std::vector<std::string> kWorn = {"--preset", "Suggested: worn record"};
// Two passes with their numbers for three, then thumps off (0,5), crackle on at 3 (1,3), and a
// last 1 for the model fill. A text that ends before that last number draws lines.
const char* const kStoredModel = "Mine=2,300,50,80,60,20,65,20,6,65,0,5,1,3,1";

// The third value of the request is true for the model fill. --fill changes that value alone: the
// worn record with --fill=line keeps its 7 and 2. Some cases give --fill before --preset and
// others after it, so the order on the command line must not matter.
const FillCase kFills[] = {
    {"DefaultPresetDrawsLines", {}, {}, false, {0, 0, false}},
    {"ModelOverTheDefaultPreset", {}, {"--fill=model"}, false, {0, 0, true}},
    {"WornRecordHoldsTheModel", {}, kWorn, false, {7, 2, true}},
    {"LineTurnsItOffAndKeepsThePasses",
     {},
     {"--fill", "line", "--preset=Suggested: worn record"},
     false,
     {7, 2, false}},
    {"CracklePresetDrawsLines", {}, {"--preset", "Suggested: crackle"}, false, {0, 5, false}},
    {"WindowDefaultsDrawLines", {}, {"--window-defaults"}, false, {0, 0, false}},
    {"ModelWithWindowDefaults", {}, {"--window-defaults", "--fill=model"}, false, {0, 0, true}},
    {"ModelWithPresetDefaults", {}, {"--fill=model", "--preset", "defaults"}, false, {0, 0, true}},
    {"StoredModel", {kStoredModel}, {"--preset", "mine"}, false, {0, 3, true}},
    {"StoredModelLineGiven",
     {kStoredModel},
     {"--preset", "mine", "--fill=line"},
     false,
     {0, 3, false}},
    {"StoredBeforeTheFillDrawsLines",
     {"Mine=2,300,50,80,60,20,65,20,6,65,1,4,0,5"},
     {"--preset", "mine"},
     false,
     {4, 0, false}},
    {"BatchTakesThePresets", {}, kWorn, true, {7, 2, true}},
    {"BatchTakesTheOption",
     {},
     {"--preset=Suggested: worn record", "--fill=line"},
     true,
     {7, 2, false}},
};

class JobFill : public PresetToolTest, public testing::WithParamInterface<FillCase>
{
};

// Goes through the parser, unlike the restoration test, because --fill and the batch form are read
// there.
TEST_P(JobFill, ReachesTheJobRequest)
{
    const FillCase& c = GetParam();
    StorePresets(c.stored);
    const std::string source = WriteSource(44100);
    std::vector<std::string> args = c.options;
    // A batch takes the folder and then the source; a single job takes the source and then the
    // target. Both arms build a vector of the same type, which the conditional operator needs, and
    // the loop keeps it alive.
    for (const std::string& operand : c.batch ? std::vector<std::string>{"-o", Path("out"), source}
                                              : std::vector<std::string>{source, Path("out.wav")}) {
        args.push_back(operand);
    }
    cli::ParsedCommandLine parsed = cli::ParseCommandLine(args);
    ASSERT_EQ(parsed.action, cli::Action::Run) << parsed.error;
    ASSERT_EQ(cli::ChoosePreset(parsed.options, SettingsPath()), std::nullopt);
    // The parser puts a batch's files in sources and a single job's in source. at(0) throws on an
    // empty list, so a missing source fails the test instead of reading out of bounds.
    const std::string jobSource = c.batch ? parsed.options.sources.at(0) : parsed.options.source;
    // The target is the same name in both forms, even for the batch, as the comparison covers the
    // restoration part alone.
    const cli::JobSetup setup = cli::SetUpJob(parsed.options, jobSource, Path("out.wav"));
    EXPECT_EQ(setup.request.Restoration, c.request);
}

INSTANTIATE_TEST_SUITE_P(Tool, JobFill, testing::ValuesIn(kFills), [](const auto& info) {
    return std::string(info.param.name);
});

TEST_F(PresetToolTest, HelpNamesBothOptions)
{
    const Outcome help = Tool({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // The line break and the two spaces tie the match to the start of a help line, so a mention of
    // the option within other text does not count.
    EXPECT_NE(help.out.find("\n  --preset NAME      start from a preset: \"Suggested: clicks\""),
              std::string::npos)
        << help.out;
    EXPECT_NE(help.out.find("\n  --list-presets     list the presets and their values at 44100 Hz"),
              std::string::npos)
        << help.out;
}

} // namespace

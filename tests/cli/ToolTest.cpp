// SPDX-License-Identifier: GPL-3.0-or-later
// Whole runs of the built tamrel-cli (and tamrel-demo-wav) as a user starts them: exit codes,
// what is printed, and what is left on disk.

#include "cli/JobReport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/WavBuilder.h"
#include "tools/DemoRecording.h"
#include "wave/Wave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::Frames;

// Covered divides frame indexes by this, so it fits only labels of sources recorded at 44.1 kHz.
constexpr std::uint32_t kRate = 44100;

struct Outcome
{
    // Run stores 128 plus the signal number here when the program was killed by a signal, as a
    // shell would report it.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Reads the file byte for byte. A file that can't be opened gives an empty string, which is enough
// here because the text only goes into failure messages.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Blocks until the child has ended and reaps it. A negative pid or a failed waitpid gives -1,
// which no program can return as its exit code.
int ExitCode(pid_t pid)
{
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    // Without WUNTRACED, waitpid returns only for a child that has ended, so one that did not exit
    // was killed by a signal. SIGKILL, number 9, becomes 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct Report
{
    std::string status;
    std::vector<cli::PassFigures> passes;
    // Warnings and messages stay in their escaped JSON form, since ParseReport copies what stands
    // between the quotes. A quote inside a message is still a backslash and a quote here.
    std::vector<std::string> warnings;
    std::vector<std::string> messages;
};

// The one JSON object the tool prints with --json, checked for its exact shape.
std::optional<Report> ParseReport(const std::string& out)
{
    // The four groups of this pattern count towards the group numbers of the whole expression, so
    // adding or removing one shifts the indexes read further down.
    static const std::string pass = R"(\{"pass":(\d+),"frames":(\d+),"left":(\d+),"right":(\d+)\})";
    // An escaped character is consumed as a pair, so an escaped quote doesn't end the string, and
    // a comma within a text doesn't split it.
    static const std::string warning = R"w("((?:[^"\\]|\\.)*)")w";
    // Group 1 is the status, 2 the pass list, 3 to 10 two passes of four figures, 11 the warnings
    // with 12 and 13 inside, and 14 the messages. A group inside a repeated part keeps only its
    // last match, so the lists are captured as text here and walked again with the smaller
    // patterns.
    static const std::regex whole(R"re(\{"status":"(complete|error|aborted)","passes":\[((?:)re" +
                                  pass + "(?:," + pass + R"re()*)?)\],"warnings":\[((?:)re" +
                                  warning + "(?:," + warning + R"re()*)?)\],"messages":\[((?:)re" +
                                  warning + "(?:," + warning + R"re()*)?)\]\}\n)re");
    static const std::regex one(pass);
    static const std::regex oneWarning(warning);
    std::smatch m;
    // regex_match needs the entire output to fit, including the final newline, so a stray line
    // before or after the object makes the result empty.
    if (!std::regex_match(out, m, whole)) {
        return std::nullopt;
    }
    Report report{m[1], {}, {}, {}};
    // After the status, the passes and a pass's 2 x 4 groups; then the warnings' list and its
    // 2 groups.
    const std::string warnings = m[11];
    // The iterator keeps positions in the string it walks, so the group is first copied into a
    // named variable that outlives the loop. An empty list gives an empty string and no turns.
    for (auto it = std::sregex_iterator(warnings.begin(), warnings.end(), oneWarning);
         it != std::sregex_iterator();
         ++it) {
        report.warnings.push_back((*it)[1]);
    }
    const std::string messages = m[14];
    for (auto it = std::sregex_iterator(messages.begin(), messages.end(), oneWarning);
         it != std::sregex_iterator();
         ++it) {
        report.messages.push_back((*it)[1]);
    }
    const std::string list = m[2];
    for (auto it = std::sregex_iterator(list.begin(), list.end(), one);
         it != std::sregex_iterator();
         ++it) {
        // The pattern lets only digits through, so the conversions don't meet other text. The
        // order is pass, frames, left, right, as in the JSON.
        report.passes.push_back({std::stoi((*it)[1]),
                                 static_cast<std::uint32_t>(std::stoul((*it)[2])),
                                 static_cast<std::uint32_t>(std::stoul((*it)[3])),
                                 static_cast<std::uint32_t>(std::stoul((*it)[4]))});
    }
    return report;
}

// One line of a labels file: a time span in seconds and what was repaired in it.
struct Label
{
    double start;
    double end;
    // 1 to 3 for the numbered passes, otherwise the engine's number for the thumps or crackle
    // stage, so that it can be compared with the pass of a PassFigures.
    int pass;
    // 1 is left and 2 is right.
    int channel;
};

// Reads one label per line. A line of another form clears wellFormed and is skipped, while the
// rest is still read. A file that can't be opened gives no labels and leaves wellFormed true, so
// the tests also compare the labels with the reported counts or with known positions.
std::vector<Label> ReadLabels(const std::string& path, bool& wellFormed)
{
    // Times must have exactly six decimals, and the three fields are separated by tabs.
    static const std::regex line(
        R"((\d+\.\d{6})\t(\d+\.\d{6})\t(pass [123]|thumps|crackle) (left|right))");
    std::vector<Label> labels;
    std::ifstream in(path);
    std::string text;
    wellFormed = true;
    while (std::getline(in, text)) {
        std::smatch m;
        if (!std::regex_match(text, m, line)) {
            wellFormed = false;
            continue;
        }
        const std::string by = m[3];
        // The expression admits just one digit after "pass ", so the last character minus '0' is
        // the number: "pass 2" gives 2.
        const int pass = by == "thumps"    ? static_cast<int>(engine::JobStatus::Thumps)
                         : by == "crackle" ? static_cast<int>(engine::JobStatus::Crackle)
                                           : by.back() - '0';
        labels.push_back({std::stod(m[1]), std::stod(m[2]), pass, m[4] == "left" ? 1 : 2});
    }
    return labels;
}

// Whether a label of that pass and channel covers the frames at index first..last (from 0).
bool Covered(const std::vector<Label>& labels,
             int pass,
             int channel,
             std::uint64_t first,
             std::uint64_t last)
{
    // Labels measure time from the start of the first frame to the end of the last, hence the + 1
    // on the other bound. Frame 20000 alone spans 0.453515 to 0.453537 seconds. The tolerance of
    // 1e-6 takes up the rounding to six decimals and is far below one frame, about 22.7
    // microseconds, so a label that is one frame short still fails. A single label has to cover
    // the whole range.
    const double from = static_cast<double>(first) / kRate;
    const double to = static_cast<double>(last + 1) / kRate;
    return std::any_of(labels.begin(), labels.end(), [&](const Label& l) {
        return l.pass == pass && l.channel == channel && l.start <= from + 1e-6 &&
               to <= l.end + 1e-6;
    });
}

// Three seconds of quiet music with clicks at known frames.
const std::vector<std::size_t> kLeftClicks{20000, 60000, 100000};
// Several tests expect 3 pops on the left and 2 on the right, in the JSON figures as well as in
// the text on the terminal. Changing the length of either list means changing those too.
const std::vector<std::size_t> kRightClicks{40000, 80000};
// 132300 frames, which at 4 bytes each make 529200 bytes of audio. The file size limit tests
// depend on this being larger than their limits.
constexpr std::size_t kMusicFrames = 3 * kRate;

// Gives each test a fresh directory of its own for sources, targets and labels, with a
// subdirectory that is handed to the tool for its temporary files. The helpers build paths inside
// it and run the programs, and the parameterised suites below derive from it.
class ToolTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the unique name over the six X's in place, so the path is held in a
        // modifiable string and copied to dir_ only after the call has succeeded.
        std::string pattern = (fs::temp_directory_path() / "tamrel-cli-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        fs::create_directory(Temp());
    }

    // Also runs after a failed assertion, so a test that stops early leaves nothing behind either.
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // Kept apart from the sources and targets, so that a file found in here was put there by the
    // tool.
    std::string Temp() const { return Path("tmp"); }

    // Files left in the temporary directory given to the tool.
    std::vector<std::string> Leftovers() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Temp())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    std::string WriteMusic(const std::string& name) const
    {
        testing_support::WriteFile(Path(name),
                                   testing_support::CanonicalWav(testing_support::MusicWithClicks(
                                       kMusicFrames, kLeftClicks, kRightClicks)));
        return Path(name);
    }

    // Runs a program to its end and collects its outcome. A test that has to act while the tool is
    // still running starts the Child itself.
    Outcome Run(const std::string& program, const std::vector<std::string>& args) const
    {
        testing_support::Child child(program, args, dir_.string());
        const testing_support::ChildOutcome ended = child.Wait();
        Outcome outcome;
        // A crash can't pass for one of the exit codes the tests expect, 0, 1, 2 and 64: a
        // segmentation fault, signal 11, becomes 139.
        outcome.exitCode = ended.signal != 0 ? 128 + ended.signal : ended.exitCode;
        outcome.out = ended.out;
        outcome.err = ended.err;
        return outcome;
    }

    // Takes the arguments by value because it puts the temporary directory in front of them. Tests
    // that start the tool by other means have to pass --temp-dir themselves, or Leftovers would
    // look in the wrong place.
    Outcome Tool(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"--temp-dir", Temp()});
        return Run(TAMREL_CLI, args);
    }

    fs::path dir_;
};

// Runs a job of three passes, then the same passes as three separate jobs that each read the
// previous one's target. Both the figures and the final bytes have to agree.
TEST_F(ToolTest, CompleteJobReportsEachPassAsItsOwnOnePassRunWould)
{
    const std::string source = WriteMusic("music.wav");
    const Outcome job = Tool({"--window-defaults", "-n", "3", "--json", source, Path("out.wav")});
    ASSERT_EQ(job.exitCode, 0) << job.err;
    EXPECT_EQ(job.err, "");
    const auto report = ParseReport(job.out);
    ASSERT_TRUE(report) << job.out;
    EXPECT_EQ(report->status, "complete");
    ASSERT_EQ(report->passes.size(), 3u);
    // The first pass reads the untouched source, so it has to find exactly the clicks that were
    // put in.
    EXPECT_EQ(report->passes[0], (cli::PassFigures{1, kMusicFrames, 3, 2}));

    // The 44.1 kHz defaults of the three passes, run one job each, chained by hand.
    const char* parameters[] = {"300,50,80", "60,20,65", "20,6,65"};
    // Moves along the chain: music.wav, then chain1.wav and chain2.wav, and after the loop it
    // names chain3.wav, the file compared with out.wav.
    std::string input = source;
    for (int pass = 1; pass <= 3; ++pass) {
        const std::string output = Path("chain" + std::to_string(pass) + ".wav");
        // Each link is a job of one pass, so its parameters go to --pass1 whichever pass they
        // stand for. The second turn runs the widths of pass 2, "60,20,65", this way.
        const Outcome one =
            Tool({"-n", "1", "--pass1", parameters[pass - 1], "--json", input, output});
        ASSERT_EQ(one.exitCode, 0) << one.err;
        const auto single = ParseReport(one.out);
        ASSERT_TRUE(single && single->passes.size() == 1) << one.out;
        cli::PassFigures expected = single->passes[0];
        // The single job calls its pass number 1, so the number is set to the place in the chain
        // before comparing.
        expected.pass = pass;
        EXPECT_EQ(report->passes[static_cast<std::size_t>(pass - 1)], expected) << "pass " << pass;
        input = output;
    }
    EXPECT_EQ(testing_support::ReadFile(Path("out.wav")), testing_support::ReadFile(input));
    EXPECT_TRUE(Leftovers().empty());
}

// The option reaches the job: the source's list chunk stands in the target, after the same
// samples; without it the target is today's.
TEST_F(ToolTest, KeepChunksKeepsTheSourcesOtherChunks)
{
    const std::vector<std::uint8_t> plain = testing_support::CanonicalWav(
        testing_support::MusicWithClicks(kMusicFrames, kLeftClicks, kRightClicks));
    // The chunk's size of 14 is made up of 4 bytes for INFO, 8 for the header of INAM and 2 for
    // its text "A" with the closing zero. With its own header of 8 bytes the chunk takes 22. The
    // size is even, so no padding byte follows.
    const std::vector<std::uint8_t> list = {'L', 'I', 'S', 'T', 14,  0, 0, 0, 'I', 'N', 'F',
                                            'O', 'I', 'N', 'A', 'M', 2, 0, 0, 0,   'A', 0};
    std::vector<std::uint8_t> source;
    source.reserve(plain.size() + list.size());
    // Byte 36 is where the data chunk starts: 12 bytes of RIFF header and 24 of format chunk come
    // before it. The list chunk is slipped in between format and data.
    source.insert(source.end(), plain.begin(), plain.begin() + 36);
    source.insert(source.end(), list.begin(), list.end());
    source.insert(source.end(), plain.begin() + 36, plain.end());
    // The RIFF size at offset 4 counts what follows the first 8 bytes, so it has to grow with the
    // inserted chunk.
    wave::WriteU32(source.data() + 4, static_cast<std::uint32_t>(source.size() - 8));
    testing_support::WriteFile(Path("tagged.wav"), source);
    testing_support::WriteFile(Path("plain.wav"), plain);
    ASSERT_EQ(Tool({"-q", Path("plain.wav"), Path("plain-out.wav")}).exitCode, 0);
    ASSERT_EQ(Tool({"-q", Path("tagged.wav"), Path("dropped.wav")}).exitCode, 0);
    const Outcome kept = Tool({"-q", "--keep-chunks", Path("tagged.wav"), Path("kept.wav")});
    ASSERT_EQ(kept.exitCode, 0) << kept.err;
    // The output for the plain file is the reference twice: dropped.wav has to equal it, and
    // kept.wav has to equal it with the list chunk inserted.
    const std::vector<std::uint8_t> today = testing_support::ReadFile(Path("plain-out.wav"));
    EXPECT_EQ(testing_support::ReadFile(Path("dropped.wav")), today);
    std::vector<std::uint8_t> expected(today.begin(), today.begin() + 36);
    // The chunk is copied with its header, 8 + 14 bytes from offset 36, to the same place in the
    // expected target.
    expected.insert(expected.end(), source.begin() + 36, source.begin() + 36 + 8 + 14);
    expected.insert(expected.end(), today.begin() + 36, today.end());
    wave::WriteU32(expected.data() + 4, static_cast<std::uint32_t>(expected.size() - 8));
    EXPECT_EQ(testing_support::ReadFile(Path("kept.wav")), expected);
}

TEST_F(ToolTest, HelpAndVersionNeedNoOperands)
{
    const Outcome version = Tool({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "tamrel-cli 1.03a\n");
    const Outcome help = Tool({"-h"});
    EXPECT_EQ(help.exitCode, 0);
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the help begins with the usage line.
    EXPECT_EQ(help.out.rfind("Usage: tamrel-cli [options] SOURCE TARGET\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("Supported files: RIFF WAVE files of uncompressed PCM (plain or "
                            "extensible), 1 or\n2 channels, 16 or 24 bits per sample, or of "
                            "32-bit floating point, at any\nsample rate above 0 Hz"),
              std::string::npos)
        << help.out;
    // Checks just the end of the path, so the directory the tool is installed under doesn't
    // matter.
    EXPECT_NE(help.out.find("/share/doc/tamrel/help/index.html\n"), std::string::npos) << help.out;
}

// At 22050 Hz, half of 44100, the widths are halved while the third number stays: 300,50,80
// becomes 150,25,80 and 60,20,65 becomes 30,10,65. With one click in the source, the summary also
// has to say "1 pop" in the singular.
TEST_F(ToolTest, SummaryUsesTheWindowsDefaultsOfTheSourcesSampleRate)
{
    testing_support::WriteFile(
        Path("slow.wav"),
        testing_support::CanonicalWav(testing_support::MusicWithClicks(22050, {5000}, {}), 22050));
    const Outcome job = Tool({"--window-defaults", Path("slow.wav"), Path("out.wav")});
    ASSERT_EQ(job.exitCode, 0) << job.err;
    EXPECT_NE(job.out.find("Complete: 1 pop found in the left channel, 0 in the right.\n"
                           "  from the window's defaults for the source's sample rate\n"),
              std::string::npos)
        << job.out;
    EXPECT_NE(job.out.find("  pass 1 (150,25,80): 22050 frames, 1 pop left, 0 right\n"),
              std::string::npos)
        << job.out;
    EXPECT_NE(job.out.find("  pass 2 (30,10,65): 22050 frames"), std::string::npos) << job.out;
}

// The model-based passes run first, in the JSON report by their stages (4 thumps, 5 crackle)
// and in the summary by name, and their labels read back.
TEST_F(ToolTest, ModelPassesComeFirstAndAreNamedInTheReports)
{
    const std::string source = WriteMusic("music.wav");
    const Outcome job = Tool({"--thumps=7",
                              "--crackle",
                              "-n",
                              "2",
                              "--json",
                              "--labels",
                              Path("labels.txt"),
                              source,
                              Path("out.wav")});
    ASSERT_EQ(job.exitCode, 0) << job.err;
    const auto report = ParseReport(job.out);
    // -n counts just the numbered passes, so the two model passes come on top: 2 + 2 = 4.
    ASSERT_TRUE(report && report->passes.size() == 4) << job.out;
    std::vector<int> stages;
    for (const cli::PassFigures& p : report->passes) {
        stages.push_back(p.pass);
        EXPECT_EQ(p.frames, report->passes.front().frames);
    }
    // Crackle comes before thumps, although the options were given the other way round.
    EXPECT_EQ(stages, (std::vector<int>{5, 4, 1, 2}));
    bool wellFormed = false;
    const auto labels = ReadLabels(Path("labels.txt"), wellFormed);
    EXPECT_TRUE(wellFormed) << Slurp(Path("labels.txt"));
    for (const cli::PassFigures& p : report->passes) {
        // A repair gives one label in its own channel, so the labels of a stage add up to its left
        // and right counts.
        const auto n = std::count_if(
            labels.begin(), labels.end(), [&](const Label& l) { return l.pass == p.pass; });
        EXPECT_EQ(static_cast<std::uint32_t>(n), p.left + p.right) << "stage " << p.pass;
    }

    // A plain --thumps runs at strength 5, as the summary shows, while --crackle=3 sets its own.
    const Outcome summary =
        Tool({"--thumps", "--crackle=3", "-n", "2", "-y", source, Path("out.wav")});
    ASSERT_EQ(summary.exitCode, 0) << summary.err;
    const std::size_t thumps = summary.out.find("  thumps (strength 5): ");
    const std::size_t crackle = summary.out.find("  crackle (strength 3): ");
    // Without --window-defaults the passes run with other parameters, here 150,5,40 and 150,8,45.
    const std::size_t pass1 = summary.out.find("  pass 1 (150,5,40): ");
    // The positions are checked first because npos is the largest value: a missing thumps line
    // would otherwise satisfy the check that crackle comes before it.
    ASSERT_NE(thumps, std::string::npos) << summary.out;
    ASSERT_NE(crackle, std::string::npos) << summary.out;
    ASSERT_NE(pass1, std::string::npos) << summary.out;
    EXPECT_LT(crackle, thumps);
    EXPECT_LT(thumps, pass1);
    EXPECT_NE(summary.out.find("  pass 2 (150,8,45): "), std::string::npos) << summary.out;
}

TEST_F(ToolTest, LabelsCoverEveryRepairOfEveryPass)
{
    const std::string source = WriteMusic("music.wav");
    const Outcome job =
        Tool({"-n", "2", "--json", "--labels", Path("labels.txt"), source, Path("out.wav")});
    ASSERT_EQ(job.exitCode, 0) << job.err;
    const auto report = ParseReport(job.out);
    ASSERT_TRUE(report && report->passes.size() == 2) << job.out;

    bool wellFormed = false;
    const auto labels = ReadLabels(Path("labels.txt"), wellFormed);
    EXPECT_TRUE(wellFormed) << Slurp(Path("labels.txt"));
    // Compares the number of labels with the report for each pass and channel, so a label with the
    // wrong pass or side shows up even when the total is right.
    for (const cli::PassFigures& p : report->passes) {
        for (int channel : {1, 2}) {
            const auto n = std::count_if(labels.begin(), labels.end(), [&](const Label& l) {
                return l.pass == p.pass && l.channel == channel;
            });
            EXPECT_EQ(static_cast<std::uint32_t>(n), channel == 1 ? p.left : p.right)
                << "pass " << p.pass << " channel " << channel;
        }
    }
    // Equal counts don't prove that the labels stand in the right place, so the known click frames
    // have to lie inside labels of pass 1.
    for (std::size_t at : kLeftClicks) {
        EXPECT_TRUE(Covered(labels, 1, 1, at, at)) << "left click at " << at;
    }
    for (std::size_t at : kRightClicks) {
        EXPECT_TRUE(Covered(labels, 1, 2, at, at)) << "right click at " << at;
    }
}

// One command that has to fail: the source to write, the options, and the exact text expected on
// each output.
struct FailureCase
{
    const char* name;
    const char* fileName;

    enum
    {
        Canonical,
        EightBit,
        // 300 * 5000000 / 44100 gives 34013, above the limit of 32767, while the 60 of pass 2
        // gives 6802 and would fit.
        HighRate,     // 5 MHz: the defaults of pass 1 are too wide
        // 60 * 30000000 / 44100 gives 40816. The case sets --pass1 itself, so pass 2 is the one
        // that is refused.
        VeryHighRate, // 30 MHz: those of pass 2 as well
        RateZero,
        // No source file is written.
        None
    } content;

    std::vector<std::string> args;
    // 1 when the job fails, 64 when the command line itself is wrong.
    int exitCode;
    const char* message; // "%s": the source path as given
    const char* out;     // the same
};

// GoogleTest finds this through the type's namespace and uses it to show the parameter by name
// rather than as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

const FailureCase kFailures[] = {
    {"NotAWavName",
     "song.aif",
     FailureCase::Canonical,
     {"--json"},
     1,
     "tamrel-cli: File \"%s\" is not a .WAV file.\n",
     "{\"status\":\"error\",\"passes\":[],\"warnings\":[],\"messages\":[\"File \\\"%s\\\" is not a "
     ".WAV file.\"]}\n"},
    {"MissingFile",
     "missing.wav",
     FailureCase::None,
     {"--json"},
     1,
     "tamrel-cli: Can't open file \"%s\".\ntamrel-cli: No such file or directory\n",
     "{\"status\":\"error\",\"passes\":[],\"warnings\":[],\"messages\":[\"Can't open file "
     "\\\"%s\\\".\",\"No such file or directory\"]}\n"},
    {"EightBitFile",
     "eight.wav",
     FailureCase::EightBit,
     {},
     1,
     "tamrel-cli: File \"%s\" is not a compatible format. See Tamrel Help for details on "
     "supported formats.\ntamrel-cli: 8 bits per sample; 16 or 24 are needed\n"
     "Error: the target was not written.\n",
     ""},
    {"SampleRateZero",
     "Silent.Wav",
     FailureCase::RateZero,
     {},
     1,
     "tamrel-cli: File \"%s\" is not a compatible format. See Tamrel Help for details on "
     "supported formats.\ntamrel-cli: a sample rate of 0 Hz\n"
     "Error: the target was not written.\n",
     ""},
    {"DefaultsOfAHighRateTooWide",
     "fast.wav",
     FailureCase::HighRate,
     {"--window-defaults"},
     1,
     "tamrel-cli: The sample rate of 5000000 Hz is too high for the default widths of pass 1.\n"
     "tamrel-cli: They would be 34013 (shoulders) and 5668 (pop window) sample frames; at most "
     "32767 are possible. Give the widths of the pass yourself.\n"
     "Error: the target was not written.\n",
     ""},
    {"DefaultsOfPass2TooWideWhenPass1IsGiven",
     "faster.wav",
     FailureCase::VeryHighRate,
     {"--window-defaults", "--pass1", "300,50,80"},
     1,
     "tamrel-cli: The sample rate of 30000000 Hz is too high for the default widths of pass 2.\n"
     "tamrel-cli: They would be 40816 (shoulders) and 13605 (pop window) sample frames; at most "
     "32767 are possible. Give the widths of the pass yourself.\n"
     "Error: the target was not written.\n",
     ""},
    {"UsageError",
     "a.wav",
     FailureCase::Canonical,
     {"--pass2", "300,1,80"},
     64,
     "tamrel-cli: option --pass2: pop window must be 2 to 32767, not 1\n"
     "Try 'tamrel-cli --help' for more information.\n",
     ""},
};

class ToolFailureTest : public ToolTest, public testing::WithParamInterface<FailureCase>
{
};

TEST_P(ToolFailureTest, ExitsWithTheMessageAndWritesNothing)
{
    const FailureCase& c = GetParam();
    const std::string source = Path(c.fileName);
    const Frames frames = testing_support::MusicWithClicks(1000, {}, {});
    // FailureCase::None matches none of the branches, so the source stays missing.
    if (c.content == FailureCase::Canonical) {
        testing_support::WriteFile(source, testing_support::CanonicalWav(frames));
    } else if (c.content == FailureCase::RateZero) {
        testing_support::WriteFile(source, testing_support::CanonicalWav(frames, 0));
    } else if (c.content == FailureCase::HighRate || c.content == FailureCase::VeryHighRate) {
        testing_support::WriteFile(
            source,
            testing_support::CanonicalWav(frames,
                                          c.content == FailureCase::HighRate ? 5000000 : 30000000));
    } else if (c.content == FailureCase::EightBit) {
        testing_support::WavBuilder().Riff().Format(1, 2, kRate, 2, 8).Data(frames).WriteTo(source);
    }
    std::vector<std::string> args = c.args;
    // Labels are requested in each case so that the test can also check that a failed job leaves
    // no labels file.
    args.insert(args.end(), {"--labels", Path("labels.txt"), source, Path("out.wav")});
    const Outcome job = Tool(args);

    EXPECT_EQ(job.exitCode, c.exitCode);
    // Puts the real path, known only at run time, in place of "%s". One replacement is enough
    // because no expected text holds the mark twice.
    const auto withSource = [&source](std::string text) {
        if (const auto at = text.find("%s"); at != std::string::npos) {
            text.replace(at, 2, source);
        }
        return text;
    };
    EXPECT_EQ(job.err, withSource(c.message));
    EXPECT_EQ(job.out, withSource(c.out));
    EXPECT_FALSE(fs::exists(Path("out.wav")));
    EXPECT_FALSE(fs::exists(Path("labels.txt")));
    EXPECT_TRUE(Leftovers().empty());
}

// The case's name becomes part of the test's name, so it has to be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Tool, ToolFailureTest, testing::ValuesIn(kFailures), [](const auto& info) {
    return std::string(info.param.name);
});

struct OverwriteCase
{
    const char* name;
    bool yes;
    int exitCode;
    const char* status;
};

void PrintTo(const OverwriteCase& c, std::ostream* os)
{
    *os << c.name;
}

// A declined question ends with exit code 2 and the status "aborted", which sets it apart from a
// failure with 1.
const OverwriteCase kOverwrites[] = {
    {"DeclinedWhenNobodyCanBeAsked", false, 2, "aborted"},
    {"AgreedWithYes", true, 0, "complete"},
};

class ToolOverwriteTest : public ToolTest, public testing::WithParamInterface<OverwriteCase>
{
};

// Names the source as its own target, which makes the tool ask before it overwrites. The same
// repair is first written to another file, because the source can't serve as a reference once it
// has been replaced.
TEST_P(ToolOverwriteTest, AnswersTheQuestionWithoutATerminal)
{
    const OverwriteCase& c = GetParam();
    const std::string source = WriteMusic("music.wav");
    const auto original = testing_support::ReadFile(source);
    ASSERT_EQ(Tool({"--json", source, Path("repaired.wav")}).exitCode, 0);

    std::vector<std::string> args{"--json", source, source};
    if (c.yes) {
        args.insert(args.begin(), "-y");
    }
    const Outcome job = Tool(args);
    EXPECT_EQ(job.exitCode, c.exitCode) << job.err;
    const auto report = ParseReport(job.out);
    ASSERT_TRUE(report) << job.out;
    EXPECT_EQ(report->status, c.status);
    if (c.yes) {
        EXPECT_EQ(job.err, "");
        EXPECT_EQ(testing_support::ReadFile(source),
                  testing_support::ReadFile(Path("repaired.wav")));
    } else {
        // The "no" after the prompt is printed by the tool itself, which has nobody to ask.
        EXPECT_NE(job.err.find(
                      "tamrel-cli: Are you sure you want to overwrite the source file? [y/N] no"),
                  std::string::npos)
            << job.err;
        // No passes in the report shows that the question comes before any filtering.
        EXPECT_TRUE(report->passes.empty());
        EXPECT_EQ(testing_support::ReadFile(source), original);
    }
    EXPECT_TRUE(Leftovers().empty());
}

INSTANTIATE_TEST_SUITE_P(Tool,
                         ToolOverwriteTest,
                         testing::ValuesIn(kOverwrites),
                         [](const auto& info) { return std::string(info.param.name); });

// What the report says of the frames a job processed, and the warnings it adds.
struct ReportCase
{
    const char* name;
    // Multiplied by 4 in 32 bits for the chunk header. The largest value used, 0x3FFFFFFF, gives
    // 0xFFFFFFFC; one more would wrap round to 0.
    std::uint32_t promised; // frames the source's header gives: its data size / 4
    std::size_t held;       // frames the file holds
    std::vector<std::string> options;
    std::vector<std::string> warnings;
};

void PrintTo(const ReportCase& c, std::ostream* os)
{
    *os << c.name;
}

// Warnings about ignored options come in the order of the passes, not of the command line: --pass3
// is given first but reported second. The warning about a short source follows them.
const ReportCase kReports[] = {
    {"WholeSource", 30000, 30000, {"-n", "2"}, {}},
    {"SourceShorterThanItsHeader",
     50000,
     30000,
     {"-n", "2"},
     {"the source's header promised 50000 frames, the file holds 30000"}},
    // A recorder that was cut off leaves the largest size there is.
    {"SourceOfUnknownLength",
     0x3FFFFFFF,
     30000,
     {"-n", "1"},
     {"the source's header promised 1073741823 frames, the file holds 30000"}},
    {"ParametersOfPassesBeyondTheCount",
     30000,
     30000,
     {"--pass3", "20,6,65", "-n", "1", "--pass2", "60,20,65"},
     {"--pass2 is ignored: the job runs 1 pass", "--pass3 is ignored: the job runs 1 pass"}},
    {"ShortSourceAndAPassBeyondTheCount",
     40000,
     30000,
     {"-n", "2", "--pass3", "20,6,65"},
     {"--pass3 is ignored: the job runs 2 passes",
      "the source's header promised 40000 frames, the file holds 30000"}},
};

class ToolReportTest : public ToolTest, public testing::WithParamInterface<ReportCase>
{
};

TEST_P(ToolReportTest, ReportsTheFramesProcessedAndWarns)
{
    const ReportCase& c = GetParam();
    // The complete file with as many frames as the source really holds. It supplies the samples
    // for in.wav and serves as the reference the short source is compared with.
    const auto whole =
        testing_support::CanonicalWav(testing_support::MusicWithClicks(c.held, {10000}, {20000}));
    constexpr std::size_t kHeaderSize = 44;
    // Builds a source whose data chunk may announce more than follows. The first 44 bytes of the
    // whole file are skipped, so just its samples are copied behind the new header.
    testing_support::WavBuilder()
        .Riff()
        .StereoPcm16(kRate)
        .ChunkHeader("data", c.promised * 4)
        .Raw({whole.begin() + kHeaderSize, whole.end()})
        .WriteTo(Path("in.wav"));
    testing_support::WriteFile(Path("whole.wav"), whole);
    const auto original = testing_support::ReadFile(Path("in.wav"));

    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--json", Path("in.wav"), Path("out.wav")});
    const Outcome job = Tool(args);
    ASSERT_EQ(job.exitCode, 0) << job.err;
    EXPECT_EQ(job.err, "");
    const auto report = ParseReport(job.out);
    ASSERT_TRUE(report) << job.out;
    EXPECT_EQ(report->status, "complete");
    EXPECT_EQ(report->warnings, c.warnings);
    for (const cli::PassFigures& p : report->passes) {
        // The frames reported are those the file holds, not those its header promised.
        EXPECT_EQ(p.frames, c.held) << "pass " << p.pass;
    }
    // What the file holds is processed as a file of that length would be.
    std::vector<std::string> wholeArgs = c.options;
    wholeArgs.insert(wholeArgs.end(), {"--json", Path("whole.wav"), Path("whole-out.wav")});
    const Outcome wholeJob = Tool(wholeArgs);
    ASSERT_EQ(wholeJob.exitCode, 0) << wholeJob.err;
    const auto wholeReport = ParseReport(wholeJob.out);
    ASSERT_TRUE(wholeReport) << wholeJob.out;
    EXPECT_EQ(report->passes, wholeReport->passes);
    EXPECT_EQ(testing_support::ReadFile(Path("out.wav")),
              testing_support::ReadFile(Path("whole-out.wav")));
    EXPECT_EQ(testing_support::ReadFile(Path("in.wav")), original);

    // The summary ends with the same warnings, one line each.
    args.erase(std::find(args.begin(), args.end(), "--json"));
    // Writes out.wav a second time and still has to exit with 0: the overwrite question concerns a
    // target that is the source, not one that merely exists.
    const Outcome summary = Tool(args);
    ASSERT_EQ(summary.exitCode, 0) << summary.err;
    std::string ending;
    for (const std::string& warning : c.warnings) {
        ending += "Warning: " + warning + "\n";
    }
    // Guards the subtraction below, which is unsigned and would wrap if the output were shorter
    // than the expected ending.
    ASSERT_GE(summary.out.size(), ending.size());
    EXPECT_EQ(summary.out.substr(summary.out.size() - ending.size()), ending) << summary.out;
    EXPECT_NE(summary.out.find(": " + std::to_string(c.held) + " frames, "), std::string::npos)
        << summary.out;
    EXPECT_TRUE(Leftovers().empty());
}

INSTANTIATE_TEST_SUITE_P(Tool, ToolReportTest, testing::ValuesIn(kReports), [](const auto& info) {
    return std::string(info.param.name);
});

class ToolSignalTest : public ToolTest, public testing::WithParamInterface<int>
{
};

// A source that takes seconds to filter without taking the disk space: a header announcing
// 1 GiB of data over a sparse file.
std::string WriteLongSilence(const std::string& path)
{
    // 2^30 bytes are 268435456 frames, or about 101 minutes at 44.1 kHz.
    constexpr std::uint32_t kDataSize = 1u << 30;
    auto header = testing_support::WavBuilder()
                      .Riff()
                      .StereoPcm16(kRate)
                      .ChunkHeader("data", kDataSize)
                      .Bytes();
    testing_support::WriteFile(path, header);
    // Growing the file adds zeros, which read as silence. On a file system with sparse files they
    // take up no blocks.
    fs::resize_file(path, header.size() + kDataSize);
    return path;
}

// Waits until the job has its temporary file, sends the signal, and expects the tool to end in an
// orderly way with a report. Tool can't be used because it returns only after the program has
// ended.
TEST_P(ToolSignalTest, AbortsTheRunningJobAndLeavesNoTemporaryFile)
{
    const std::string source = WriteLongSilence(Path("long.wav"));
    testing_support::Child child(
        TAMREL_CLI,
        {"--temp-dir", Temp(), "-n", "1", "--json", source, Path("out.wav")},
        dir_.string());
    ASSERT_TRUE(child.Started());
    // The job names its temporary file just before its pass starts.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls for the temporary file and gives up after 30 seconds, so a tool that never gets that
    // far fails the test instead of hanging it.
    while (Leftovers().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(Leftovers().empty());
    // The file appears shortly before the pass starts, so this gives the pass time to begin; the
    // report is expected to list it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    child.Signal(GetParam());

    const testing_support::ChildOutcome ended = child.Wait();
    // A code of 2 means the tool caught the signal and exited by itself.
    EXPECT_EQ(ended.exitCode, 2) << ended.err;
    const auto report = ParseReport(ended.out);
    ASSERT_TRUE(report) << ended.out;
    EXPECT_EQ(report->status, "aborted");
    ASSERT_EQ(report->passes.size(), 1u);
    // The frames the pass got through before it stopped, not the header's count.
    EXPECT_LT(report->passes[0].frames, (1u << 30) / 4);
    // The file is as long as its header says, so stopping early must not be reported as a short
    // source.
    EXPECT_TRUE(report->warnings.empty());
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_FALSE(fs::exists(Path("out.wav")));
}

// Ctrl-C, kill, the terminal closing, Ctrl-\.
INSTANTIATE_TEST_SUITE_P(Tool,
                         ToolSignalTest,
                         testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// The parameter is the limit in bytes.
class ToolFileSizeLimitTest : public ToolTest, public testing::WithParamInterface<std::uint64_t>
{
};

// A limit on the size of files a process may write (ulimit -f) ends the job as a failed write
// does, with its message and without a file left behind.
TEST_P(ToolFileSizeLimitTest, FailsTheWriteAndCleansUp)
{
    const std::string source = WriteMusic("music.wav");
    const auto original = testing_support::ReadFile(source);
    // prlimit sets the limit and then runs the tool in its place, so the test process keeps its
    // own. Going over the limit raises SIGXFSZ, which kills a process by default and would show as
    // 128 + 25 = 153, so the exit code of 1 expected below means the tool met a failed write
    // instead. The audio needs 529200 bytes, more than either limit.
    const Outcome job = Run("/usr/bin/prlimit",
                            {"--fsize=" + std::to_string(GetParam()),
                             TAMREL_CLI,
                             "--temp-dir",
                             Temp(),
                             "-q",
                             "--labels",
                             Path("labels.txt"),
                             source,
                             Path("out.wav")});
    EXPECT_EQ(job.exitCode, 1);
    // The temporary file's name ends in six characters that differ from run to run. With -q the
    // message stands alone, without the closing line about the target.
    const std::regex message("tamrel-cli: Error writing file \"" + Temp() +
                             "/Tamre[^/\"]{6}\"\\.\n");
    EXPECT_TRUE(std::regex_match(job.err, message)) << job.err;
    EXPECT_EQ(job.out, "");
    EXPECT_EQ(testing_support::ReadFile(source), original);
    EXPECT_FALSE(fs::exists(Path("out.wav")));
    EXPECT_FALSE(fs::exists(Path("labels.txt")));
    EXPECT_TRUE(Leftovers().empty());
    // music.wav and tmp make two entries, and the captured output of the tool accounts for the
    // other two.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 4)
        << "only the source, the temporary folder and the tool's output";
}

// Less than the first block of frames, and well into the audio.
INSTANTIATE_TEST_SUITE_P(Tool,
                         ToolFileSizeLimitTest,
                         testing::Values(4000, 200000),
                         [](const auto& info) { return std::to_string(info.param) + "Bytes"; });

// Runs the tool on a pseudo-terminal: standard input, output and error are all the terminal.
// Types input once the overwrite question has been asked.
struct TerminalRun
{
    // Stays -1 when no child could be started.
    int exitCode = -1;
    std::string screen;
};

// Forks the tool onto a new terminal, gathers what it prints until the terminal closes, and
// answers the question on the way if there is input.
TerminalRun RunOnTerminal(const std::vector<std::string>& args, const std::string& input)
{
    TerminalRun run;
    int master = -1;
    const std::string program = TAMREL_CLI;
    // Built before the fork, so the child has nothing left to do but replace itself with the tool,
    // or leave with 127 if that fails.
    auto argv = testing_support::Argv(program, args);
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    if (pid < 0) {
        return run;
    }
    // With no input there is nothing to type, so this starts out as done.
    bool typed = input.empty();
    char buffer[4096];
    for (;;) {
        pollfd fd{master, POLLIN, 0};
        // The 30 seconds start anew with each wait, so they limit silence, not the whole run. A
        // tool that hangs is killed.
        if (::poll(&fd, 1, 30000) <= 0) {
            ::kill(pid, SIGKILL);
            break;
        }
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        // On Linux, reading from the master fails with EIO once the other side is closed, rather
        // than returning 0, so both count as the end.
        if (n <= 0) {
            break; // the terminal closes when the tool ends
        }
        run.screen.append(buffer, static_cast<std::size_t>(n));
        // Searches all the text so far, since the prompt may arrive split over two reads. Input
        // sent after the prompt can't be taken as an answer to something earlier.
        if (!typed && run.screen.find("[y/N] ") != std::string::npos) {
            typed =
                ::write(master, input.data(), input.size()) == static_cast<ssize_t>(input.size());
        }
    }
    ::close(master);
    // Also reaps a child that was killed for being silent, which then gives 128 + 9 = 137.
    run.exitCode = ExitCode(pid);
    return run;
}

struct TerminalCase
{
    const char* name;
    std::vector<std::string> options;
    // True makes the source its own target, which brings up the overwrite question.
    bool sameTarget;
    // Typed once the prompt is on the screen; an empty string types nothing.
    const char* input;
    int exitCode;
    std::vector<std::string> shown;
    std::vector<std::string> notShown;
};

void PrintTo(const TerminalCase& c, std::ostream* os)
{
    *os << c.name;
}

// The terminal turns each newline into \r\n, so the expected text has both. Progress lines start
// with \r to overwrite the previous one, and \033[K clears what a longer line left behind. Enter
// alone counts as no, and no "pops:" after a refusal shows that filtering didn't start.
const TerminalCase kTerminalCases[] = {
    {"ProgressLineEndsWithTheOutcome",
     {"-n", "2"},
     false,
     "",
     0,
     {"\rPass 1     0%   pops: 0 left, 0 right\033[K",
      "\rPass 2 ",
      "\rSaving   100%",
      "\rComplete 100%   pops: 3 left, 2 right\033[K\r\n"
      "Complete: 3 pops found in the left channel, 2 in the right.\r\n"},
     {}},
    {"QuietShowsNothing", {"-q", "-n", "2"}, false, "", 0, {}, {"Pass 1", "Complete"}},
    {"QuestionAnsweredYes",
     {"-n", "1"},
     true,
     "y\n",
     0,
     {"tamrel-cli: Are you sure you want to overwrite the source file? [y/N] ", "Complete: "},
     {}},
    {"QuestionAnsweredNo",
     {"-n", "1"},
     true,
     "n\n",
     2,
     {"tamrel-cli: Are you sure you want to overwrite the source file? [y/N] ", "Aborted: "},
     {"pops:"}},
    {"QuestionAnsweredWithEnter", {"-n", "1"}, true, "\n", 2, {"Aborted: "}, {}},
};

class ToolTerminalTest : public ToolTest, public testing::WithParamInterface<TerminalCase>
{
};

TEST_P(ToolTerminalTest, ShowsAndAsksOnTheTerminal)
{
    const TerminalCase& c = GetParam();
    const std::string source = WriteMusic("music.wav");
    std::vector<std::string> args = c.options;
    // RunOnTerminal passes the arguments on unchanged, so the temporary directory is given here.
    args.insert(args.end(),
                {"--temp-dir", Temp(), source, c.sameTarget ? source : Path("out.wav")});
    const TerminalRun run = RunOnTerminal(args, c.input);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.screen;
    for (const std::string& text : c.shown) {
        // PrintToString makes \r and the escape codes visible in the failure message.
        EXPECT_NE(run.screen.find(text), std::string::npos)
            << "no " << testing::PrintToString(text) << " in "
            << testing::PrintToString(run.screen);
    }
    for (const std::string& text : c.notShown) {
        EXPECT_EQ(run.screen.find(text), std::string::npos) << run.screen;
    }
    EXPECT_TRUE(Leftovers().empty());
}

INSTANTIATE_TEST_SUITE_P(Tool,
                         ToolTerminalTest,
                         testing::ValuesIn(kTerminalCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ToolTest, DemoRecordingIsTheSameEveryTimeAndItsTicksAreFound)
{
    ASSERT_EQ(Run(TAMREL_DEMO_WAV, {Path("demo.wav"), "4"}).exitCode, 0);
    ASSERT_EQ(Run(TAMREL_DEMO_WAV, {Path("again.wav"), "4"}).exitCode, 0);
    EXPECT_EQ(testing_support::ReadFile(Path("demo.wav")),
              testing_support::ReadFile(Path("again.wav")));

    const Outcome job = Tool(
        {"-n", "1", "--json", "--labels", Path("labels.txt"), Path("demo.wav"), Path("out.wav")});
    ASSERT_EQ(job.exitCode, 0) << job.err;
    const auto report = ParseReport(job.out);
    ASSERT_TRUE(report && report->passes.size() == 1) << job.out;

    // The 4 has to match the argument given to the demo program above, because the ticks are
    // calculated again here, not read from the file.
    const auto ticks = demo::ClicksIn(demo::FramesFor(4));
    const auto left =
        std::count_if(ticks.begin(), ticks.end(), [](const auto& t) { return t.left; });
    const auto right =
        std::count_if(ticks.begin(), ticks.end(), [](const auto& t) { return t.right; });
    // A tick may be in one channel or in both, so the sides are counted separately and their sum
    // may exceed the number of ticks.
    EXPECT_EQ(report->passes[0],
              (cli::PassFigures{1,
                                static_cast<std::uint32_t>(demo::FramesFor(4)),
                                static_cast<std::uint32_t>(left),
                                static_cast<std::uint32_t>(right)}));
    bool wellFormed = false;
    const auto labels = ReadLabels(Path("labels.txt"), wellFormed);
    EXPECT_TRUE(wellFormed);
    for (const auto& tick : ticks) {
        // Covered takes the last frame as included, hence the - 1. One label has to span the whole
        // tick, not just its first frame.
        const std::uint64_t last = tick.frame + demo::kClickLength - 1;
        if (tick.left) {
            EXPECT_TRUE(Covered(labels, 1, 1, tick.frame, last)) << "left tick at " << tick.frame;
        }
        if (tick.right) {
            EXPECT_TRUE(Covered(labels, 1, 2, tick.frame, last)) << "right tick at " << tick.frame;
        }
    }
}

} // namespace

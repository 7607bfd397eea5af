// SPDX-License-Identifier: GPL-3.0-or-later
// Whole batches of the built tamrel-cli (-o DIR SOURCE...): what each file comes to, the same
// results one job at a time and four at once, the exit status, and an abort that leaves nothing.

#include "tests/support/ChildProcess.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;

// Runs the built command-line tool as a child process on folders of generated audio files and
// judges it by its exit status, its output and the files it leaves. A test describes its sources,
// Folder writes them into a new tree of in, out and tmp, Args makes the command line, and Tool
// runs it to the end. ReadJsonLines takes the JSON output apart into a BatchRun. The signal tests
// hold the child themselves, because they must act while it runs, and wait for its temporary files
// to know that it does.
constexpr std::uint32_t kRate = 44100;

// What a source file of a case holds; its name says what it is to the tool.
enum class Content
{
    Music,       // three seconds with five clicks
    SlowMusic,   // one second at 22050 Hz with one click
    ShortMusic,  // its header promises more frames than it holds
    EightBit,    // refused: 8 bits per sample
    NotRiff,     // refused: not a RIFF file
    Missing,     // not there at all
    LongSilence, // a header announcing 1 GiB of data over a sparse file
};

// Writes the same bytes each time for the same content; the tests count on that when they make a
// fresh copy to compare with.
void Write(Content content, const fs::path& path)
{
    using namespace testing_support;
    switch (content) {
    case Content::Music:
        // 3 * 44100 = 132300 frames, so the clicks, the last at 100000, lie inside the music.
        WriteFile(path,
                  CanonicalWav(MusicWithClicks(3 * kRate, {20000, 60000, 100000}, {40000, 80000})));
        break;
    case Content::SlowMusic:
        // 22050 is the number of frames and also the rate, which makes one second.
        WriteFile(path, CanonicalWav(MusicWithClicks(22050, {5000}, {}), 22050));
        break;
    case Content::ShortMusic: {
        // The header announces 50000 frames of 4 bytes, but 30000 follow. The samples are taken
        // from a complete file by skipping its first 44 bytes: 12 of RIFF header, 24 of fmt and 8
        // of data header.
        const auto whole = CanonicalWav(MusicWithClicks(30000, {10000}, {20000}));
        WavBuilder()
            .Riff()
            .StereoPcm16(kRate)
            .ChunkHeader("data", 50000 * 4)
            .Raw({whole.begin() + 44, whole.end()})
            .WriteTo(path);
        break;
    }
    case Content::EightBit:
        // Two channels of 8 bits make 2 bytes a frame; the header is sound otherwise, so only the
        // sample size can be the reason for the refusal.
        WavBuilder()
            .Riff()
            .Format(1, 2, kRate, 2, 8)
            .Data(MusicWithClicks(1000, {}, {}))
            .WriteTo(path);
        break;
    case Content::NotRiff:
        WriteFile(path, {'j', 'u', 'n', 'k'});
        break;
    // Nothing is written, so the tool is handed a path that does not exist.
    case Content::Missing:
        break;
    case Content::LongSilence: {
        // At 4 bytes a frame this is 268435456 frames, over an hour and a half at 44100 Hz, so
        // that a job is still busy when the signal comes.
        constexpr std::uint32_t kDataSize = 1u << 30;
        WriteFile(path,
                  WavBuilder().Riff().StereoPcm16(kRate).ChunkHeader("data", kDataSize).Bytes());
        // Extends the 44-byte header by the announced size without writing the data; the added
        // part reads as zeros, which is silence.
        fs::resize_file(path, 44 + std::uintmax_t{kDataSize});
        break;
    }
    }
}

// A file to make before the run and to name on the command line; SourcePath turns the name into
// its place.
struct Source
{
    const char* name; // under in/, or under the output folder when it starts with "out/"
    Content content;
};

// One file's JSON line.
struct FileLine
{
    // The strings stay as they stand in the JSON, with their escapes, and the three lists are kept
    // without their brackets.
    std::string source;
    std::string target;
    std::string status;
    std::string passes;
    std::string warnings;
    std::string messages;
};

struct BatchRun
{
    // Stays -1 where a test fills in the output only, as the signal test does.
    int exitCode = -1;
    std::string out;
    std::string err;
    std::map<std::string, FileLine> files; // by the source's file name
    std::string total;                     // the total's JSON line
    bool wellFormed = true;                // every line of out is a file line or the total
};

// Reads the JSON lines of a batch; the total must come last.
void ReadJsonLines(BatchRun& run)
{
    // The inside of a JSON string: any character but a quote or backslash, or a backslash with the
    // character after it. An escaped quote therefore does not end the string.
    static const std::string text = R"re("((?:[^"\\]|\\.)*)")re";
    // The keys must come in exactly this order and the status must be one of three words; any
    // other line counts as malformed.
    static const std::regex file(
        R"(\{"source":)" + text + R"(,"target":)" + text +
        R"re(,"status":"(complete|error|aborted)","passes":\[(.*)\],"warnings":\[(.*)\],"messages":\[(.*)\]\})re");
    static const std::regex total(R"(\{"total":\{.*\}\})");
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch m;
        // Once the total has been seen, any further line is wrong, which is how its being last is
        // checked.
        if (!run.total.empty()) {
            run.wellFormed = false;
        } else if (std::regex_match(line, m, file)) {
            const std::string name = fs::path(m[1].str()).filename().string();
            // A second line for the same file name is an error too, since it would otherwise
            // silently replace the first.
            run.wellFormed = run.wellFormed && run.files.count(name) == 0;
            run.files[name] = {m[1], m[2], m[3], m[4], m[5], m[6]};
        } else if (std::regex_match(line, total)) {
            run.total = line;
        } else {
            run.wellFormed = false;
        }
    }
}

// Gives each test a temporary root of its own and the helpers to fill it, run the tool in it and
// look at what is left.
class BatchToolTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tamrel-batch-test-XXXXXX").string();
        // mkdtemp writes the final name into pattern, which is why root_ is set only afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }

    void TearDown() override { fs::remove_all(root_); }

    // A fresh folder holding in/, out/ and tmp/, with the sources written.
    fs::path Folder(const std::string& name, const std::vector<Source>& sources) const
    {
        // A test may ask for several folders under its root, one for each run, so that no run sees
        // the files of another.
        const fs::path folder = root_ / name;
        for (const char* sub : {"in", "out", "tmp"}) {
            fs::create_directories(folder / sub);
        }
        for (const Source& source : sources) {
            Write(source.content, SourcePath(folder, source));
        }
        return folder;
    }

    // A source named 'own.wav' goes to in/own.wav, while 'out/own.wav' stays in the output folder,
    // where its target will be the source itself.
    static fs::path SourcePath(const fs::path& folder, const Source& source)
    {
        const std::string name = source.name;
        return name.starts_with("out/") ? folder / name : folder / "in" / name;
    }

    // The options go ahead of the sources. The temporary folder is set explicitly, so that a test
    // can look there for running jobs and for leftovers.
    static std::vector<std::string> Args(const fs::path& folder,
                                         const std::vector<Source>& sources,
                                         std::vector<std::string> options)
    {
        std::vector<std::string> args{
            "--temp-dir", (folder / "tmp").string(), "-o", (folder / "out").string()};
        args.insert(args.end(), options.begin(), options.end());
        for (const Source& source : sources) {
            args.push_back(SourcePath(folder, source).string());
        }
        return args;
    }

    BatchRun Tool(const fs::path& folder, const std::vector<std::string>& args) const
    {
        testing_support::Child child(TAMREL_CLI, args, folder.string());
        const testing_support::ChildOutcome ended = child.Wait();
        BatchRun run;
        // The shell's way of showing a death by signal: 128 plus its number, so SIGINT, number 2,
        // gives 130 and can't pass for an ordinary status of the tool.
        run.exitCode = ended.signal != 0 ? 128 + ended.signal : ended.exitCode;
        run.out = ended.out;
        run.err = ended.err;
        // Their text is already in ended; without them the folder is ready for another run, as the
        // test of single jobs needs.
        fs::remove(folder / "child.out");
        fs::remove(folder / "child.err");
        return run;
    }

    // Whether that many jobs have started their pass within half a minute: each job names its
    // temporary file just before its pass starts.
    static bool WaitForTemporaryFiles(const fs::path& folder, std::size_t jobs)
    {
        // The steady clock is not moved by changes of the system time, so the limit holds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (Names(folder / "tmp").size() < jobs && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Counted anew and compared for equality, so both running out of time and too many jobs at
        // once give false.
        return Names(folder / "tmp").size() == jobs;
    }

    static std::vector<std::string> Names(const fs::path& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        // A directory is listed in no particular order; sorting lets the tests compare with a
        // fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path root_;
};

// One batch and what must come of it, used by both tests below: once with JSON output and once
// with text. The keys of the maps are bare file names, so the names within a case must differ.
struct BatchCase
{
    const char* name;
    std::vector<Source> sources;
    std::vector<std::string> options;
    int exitCode;
    std::map<std::string, std::string> statuses; // by the source's file name
    std::map<std::string, std::string> messages; // the start of a file's messages, where it matters
    std::map<std::string, std::string> warnings; // a file's JSON warnings, where there are any
};

void PrintTo(const BatchCase& c, std::ostream* os)
{
    *os << c.name;
}

// One failed file makes the exit status 1 while the others still complete. In GoodAndBadFiles,
// song.aif holds valid audio and is refused for its name, and short.wav completes with a warning.
const BatchCase kBatchCases[] = {
    {"AllComplete",
     {{"a.wav", Content::Music}, {"b.wav", Content::SlowMusic}, {"c.wav", Content::Music}},
     {},
     0,
     {{"a.wav", "complete"}, {"b.wav", "complete"}, {"c.wav", "complete"}},
     {},
     {}},
    {"GoodAndBadFiles",
     {{"good.wav", Content::Music},
      {"eight.wav", Content::EightBit},
      {"junk.wav", Content::NotRiff},
      {"slow.wav", Content::SlowMusic},
      {"song.aif", Content::Music},
      {"missing.wav", Content::Missing},
      {"short.wav", Content::ShortMusic}},
     {"-n", "3"},
     1,
     {{"good.wav", "complete"},
      {"eight.wav", "error"},
      {"junk.wav", "error"},
      {"slow.wav", "complete"},
      {"song.aif", "error"},
      {"missing.wav", "error"},
      {"short.wav", "complete"}},
     {{"eight.wav", R"("File \"@/in/eight.wav\" is not a compatible format.)"},
      {"song.aif", R"("File \"@/in/song.aif\" is not a .WAV file.")"},
      {"missing.wav", R"("Can't open file \"@/in/missing.wav\".","No such file or directory")"}},
     {{"short.wav", R"("the source's header promised 50000 frames, the file holds 30000")"}}},
    {"TargetIsItsSourceIsRefusedWithoutYes",
     {{"a.wav", Content::Music}, {"out/own.wav", Content::Music}},
     {},
     1,
     {{"a.wav", "complete"}, {"own.wav", "error"}},
     {{"own.wav",
       R"("the target \"@/out/own.wav\" is this source itself; -y allows writing over it")"}},
     {}},
    {"TargetIsItsSourceWithYes",
     {{"a.wav", Content::Music}, {"out/own.wav", Content::Music}},
     {"-y"},
     0,
     {{"a.wav", "complete"}, {"own.wav", "complete"}},
     {},
     {}},
};

// WithParamInterface adds only the parameter; TestWithParam would bring in testing::Test a second
// time, next to the one from BatchToolTest.
class BatchCaseTest : public BatchToolTest, public testing::WithParamInterface<BatchCase>
{
};

// The expected messages hold '@' where the run's folder belongs, since that differs from run to
// run.
std::string WithFolder(std::string text, const fs::path& folder)
{
    for (auto at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
        text.replace(at, 1, folder.string());
    }
    return text;
}

// Runs the same batch with one job and with four, checks each run in full, and then compares both
// with single runs of the tool, so that neither the number of jobs nor the batch itself may change
// a byte.
TEST_P(BatchCaseTest, EachFileEndsAsOneJobWouldAtAnyNumberOfJobs)
{
    const BatchCase& c = GetParam();
    std::map<std::string, std::vector<std::uint8_t>> firstOutputs;
    for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(std::string("-j ") + jobs);
        // Each run gets freshly written sources: with -y the first run writes over out/own.wav,
        // which would otherwise be the input of the second.
        const fs::path folder = Folder(std::string("j") + jobs, c.sources);
        std::vector<std::string> options = c.options;
        options.insert(options.end(), {"--json", "-j", jobs});
        BatchRun run = Tool(folder, Args(folder, c.sources, options));
        ReadJsonLines(run);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_TRUE(run.wellFormed) << run.out;
        std::map<std::string, std::string> statuses;
        for (const auto& [name, line] : run.files) {
            statuses[name] = line.status;
        }
        // Whole maps are compared, so a source without a line and a line without a source both
        // fail.
        EXPECT_EQ(statuses, c.statuses) << run.out;
        for (const auto& [name, start] : c.messages) {
            const std::string expected = WithFolder(start, folder);
            // Only the start is compared; a file may have more messages after the expected ones.
            EXPECT_EQ(run.files[name].messages.substr(0, expected.size()), expected);
        }
        for (const auto& [name, line] : run.files) {
            const auto warnings = c.warnings.find(name);
            // A file the case lists no warnings for must have none.
            EXPECT_EQ(line.warnings, warnings == c.warnings.end() ? "" : warnings->second) << name;
        }

        // Complete files are in the output folder, byte for byte what one job makes of them;
        // a source there that was not cleaned is as it was; nothing else is there, and no
        // temporary file is left.
        std::vector<std::string> written;
        std::map<std::string, std::vector<std::uint8_t>> outputs;
        for (const Source& source : c.sources) {
            const std::string name = fs::path(source.name).filename().string();
            const fs::path target = folder / "out" / name;
            // The line names the target even for a file that failed and has nothing written there.
            EXPECT_EQ(run.files[name].target, target.string());
            const bool inOutput = std::string(source.name).starts_with("out/");
            if (c.statuses.at(name) == "complete") {
                outputs[name] = ReadFile(target.string());
            } else if (inOutput) {
                // Made outside the run's folder, so it doesn't show up in the listings checked
                // below.
                const fs::path original = root_ / "original.wav";
                Write(source.content, original);
                EXPECT_TRUE(ReadFile(target.string()) == ReadFile(original.string())) << name;
            } else {
                EXPECT_FALSE(fs::exists(target)) << name;
                // Skips the list of expected names, since a failed source from in/ must leave
                // nothing in the output folder.
                continue;
            }
            written.push_back(name);
        }
        std::sort(written.begin(), written.end());
        // Both lists are sorted, so this finds a missing file as well as one too many.
        EXPECT_EQ(Names(folder / "out"), written);
        EXPECT_TRUE(Names(folder / "tmp").empty());
        // The run with -j 1 comes first and sets the bytes that the run with -j 4 must match.
        if (firstOutputs.empty()) {
            firstOutputs = outputs;
        } else {
            // Compared inside EXPECT_TRUE, so a difference prints this message and not the
            // contents of whole audio files.
            EXPECT_TRUE(outputs == firstOutputs) << "-j 4 wrote other bytes than -j 1";
        }
    }
    // A single job on a fresh copy of each source writes the same bytes.
    const fs::path single = Folder("single", c.sources);
    for (const Source& source : c.sources) {
        const std::string name = fs::path(source.name).filename().string();
        if (c.statuses.at(name) != "complete") {
            continue;
        }
        // The prefix and the other folder give every job a target that is not its source, so even
        // out/own.wav is read unchanged and written elsewhere.
        const std::string target = (single / "tmp" / ("one-" + name)).string();
        std::vector<std::string> args{"-q", "--temp-dir", (single / "tmp").string()};
        // The case's own options, such as '-n 3', have to be the same as in the batch, or other
        // bytes could come out.
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {SourcePath(single, source).string(), target});
        // Stops the test on a failure, as there would be no output to compare.
        ASSERT_EQ(Tool(single, args).exitCode, 0) << name;
        EXPECT_TRUE(ReadFile(target) == firstOutputs[name]) << name;
    }
}

// The same cases without --json: one result line for each file, two lines for the batch, and
// warnings in between.
TEST_P(BatchCaseTest, PrintsOneLinePerFileAndTheTotal)
{
    const BatchCase& c = GetParam();
    const fs::path folder = Folder("lines", c.sources);
    const BatchRun run = Tool(folder, Args(folder, c.sources, c.options));
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    std::istringstream lines(run.out);
    std::string line;
    std::map<std::string, std::string> statuses;
    std::vector<std::string> others;
    // The leading slash sets file lines apart from the 'All files' and 'Total' lines; it is there
    // because the sources are given as absolute paths.
    static const std::regex file(R"((/.*): (Complete|Error|Aborted): .*)");
    while (std::getline(lines, line)) {
        std::smatch m;
        if (std::regex_match(line, m, file)) {
            std::string status = m[2];
            // The text says 'Complete' where the table and the JSON say 'complete'.
            status[0] = static_cast<char>(std::tolower(status[0]));
            // emplace reports false for a name already there, so a file with two result lines
            // fails.
            EXPECT_TRUE(statuses.emplace(fs::path(m[1].str()).filename().string(), status).second)
                << line;
        } else if (line.find(": Warning: ") == std::string::npos) {
            // Warning lines are passed over; whatever else is neither a file's result must be one
            // of the two lines checked below.
            others.push_back(line);
        }
    }
    EXPECT_EQ(statuses, c.statuses) << run.out;
    std::size_t complete = 0;
    for (const auto& [name, status] : c.statuses) {
        complete += status == "complete" ? 1 : 0;
    }
    // For GoodAndBadFiles this gives 'Total: 7 files: 3 complete, 4 failed, 0 aborted, 0 not
    // started; '. The pop counts after it are left open.
    const std::string total = "Total: " + std::to_string(c.statuses.size()) +
                              " files: " + std::to_string(complete) + " complete, " +
                              std::to_string(c.statuses.size() - complete) +
                              " failed, 0 aborted, 0 not started; ";
    // An ASSERT, because the two elements are used by index next.
    ASSERT_EQ(others.size(), 2u) << run.out;
    EXPECT_EQ(others[0],
              "All files: from the preset \"Suggested: clicks\", the tool's default "
              "(--window-defaults for the window's)");
    EXPECT_EQ(others[1].substr(0, total.size()), total);
}

INSTANTIATE_TEST_SUITE_P(Batch,
                         BatchCaseTest,
                         testing::ValuesIn(kBatchCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A batch the tool must turn down as a whole, before any file is touched.
struct RefusalCase
{
    const char* name;
    std::vector<Source> sources;
    bool outputIsAFile;
    // 64 where the command line itself is at fault, with a hint to --help; 1 where the state of
    // the disk is.
    int exitCode;
    const char* message;
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

// The second source of the first case starts with 'out/', so SourcePath leaves it as it is:
// out/../in/a.wav is in/a.wav spelled another way. The message repeats each path as it was given.
const RefusalCase kRefusals[] = {
    {"TwoSourcesWithOneName",
     {{"a.wav", Content::Music}, {"out/../in/a.wav", Content::Music}},
     false,
     64,
     "tamrel-cli: the sources '@/in/a.wav' and '@/out/../in/a.wav' would both be cleaned into "
     "'@/out/a.wav'; run them in separate batches or rename one\n"
     "Try 'tamrel-cli --help' for more information.\n"},
    {"OutputIsAFile",
     {{"a.wav", Content::Music}},
     true,
     1,
     "tamrel-cli: the output folder \"@/out\" is not a folder\n"},
};

class BatchRefusalTest : public BatchToolTest, public testing::WithParamInterface<RefusalCase>
{
};

TEST_P(BatchRefusalTest, RunsNoJob)
{
    const RefusalCase& c = GetParam();
    const fs::path folder = Folder("refused", c.sources);
    if (c.outputIsAFile) {
        // Folder has made out as a directory; here a plain file of that name takes its place.
        fs::remove(folder / "out");
        testing_support::WriteFile((folder / "out").string(), {'x'});
    }
    const BatchRun run = Tool(folder, Args(folder, c.sources, {"--json"}));
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.err, WithFolder(c.message, folder));
    // Not even a total is printed, although --json was given.
    EXPECT_EQ(run.out, "");
    // Names can list only a directory, and in the other case out is a file.
    if (!c.outputIsAFile) {
        EXPECT_TRUE(Names(folder / "out").empty());
    }
    EXPECT_TRUE(Names(folder / "tmp").empty());
}

INSTANTIATE_TEST_SUITE_P(Batch,
                         BatchRefusalTest,
                         testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// The parameter is the number of the signal to send.
class BatchSignalTest : public BatchToolTest, public testing::WithParamInterface<int>
{
};

// Four long jobs, two at once: the signal comes while both run their pass.
TEST_P(BatchSignalTest, AbortsEveryRunningJobAndStartsNoNewOne)
{
    const std::vector<Source> sources{{"a.wav", Content::LongSilence},
                                      {"b.wav", Content::LongSilence},
                                      {"c.wav", Content::LongSilence},
                                      {"d.wav", Content::LongSilence}};
    const fs::path folder = Folder("signal", sources);
    // Started directly and not through Tool, which would wait for the end before a signal could be
    // sent.
    testing_support::Child child(
        TAMREL_CLI, Args(folder, sources, {"-n", "1", "-j", "2", "--json"}), folder.string());
    ASSERT_TRUE(child.Started());
    // Two temporary files show that both job slots are taken; c.wav and d.wav are still waiting
    // then.
    ASSERT_TRUE(WaitForTemporaryFiles(folder, 2));
    // The files are named just before the passes start, so this gives both a moment to get into
    // them.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    child.Signal(GetParam());

    const testing_support::ChildOutcome ended = child.Wait();
    BatchRun run;
    run.out = ended.out;
    ReadJsonLines(run);
    // The tool must end by itself with its own status for an abort, not be killed by the signal.
    EXPECT_EQ(ended.exitCode, 2) << ended.err;
    EXPECT_TRUE(run.wellFormed) << run.out;
    // Only the jobs that were started get a line; the other two appear solely as not_started in
    // the total.
    ASSERT_EQ(run.files.size(), 2u) << run.out;
    for (const auto& [name, line] : run.files) {
        EXPECT_TRUE(name == "a.wav" || name == "b.wav") << name;
        EXPECT_EQ(line.status, "aborted") << name;
    }
    EXPECT_EQ(
        run.total,
        R"({"total":{"files":4,"complete":0,"failed":0,"aborted":2,"not_started":2,"left":0,"right":0}})");
    // Neither half-written temporary files nor targets may remain, and the sources must all still
    // be there.
    EXPECT_TRUE(Names(folder / "tmp").empty());
    EXPECT_TRUE(Names(folder / "out").empty());
    EXPECT_EQ(Names(folder / "in"), (std::vector<std::string>{"a.wav", "b.wav", "c.wav", "d.wav"}));
}

// A missing output folder is made as mkdir -p makes it, parents and all.
TEST_F(BatchToolTest, MissingOutputFolderIsMade)
{
    const std::vector<Source> sources{{"a.wav", Content::Music}};
    const fs::path folder = Folder("made", sources);
    // Together with the target set below, this leaves two levels to be made, out and 'side 1' in
    // it.
    fs::remove(folder / "out");
    std::vector<std::string> args = Args(folder, sources, {"-q"});
    // Finds the value after -o, so that the rest of the command line stays as Args builds it.
    const auto out = std::find(args.begin(), args.end(), (folder / "out").string());
    ASSERT_NE(out, args.end());
    *out = (folder / "out" / "side 1").string();
    const BatchRun run = Tool(folder, args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // With -q, making the folder must not be announced either.
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Names(folder / "out" / "side 1"), std::vector<std::string>{"a.wav"});
}

// A file name need not be UTF-8; the JSON line is, and names the file so that it can be found.
TEST_F(BatchToolTest, JsonNamesAFileThatIsNotUtf8)
{
    // The byte E9 is é in Latin-1, but followed by a dot it is not valid UTF-8.
    const std::vector<Source> sources{{"caf\xe9.wav", Content::Music}};
    const fs::path folder = Folder("latin1", sources);
    const BatchRun run = Tool(folder, Args(folder, sources, {"--json"}));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.find('\xe9'), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("{\"source\":\"" + (folder / "in").string() +
                           "/caf\\udce9.wav\",\"target\":\"" + (folder / "out").string() +
                           "/caf\\udce9.wav\",\"status\":\"complete\""),
              std::string::npos)
        << run.out;
    // The file on disk keeps the original byte; only the JSON spells it differently.
    EXPECT_EQ(Names(folder / "out"), std::vector<std::string>{"caf\xe9.wav"});
}

// A second Ctrl-C does not wait for the jobs to clean up, yet their files still go.
TEST_F(BatchToolTest, SecondSignalLeavesAtOnceAndStillRemovesTheTemporaryFiles)
{
    // As many sources as jobs, so every file is being worked on when the signals come and each has
    // a temporary file to remove.
    const std::vector<Source> sources{{"a.wav", Content::LongSilence},
                                      {"b.wav", Content::LongSilence},
                                      {"c.wav", Content::LongSilence}};
    const fs::path folder = Folder("second-signal", sources);
    testing_support::Child child(
        TAMREL_CLI, Args(folder, sources, {"-n", "1", "-j", "3", "--json"}), folder.string());
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(WaitForTemporaryFiles(folder, 3));
    child.Signal(SIGINT);
    // Apart, so that the two are not taken for one.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    child.Signal(SIGINT);

    const testing_support::ChildOutcome ended = child.Wait();
    // The jobs may have cleaned up before the second came; then the batch ends as aborted.
    EXPECT_TRUE(ended.signal == SIGINT || ended.exitCode == 2)
        << ended.signal << " " << ended.exitCode << " " << ended.err;
    // Required whichever way the tool ended: killed by the second signal or finished as an aborted
    // batch.
    EXPECT_TRUE(Names(folder / "tmp").empty());
    EXPECT_TRUE(Names(folder / "out").empty());
    EXPECT_EQ(Names(folder / "in"), (std::vector<std::string>{"a.wav", "b.wav", "c.wav"}));
}

// Ctrl-C, kill, the terminal closing, Ctrl-\.
INSTANTIATE_TEST_SUITE_P(Batch,
                         BatchSignalTest,
                         testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

} // namespace

#include "EngineFixtures.h"
#include "ReferenceFilter.h"
#include "engine/Messages.h"
#include "platform/TempDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fnmatch.h>
#include <sys/stat.h>

namespace engine_test {
namespace {

using engine::JobStatus;
using engine::PassParameters;
using testing_support::CanonicalWav;
using testing_support::MusicWithClicks;
using testing_support::ReadFile;
using testing_support::WavBuilder;
using testing_support::WriteFile;
namespace msg = engine::messages;

std::string Upper(std::string s)
{
    for (char& c : s) {
        c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    }
    return s;
}

struct JobEnv
{
    TempDir& dir;
    FaultyFiles& files;
    ScriptedServices& services;
    std::string source;
    std::string target;
    std::string temp;
    int passCount = 2;
    std::vector<PassParameters> passes{{300, 50, 80}, {60, 20, 65}, {20, 6, 65}};
    bool abort = false;
};

struct Expected
{
    std::string pattern; // fnmatch pattern: "*" stands for a temporary file's unique name
    platform::MessageIcon icon;
};

struct FailureRow
{
    const char* name;
    std::function<void(JobEnv&)> arrange;
    std::function<std::vector<Expected>(const JobEnv&)> messages;
    JobStatus final;
};

const std::vector<std::uint8_t> kSourceBytes = CanonicalWav(MusicWithClicks(20000, {5000}, {9000}));

class JobFailures : public testing::TestWithParam<FailureRow>
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directory(env.temp);
        platform::SetTempDirectory(env.temp);
        files.tempDirectory = env.temp;
        WriteFile(env.source, kSourceBytes);
    }

    void TearDown() override { platform::SetTempDirectory(""); }

    TempDir dir;
    FaultyFiles files;
    ScriptedServices services;
    JobEnv env{dir, files, services, dir.Path("in.wav"), dir.Path("out.wav"), dir.Path("tmp")};
};

TEST_P(JobFailures, MessageIconFilesAndFinalStatus)
{
    const FailureRow& row = GetParam();
    row.arrange(env);
    const bool sourceExisted = std::filesystem::exists(env.source);
    const auto sourceBefore = sourceExisted ? ReadFile(env.source) : std::vector<std::uint8_t>{};
    const auto entriesBefore = dir.Entries();
    RecordingStatus status;
    auto job = PrepareJob(env.passCount, env.passes, env.source, env.target, status);
    if (env.abort) {
        job->Terminate();
    }
    job->RunHere();

    ASSERT_FALSE(status.postings.empty());
    EXPECT_EQ(status.postings.back().status, row.final);
    int finals = 0;
    for (const Posting& p : status.postings) {
        finals += engine::IsFinal(p.status) ? 1 : 0;
    }
    EXPECT_EQ(finals, 1) << "exactly one final posting";

    const auto expected = row.messages(env);
    ASSERT_EQ(services.shown.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(
            fnmatch(expected[i].pattern.c_str(), services.shown[i].text.c_str(), FNM_NOESCAPE), 0)
            << services.shown[i].text << "\n  does not match\n"
            << expected[i].pattern;
        EXPECT_EQ(services.shown[i].icon, expected[i].icon);
    }
    if (sourceExisted) {
        EXPECT_EQ(ReadFile(env.source), sourceBefore) << "the source is never touched by a failure";
    }
    EXPECT_EQ(dir.Entries(), entriesBefore) << "no target is made and nothing is removed";
    const bool resultKept = !services.shown.empty() &&
                            services.shown.back().text.find("is kept in") != std::string::npos;
    if (resultKept) {
        ASSERT_EQ(TempDir::EntriesOf(env.temp).size(), 1u);
        const std::string kept = env.temp + "/" + TempDir::EntriesOf(env.temp)[0];
        EXPECT_NE(services.shown.back().text.find(kept), std::string::npos) << "names where it is";
    } else {
        EXPECT_TRUE(std::filesystem::is_empty(env.temp)) << "no temporary file is left";
    }
}

std::vector<Expected> None(const JobEnv&)
{
    return {};
}

auto One(std::function<std::string(const JobEnv&)> text, platform::MessageIcon icon)
{
    return [text, icon](const JobEnv& env) { return std::vector<Expected>{{text(env), icon}}; };
}

auto Fixed(const char* text, platform::MessageIcon icon)
{
    return One([text](const JobEnv&) { return std::string(text); }, icon);
}

std::string NotCompatible(const JobEnv& env)
{
    return engine::FormatMessage(msg::kNotCompatible, Upper(env.source));
}

void WriteSource(JobEnv& env, const std::vector<std::uint8_t>& bytes)
{
    WriteFile(env.source, bytes);
}

using Icon = platform::MessageIcon;

const FailureRow kRows[] = {
    {"OverwriteDeclined",
     [](JobEnv& env) { env.target = env.source; },
     Fixed(msg::kOverwriteSource, Icon::Question),
     JobStatus::Aborted},
    {"OverwriteDeclinedForAnotherSpellingOfTheSameFile",
     [](JobEnv& env) { env.target = env.dir.path() + "/./in.wav"; },
     Fixed(msg::kOverwriteSource, Icon::Question),
     JobStatus::Aborted},
    {"NameWithoutDotWav",
     [](JobEnv& env) {
         env.source = env.dir.Path("in.aif");
         WriteSource(env, kSourceBytes);
     },
     One([](const JobEnv& env) { return engine::FormatMessage(msg::kNotWav, Upper(env.source)); },
         Icon::Error),
     JobStatus::Error},
    {"SourceCannotBeOpenedShownUpperCased",
     [](JobEnv& env) { env.source = env.dir.Path("song.wav"); },
     One([](const JobEnv& env) { return engine::FormatMessage(msg::kCantOpen, Upper(env.source)); },
         Icon::Error),
     JobStatus::Error},
    {"NotRiff",
     [](JobEnv& env) {
         WriteSource(env, WavBuilder().Riff("RIFX").StereoPcm16().Data({}).Bytes());
     },
     One(NotCompatible, Icon::Error),
     JobStatus::Error},
    {"NotWave",
     [](JobEnv& env) {
         WriteSource(env, WavBuilder().Riff("RIFF", "AVI ").StereoPcm16().Data({}).Bytes());
     },
     One(NotCompatible, Icon::Error),
     JobStatus::Error},
    {"TooShortForTheRiffHeader",
     [](JobEnv& env) {
         WriteSource(env, {'R', 'I', 'F', 'F', 0});
     },
     One(NotCompatible, Icon::Error),
     JobStatus::Error},
    {"NoFormatChunk",
     [](JobEnv& env) {
         WriteSource(env, WavBuilder().Riff().Data({{1, 1}}).Bytes());
     },
     One(NotCompatible, Icon::Error),
     JobStatus::Error},
    {"Mono",
     [](JobEnv& env) {
         WriteSource(env, WavBuilder().Riff().Format(1, 1, 44100, 2, 16).Data({}).Bytes());
     },
     One(NotCompatible, Icon::Error),
     JobStatus::Error},
    {"TwentyFourBit",
     [](JobEnv& env) {
         WriteSource(env, WavBuilder().Riff().Format(1, 2, 44100, 6, 24).Data({}).Bytes());
     },
     One(NotCompatible, Icon::Error),
     JobStatus::Error},
    {"NoDataChunk",
     [](JobEnv& env) { WriteSource(env, WavBuilder().Riff().StereoPcm16().Bytes()); },
     One(NotCompatible, Icon::Error),
     JobStatus::Error},
    {"NoTemporaryName",
     [](JobEnv& env) { platform::SetTempDirectory(env.dir.Path("missing")); },
     One(
         [](const JobEnv& env) {
             return engine::FormatMessage(msg::kNoTempFile, env.dir.Path("missing"));
         },
         Icon::Error),
     JobStatus::Error},
    {"TooLittleTemporarySpace",
     [](JobEnv& env) { env.files.tempFree = 2 * kSourceBytes.size() - 1; },
     Fixed(msg::kNoTempSpace, Icon::Information),
     JobStatus::Error},
    {"TooLittleTargetSpaceOnAnotherFileSystem",
     [](JobEnv& env) {
         env.files.sameFileSystem = false;
         env.files.targetFree = 2 * kSourceBytes.size() - 1;
     },
     Fixed(msg::kNoTargetSpace, Icon::Information),
     JobStatus::Error},
    {"OnePassNeedsTheSourceSizeOnce",
     [](JobEnv& env) {
         env.passCount = 1;
         env.files.tempFree = kSourceBytes.size() - 1;
     },
     Fixed(msg::kNoTempSpace, Icon::Information),
     JobStatus::Error},
    {"PassOutputCannotBeWritten",
     [](JobEnv& env) { env.files.writeBudget = 1000; },
     One(
         [](const JobEnv& env) {
             return engine::FormatMessage(msg::kWriteFailed, env.temp + "/Tamre*");
         },
         Icon::Error),
     JobStatus::Error},
    {"AbortedDuringThePass", [](JobEnv& env) { env.abort = true; }, None, JobStatus::Aborted},
    {"AbortedDuringPassTwo",
     [](JobEnv& env) {
         env.abort = true;
         env.passes[0] = {5, 2, 80};
     },
     None,
     JobStatus::Aborted},
    {"WidthAbove32767",
     [](JobEnv& env) {
         env.passes[1] = {40000, 50, 80};
     },
     One(
         [](const JobEnv&) {
             std::string text = msg::kBadParameters;
             return text.replace(text.find("%d"), 2, "2");
         },
         Icon::Error),
     JobStatus::Error},
    {"PassCountOutOfRange",
     [](JobEnv& env) { env.passCount = 4; },
     Fixed(msg::kBadPassCount, Icon::Error),
     JobStatus::Error},
    {"ResultCannotBeMoved",
     [](JobEnv& env) { env.files.replaceFails = true; },
     One(
         [](const JobEnv& env) {
             return std::string(msg::kSaveFailed) +
                    engine::FormatMessage(msg::kResultKept, env.temp + "/Tamre*");
         },
         Icon::Error),
     JobStatus::Error},
};

INSTANTIATE_TEST_SUITE_P(Job,
                         JobFailures,
                         testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<FailureRow>& info) {
                             return std::string(info.param.name);
                         });

class JobRuns : public testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directory(temp);
        platform::SetTempDirectory(temp);
        files.tempDirectory = temp;
    }

    void TearDown() override { platform::SetTempDirectory(""); }

    TempDir dir;
    FaultyFiles files;
    ScriptedServices services;
    std::string temp = dir.Path("tmp");
};

TEST_F(JobRuns, PassesChainAndTheLastOutputBecomesTheTarget)
{
    const auto frames = MusicWithClicks(30000, {5000, 12000, 20000}, {7000, 25000});
    WriteFile(dir.Path("in.wav"), CanonicalWav(frames));
    const std::vector<PassParameters> passes{{150, 15, 75}, {60, 20, 65}, {20, 6, 65}};
    for (int count = 1; count <= 3; ++count) {
        SCOPED_TRACE(count);
        RecordingStatus status;
        auto job = PrepareJob(count, passes, dir.Path("in.wav"), dir.Path("out.wav"), status);
        job->RunHere();
        ASSERT_EQ(status.postings.back().status, JobStatus::Complete);

        ReferenceResult expected{frames};
        std::vector<JobStatus> stages;
        for (int pass = 1; pass <= count; ++pass) {
            expected = ReferenceFilter(expected.frames,
                                       passes[pass - 1].Shoulders,
                                       passes[pass - 1].PopWindow,
                                       passes[pass - 1].Sensitivity);
            stages.push_back(engine::PassStatus(pass));
        }
        stages.push_back(JobStatus::Saving);
        stages.push_back(JobStatus::Complete);
        EXPECT_EQ(testing_support::FramesOf(ReadFile(dir.Path("out.wav"))), expected.frames);

        std::vector<JobStatus> seen;
        for (const Posting& p : status.postings) {
            if (seen.empty() || seen.back() != p.status) {
                seen.push_back(p.status);
            }
        }
        EXPECT_EQ(seen, stages);
        EXPECT_TRUE(std::filesystem::is_empty(temp));
        EXPECT_TRUE(services.shown.empty());
    }
}

TEST_F(JobRuns, OverwritingTheSourceReplacesItWithTheResult)
{
    const auto frames = MusicWithClicks(20000, {5000}, {});
    WriteFile(dir.Path("in.wav"), CanonicalWav(frames));
    ::chmod(dir.Path("in.wav").c_str(), 0640);
    services.answers.push_back(platform::MessageAnswer::Yes);
    files.sameFileSystem = false;
    files.targetFree = 0; // never looked at when the source is overwritten
    RecordingStatus status;
    auto job = PrepareJob(1, {{150, 15, 75}}, dir.Path("in.wav"), dir.Path("in.wav"), status);
    job->RunHere();
    EXPECT_EQ(status.postings.back().status, JobStatus::Complete);
    EXPECT_EQ(testing_support::FramesOf(ReadFile(dir.Path("in.wav"))),
              ReferenceFilter(frames, 150, 15, 75).frames);

    struct stat st
    {
    };

    ::stat(dir.Path("in.wav").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the replaced file keeps its permissions";
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"in.wav", "tmp"}));
}

TEST_F(JobRuns, ExactlyTheNeededSpacePasses)
{
    WriteFile(dir.Path("in.wav"), CanonicalWav(MusicWithClicks(1000, {}, {})));
    const auto size = std::filesystem::file_size(dir.Path("in.wav"));
    files.tempFree = 2 * size;
    files.targetFree = 2 * size;
    files.sameFileSystem = false;
    RecordingStatus status;
    auto job = PrepareJob(
        2, {{150, 15, 75}, {60, 20, 65}}, dir.Path("in.wav"), dir.Path("out.wav"), status);
    job->RunHere();
    EXPECT_EQ(status.postings.back().status, JobStatus::Complete);
}

TEST_F(JobRuns, DotWavMayStandAnywhereInThePath)
{
    std::filesystem::create_directory(dir.Path("MY.WAVES"));
    WriteFile(dir.Path("MY.WAVES/take1.aif"), CanonicalWav(MusicWithClicks(1000, {}, {})));
    RecordingStatus status;
    auto job =
        PrepareJob(1, {{150, 15, 75}}, dir.Path("MY.WAVES/take1.aif"), dir.Path("out.wav"), status);
    job->RunHere();
    EXPECT_EQ(status.postings.back().status, JobStatus::Complete);
}

TEST_F(JobRuns, ATempDirectoryChangedAfterTheJobWasMadeReachesTheNextJobOnly)
{
    WriteFile(dir.Path("in.wav"), CanonicalWav(MusicWithClicks(1000, {}, {})));
    platform::SetTempDirectory(dir.Path("missing"));
    RecordingStatus status;
    auto job = PrepareJob(
        2, {{150, 15, 75}, {60, 20, 65}}, dir.Path("in.wav"), dir.Path("out.wav"), status);
    platform::SetTempDirectory(temp);
    job->RunHere();
    EXPECT_EQ(status.postings.back().status, JobStatus::Error);
    ASSERT_EQ(services.shown.size(), 1u);
    EXPECT_EQ(services.shown[0].text, engine::FormatMessage(msg::kNoTempFile, dir.Path("missing")));

    RecordingStatus next;
    PrepareJob(1, {{150, 15, 75}}, dir.Path("in.wav"), dir.Path("out.wav"), next)->RunHere();
    EXPECT_EQ(next.postings.back().status, JobStatus::Complete);
}

TEST_F(JobRuns, TheThreadRunsTheJobAndFreesItself)
{
    WriteFile(dir.Path("in.wav"), CanonicalWav(MusicWithClicks(5000, {2000}, {})));
    RecordingStatus status;
    const PassParameters passes[] = {{150, 15, 75}};
    new engine::TFilterThread(
        1, engine::kSensitivityMax, passes, dir.Path("in.wav"), dir.Path("out.wav"), status);
    platform::Thread::WaitForAll();
    ASSERT_FALSE(status.postings.empty());
    EXPECT_EQ(status.postings.back().status, JobStatus::Complete);
    EXPECT_EQ(status.postings.back().left, 1u);
}

} // namespace
} // namespace engine_test

// SPDX-License-Identifier: GPL-3.0-or-later
#include "EngineFixtures.h"
#include "ReferenceFilter.h"
#include "platform/TempDirectory.h"
#include "wave/Ds64Chunk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine_test {
namespace {

using engine::JobStatus;
using engine::PassParameters;
using testing_support::CanonicalWav;
using testing_support::MusicWithClicks;
using testing_support::ReadFile;
using testing_support::WavBuilder;
using testing_support::WriteFile;

// Everything a failure row may change before the job runs. It refers to the fixture's own
// directory and fakes, so a change made through it reaches the objects the job and the checks use.
// The request is built from these fields only after the row's arrange function has run.
struct JobEnv
{
    TempDir& dir;
    FaultyFiles& files;
    ScriptedServices& services;
    std::string source;
    std::string target;
    std::string temp;
    int passCount = 2;
    // In order: shoulders, pop window and sensitivity. Three sets are given although passCount
    // starts at 2, so a row can change the count without touching this list.
    std::vector<PassParameters> passes{{300, 50, 80}, {60, 20, 65}, {20, 6, 65}};
    // 0 means that pass 1 is not marked as being at its defaults.
    std::uint32_t defaultsRate = 0; // pass 1 holds the defaults for this rate
    // Terminate is then called before RunHere, so the request to stop already stands when the job
    // begins.
    bool abort = false;
};

// One message the job has to show. The default detail is an empty pattern, which matches only an
// empty text, so a row that names no reason also checks that none was shown.
struct Expected
{
    std::string pattern; // fnmatch pattern: "*" stands for a temporary file's unique name
    platform::MessageIcon icon;
    std::string detail = {}; // the reason shown under the message, also a pattern
};

// One way for a job to fail. The messages are a function, not a list, because the paths they quote
// lie in a directory made anew for each test and are known only once arrange has run.
struct FailureRow
{
    // Becomes part of the test's name, so it has to be unique among the rows and made of letters
    // and digits.
    const char* name;
    std::function<void(JobEnv&)> arrange;
    std::function<std::vector<Expected>(const JobEnv&)> messages;
    JobStatus final;
};

// A valid source with one click on each channel. Rows that test disk space take their limits from
// its size, so they follow if its length changes.
const std::vector<std::uint8_t> kSourceBytes = CanonicalWav(MusicWithClicks(20000, {5000}, {9000}));

// Runs one row in fresh surroundings: SetUp leaves a valid source and an empty temporary
// directory, and the row then spoils one thing.
class JobFailures : public testing::TestWithParam<FailureRow>
{
protected:
    void SetUp() override
    {
        // The folder must exist before a job looks for temporary space. A row that wants it
        // missing points the setting elsewhere and leaves this folder alone.
        std::filesystem::create_directory(env.temp);
        platform::SetTempDirectory(env.temp);
        files.tempDirectory = env.temp;
        WriteFile(env.source, kSourceBytes);
    }

    // The setting is global and outlives the fixture, so it is reset here; otherwise the next test
    // would start with this test's folder.
    void TearDown() override { platform::SetTempDirectory(""); }

    TempDir dir;
    FaultyFiles files;
    ScriptedServices services;
    // Has to stay the last member: it binds references to the three above and calls dir.Path while
    // being built.
    JobEnv env{dir, files, services, dir.Path("in.wav"), dir.Path("out.wav"), dir.Path("tmp")};
};

TEST_P(JobFailures, MessageIconFilesAndFinalStatus)
{
    const FailureRow& row = GetParam();
    // Comes before the snapshots below, so that what a row puts in the folder, such as a named
    // pipe or a link at the target, counts as there from the start.
    row.arrange(env);
    // One row names a source that does not exist, and then there is nothing to read or compare.
    const bool sourceExisted = std::filesystem::exists(env.source);
    const auto sourceBefore = sourceExisted ? ReadFile(env.source) : std::vector<std::uint8_t>{};
    // Lists the names directly in the folder. The temporary directory appears as one entry, and
    // what is left inside it is checked separately at the end.
    const auto entriesBefore = dir.Entries();
    RecordingStatus status;
    engine::JobRequest request = MakeRequest(env.passCount, env.passes, env.source, env.target);
    request.PassAtDefaults[0] = env.defaultsRate != 0;
    request.DefaultsSampleRate = env.defaultsRate;
    auto job = engine::TFilterThread::Prepare(std::move(request), status);
    if (env.abort) {
        job->Terminate();
    }
    job->RunHere();

    ASSERT_FALSE(status.postings.empty());
    EXPECT_EQ(status.postings.back().status, row.final);
    // Counted over all postings, since looking at the last one alone would miss a job that
    // reported, say, Error and then Aborted.
    int finals = 0;
    for (const Posting& p : status.postings) {
        finals += engine::IsFinal(p.status) ? 1 : 0;
    }
    EXPECT_EQ(finals, 1) << "exactly one final posting";

    const auto expected = row.messages(env);
    // Stops the test on a mismatch, because the loop below indexes both lists with the same
    // counter.
    ASSERT_EQ(services.shown.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // fnmatch gives 0 for a match. FNM_NOESCAPE makes a backslash in a pattern an ordinary
        // character, and as FNM_PATHNAME is not set, a "*" may also stand for a slash.
        EXPECT_EQ(
            fnmatch(expected[i].pattern.c_str(), services.shown[i].text.c_str(), FNM_NOESCAPE), 0)
            << services.shown[i].text << "\n  does not match\n"
            << expected[i].pattern;
        EXPECT_EQ(services.shown[i].icon, expected[i].icon);
        EXPECT_EQ(
            fnmatch(expected[i].detail.c_str(), services.shown[i].detail.c_str(), FNM_NOESCAPE), 0)
            << services.shown[i].detail << "\n  does not match\n"
            << expected[i].detail;
    }
    if (sourceExisted) {
        EXPECT_EQ(ReadFile(env.source), sourceBefore) << "the source is never touched by a failure";
    }
    EXPECT_EQ(dir.Entries(), entriesBefore) << "no target is made and nothing is removed";
    // The wording of the message decides which state of the temporary directory is demanded. If
    // the phrase changes in the program, it has to change here too, or a kept result is taken for
    // a forgotten temporary file.
    const bool resultKept = !services.shown.empty() &&
                            services.shown.back().text.find("is kept in") != std::string::npos;
    if (resultKept) {
        // Exactly one file may remain, and it must be there before its name is read in the next
        // line.
        ASSERT_EQ(TempDir::EntriesOf(env.temp).size(), 1u);
        const std::string kept = env.temp + "/" + TempDir::EntriesOf(env.temp)[0];
        EXPECT_NE(services.shown.back().text.find(kept), std::string::npos) << "names where it is";
    } else {
        // Looks at the fixture's own folder even when a row has pointed the setting to another
        // one.
        EXPECT_TRUE(std::filesystem::is_empty(env.temp)) << "no temporary file is left";
    }
}

// For jobs that end without a word, as an abort does: the list of messages shown must then be
// empty.
std::vector<Expected> None(const JobEnv&)
{
    return {};
}

// Builds the messages function for a row with a single message. The lambda captures by value
// because it is stored in the table and called long after this function has returned.
auto One(std::function<std::string(const JobEnv&)> text,
         platform::MessageIcon icon,
         std::string detail = {})
{
    return [text, icon, detail](const JobEnv& env) {
        return std::vector<Expected>{{text(env), icon, detail}};
    };
}

// For a text without a path. Only the pointer is captured, which is enough for string literals
// since they live as long as the program. No detail is passed on, so a reason shown by the job
// fails the row.
auto Fixed(const char* text, platform::MessageIcon icon)
{
    return One([text](const JobEnv&) { return std::string(text); }, icon);
}

// The text the user reads, with the one "%s" standing for path.
std::string Shown(const char* text, const std::string& path)
{
    std::string out = text;
    // Needs a "%s" in the text: without one, find returns npos and replace throws
    // std::out_of_range.
    return out.replace(out.find("%s"), 2, path);
}

// "File ... is not a compatible format." with the reason that follows it.
auto NotCompatible(const char* reason)
{
    // The path goes into the message and the reason into the detail, so each row states just the
    // reason that its own defect should give.
    return One(
        [](const JobEnv& env) {
            return Shown("File \"%s\" is not a compatible format.\n\n\rSee Tamrel Help for "
                         "details on supported formats.",
                         env.source);
        },
        platform::MessageIcon::Error,
        reason);
}

// The message quotes the target as the request named it, even when it is a link; the reason tells
// what was found there.
auto TargetNotRegular(const char* reason)
{
    return One(
        [](const JobEnv& env) {
            return Shown("The target \"%s\" is not a regular file; nothing has been written.",
                         env.target);
        },
        platform::MessageIcon::Error,
        reason);
}

// The reason names the folder that holds the target, then the system's text.
auto TargetNotCreatable(const char* folder, const char* reason)
{
    // Written out without One, whose detail is fixed when the table is built: here the detail
    // holds a path too and has to wait for the test's folder.
    return [folder, reason](const JobEnv& env) {
        return std::vector<Expected>{
            {Shown("The result can't be saved as \"%s\"; nothing has been written.", env.target),
             platform::MessageIcon::Error,
             "\"" + env.dir.Path(folder) + "\": " + reason}};
    };
}

// Expected whenever source and target are the same file, however the path is spelled. The rows
// that use it queue no answer and end as Aborted.
constexpr const char* kOverwriteQuestion = "Are you sure you want to overwrite the source file?";

// Writes to wherever the row's source points now, so a row that renames the source has to do that
// first.
void WriteSource(JobEnv& env, const std::vector<std::uint8_t>& bytes)
{
    WriteFile(env.source, bytes);
}

using Icon = platform::MessageIcon;

// Each row changes what it needs for one refusal and leaves the rest valid, so the message can be
// traced to a single cause. Where a header is at fault, its other fields are kept consistent with
// each other as far as possible.
const FailureRow kRows[] = {
    {"OverwriteDeclined",
     [](JobEnv& env) { env.target = env.source; },
     Fixed(kOverwriteQuestion, Icon::Question),
     JobStatus::Aborted},
    {"OverwriteDeclinedForAnotherSpellingOfTheSameFile",
     [](JobEnv& env) { env.target = env.dir.path() + "/./in.wav"; },
     Fixed(kOverwriteQuestion, Icon::Question),
     JobStatus::Aborted},
    {"NameWithoutDotWav",
     [](JobEnv& env) {
         env.source = env.dir.Path("in.aif");
         // The contents are a valid WAV file, which leaves the name as the only reason to refuse
         // it.
         WriteSource(env, kSourceBytes);
     },
     One([](const JobEnv& env) { return Shown("File \"%s\" is not a .WAV file.", env.source); },
         Icon::Error),
     JobStatus::Error},
    {"SourceCannotBeOpenedShownAsTyped",
     [](JobEnv& env) { env.source = env.dir.Path("Song.wav"); },
     One([](const JobEnv& env) { return Shown("Can't open file \"%s\".", env.source); },
         Icon::Error,
         "No such file or directory"),
     JobStatus::Error},
    {"EmptyFile",
     [](JobEnv& env) { WriteSource(env, {}); },
     NotCompatible("an empty file"),
     JobStatus::Error},
    {"NotRiff",
     [](JobEnv& env) {
         WriteSource(env, WavBuilder().Riff("RIFX").StereoPcm16().Data({}).Bytes());
     },
     NotCompatible("not a RIFF WAVE file"),
     JobStatus::Error},
    {"NotWave",
     [](JobEnv& env) {
         WriteSource(env, WavBuilder().Riff("RIFF", "AVI ").StereoPcm16().Data({}).Bytes());
     },
     NotCompatible("not a RIFF WAVE file"),
     JobStatus::Error},
    {"Rf64",
     [](JobEnv& env) {
         WriteSource(env, WavBuilder().Riff("RF64").StereoPcm16().Data({}).Bytes());
     },
     NotCompatible("an RF64 or BW64 file without its ds64 chunk"),
     JobStatus::Error},
    {"Rf64OfMoreFramesThanAJobCounts",
     [](JobEnv& env) {
         wave::Ds64 sizes;
         // Widened before multiplying, as the product does not fit in 32 bits: 4 × 4294967295 =
         // 17179869180 bytes, which is one frame more than the 4294967294 a job counts.
         sizes.dataSize = 4 * (std::uint64_t{wave::kSizeInDs64}); // 2^32 - 1 frames of 4 bytes
         // The data chunk's own size field holds the marker that refers to the ds64 chunk. No
         // samples follow, so the refusal has to come from the announced size and not from reading
         // the data.
         WriteSource(env,
                     WavBuilder()
                         .Riff("BW64")
                         .Raw(wave::Ds64ChunkBytes(sizes))
                         .StereoPcm16()
                         .ChunkHeader("data", wave::kSizeInDs64)
                         .Bytes());
     },
     NotCompatible("more than 4294967294 sample frames, the most a job counts"),
     JobStatus::Error},
    {"TooShortForTheRiffHeader",
     [](JobEnv& env) {
         // Five bytes: the right first four letters, but less than the 12 bytes that the RIFF
         // header takes.
         WriteSource(env, {'R', 'I', 'F', 'F', 0});
     },
     NotCompatible("not a RIFF WAVE file"),
     JobStatus::Error},
    {"NoFormatChunk",
     [](JobEnv& env) {
         WriteSource(env, WavBuilder().Riff().Data({{1, 1}}).Bytes());
     },
     NotCompatible("no format chunk"),
     JobStatus::Error},
    {"FormatChunkCutShort",
     [](JobEnv& env) { WriteSource(env, WavBuilder().Riff().ChunkHeader("fmt ", 16).Bytes()); },
     NotCompatible("a format chunk cut short"),
     JobStatus::Error},
    {"FloatingPointIntoAFlacTarget",
     [](JobEnv& env) {
         // Format tag 3 with 32 bits is a floating-point source of the accepted width, so it is
         // the FLAC target that makes the job fail.
         env.target = env.dir.Path("out.flac");
         WriteSource(env,
                     WavBuilder()
                         .Riff()
                         .Format(3, 1, 44100, 4, 32, 2)
                         .SampleData(std::vector<std::int32_t>(100, 0), 4)
                         .Bytes());
     },
     One(
         [](const JobEnv& env) {
             return Shown("A FLAC target holds PCM samples only; \"%s\" holds floating-point ones.",
                          env.source);
         },
         platform::MessageIcon::Error),
     JobStatus::Error},
    {"DoubleFloatingPoint",
     [](JobEnv& env) {
         WriteSource(env, WavBuilder().Riff().Format(3, 2, 44100, 16, 64).Data({}).Bytes());
     },
     NotCompatible("64-bit floating-point samples; 32-bit ones are needed"),
     JobStatus::Error},
    {"ExtensibleHalfFloatingPoint",
     [](JobEnv& env) {
         WriteSource(env, WavBuilder().Riff().Extensible(2, 44100, 16, 0, 3).Data({}).Bytes());
     },
     NotCompatible("16-bit floating-point samples; 32-bit ones are needed"),
     JobStatus::Error},
    {"ExtensibleCompressed",
     [](JobEnv& env) {
         WriteSource(env, WavBuilder().Riff().Extensible(2, 44100, 16, 0, 2).Data({}).Bytes());
     },
     NotCompatible("compressed samples (format tag 2)"),
     JobStatus::Error},
    {"ExtensibleUnknownSubFormat",
     [](JobEnv& env) {
         auto bytes = WavBuilder().Riff().Extensible(2, 44100, 16).Data({}).Bytes();
         // 12 bytes of RIFF header, 8 of chunk header, 24 up to the GUID and 15 within it give
         // offset 59. The format tag in the GUID's first two bytes stays valid, and the
         // exclusive-or is certain to change the byte.
         bytes[12 + 8 + 24 + 15] ^= 0xFF; // the last byte of the sub-format GUID
         WriteSource(env, bytes);
     },
     NotCompatible("an extensible WAV file of an unknown sub-format"),
     JobStatus::Error},
    {"ExtensibleCutShort",
     [](JobEnv& env) {
         WriteSource(env, WavBuilder().Riff().Extensible(2, 44100, 16, 0, 1, 18).Data({}).Bytes());
     },
     NotCompatible("an extensible format chunk cut short"),
     JobStatus::Error},
    {"ExtensibleFewerValidBits",
     [](JobEnv& env) {
         // Samples stored in 24 bits of which the header declares 20 as valid.
         WriteSource(env, WavBuilder().Riff().Extensible(2, 44100, 24, 20).Data({}).Bytes());
     },
     NotCompatible("20 valid bits in 24-bit samples; all are needed"),
     JobStatus::Error},
    {"Compressed",
     [](JobEnv& env) {
         WriteSource(env, WavBuilder().Riff().Format(2, 2, 44100, 4, 16).Data({}).Bytes());
     },
     NotCompatible("compressed samples (format tag 2)"),
     JobStatus::Error},
    {"EightBit",
     [](JobEnv& env) {
         WriteSource(env, WavBuilder().Riff().Format(1, 2, 44100, 2, 8).Data({}).Bytes());
     },
     NotCompatible("8 bits per sample; 16 or 24 are needed"),
     JobStatus::Error},
    {"SixChannels",
     [](JobEnv& env) {
         // 12 bytes per frame is right for 6 channels of 2 bytes, so only the number of channels
         // is wrong.
         WriteSource(env, WavBuilder().Riff().Format(1, 6, 44100, 12, 16).Data({}).Bytes());
     },
     NotCompatible("6 channels; 1 or 2 are needed"),
     JobStatus::Error},
    {"ThirtyTwoBit",
     [](JobEnv& env) {
         // 32 bits are refused here because the tag is 1, for integer samples; with tag 3 the same
         // width is accepted.
         WriteSource(env, WavBuilder().Riff().Format(1, 2, 44100, 8, 32).Data({}).Bytes());
     },
     NotCompatible("32 bits per sample; 16 or 24 are needed"),
     JobStatus::Error},
    {"TwentyFourBitFrameOfFourBytes",
     [](JobEnv& env) {
         // One channel of 24 bits makes 3 bytes per frame, but the header claims 4.
         WriteSource(env, WavBuilder().Riff().Format(1, 1, 44100, 4, 24).Data({}).Bytes());
     },
     NotCompatible("4 bytes per sample frame; 3 are needed"),
     JobStatus::Error},
    {"BlockAlignOtherThanFour",
     [](JobEnv& env) {
         // Two channels of 16 bits make 4 bytes per frame, but the header claims 8.
         WriteSource(env, WavBuilder().Riff().Format(1, 2, 44100, 8, 16).Data({}).Bytes());
     },
     NotCompatible("8 bytes per sample frame; 4 are needed"),
     JobStatus::Error},
    {"SampleRateZero",
     [](JobEnv& env) { WriteSource(env, CanonicalWav(MusicWithClicks(100, {}, {}), 0)); },
     NotCompatible("a sample rate of 0 Hz"),
     JobStatus::Error},
    {"NoDataChunk",
     [](JobEnv& env) { WriteSource(env, WavBuilder().Riff().StereoPcm16().Bytes()); },
     NotCompatible("no data chunk"),
     JobStatus::Error},
    {"TargetIsAFolder",
     [](JobEnv& env) {
         env.target = env.dir.Path("takes");
         std::filesystem::create_directory(env.target);
     },
     TargetNotRegular("It is a folder."),
     JobStatus::Error},
    {"TargetIsANamedPipe",
     [](JobEnv& env) { ::mkfifo(env.target.c_str(), 0600); },
     TargetNotRegular("It is a named pipe."),
     JobStatus::Error},
    {"TargetLinksToANamedPipe",
     [](JobEnv& env) {
         ::mkfifo(env.dir.Path("pipe").c_str(), 0600);
         // The link's text is relative, so it resolves from the folder that holds the link and
         // leads to the pipe made just before.
         std::filesystem::create_symlink("pipe", env.target);
     },
     TargetNotRegular("It is a named pipe."),
     JobStatus::Error},
    {"TargetIsADanglingLink",
     [](JobEnv& env) { std::filesystem::create_symlink("gone.wav", env.target); },
     TargetNotRegular("It is a symbolic link that leads nowhere."),
     JobStatus::Error},
    {"TargetFolderMissing",
     [](JobEnv& env) { env.target = env.dir.Path("missing/out.wav"); },
     TargetNotCreatable("missing", "No such file or directory"),
     JobStatus::Error},
    {"TargetFolderIsAFile",
     [](JobEnv& env) {
         // An ordinary file in the place of a folder gives the system's "Not a directory", unlike
         // the missing folder in the row above.
         WriteFile(env.dir.Path("notes.txt"), {'n'});
         env.target = env.dir.Path("notes.txt/out.wav");
     },
     TargetNotCreatable("notes.txt", "Not a directory"),
     JobStatus::Error},
    {"NoTemporaryName",
     [](JobEnv& env) { platform::SetTempDirectory(env.dir.Path("missing")); },
     One(
         [](const JobEnv& env) {
             // Names the folder the setting pointed to when the job was made, not the fixture's
             // temporary folder.
             return Shown("Can't create a temporary file in \"%s\".", env.dir.Path("missing"));
         },
         Icon::Error),
     JobStatus::Error},
    {"TooLittleTemporarySpace",
     [](JobEnv& env) { env.files.tempFree = 2 * kSourceBytes.size() - 1; },
     Fixed("Insufficient disk space for temporary file(s).", Icon::Information),
     JobStatus::Error},
    {"TooLittleTargetSpaceOnAnotherFileSystem",
     [](JobEnv& env) {
         // The target's space is made to matter by putting it on a file system of its own. Two
         // passes need twice the source's size there, and one byte is missing.
         env.files.sameFileSystem = false;
         env.files.targetFree = 2 * kSourceBytes.size() - 1;
     },
     Fixed("Insufficient disk space for Target file.", Icon::Information),
     JobStatus::Error},
    {"OnePassNeedsTheSourceSizeOnce",
     [](JobEnv& env) {
         // With one pass the limit is the source's size taken once, so one byte less than that is
         // already too little.
         env.passCount = 1;
         env.files.tempFree = kSourceBytes.size() - 1;
     },
     Fixed("Insufficient disk space for temporary file(s).", Icon::Information),
     JobStatus::Error},
    {"PassOutputCannotBeWritten",
     [](JobEnv& env) { env.files.writeBudget = 1000; },
     One(
         [](const JobEnv& env) {
             // The temporary file has a unique name, so only its beginning is compared. The file
             // itself must be gone afterwards, as the check of the temporary directory demands.
             return Shown("Error writing file \"%s\".", env.temp + "/Tamre*");
         },
         Icon::Error),
     JobStatus::Error},
    {"AbortedDuringThePass", [](JobEnv& env) { env.abort = true; }, None, JobStatus::Aborted},
    {"AbortedDuringPassTwo",
     [](JobEnv& env) {
         env.abort = true;
         // The smallest shoulders and pop window that the range check allows.
         env.passes[0] = {5, 2, 80};
     },
     None,
     JobStatus::Aborted},
    {"DefaultsTooWideForTheRate",
     [](JobEnv& env) {
         env.defaultsRate = 5000000;
         // Must be worked out for the same rate as the line above. The widths equal 300 and 50
         // frames at 44100 Hz scaled up and cut: 300 × 5000000 / 44100 = 34013 and 50 × 5000000 /
         // 44100 = 5668. Only the first exceeds 32767.
         env.passes[0] = *engine::DefaultPassParameters(1, 5000000);
     },
     One(
         [](const JobEnv&) {
             return std::string(
                 "The sample rate of 5000000 Hz is too high for the default widths of pass 1.");
         },
         Icon::Error,
         "They would be 34013 (shoulders) and 5668 (pop window) sample frames; at most 32767 are "
         "possible. Give the widths of the pass yourself."),
     JobStatus::Error},
    {"WidthAbove32767",
     [](JobEnv& env) {
         // Index 1 is pass 2, which the default count of two passes includes. Only the shoulders
         // are out of range.
         env.passes[1] = {40000, 50, 80};
     },
     One(
         [](const JobEnv&) {
             // One text serves for all three parameters of a pass, so it lists every range
             // whichever value is wrong.
             return std::string("The parameters of pass 2 are out of range: shoulders must be 5 to "
                                "32767, pop window 2 to 32767 and sensitivity 10 to 100.");
         },
         Icon::Error),
     JobStatus::Error},
    {"PassCountOutOfRange",
     [](JobEnv& env) { env.passCount = 4; },
     Fixed("The number of passes must be 1, 2 or 3.", Icon::Error),
     JobStatus::Error},
    {"ResultCannotBeMoved",
     [](JobEnv& env) { env.files.replaceFails = true; },
     One(
         [](const JobEnv& env) {
             // The one row in which a temporary file has to survive: the finished result would
             // otherwise be lost. The phrase "is kept in" switches the fixture's check from an
             // empty folder to a single named file.
             return Shown("Error renaming or saving temporary file to Target filename.\n\nThe "
                          "result is kept in \"%s\".",
                          env.temp + "/Tamre*");
         },
         Icon::Error,
         "Input/output error"),
     JobStatus::Error},
};

INSTANTIATE_TEST_SUITE_P(Job,
                         JobFailures,
                         testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<FailureRow>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(JobRuns, PassesChainAndTheLastOutputBecomesTheTarget)
{
    const auto frames = MusicWithClicks(30000, {5000, 12000, 20000}, {7000, 25000});
    WriteFile(dir.Path("in.wav"), CanonicalWav(frames));
    const std::vector<PassParameters> passes{{150, 15, 75}, {60, 20, 65}, {20, 6, 65}};
    // All three runs save to the same target, so the second and third also replace an existing
    // file, and do so without a question.
    for (int count = 1; count <= 3; ++count) {
        SCOPED_TRACE(count);
        RecordingStatus status;
        auto job = PrepareJob(count, passes, dir.Path("in.wav"), dir.Path("out.wav"), status);
        job->RunHere();
        ASSERT_EQ(status.postings.back().status, JobStatus::Complete);

        ReferenceResult expected;
        // Starts from the source's frames; each turn of the loop below then filters the result of
        // the one before, as the passes of a job do.
        expected.frames = frames;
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

        // Repeated postings of one stage are folded into one entry, while a stage that came back
        // later would show up again. Two passes should give Pass1, Pass2, Saving, Complete.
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

// The result is synced before it takes the target's place, so it goes to the disk early; the
// temporaries between passes are deleted and need never reach it, nor need a result that is
// copied to another file system.
TEST_F(JobRuns, OnlyAResultRenamedIntoPlaceIsWrittenBackEarly)
{
    // A frame takes 4 bytes, so each pass writes about 400000 bytes more than one write-back
    // chunk, enough for an early write to show in the count.
    const std::size_t frames = platform::ByteStream::kWriteBackChunk / 4 + 100000;
    WriteFile(dir.Path("in.wav"), CanonicalWav(MusicWithClicks(frames, {5000}, {9000})));
    const std::vector<PassParameters> passes{{150, 15, 75}, {60, 20, 65}, {20, 6, 65}};
    files.countWriteBack = true;
    for (const bool sameFileSystem : {true, false}) {
        files.sameFileSystem = sameFileSystem;
        for (int count = 1; count <= 3; ++count) {
            SCOPED_TRACE(testing::Message()
                         << count << " passes, same file system " << sameFileSystem);
            // The list gains one entry for each pass's output, in order of the passes, so it has
            // to start empty for every job.
            files.writtenBackEarly.clear();
            RecordingStatus status;
            auto job = PrepareJob(count, passes, dir.Path("in.wav"), dir.Path("out.wav"), status);
            job->RunHere();
            ASSERT_EQ(status.postings.back().status, JobStatus::Complete);
            ASSERT_EQ(files.writtenBackEarly.size(), static_cast<std::size_t>(count));
            for (int pass = 1; pass < count; ++pass) {
                EXPECT_EQ(files.writtenBackEarly[pass - 1], 0u) << "pass " << pass;
            }
            if (sameFileSystem) {
                // The last output is the result itself and is renamed into place, so at least one
                // whole chunk must have gone out early.
                EXPECT_GE(files.writtenBackEarly.back(), platform::ByteStream::kWriteBackChunk);
            } else {
                EXPECT_EQ(files.writtenBackEarly.back(), 0u);
            }
        }
    }
}

TEST_F(JobRuns, OverwritingTheSourceReplacesItWithTheResult)
{
    const auto frames = MusicWithClicks(20000, {5000}, {});
    WriteFile(dir.Path("in.wav"), CanonicalWav(frames));
    ::chmod(dir.Path("in.wav").c_str(), 0640);
    // Queued before the job runs, to answer the question about overwriting the source.
    services.answers.push_back(platform::MessageAnswer::Yes);
    // With a separate target file, this setting and no free space would end the job with an error.
    files.sameFileSystem = false;
    files.targetFree = 0; // never looked at when the source is overwritten
    RecordingStatus status;
    auto job = PrepareJob(1, {{150, 15, 75}}, dir.Path("in.wav"), dir.Path("in.wav"), status);
    job->RunHere();
    EXPECT_EQ(status.postings.back().status, JobStatus::Complete);
    EXPECT_EQ(testing_support::FramesOf(ReadFile(dir.Path("in.wav"))),
              ReferenceFilter(frames, 150, 15, 75).frames);

    // The empty braces set all fields to zero, so if the call to stat fails, the check of the mode
    // fails as well instead of reading stray values.
    struct stat st
    {
    };

    ::stat(dir.Path("in.wav").c_str(), &st);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the replaced file keeps its permissions";
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"in.wav", "tmp"}));
}

// Free space on the temporary and the target file system (another one than the temporary's), in
// units of the source's size, and what the job makes of it: one pass needs the source's size on
// each, two or three passes twice that; exactly the needed amount passes.
struct Free
{
    // The amount is sizes × the source's size + extraBytes: for a source of 4000 bytes, {2, -1}
    // stands for 7999.
    int sizes;      // times the source's size
    int extraBytes; // plus this
};

struct SpaceRow
{
    const char* name;
    int passCount;
    Free temp;
    Free target;
    JobStatus final;
    const char* message; // none when the job completes
};

// GoogleTest finds this by the namespace of SpaceRow and prints the row's name with a failure;
// otherwise it would dump the bytes of the struct.
void PrintTo(const SpaceRow& row, std::ostream* os)
{
    *os << row.name;
}

constexpr const char* kNoTempSpaceText = "Insufficient disk space for temporary file(s).";
constexpr const char* kNoTargetSpaceText = "Insufficient disk space for Target file.";

// Limits are tried from both sides: the exact amount must pass and one byte less must fail. Three
// passes need no more than two, as pass 2 removes its input before pass 3 writes its output.
const SpaceRow kSpaceRows[] = {
    {"OnePassNeedsTheSourceSizeOnEach", 1, {1, 0}, {1, 0}, JobStatus::Complete, nullptr},
    {"OnePassOneByteShortOnTemp", 1, {1, -1}, {1, 0}, JobStatus::Error, kNoTempSpaceText},
    {"OnePassOneByteShortOnTarget", 1, {1, 0}, {1, -1}, JobStatus::Error, kNoTargetSpaceText},
    {"TwoPassesNeedTwiceTheSourceSize", 2, {2, 0}, {2, 0}, JobStatus::Complete, nullptr},
    {"TwoPassesWithTheSourceSizeOnTemp", 2, {1, 0}, {2, 0}, JobStatus::Error, kNoTempSpaceText},
    {"TwoPassesOneByteShortOnTarget", 2, {2, 0}, {2, -1}, JobStatus::Error, kNoTargetSpaceText},
    {"ThreePassesNeedTwiceTheSourceSize", 3, {2, 0}, {2, 0}, JobStatus::Complete, nullptr},
    {"ThreePassesOneByteShortOnTemp", 3, {2, -1}, {2, 0}, JobStatus::Error, kNoTempSpaceText},
};

class JobSpace : public JobRuns, public testing::WithParamInterface<SpaceRow>
{
};

TEST_P(JobSpace, NeedsTheSourceSizePerPassRuleOnEachFileSystem)
{
    const SpaceRow& row = GetParam();
    WriteFile(dir.Path("in.wav"), CanonicalWav(MusicWithClicks(1000, {}, {})));
    // Read from the disk, so that the header counts as well as the samples.
    const auto size = static_cast<std::int64_t>(std::filesystem::file_size(dir.Path("in.wav")));
    const auto bytes = [size](Free free) {
        // Worked out in signed 64-bit numbers, so an extra of -1 subtracts. A row of {0, -1} would
        // turn into a huge amount when converted.
        return static_cast<std::uint64_t>(free.sizes * size + free.extraBytes);
    };
    files.tempFree = bytes(row.temp);
    files.targetFree = bytes(row.target);
    // Makes the job check the two amounts separately.
    files.sameFileSystem = false;
    RecordingStatus status;
    // The job is a temporary object that lives until the end of this statement, which covers the
    // whole run.
    PrepareJob(row.passCount,
               {{150, 15, 75}, {60, 20, 65}, {20, 6, 65}},
               dir.Path("in.wav"),
               dir.Path("out.wav"),
               status)
        ->RunHere();
    EXPECT_EQ(status.postings.back().status, row.final);
    if (row.message == nullptr) {
        EXPECT_TRUE(services.shown.empty());
    } else {
        ASSERT_EQ(services.shown.size(), 1u);
        EXPECT_EQ(services.shown[0].text, row.message);
        EXPECT_EQ(services.shown[0].icon, platform::MessageIcon::Information);
    }
    // Holds for both outcomes: a finished job has moved or copied its result away, and a refused
    // one leaves nothing behind.
    EXPECT_TRUE(std::filesystem::is_empty(temp));
}

INSTANTIATE_TEST_SUITE_P(Job, JobSpace, testing::ValuesIn(kSpaceRows), [](const auto& info) {
    return std::string(info.param.name);
});

TEST_F(JobRuns, DotWavMayStandAnywhereInThePath)
{
    // The folder's name contains ".WAV", which is enough although the file itself ends in .aif.
    // The same ending is refused when no part of the path has those letters.
    std::filesystem::create_directory(dir.Path("MY.WAVES"));
    WriteFile(dir.Path("MY.WAVES/take1.aif"), CanonicalWav(MusicWithClicks(1000, {}, {})));
    RecordingStatus status;
    auto job =
        PrepareJob(1, {{150, 15, 75}}, dir.Path("MY.WAVES/take1.aif"), dir.Path("out.wav"), status);
    job->RunHere();
    EXPECT_EQ(status.postings.back().status, JobStatus::Complete);
}

TEST_F(JobRuns, DotWavPassesInAnyLetterCaseAndTheNameStaysAsTyped)
{
    for (const char* name : {"take1.wav", "TAKE1.WAV", "Take1.wAv"}) {
        SCOPED_TRACE(name);
        WriteFile(dir.Path(name), CanonicalWav(MusicWithClicks(1000, {}, {})));
        RecordingStatus status;
        PrepareJob(1, {{150, 15, 75}}, dir.Path(name), dir.Path("out.wav"), status)->RunHere();
        EXPECT_EQ(status.postings.back().status, JobStatus::Complete);
        // The names differ only in their letter case, so each file goes before the next is
        // written; where case is ignored they would be one and the same file.
        std::filesystem::remove(dir.Path(name));
    }
}

// Another user takes a temporary name the moment the job has removed it, as anyone may in a
// shared temporary directory: here as a link, which no job may write through.
class TakesARemovedName : public platform::FileServices
{
public:
    bool Remove(const std::string& path) override
    {
        // The real removal comes first, because the link can only be made once the name is free.
        // If the removal fails, nothing is planted.
        const bool removed = FileServices::Remove(path);
        // Only the first removed name is taken, so the test knows exactly which file must remain.
        if (removed && taken.empty()) {
            std::filesystem::create_symlink("/nonexistent/elsewhere", path);
            taken = path;
        }
        return removed;
    }

    // Empty until a name has been taken, which also serves as the sign that it has yet to happen.
    std::string taken;
};

TEST_F(JobRuns, PassThreeWritesAFreshFileNotANameUsedBefore)
{
    const auto frames = MusicWithClicks(20000, {5000}, {9000});
    WriteFile(dir.Path("in.wav"), CanonicalWav(frames));
    TakesARemovedName others;
    // Replaces the fixture's file services for the rest of this test. Declared after the object it
    // refers to, so it is destroyed first.
    platform::ScopedFileServices installed(others);
    const std::vector<PassParameters> passes{{150, 15, 75}, {60, 20, 65}, {20, 6, 65}};
    RecordingStatus status;
    PrepareJob(3, passes, dir.Path("in.wav"), dir.Path("out.wav"), status)->RunHere();

    EXPECT_EQ(status.postings.back().status, JobStatus::Complete);
    EXPECT_TRUE(services.shown.empty());
    ReferenceResult expected;
    expected.frames = frames;
    for (const PassParameters& p : passes) {
        expected = ReferenceFilter(expected.frames, p.Shoulders, p.PopWindow, p.Sensitivity);
    }
    EXPECT_EQ(testing_support::FramesOf(ReadFile(dir.Path("out.wav"))), expected.frames);
    // Without a removal no name would have been taken, and the checks that follow would prove
    // nothing.
    ASSERT_FALSE(others.taken.empty()) << "pass 2 removed its input";
    EXPECT_EQ(TempDir::EntriesOf(temp),
              std::vector<std::string>{std::filesystem::path(others.taken).filename().string()})
        << "only the other user's file is left";
    // The link must still lead where it did: the job has neither replaced it nor written over it.
    EXPECT_EQ(std::filesystem::read_symlink(others.taken), "/nonexistent/elsewhere");
}

TEST_F(JobRuns, ATempDirectoryChangedAfterTheJobWasMadeReachesTheNextJobOnly)
{
    WriteFile(dir.Path("in.wav"), CanonicalWav(MusicWithClicks(1000, {}, {})));
    // In force only while the job is prepared. The run below must still fail on this folder, which
    // shows that the path is fixed when the job is made.
    platform::SetTempDirectory(dir.Path("missing"));
    RecordingStatus status;
    auto job = PrepareJob(
        2, {{150, 15, 75}, {60, 20, 65}}, dir.Path("in.wav"), dir.Path("out.wav"), status);
    // Set back before the job runs, so a job that asked for the folder only at run time would
    // succeed and fail this test.
    platform::SetTempDirectory(temp);
    job->RunHere();
    EXPECT_EQ(status.postings.back().status, JobStatus::Error);
    ASSERT_EQ(services.shown.size(), 1u);
    EXPECT_EQ(services.shown[0].text,
              Shown("Can't create a temporary file in \"%s\".", dir.Path("missing")));

    // A recorder of its own, so that the last posting seen belongs to the second job.
    RecordingStatus next;
    PrepareJob(1, {{150, 15, 75}}, dir.Path("in.wav"), dir.Path("out.wav"), next)->RunHere();
    EXPECT_EQ(next.postings.back().status, JobStatus::Complete);
}

TEST_F(JobRuns, TheThreadRunsTheJobAndFreesItself)
{
    WriteFile(dir.Path("in.wav"), CanonicalWav(MusicWithClicks(5000, {2000}, {})));
    RecordingStatus status;
    // No pointer is kept and nothing is deleted here, since the thread frees itself and may be
    // gone at any moment. The recorder is a local variable, so the wait below is needed before
    // this function may end.
    new engine::TFilterThread(
        MakeRequest(1, {{150, 15, 75}}, dir.Path("in.wav"), dir.Path("out.wav")), status);
    platform::Thread::WaitForAll();
    ASSERT_FALSE(status.postings.empty());
    EXPECT_EQ(status.postings.back().status, JobStatus::Complete);
    // The source has a single click, at frame 2000 of the left channel.
    EXPECT_EQ(status.postings.back().left, 1u);
}

} // namespace
} // namespace engine_test

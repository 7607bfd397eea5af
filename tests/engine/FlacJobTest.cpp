// SPDX-License-Identifier: GPL-3.0-or-later
// Jobs with a FLAC source, a FLAC target or both: the samples are those the same job writes on
// WAV files, the source's tags go on into a FLAC target, and a damaged source is refused with
// its reason before anything stands under the target's name.
#include "EngineFixtures.h"
#include "engine/FlacStages.h"
#include "engine/FormatMessage.h"
#include "engine/JobProgress.h"
#include "engine/Messages.h"
#include "platform/TempDirectory.h"
#include "tests/flac/FlacFixtures.h"
#include "wave/ChunkList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fnmatch.h>

namespace engine_test {
namespace {

using engine::JobStatus;
using engine::PassParameters;
using flac_testing::Samples;
using testing_support::ReadFile;
using testing_support::WriteFile;

constexpr std::uint32_t kRate = 48000;
constexpr std::size_t kFrames = 60000;
const std::vector<PassParameters> kPasses{{150, 15, 75}, {60, 20, 65}, {20, 6, 65}};

// Quiet music with clicks, as samples of the channels and bits asked for.
Samples Recording(unsigned channels, unsigned bits)
{
    const auto frames = testing_support::MusicWithClicks(kFrames, {5000, 31000}, {12000, 47000});
    Samples samples;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::int32_t scale = bits == 24 ? 256 : 1;
        const std::int32_t fine = bits == 24 ? static_cast<std::int32_t>(i * 37 % 200) : 0;
        samples.push_back(frames[i].first * scale + fine);
        if (channels == 2) {
            samples.push_back(frames[i].second * scale - fine);
        }
    }
    return samples;
}

std::vector<std::uint8_t> WavOf(unsigned channels, unsigned bits, const Samples& samples)
{
    const unsigned bytes = bits / 8;
    return testing_support::WavBuilder()
        .Riff()
        .Format(1,
                static_cast<std::uint16_t>(channels),
                kRate,
                static_cast<std::uint16_t>(channels * bytes),
                static_cast<std::uint16_t>(bits))
        .SampleData(samples, bytes)
        .Bytes();
}

const flac::Tags kTags{{"TITLE=Side A", "ARTIST=Someone", "TITLE=Repeated"},
                       {flac::Picture{3, "image/png", "front", 8, 8, 24, 0, {1, 2, 3, 4}}}};

struct Stages : RecordingStatus
{
    std::vector<JobStatus> Seen() const
    {
        std::vector<JobStatus> seen;
        for (const Posting& p : postings) {
            if (seen.empty() || seen.back() != p.status) {
                seen.push_back(p.status);
            }
        }
        return seen;
    }
};

// Stops the job at its first posting of one stage.
struct AbortAt : RecordingStatus
{
    void ShowJobStatus(const engine::JobProgress& progress) override
    {
        RecordingStatus::ShowJobStatus(progress);
        if (progress.Status == stage && job != nullptr) {
            job->Terminate();
        }
    }

    JobStatus stage = JobStatus::None;
    engine::TFilterThread* job = nullptr;
};

class FlacJobs : public JobRuns
{
protected:
    // Runs a job of passCount passes; its final status.
    JobStatus Run(const std::string& source,
                  const std::string& target,
                  engine::StatusRoutine& status,
                  RecordingRepairs* repairs = nullptr,
                  int passCount = 3,
                  bool keepChunks = false)
    {
        engine::JobRequest request = MakeRequest(passCount, kPasses, source, target);
        request.KeepChunks = keepChunks;
        auto job = engine::TFilterThread::Prepare(std::move(request), status, repairs);
        if (auto* abort = dynamic_cast<AbortAt*>(&status)) {
            abort->job = job.get();
        }
        job->RunHere();
        return job->Status;
    }

    // The samples of a target: a WAV file's data, or what a FLAC file decodes to (with its MD5
    // signature checked).
    Samples SamplesOfTarget(const std::string& path, unsigned bits)
    {
        const auto bytes = ReadFile(path);
        if (!flac::HasFlacName(path)) {
            return testing_support::SamplesOf(bytes, 44, bits / 8);
        }
        const flac_testing::Decoded decoded = flac_testing::DecodeAll(flac_testing::AsBytes(bytes));
        EXPECT_FALSE(decoded.fault) << decoded.fault->reason;
        return decoded.samples;
    }
};

struct Kind
{
    unsigned channels;
    unsigned bits;
    bool flacSource;
    bool flacTarget;
};

class FlacJobKinds : public FlacJobs, public testing::WithParamInterface<Kind>
{
};

TEST_P(FlacJobKinds, WriteTheSamplesOfTheSameJobOnWavFiles)
{
    const Kind& k = GetParam();
    const Samples samples = Recording(k.channels, k.bits);
    WriteFile(dir.Path("in.wav"), WavOf(k.channels, k.bits, samples));
    WriteFile(dir.Path("in.flac"),
              flac_testing::AsUint8(
                  flac_testing::Encode({k.channels, k.bits, kRate, kFrames}, samples, kTags)));

    RecordingStatus wavStatus;
    RecordingRepairs wavRepairs;
    ASSERT_EQ(Run(dir.Path("in.wav"), dir.Path("ref.wav"), wavStatus, &wavRepairs),
              JobStatus::Complete);
    const Samples expected = SamplesOfTarget(dir.Path("ref.wav"), k.bits);
    ASSERT_NE(expected, samples) << "the job must repair something";

    const std::string source = dir.Path(k.flacSource ? "in.flac" : "in.wav");
    const std::string target = dir.Path(k.flacTarget ? "out.flac" : "out.wav");
    Stages status;
    RecordingRepairs repairs;
    ASSERT_EQ(Run(source, target, status, &repairs), JobStatus::Complete);
    EXPECT_EQ(SamplesOfTarget(target, k.bits), expected);
    EXPECT_EQ(repairs.repairs, wavRepairs.repairs);

    std::vector<JobStatus> stages;
    if (k.flacSource) {
        stages.push_back(JobStatus::Decoding);
    }
    stages.insert(stages.end(), {JobStatus::Pass1, JobStatus::Pass2, JobStatus::Pass3});
    if (k.flacTarget) {
        stages.push_back(JobStatus::Encoding);
    }
    stages.insert(stages.end(), {JobStatus::Saving, JobStatus::Complete});
    EXPECT_EQ(status.Seen(), stages);
    // Every stage states its frames and ends at the last one.
    for (const Posting& p : status.postings) {
        if (p.status == JobStatus::Decoding || p.status == JobStatus::Encoding) {
            EXPECT_EQ(p.frameCount, kFrames);
        }
    }

    if (k.flacTarget) {
        const auto decoded = flac_testing::DecodeAll(flac_testing::AsBytes(ReadFile(target)));
        ASSERT_TRUE(decoded.format);
        EXPECT_EQ(*decoded.format, (flac::StreamFormat{k.channels, k.bits, kRate, kFrames}));
        // A FLAC source's comments and pictures go on; a WAV source has none to give.
        EXPECT_EQ(decoded.tags, k.flacSource ? kTags : flac::Tags{});
    } else {
        EXPECT_EQ(ReadFile(target), ReadFile(dir.Path("ref.wav")));
    }
    EXPECT_TRUE(std::filesystem::is_empty(temp));
    EXPECT_TRUE(services.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds,
                         FlacJobKinds,
                         testing::Values(Kind{2, 16, true, true},
                                         Kind{2, 16, true, false},
                                         Kind{2, 16, false, true},
                                         Kind{1, 24, true, true},
                                         Kind{1, 24, true, false},
                                         Kind{2, 24, false, true}),
                         [](const testing::TestParamInfo<Kind>& info) {
                             const Kind& k = info.param;
                             return std::string(k.flacSource ? "Flac" : "Wav") + "To" +
                                    (k.flacTarget ? "Flac" : "Wav") + std::to_string(k.channels) +
                                    "x" + std::to_string(k.bits);
                         });

// A source is FLAC by its signature: a name that says WAV, or none at all, does not matter.
TEST_F(FlacJobs, ASourceIsFlacByItsSignatureNotItsName)
{
    const Samples samples = Recording(2, 16);
    const auto flacFile =
        flac_testing::AsUint8(flac_testing::Encode({2, 16, kRate, kFrames}, samples));
    WriteFile(dir.Path("ref.wav"), WavOf(2, 16, samples));
    RecordingStatus refStatus;
    ASSERT_EQ(Run(dir.Path("ref.wav"), dir.Path("ref-out.wav"), refStatus), JobStatus::Complete);
    for (const char* name : {"named.wav", "recording", "take.FLAC"}) {
        SCOPED_TRACE(name);
        WriteFile(dir.Path(name), flacFile);
        RecordingStatus status;
        ASSERT_EQ(Run(dir.Path(name), dir.Path("out.wav"), status), JobStatus::Complete);
        EXPECT_EQ(ReadFile(dir.Path("out.wav")), ReadFile(dir.Path("ref-out.wav")));
    }
    // A name that says FLAC over a file that is none is refused as no FLAC file.
    WriteFile(dir.Path("fake.flac"), WavOf(2, 16, samples));
    RecordingStatus status;
    EXPECT_EQ(Run(dir.Path("fake.flac"), dir.Path("out2.wav"), status), JobStatus::Error);
    ASSERT_EQ(services.shown.size(), 1u);
    EXPECT_EQ(services.shown[0].detail, engine::messages::details::kNotFlacSignature);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("out2.wav")));
}

struct Damage
{
    const char* name;
    std::function<void(flac_testing::Bytes&)> apply;
    const char* detail; // fnmatch pattern of the reason shown
};

class FlacSourceDamage : public FlacJobs, public testing::WithParamInterface<Damage>
{
};

// Damage found only on the last read (the MD5 signature, a file cut short) stops the job as
// surely as damage in a frame's header: no pass runs, the target stays as it was.
TEST_P(FlacSourceDamage, IsRefusedWithItsReasonAndLeavesTheTargetAsItWas)
{
    auto file = flac_testing::Encode({2, 16, kRate, kFrames}, Recording(2, 16));
    GetParam().apply(file);
    WriteFile(dir.Path("in.flac"), flac_testing::AsUint8(file));
    for (const char* targetName : {"out.flac", "out.wav"}) {
        SCOPED_TRACE(targetName);
        services.shown.clear();
        const std::string target = dir.Path(targetName);
        WriteFile(target, {1, 2, 3});
        Stages status;
        EXPECT_EQ(Run(dir.Path("in.flac"), target, status), JobStatus::Error);
        ASSERT_EQ(services.shown.size(), 1u);
        EXPECT_EQ(services.shown[0].text,
                  engine::FormatMessage(engine::messages::kNotCompatible, dir.Path("in.flac")));
        EXPECT_EQ(fnmatch(GetParam().detail, services.shown[0].detail.c_str(), 0), 0)
            << services.shown[0].detail;
        EXPECT_EQ(services.shown[0].icon, platform::MessageIcon::Error);
        EXPECT_EQ(ReadFile(target), (std::vector<std::uint8_t>{1, 2, 3}));
        const auto seen = status.Seen();
        EXPECT_EQ(std::count(seen.begin(), seen.end(), JobStatus::Pass1), 0);
        EXPECT_TRUE(std::filesystem::is_empty(temp));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults,
    FlacSourceDamage,
    testing::Values(Damage{"BadFrameCrc",
                           [](flac_testing::Bytes& f) { f[f.size() / 2] ^= std::byte{0x01}; },
                           "a FLAC frame with a wrong checksum (CRC) at sample frame *"},
                    // STREAMINFO's MD5 signature: 16 bytes from byte 26.
                    Damage{"WrongMd5",
                           [](flac_testing::Bytes& f) { f[26 + 5] ^= std::byte{0x40}; },
                           "a FLAC file whose samples don't match its MD5 signature"},
                    Damage{"CutShort",
                           [](flac_testing::Bytes& f) { f.resize(f.size() * 3 / 5); },
                           "a FLAC file cut short: * of its 60000 sample frames are there"},
                    Damage{"ThreeChannels",
                           [](flac_testing::Bytes& f) {
                               // channels - 1 in bits 41..43 of the big-endian word at byte 18.
                               f[18 + 2] = (f[18 + 2] & std::byte{0xF1}) | std::byte{2 << 1};
                           },
                           "3 channels; 1 or 2 are needed"}),
    [](const testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

TEST_F(FlacJobs, AnAbortInEitherStageLeavesNothingBehind)
{
    const Samples samples = Recording(2, 16);
    WriteFile(dir.Path("in.flac"),
              flac_testing::AsUint8(flac_testing::Encode({2, 16, kRate, kFrames}, samples)));
    for (const JobStatus stage : {JobStatus::Decoding, JobStatus::Encoding}) {
        SCOPED_TRACE(static_cast<int>(stage));
        AbortAt status;
        status.stage = stage;
        EXPECT_EQ(Run(dir.Path("in.flac"), dir.Path("out.flac"), status), JobStatus::Aborted);
        EXPECT_FALSE(std::filesystem::exists(dir.Path("out.flac")));
        EXPECT_TRUE(std::filesystem::is_empty(temp));
    }
}

// Every output after the first `sound` ones takes 1000 bytes, then fails each write.
class FailsLaterOutputs : public FaultyFiles
{
public:
    explicit FailsLaterOutputs(int sound)
        : sound_(sound)
    {}

    std::unique_ptr<platform::ByteStream> OpenWrite(const std::string& path) override
    {
        auto stream = FaultyFiles::OpenWrite(path);
        if (!stream || opened_++ < sound_) {
            return stream;
        }
        return std::make_unique<platform::ByteStream>(
            std::make_unique<FailingWriteBackend>(std::move(stream), 1000));
    }

private:
    const int sound_;
    int opened_ = 0;
};

// A FLAC target that can't be written, or a decoded source that can't, ends the job with the
// write failure; nothing stands under the target's name and no temporary file is left.
TEST_F(FlacJobs, AFailedWriteInEitherStageLeavesNoTarget)
{
    const Samples samples = Recording(2, 16);
    WriteFile(dir.Path("in.flac"),
              flac_testing::AsUint8(flac_testing::Encode({2, 16, kRate, kFrames}, samples)));
    // Outputs in order: the decoded source, pass 1's output, the encoded result.
    for (const int sound : {0, 2}) {
        SCOPED_TRACE(sound);
        services.shown.clear();
        FailsLaterOutputs failing(sound);
        Stages status;
        EXPECT_EQ(Run(dir.Path("in.flac"), dir.Path("out.flac"), status, nullptr, 1),
                  JobStatus::Error);
        ASSERT_EQ(services.shown.size(), 1u);
        EXPECT_EQ(
            fnmatch(engine::FormatMessage(engine::messages::kWriteFailed, temp + "/*").c_str(),
                    services.shown[0].text.c_str(),
                    0),
            0)
            << services.shown[0].text;
        // The stage that failed is the one whose output failed.
        const std::vector<JobStatus> seen = status.Seen();
        ASSERT_GE(seen.size(), 2u);
        EXPECT_EQ(seen[seen.size() - 2], sound == 0 ? JobStatus::Decoding : JobStatus::Encoding);
        EXPECT_EQ(seen.back(), JobStatus::Error);
        EXPECT_FALSE(std::filesystem::exists(dir.Path("out.flac")));
        EXPECT_TRUE(std::filesystem::is_empty(temp));
    }
}

// The temporary WAV files of a FLAC source are as large as the source decoded, whatever the
// size of the FLAC file: the free-space check counts them so.
TEST_F(FlacJobs, TheSpaceCheckCountsTheSourceAsDecoded)
{
    const Samples samples(std::size_t{kFrames} * 2, 0); // silence: a FLAC file of a few KiB
    WriteFile(dir.Path("in.flac"),
              flac_testing::AsUint8(flac_testing::Encode({2, 16, kRate, kFrames}, samples)));
    const std::uint64_t decoded = 44 + std::uint64_t{kFrames} * 4;
    ASSERT_LT(std::filesystem::file_size(dir.Path("in.flac")) * 10, decoded);
    for (const std::uint64_t free : {2 * decoded - 1, 2 * decoded}) {
        SCOPED_TRACE(free);
        services.shown.clear();
        files.tempFree = free;
        RecordingStatus status;
        const JobStatus end = Run(dir.Path("in.flac"), dir.Path("out.wav"), status, nullptr, 1);
        if (free < 2 * decoded) {
            EXPECT_EQ(end, JobStatus::Error);
            ASSERT_EQ(services.shown.size(), 1u);
            EXPECT_EQ(services.shown[0].text, engine::messages::kNoTempSpace);
        } else {
            EXPECT_EQ(end, JobStatus::Complete);
        }
    }
}

// Asked to keep the source's chunks, a job gives a FLAC target the INFO texts of a WAV source
// that have a Vorbis name (Latin-1 made UTF-8) and nothing else of its chunks; a FLAC source
// keeps its own tags, and gives a WAV target no chunk, having none.
TEST_F(FlacJobs, KeptInfoTextsBecomeTheCommentsOfAFlacTarget)
{
    const Samples samples = Recording(2, 16);
    WriteFile(dir.Path("plain.wav"), WavOf(2, 16, samples));
    const std::string info("INFOINAM\x07\0\0\0Side A\0\0IART\x06\0\0\0Trio\xE9\0"
                           "ICRD\x05\0\0\0"
                           "1971\0\0IKEY\x02\0\0\0k\0",
                           58);
    testing_support::WavBuilder()
        .Riff()
        .Chunk("bext", std::vector<std::uint8_t>(602, 0x42))
        .Format(1, 2, kRate, 4, 16)
        .Chunk("LIST", {info.begin(), info.end()})
        .SampleData(samples, 2)
        .Chunk("iXML", {'<', 'x', '/', '>'})
        .WriteTo(dir.Path("in.wav"));
    WriteFile(dir.Path("in.flac"),
              flac_testing::AsUint8(flac_testing::Encode({2, 16, kRate, kFrames}, samples, kTags)));
    RecordingStatus refStatus;
    ASSERT_EQ(Run(dir.Path("plain.wav"), dir.Path("ref.wav"), refStatus), JobStatus::Complete);
    const Samples expected = SamplesOfTarget(dir.Path("ref.wav"), 16);

    const flac::Tags mapped{{"TITLE=Side A", "ARTIST=Trio\xC3\xA9", "DATE=1971"}, {}};
    for (const auto& [source, keep, tags] : {std::tuple{"in.wav", false, flac::Tags{}},
                                             std::tuple{"in.wav", true, mapped},
                                             std::tuple{"in.flac", true, kTags}}) {
        SCOPED_TRACE(std::string(source) + (keep ? ", kept" : ""));
        RecordingStatus status;
        ASSERT_EQ(Run(dir.Path(source), dir.Path("out.flac"), status, nullptr, 3, keep),
                  JobStatus::Complete);
        const auto decoded =
            flac_testing::DecodeAll(flac_testing::AsBytes(ReadFile(dir.Path("out.flac"))));
        ASSERT_FALSE(decoded.fault);
        EXPECT_EQ(decoded.samples, expected);
        EXPECT_EQ(decoded.tags, tags);
    }
    RecordingStatus status;
    ASSERT_EQ(Run(dir.Path("in.flac"), dir.Path("out.wav"), status, nullptr, 3, true),
              JobStatus::Complete);
    EXPECT_EQ(ReadFile(dir.Path("out.wav")), ReadFile(dir.Path("ref.wav")));
    EXPECT_TRUE(std::filesystem::is_empty(temp));
    EXPECT_TRUE(services.shown.empty());
}

// Past what a RIFF file holds, and when its length is not stated (only an RF64 header has room
// for any length once it is known), a FLAC source is decoded into an RF64 file, 36 bytes longer.
TEST(FlacDecodedFile, IsRf64PastWhatARiffFileHoldsOrOfUnstatedLength)
{
    struct Case
    {
        flac::StreamFormat format;
        bool rf64;
        std::uint64_t size;
    };

    // After 36 bytes of its other chunks, a RIFF file holds 4294967259 bytes of samples and
    // their pad byte.
    for (const Case& c : {Case{{2, 16, kRate, 1073741814}, false, 44 + 4294967256},
                          Case{{2, 16, kRate, 1073741815}, true, 80 + 4294967260},
                          Case{{1, 24, kRate, 1431655752}, false, 44 + 4294967256},
                          Case{{1, 24, kRate, 1431655753}, true, 80 + 4294967259 + 1},
                          Case{{2, 24, kRate, engine::kMaxFrames}, true, 80 + 25769803764},
                          Case{{2, 16, kRate, 0}, true, 80}}) {
        SCOPED_TRACE(c.format.totalFrames);
        EXPECT_EQ(engine::DecodesToRf64(c.format), c.rf64);
        EXPECT_EQ(engine::DecodedSize(c.format), c.size);
    }
}

// A FLAC file that does not state its length goes through an RF64 file to the same targets as
// the same file stating it.
TEST_F(FlacJobs, ASourceOfUnstatedLengthIsDecodedIntoRf64)
{
    const Samples samples = Recording(2, 16);
    auto file = flac_testing::Encode({2, 16, kRate, kFrames}, samples, kTags);
    WriteFile(dir.Path("in.flac"), flac_testing::AsUint8(file));
    flac_testing::StateLength(file, 0);
    WriteFile(dir.Path("unstated.flac"), flac_testing::AsUint8(file));

    RecordingStatus stageStatus;
    auto host = PrepareJob(1, kPasses, dir.Path("unstated.flac"), dir.Path("x.wav"), stageStatus);
    engine::FlacDecodeStage stage;
    ASSERT_EQ(stage.Run({dir.Path("unstated.flac"), dir.Path("decoded.wav"), 0, nullptr, *host}),
              engine::PassResult::Done);
    const auto decoded = ReadFile(dir.Path("decoded.wav"));
    const std::uint64_t dataSize = std::uint64_t{kFrames} * 4;
    ASSERT_EQ(decoded.size(), 80 + dataSize);
    EXPECT_EQ(std::string(decoded.begin(), decoded.begin() + 4), "RF64");
    auto stream = platform::Files().OpenRead(dir.Path("decoded.wav"));
    const auto list = wave::ListChunks(*stream, decoded.size());
    ASSERT_TRUE(list && list->ds64);
    EXPECT_EQ(list->ds64->dataSize, dataSize);
    EXPECT_EQ(list->ds64->riffSize, decoded.size() - 8);
    EXPECT_EQ(testing_support::SamplesOf(decoded, 80, 2), samples);

    for (const char* target : {"out.wav", "out.flac"}) {
        SCOPED_TRACE(target);
        RecordingStatus refStatus;
        RecordingStatus status;
        ASSERT_EQ(Run(dir.Path("in.flac"), dir.Path(std::string("ref-") + target), refStatus),
                  JobStatus::Complete);
        ASSERT_EQ(Run(dir.Path("unstated.flac"), dir.Path(target), status), JobStatus::Complete);
        EXPECT_EQ(ReadFile(dir.Path(target)), ReadFile(dir.Path(std::string("ref-") + target)));
    }
    EXPECT_TRUE(std::filesystem::is_empty(temp));
    EXPECT_TRUE(services.shown.empty());
}

// A stated length past 4 GiB of samples is taken as any other (here the file then proves cut
// short); one past the frames a job counts is refused for it.
TEST_F(FlacJobs, AStatedLengthIsRefusedOnlyPastTheFramesAJobCounts)
{
    files.tempFree = files.targetFree = std::uint64_t{1} << 40;
    for (const auto& [frames, detail] :
         {std::pair<std::uint64_t, std::string>{
              std::uint64_t{1} << 31,
              "a FLAC file cut short: * of its 2147483648 sample frames are there"},
          {std::uint64_t{engine::kMaxFrames} + 1, engine::messages::details::kTooManyFrames}}) {
        SCOPED_TRACE(frames);
        services.shown.clear();
        auto file = flac_testing::Encode({2, 16, kRate, kFrames}, Recording(2, 16));
        flac_testing::StateLength(file, frames);
        WriteFile(dir.Path("long.flac"), flac_testing::AsUint8(file));
        RecordingStatus status;
        EXPECT_EQ(Run(dir.Path("long.flac"), dir.Path("out.wav"), status, nullptr, 1),
                  JobStatus::Error);
        ASSERT_EQ(services.shown.size(), 1u);
        EXPECT_EQ(fnmatch(detail.c_str(), services.shown[0].detail.c_str(), 0), 0)
            << services.shown[0].detail;
        EXPECT_FALSE(std::filesystem::exists(dir.Path("out.wav")));
        EXPECT_TRUE(std::filesystem::is_empty(temp));
    }
}

} // namespace
} // namespace engine_test

// SPDX-License-Identifier: GPL-3.0-or-later
// RF64 and BW64 sources, whose sizes stand in their ds64 chunk: one that fits in 4 GiB gives the
// target a RIFF source gives, and one beyond 4 GiB (a sparse file of silence and clicks) is
// processed whole, its progress and counts right, into an RF64 target that ffprobe reads.

#include "EngineFixtures.h"
#include "wave/Ds64Chunk.h"
#include "wave/Wave.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace engine_test {
namespace {

using testing_support::MusicWithClicks;
using testing_support::WavBuilder;

// The parameter is the four-character identifier that opens the file in place of RIFF.
class WideFile : public testing::TestWithParam<const char*>
{
protected:
    // Both forms of a source go through this one call, so their targets can differ only through
    // the sources.
    std::vector<std::uint8_t> Job(const std::vector<std::uint8_t>& source)
    {
        return TargetOfJob(dir, source, 1);
    }

    TempDir dir;
    ScriptedServices services;
};

// The data chunk's size and a chunk after it, which FindChunk alone would not reach, are taken
// from ds64.
TEST_P(WideFile, FittingSourceGivesTheTargetOfItsRiffForm)
{
    const auto frames = MusicWithClicks(20000, {500, 9000}, {4000});
    const std::vector<std::uint8_t> riff = testing_support::CanonicalWav(frames);
    // Dropping the 44-byte header leaves the bare samples, so the wide file carries the same audio
    // bytes as the RIFF one.
    std::vector<std::uint8_t> data(riff.begin() + 44, riff.end());
    wave::Ds64 sizes;
    sizes.dataSize = data.size();
    sizes.sampleCount = frames.size();
    const std::vector<std::uint8_t> list = {'I', 'N', 'F', 'O'};
    std::vector<std::uint8_t> wide = WavBuilder()
                                         .Riff(GetParam())
                                         .Raw(wave::Ds64ChunkBytes(sizes))
                                         .StereoPcm16()
                                         .ChunkHeader("data", wave::kSizeInDs64)
                                         .Raw(data)
                                         .Chunk("LIST", list)
                                         .RiffSize(wave::kSizeInDs64)
                                         .Bytes();
    // Equal targets also mean that the LIST chunk, which only the wide source has, leaves no trace
    // in the target.
    EXPECT_EQ(Job(wide), Job(riff));
}

INSTANTIATE_TEST_SUITE_P(Wave, WideFile, testing::Values("RF64", "BW64"));

// What a shell command writes to its standard output; its exit status is dropped. The result is
// empty both when the command prints nothing and when it can't be started, which the search for
// ffprobe below relies on. Lines longer than the buffer arrive in pieces and are joined again.
std::string ProgramOutput(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            out += buffer;
        }
        ::pclose(pipe);
    }
    return out;
}

// Writes at an absolute offset without moving the file position. A short write counts as a
// failure, as only the full length gives true.
bool WriteAt(int fd, std::uint64_t offset, const std::vector<std::uint8_t>& bytes)
{
    return ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) ==
           static_cast<ssize_t>(bytes.size());
}

TEST(WideFileOver4GiB, ProcessedWholeIntoAnRf64TargetThatFfprobeReads)
{
    TempDir dir;
    ScriptedServices services;
    const std::string source = dir.Path("long.wav");
    // 2^30 + 2^18 frames of 16-bit stereo: 4 GiB + 1 MiB of data.
    const std::uint64_t frames = (std::uint64_t{1} << 30) + (std::uint64_t{1} << 18);
    // 4296015872 bytes, just over the 4294967295 that a 32-bit size field can hold.
    const std::uint64_t dataSize = 4 * frames;
    wave::Ds64 sizes;
    sizes.dataSize = dataSize;
    sizes.sampleCount = frames;
    std::vector<std::uint8_t> header = WavBuilder()
                                           .Riff("RF64")
                                           .Raw(wave::Ds64ChunkBytes(sizes))
                                           .StereoPcm16(48000)
                                           .ChunkHeader("data", wave::kSizeInDs64)
                                           .RiffSize(wave::kSizeInDs64)
                                           .Bytes();
    // The RIFF size depends on the header's length, so the header is built once to measure it. The
    // ds64 chunk is then made again with the size filled in and laid over the first, at offset 12
    // after the identifier, the size and WAVE; its length is the same, so nothing else moves.
    sizes.riffSize = header.size() - 8 + dataSize;
    const std::vector<std::uint8_t> ds64 = wave::Ds64ChunkBytes(sizes);
    std::copy(ds64.begin(), ds64.end(), header.begin() + 12);
    // Clicks in the left channel, before and well beyond the first 4 GiB.
    const std::uint64_t clicks[] = {100000, 700000000, frames - 100000};
    const int fd = ::open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // Lengthening the file leaves a hole that reads as zeros, which is silence in 16-bit PCM,
    // without writing 4 GiB.
    bool written = WriteAt(fd, 0, header) &&
                   ::ftruncate(fd, static_cast<off_t>(header.size() + dataSize)) == 0;
    for (const std::uint64_t at : clicks) {
        // One frame, little-endian: 0x2EE0 is 12000 on the left, with 0 on the right.
        written = written && WriteAt(fd, header.size() + 4 * at, {0xE0, 0x2E, 0, 0});
    }
    ::close(fd);
    ASSERT_TRUE(written);

    struct stat st
    {
    };

    ASSERT_EQ(::stat(source.c_str(), &st), 0);
    const auto free = std::filesystem::space(dir.path()).available;
    // Blocks are counted in units of 512 bytes. More than 64 MiB in use means that the hole was
    // really filled; the job also needs room for a target of full size, so about 12.9 GB must be
    // free.
    if (std::uint64_t(st.st_blocks) * 512 > (std::uint64_t{64} << 20) || free < 3 * dataSize) {
        GTEST_SKIP() << "this file system holds no sparse file, or too little room for the target";
    }

    RecordingStatus status;
    RecordingRepairs repairs;
    auto job = PrepareJob(1, {{300, 50, 80}}, source, dir.Path("out.wav"), status, &repairs);
    job->RunHere();
    ASSERT_EQ(status.postings.back().status, engine::JobStatus::Complete);
    bool ended = false;
    for (const Posting& p : status.postings) {
        // Frames count from 1, so a position of frames + 1 is one past the last. The flag is
        // needed because a loop that meets no such posting would check nothing.
        if (p.status == engine::JobStatus::Pass1 && p.currentFrame == frames + 1) {
            ended = true;
            EXPECT_EQ(p.frameCount, frames);
            EXPECT_EQ(p.left, 3u);
            EXPECT_EQ(p.right, 0u);
        }
    }
    EXPECT_TRUE(ended) << "the pass's last posting stands after the last frame";
    ASSERT_EQ(repairs.repairs.size(), 3u);
    EXPECT_GT(repairs.repairs[2].first, 1u << 30) << "a repair past 4 GiB into the data";

    const std::string target = dir.Path("out.wav");
    EXPECT_EQ(std::filesystem::file_size(target), 80 + dataSize) << "RF64 header of 80 bytes";
    std::FILE* out = std::fopen(target.c_str(), "rb");
    ASSERT_NE(out, nullptr);
    std::uint8_t head[80];
    ASSERT_EQ(std::fread(head, 1, sizeof head, out), sizeof head);
    EXPECT_EQ(std::string(head, head + 4), "RF64");
    EXPECT_EQ(std::string(head + 12, head + 16), "ds64");
    // The ds64 payload starts at byte 20, after the 12 bytes of the outer header and the 8 of its
    // own.
    const auto parsed = wave::ParseDs64({head + 20, 28});
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->dataSize, dataSize);
    EXPECT_EQ(parsed->sampleCount, frames);
    // The RIFF size leaves out its own identifier and size field, so it is the 80-byte header less
    // 8, plus the data.
    EXPECT_EQ(parsed->riffSize, 72 + dataSize);
    // The last click, redrawn on silence.
    std::uint8_t clicked[4] = {1, 1, 1, 1};
    // The offset is beyond 32 bits, so fseeko with off_t is used; fseek takes a long, which is too
    // narrow on some platforms.
    ASSERT_EQ(::fseeko(out, static_cast<off_t>(80 + 4 * clicks[2]), SEEK_SET), 0);
    ASSERT_EQ(std::fread(clicked, 1, 4, out), 4u);
    std::fclose(out);
    EXPECT_EQ(wave::ReadU32(clicked), 0u);

    // This stands last, so that a machine without ffprobe still runs all the checks above.
    if (ProgramOutput("command -v ffprobe").empty()) {
        GTEST_SKIP() << "no ffprobe";
    }
    // The duration is given in samples per channel, so it has to equal the frame count exactly.
    EXPECT_EQ(ProgramOutput("ffprobe -v error -show_entries stream=codec_name,channels,sample_rate,"
                            "duration_ts -of default=nw=1 '" +
                            target + "'"),
              "codec_name=pcm_s16le\nsample_rate=48000\nchannels=2\nduration_ts=" +
                  std::to_string(frames) + "\n");
}

} // namespace
} // namespace engine_test

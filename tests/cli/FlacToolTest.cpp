// SPDX-License-Identifier: GPL-3.0-or-later
// tamrel-cli with FLAC sources and targets, read back by the flac, metaflac, sox and ffprobe
// commands where they are installed: a FLAC target decodes to the samples of the WAV target of
// the same job, passes its MD5 check, keeps a FLAC source's tags, and states the source's
// format; the labels are those of the WAV job; a batch keeps each source's kind; a damaged
// source ends with the reason and leaves no target.

#include "tests/support/ChildProcess.h"
#include "tests/support/ProgramPath.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::ChildOutcome;

// An unreadable path gives an empty string instead of a failure, so the callers check the exit
// code of the command that wrote the file before they compare contents.
std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test gets a scratch folder named after the process id. Tests in one process run one after
// another, and the destructor empties the name for the next, so parallel test processes and
// successive tests don't see each other's files.
class FlacTool : public testing::Test
{
protected:
    FlacTool()
        : dir_(fs::temp_directory_path() / ("tamrel-flac-tool-" + std::to_string(::getpid())))
    {
        fs::create_directories(dir_);
    }

    ~FlacTool() override { fs::remove_all(dir_); }

    void SetUp() override
    {
        // Skipping here, before the body, means every test body can rely on flac_ being a usable
        // path and on metaflac being present. Sox and ffprobe stay optional and are looked up
        // where they are used.
        flac_ = testing_support::ProgramOnPath("flac");
        if (flac_.empty() || testing_support::ProgramOnPath("metaflac").empty()) {
            GTEST_SKIP() << "the flac and metaflac commands are not installed";
        }
    }

    ChildOutcome Run(const std::string& program, const std::vector<std::string>& args)
    {
        testing_support::Child child(program, args, dir_.string());
        return child.Wait();
    }

    ChildOutcome Tool(const std::vector<std::string>& args) { return Run(TAMREL_CLI, args); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // A WAV source of quiet music with clicks, and the same made FLAC by the flac command, with
    // two comments and a picture.
    void MakeSources(unsigned channels, unsigned bits)
    {
        std::vector<std::int32_t> samples;
        // 24-bit samples are 256 times the 16-bit ones, so both widths have the same loudness: the
        // peak of 1500 becomes 384000.
        const double scale = bits == 24 ? 256.0 : 1.0;
        // 96000 frames at 48000 Hz are two seconds; the shape test expects this same count from
        // metaflac.
        for (std::size_t i = 0; i < 96000; ++i) {
            for (unsigned ch = 0; ch < channels; ++ch) {
                double v = 1500.0 * std::sin(0.03 * static_cast<double>(i) + ch);
                // Channel 0 has its clicks at frames 7000, 27000, 47000, 67000 and 87000, and
                // channel 1 at 8000, 28000 and so on, with the opposite sign. No click falls on
                // the same frame in both channels, so a swap of channels would show in the labels
                // and samples.
                if (i % 20000 == 7000 + 1000 * ch) {
                    v = ch == 0 ? 14000.0 : -14000.0;
                }
                samples.push_back(static_cast<std::int32_t>(std::lround(v * scale)));
            }
        }
        // Bytes per frame: 2 channels of 16 bits give 4, 1 channel of 24 bits gives 3.
        const auto blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
        testing_support::WavBuilder()
            .Riff()
            .Format(1,
                    static_cast<std::uint16_t>(channels),
                    48000,
                    blockAlign,
                    static_cast<std::uint16_t>(bits))
            .SampleData(samples, bits / 8)
            .WriteTo(Path("source.wav"));
        // Only the PNG signature is real. The picture specification below states type, MIME type
        // and size itself, so flac need not find them in the image. The temporary stream closes at
        // the end of the statement, which puts the bytes on disk before flac reads them.
        std::ofstream(Path("cover.png"), std::ios::binary) << "\x89PNG\r\n\x1a\n not really";
        // ASSERT_EQ needs a function that returns void, which this one does; Pcm returns a string
        // and so uses EXPECT_EQ. The order of the two -T options is the order in which the tags
        // are expected back.
        ASSERT_EQ(Run(flac_,
                      {"--silent",
                       "-f",
                       "-T",
                       "TITLE=Side A",
                       "-T",
                       "ARTIST=Someone",
                       "--picture=3|image/png|front|8x8x24|" + Path("cover.png"),
                       "-o",
                       Path("source.flac"),
                       Path("source.wav")})
                      .exitCode,
                  0);
    }

    // The samples of a FLAC or WAV file as raw little-endian PCM, by the flac command or by
    // the data chunk of a canonical WAV file.
    std::string Pcm(const std::string& path)
    {
        // The header is 12 bytes of RIFF, 24 of format chunk and 8 of data chunk header, 44 in
        // all. This holds only while no other chunk stands before the data. Here no pad byte
        // follows either: even mono 24-bit data is 96000 * 3 = 288000 bytes, an even number. A
        // file under 44 bytes makes substr throw, which fails the test.
        if (path.ends_with(".wav")) {
            return Contents(path).substr(44);
        }
        // Raw, signed, little-endian output is the layout of 16- and 24-bit WAV data, so the
        // result can be compared byte for byte with the other branch.
        const ChildOutcome decoded = Run(flac_,
                                         {"--silent",
                                          "-d",
                                          "-c",
                                          "--force-raw-format",
                                          "--endian=little",
                                          "--sign=signed",
                                          path});
        EXPECT_EQ(decoded.exitCode, 0) << decoded.err;
        return decoded.out;
    }

    std::string flac_;
    fs::path dir_;
};

struct Shape
{
    unsigned channels;
    unsigned bits;
};

class FlacToolShapes : public FlacTool, public testing::WithParamInterface<Shape>
{
};

// The WAV to WAV job serves as the reference, and the other three pairings must agree with it in
// samples and labels. Its own repairs are not judged here, only that the file format makes no
// difference to them.
TEST_P(FlacToolShapes, EveryPairingHoldsTheSamplesOfTheWavJob)
{
    MakeSources(GetParam().channels, GetParam().bits);
    ASSERT_EQ(Tool({"-q", "--labels", Path("ww.txt"), Path("source.wav"), Path("ww.wav")}).exitCode,
              0);
    const std::string expected = Pcm(Path("ww.wav"));
    // Without this check a tool that merely copied its input would pass every comparison below.
    ASSERT_NE(expected, Pcm(Path("source.wav"))) << "the job must repair something";

    for (const auto& [source, target] : std::vector<std::pair<std::string, std::string>>{
             {"source.flac", "ff.flac"}, {"source.flac", "fw.wav"}, {"source.wav", "wf.flac"}}) {
        SCOPED_TRACE(source + " -> " + target);
        const ChildOutcome outcome =
            Tool({"-q", "--labels", Path(target + ".txt"), Path(source), Path(target)});
        ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
        EXPECT_EQ(Pcm(Path(target)), expected);
        // Labels come from the detection, so the same samples must give the same text whichever
        // format they were read from.
        EXPECT_EQ(Contents(Path(target + ".txt")), Contents(Path("ww.txt")));
        // A WAV target is compared whole, header included, so nothing of the FLAC source's tags or
        // picture may appear in it. The checks after this point are for FLAC targets only.
        if (!target.ends_with(".flac")) {
            EXPECT_EQ(Contents(Path(target)), Contents(Path("ww.wav")));
            continue;
        }
        // With -t flac decodes without writing and compares the samples with the signature stored
        // in the file.
        EXPECT_EQ(Run(flac_, {"--silent", "-t", Path(target)}).exitCode, 0) << "MD5 check";
        // metaflac prints one value per line in the order of the options, so stereo 16-bit must
        // read 2, 16, 48000, 96000.
        const ChildOutcome info = Run(testing_support::ProgramOnPath("metaflac"),
                                      {"--show-channels",
                                       "--show-bps",
                                       "--show-sample-rate",
                                       "--show-total-samples",
                                       Path(target)});
        EXPECT_EQ(info.out,
                  std::to_string(GetParam().channels) + "\n" + std::to_string(GetParam().bits) +
                      "\n48000\n96000\n");
        const ChildOutcome tags =
            Run(testing_support::ProgramOnPath("metaflac"), {"--export-tags-to=-", Path(target)});
        const ChildOutcome picture = Run(testing_support::ProgramOnPath("metaflac"),
                                         {"--list", "--block-type=PICTURE", Path(target)});
        // The WAV source carries neither tags nor picture, so its FLAC target must have none; the
        // tool may not add any of its own.
        if (source.ends_with(".flac")) {
            EXPECT_EQ(tags.out, "TITLE=Side A\nARTIST=Someone\n");
            EXPECT_NE(picture.out.find("MIME type: image/png"), std::string::npos) << picture.out;
            EXPECT_NE(picture.out.find("description: front"), std::string::npos);
        } else {
            EXPECT_EQ(tags.out, "");
            EXPECT_EQ(picture.out, "");
        }
        // Other readers find the WAV target's format and length in the FLAC target.
        for (const std::string& reader : {std::string("sox"), std::string("ffprobe")}) {
            if (testing_support::ProgramOnPath(reader).empty()) {
                continue;
            }
            // Both commands are limited to figures that don't depend on the container: sox prints
            // the channel count alone, ffprobe the rate, channels and duration_ts. Codec or file
            // names would differ between the two files.
            const std::vector<std::string> args =
                reader == "sox"
                    ? std::vector<std::string>{"--i", "-c"}
                    : std::vector<std::string>{"-v",
                                               "error",
                                               "-select_streams",
                                               "a",
                                               "-show_entries",
                                               "stream=sample_rate,channels,duration_ts",
                                               "-of",
                                               "default=noprint_wrappers=1"};
            // The argument list is copied on each call, since the lambda runs twice per reader and
            // a path appended to the shared list would stay there for the second file.
            auto withFile = [&](const std::string& path) {
                auto a = args;
                a.push_back(path);
                return Run(testing_support::ProgramOnPath(reader), a);
            };
            const ChildOutcome flacSays = withFile(Path(target));
            EXPECT_EQ(flacSays.exitCode, 0) << reader << ": " << flacSays.err;
            // The expected text is what the same reader says of the WAV target, so its wording and
            // layout don't matter.
            EXPECT_EQ(flacSays.out, withFile(Path("ww.wav")).out) << reader;
        }
    }
}

// GoogleTest takes only letters, digits and underscores in these names, hence "2x16" and "1x24".
INSTANTIATE_TEST_SUITE_P(Shapes,
                         FlacToolShapes,
                         testing::Values(Shape{2, 16}, Shape{1, 24}),
                         [](const testing::TestParamInfo<Shape>& info) {
                             return std::to_string(info.param.channels) + "x" +
                                    std::to_string(info.param.bits);
                         });

// A batch cleans each source into a file of its own kind, under its own name.
TEST_F(FlacTool, ABatchKeepsEachSourceKind)
{
    // Both sources share the stem "source", so only the kept extension stops one result from
    // landing on the other. The test doesn't create the "out" folder; the tool has to.
    MakeSources(2, 16);
    const ChildOutcome outcome =
        Tool({"-q", "-o", Path("out"), Path("source.flac"), Path("source.wav")});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(Run(flac_, {"--silent", "-t", Path("out/source.flac")}).exitCode, 0);
    EXPECT_EQ(Pcm(Path("out/source.flac")), Pcm(Path("out/source.wav")));
}

// --keep-chunks gives a FLAC target the INFO texts of a WAV source that have a Vorbis name, as
// metaflac reads them; without it the target has no comments.
TEST_F(FlacTool, KeptInfoTextsAreTheFlacTargetsComments)
{
    // One second of stereo: the 96000 values are 48000 frames. There are no clicks, as only the
    // comments matter here.
    std::vector<std::int32_t> samples;
    for (std::size_t i = 0; i < 2 * 48000; ++i) {
        samples.push_back(static_cast<std::int32_t>(std::lround(1500.0 * std::sin(0.03 * i))));
    }
    // The length is given because the text holds zero bytes, at which a plain literal would end.
    // It adds up as 4 for INFO, 8 + 7 + 1 pad for INAM, 8 + 6 for IART and 8 + 2 for IKEY, 44 in
    // all. INAM's size is odd, which tests the pad byte, and \xE9 is a Latin-1 letter that must
    // come out as the UTF-8 pair C3 A9.
    const std::string info("INFOINAM\x07\0\0\0Side A\0\0IART\x06\0\0\0Trio\xE9\0"
                           "IKEY\x02\0\0\0k\0",
                           44);
    testing_support::WavBuilder()
        .Riff()
        .StereoPcm16(48000)
        .Chunk("LIST", {info.begin(), info.end()})
        .SampleData(samples, 2)
        .WriteTo(Path("info.wav"));
    // The second round writes over the first one's out.flac, so it also shows that no comment
    // survives from the file being replaced.
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        std::vector<std::string> args = {"-q", Path("info.wav"), Path("out.flac")};
        if (keep) {
            args.insert(args.begin(), "--keep-chunks");
        }
        const ChildOutcome outcome = Tool(args);
        ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
        EXPECT_EQ(Run(flac_, {"--silent", "-t", Path("out.flac")}).exitCode, 0);
        const ChildOutcome tags = Run(testing_support::ProgramOnPath("metaflac"),
                                      {"--export-tags-to=-", Path("out.flac")});
        // IKEY is missing from the expected text because it has no Vorbis name.
        EXPECT_EQ(tags.out, keep ? "TITLE=Side A\nARTIST=Trio\xC3\xA9\n" : "");
    }
}

struct Damage
{
    const char* name;
    // Changes the bytes of a valid FLAC file in place. A plain function pointer is enough as long
    // as the lambdas capture nothing.
    void (*apply)(std::string& file);
    // A part of the expected error text, not the whole line, since the frame number in the first
    // case isn't fixed.
    const char* reason;
};

class FlacToolDamage : public FlacTool, public testing::WithParamInterface<Damage>
{
};

// Both target kinds are tried with each fault, because the source must be found bad before either
// kind of target is left in place.
TEST_P(FlacToolDamage, EndsWithTheReasonAndWritesNoTarget)
{
    MakeSources(2, 16);
    std::string file = Contents(Path("source.flac"));
    GetParam().apply(file);
    std::ofstream(Path("damaged.flac"), std::ios::binary) << file;
    for (const char* target : {"out.flac", "out.wav"}) {
        SCOPED_TRACE(target);
        const ChildOutcome outcome = Tool({"-q", Path("damaged.flac"), Path(target)});
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_NE(outcome.err.find("is not a compatible format"), std::string::npos) << outcome.err;
        EXPECT_NE(outcome.err.find(GetParam().reason), std::string::npos) << outcome.err;
        EXPECT_FALSE(fs::exists(Path(target)));
    }
}

// The signature's position is 4 bytes of "fLaC", 4 of block header and 18 of other STREAMINFO
// fields, 26 in all. Changing it leaves the audio frames intact, so only the comparison after the
// last sample can notice. XOR with a nonzero value changes the byte whatever it was, so each flip
// is a real fault.
INSTANTIATE_TEST_SUITE_P(
    Faults,
    FlacToolDamage,
    testing::Values(
        // A bit flipped among a frame's samples: libFLAC finds a wrong checksum or loses the
        // frame, as the samples lead it; either names where.
        Damage{
            "DamagedFrame", [](std::string& f) { f[f.size() / 2] ^= 0x01; }, " at sample frame "},
        // STREAMINFO's MD5 signature: 16 bytes from byte 26.
        Damage{"WrongMd5",
               [](std::string& f) { f[26 + 3] ^= 0x10; },
               "a FLAC file whose samples don't match its MD5 signature"},
        Damage{"Truncated",
               [](std::string& f) { f.resize(f.size() * 3 / 4); },
               "a FLAC file cut short"}),
    [](const testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
// The reference commands and this layer agree: files the flac command makes decode to what
// `flac -d` gives, and files written here pass `flac -t` (MD5 included) and list under metaflac
// with their comments, pictures and length. Skipped where the commands are not installed.
#include "FlacFixtures.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ProgramPath.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace flac_testing;

// Runs this reader and writer against the flac and metaflac programs, once for each set of
// channels, bits, rate and length. The tests work in a scratch directory, where a WAV source, FLAC
// files and raw PCM pass between the two sides under fixed names. One test lets the commands
// encode and tag a file and compares what is read here with the command's own decode; the other
// writes a file here and lets the commands judge it. Child processes go through Run, and exit code
// 0 counts as success.
struct Format
{
    const char* name;
    unsigned channels;
    unsigned bits;
    std::uint32_t rate;
    std::size_t frames;
};

void PrintTo(const Format& c, std::ostream* os)
{
    *os << c.name;
}

class FlacCommand : public testing::TestWithParam<Format>
{
protected:
    // The process id keeps test binaries that run side by side out of each other's files. Within
    // one process the tests share the path, which works because googletest destroys one test's
    // fixture before it builds the next.
    FlacCommand()
        : dir_(fs::temp_directory_path() / ("tamrel-flac-" + std::to_string(::getpid())))
    {
        fs::create_directories(dir_);
    }

    ~FlacCommand() override { fs::remove_all(dir_); }

    // GTEST_SKIP in SetUp keeps the test body from running, so the bodies use both program paths
    // without a check of their own.
    void SetUp() override
    {
        flac_ = testing_support::ProgramOnPath("flac");
        metaflac_ = testing_support::ProgramOnPath("metaflac");
        if (flac_.empty() || metaflac_.empty()) {
            GTEST_SKIP() << "the flac and metaflac commands are not installed";
        }
    }

    testing_support::ChildOutcome Run(const std::string& program,
                                      const std::vector<std::string>& args)
    {
        testing_support::Child child(program, args, dir_.string());
        return child.Wait();
    }

    // What `flac -d` decodes the file to.
    Samples CommandDecoded(const std::string& file, unsigned bits)
    {
        // The flags ask for headerless signed little-endian samples, which is the layout
        // FromRawPcm takes. With -f an existing decoded.raw is replaced.
        const auto outcome = Run(flac_,
                                 {"-d",
                                  "--silent",
                                  "--force-raw-format",
                                  "--endian=little",
                                  "--sign=signed",
                                  "-f",
                                  "-o",
                                  Path("decoded.raw"),
                                  file});
        // An EXPECT, since a function that returns a value can't hold an ASSERT: a failed run is
        // recorded and the code goes on.
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        return FromRawPcm(testing_support::ReadFile(Path("decoded.raw")), bits / 8);
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
    std::string flac_;
    std::string metaflac_;
};

TEST_P(FlacCommand, DecodesWhatTheCommandEncodedAsTheCommandDoes)
{
    const Format& c = GetParam();
    const Samples samples = Signal(c.channels, c.bits, c.frames, 7);
    // Bytes in one sample frame over all channels: 2 channels of 24 bits give 2 * 24 / 8 = 6.
    const std::uint16_t frameBytes = static_cast<std::uint16_t>(c.channels * c.bits / 8);
    testing_support::WavBuilder()
        .Riff()
        .Format(1,
                static_cast<std::uint16_t>(c.channels),
                c.rate,
                frameBytes,
                static_cast<std::uint16_t>(c.bits))
        .SampleData(samples, c.bits / 8)
        .WriteTo(Path("source.wav"));
    const auto encoded =
        Run(flac_, {"--silent", "-f", "-o", Path("made.flac"), Path("source.wav")});
    ASSERT_EQ(encoded.exitCode, 0) << encoded.err;
    // metaflac takes the MIME type and the 320x240x24 from its argument, so these twelve bytes
    // needn't be a whole picture; they only have to come back unchanged.
    const std::vector<std::uint8_t> image = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13};
    testing_support::WriteFile(Path("label.png"), image);
    const auto tagged =
        Run(metaflac_,
            {"--set-tag=TITLE=Side B",
             "--set-tag=DATE=1969",
             "--import-picture-from=4|image/png|Label|320x240x24|" + Path("label.png"),
             Path("made.flac")});
    ASSERT_EQ(tagged.exitCode, 0) << tagged.err;

    const Decoded d = DecodeAll(AsBytes(testing_support::ReadFile(Path("made.flac"))), 1234);
    ASSERT_TRUE(d.format);
    // The message is evaluated only when the check fails, so an empty fault isn't dereferenced on
    // success.
    EXPECT_FALSE(d.fault) << d.fault->reason;
    EXPECT_EQ(*d.format, (flac::StreamFormat{c.channels, c.bits, c.rate, c.frames}));
    // Agreement with the command's decode comes first, then with the source, which also shows that
    // the WAV file reached the encoder as meant.
    EXPECT_EQ(d.samples, CommandDecoded(Path("made.flac"), c.bits));
    EXPECT_EQ(d.samples, samples);
    EXPECT_EQ(d.tags.comments, (std::vector<std::string>{"TITLE=Side B", "DATE=1969"}));
    ASSERT_EQ(d.tags.pictures.size(), 1u);
    EXPECT_EQ(d.tags.pictures[0].type, 4u);
    EXPECT_EQ(d.tags.pictures[0].description, "Label");
    EXPECT_EQ(d.tags.pictures[0].width, 320u);
    EXPECT_EQ(d.tags.pictures[0].height, 240u);
    EXPECT_EQ(d.tags.pictures[0].data, image);
}

TEST_P(FlacCommand, AcceptsWhatThisLayerWrites)
{
    const Format& c = GetParam();
    const Samples samples = Signal(c.channels, c.bits, c.frames, 3);
    flac::Tags tags;
    tags.comments = {"TITLE=Étude", "ARTIST=Quartet"};
    flac::Picture picture;
    picture.mimeType = "image/jpeg";
    picture.description = "Sleeve";
    picture.data = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3};
    tags.pictures = {picture};
    const std::string file = Path("written.flac");
    testing_support::WriteFile(
        file, AsUint8(Encode({c.channels, c.bits, c.rate, c.frames}, samples, tags)));

    // flac -t decodes every frame and compares the MD5 signature.
    const auto tested = Run(flac_, {"-t", "--silent", file});
    EXPECT_EQ(tested.exitCode, 0) << tested.err;
    const auto listed = Run(metaflac_, {"--list", file});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    // Each text is looked for anywhere in the listing, so the order of the blocks and metaflac's
    // indentation don't matter.
    for (const std::string& line :
         std::vector<std::string>{"comment[0]: TITLE=Étude",
                                  "comment[1]: ARTIST=Quartet",
                                  "MIME type: image/jpeg",
                                  "description: Sleeve",
                                  "type: 3 (SEEKTABLE)",
                                  "type: 1 (PADDING)",
                                  "total samples: " + std::to_string(c.frames),
                                  "sample_rate: " + std::to_string(c.rate) + " Hz",
                                  "channels: " + std::to_string(c.channels),
                                  "bits-per-sample: " + std::to_string(c.bits)}) {
        EXPECT_NE(listed.out.find(line), std::string::npos) << line;
    }
    const auto md5 = Run(metaflac_, {"--show-md5sum", file});
    // All zeros is how STREAMINFO states that no MD5 was stored, and flac -t then has nothing to
    // compare. This check makes the pass above count for the signature too.
    EXPECT_NE(md5.out, "00000000000000000000000000000000\n");
    EXPECT_EQ(CommandDecoded(file, c.bits), samples);
}

// No length is a multiple of Encode's 4000 sample frames, so the last Write is a short one each
// time: 100001 leaves a single frame, 5000 leaves 1000.
INSTANTIATE_TEST_SUITE_P(Formats,
                         FlacCommand,
                         testing::Values(Format{"Stereo16", 2, 16, 44100, 123457},
                                         Format{"Mono16", 1, 16, 8000, 9999},
                                         Format{"Stereo24", 2, 24, 96000, 100001},
                                         Format{"Mono24OddRate", 1, 24, 44101, 5000}),
                         testing::PrintToStringParamName());

} // namespace

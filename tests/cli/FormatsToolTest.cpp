// SPDX-License-Identifier: GPL-3.0-or-later
// tamrel-cli over every format it is given: the accepted ones are repaired into a file of the
// same format, which other programs (sox, ffprobe, Python's wave module, where installed) read
// back as the same format, rate, channels and length as the source; the refused ones end with the
// reason.

#include "tests/support/ChildProcess.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::WavBuilder;

// One accepted format, from which the test builds the source and works out the exact size of the
// target.
struct Accepted
{
    const char* name;
    std::uint16_t channels;
    std::uint16_t bits;
    bool extensible;
    std::uint32_t rate;
    // An odd count matters for mono 24-bit: 6001 * 3 = 18003 bytes, which needs a pad byte after
    // the data.
    std::size_t frames;
    bool floating = false; // 32-bit floating point, full scale 1.0
};

// Quiet music with a click in each channel, at the rate and width of the case.
std::vector<std::uint8_t> Source(const Accepted& c)
{
    std::vector<std::int32_t> samples;
    // Keeps 24-bit music as loud as 16-bit, 1500 becoming 384000. Floating-point cases don't use
    // it; they divide by 32768 instead.
    const double scale = c.bits == 24 ? 256.0 : 1.0;
    for (std::size_t i = 0; i < c.frames; ++i) {
        for (unsigned ch = 0; ch < c.channels; ++ch) {
            double v = 1500.0 * std::sin(0.03 * static_cast<double>(i) + ch);
            // One click per channel, 1000 frames apart: with 6000 or 6001 frames, channel 0 has it
            // at 2000 and channel 1 at 3000. The JSON check relies on exactly one per channel.
            if (i == c.frames / 3 + 1000 * ch) {
                v = ch == 0 ? 14000.0 : -14000.0;
            }
            // The sample vector holds integers, so a float travels as its bit pattern and is
            // written as the same 4 bytes. A click of 14000 becomes about 0.427 of full scale. A
            // plain conversion would round every value to 0.
            samples.push_back(c.floating
                                  ? std::bit_cast<std::int32_t>(static_cast<float>(v / 32768.0))
                                  : static_cast<std::int32_t>(std::lround(v * scale)));
        }
    }
    WavBuilder wav;
    wav.Riff();
    if (c.extensible) {
        wav.Extensible(c.channels, c.rate, c.bits, 0, c.floating ? 3 : 1);
    } else {
        // Format tag 3 is IEEE floating point and 1 is integer PCM. The last argument goes with
        // the 18-byte format chunk that the test expects for plain floating point, against 16
        // bytes for PCM.
        wav.Format(c.floating ? 3 : 1,
                   c.channels,
                   c.rate,
                   static_cast<std::uint16_t>(c.channels * c.bits / 8),
                   c.bits,
                   c.floating ? 2 : 0);
    }
    // The LIST chunk stands before the data so that the size check can prove the tool drops it and
    // still finds the samples behind it.
    return wav.Chunk("LIST", {'I', 'N', 'F', 'O'}).SampleData(samples, c.bits / 8u).Bytes();
}

// Holds the scratch folder for both the accepted and the refused formats. The process id in its
// name keeps parallel test processes apart, and the destructor clears it between tests.
class FormatsTool : public testing::Test
{
protected:
    FormatsTool()
        : dir_(fs::temp_directory_path() / ("tamrel-formats-" + std::to_string(::getpid())))
    {
        fs::create_directories(dir_);
    }

    ~FormatsTool() override { fs::remove_all(dir_); }

    testing_support::ChildOutcome Run(const std::string& program,
                                      const std::vector<std::string>& args)
    {
        testing_support::Child child(program, args, dir_.string());
        return child.Wait();
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

// A program on the PATH, or empty.
std::string Installed(const std::string& name)
{
    // Looks through the folders in PATH order and returns the first match. An unset PATH counts as
    // no folders, and empty entries are passed over.
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const fs::path candidate = fs::path(folder) / name;
        if (!folder.empty() && fs::exists(candidate)) {
            return candidate.string();
        }
    }
    return {};
}

// What a reader makes of a file's format: one line of its own words, or empty when it cannot
// read the file.
struct Reader
{
    const char* program;
    std::vector<std::string> args; // the file's path is appended
    // Lines that don't match are dropped, which removes those that name the file or its size and
    // so differ between source and target.
    std::regex keep;               // the lines that describe the format
};

// The runner is passed in because Run is a protected member of the fixture, out of reach for a
// free function. The caller makes sure the program is installed first. An empty result means the
// reader refused the file, which the test treats differently for source and target.
std::string
Describe(const Reader& reader,
         const std::string& path,
         const std::function<testing_support::ChildOutcome(const std::string&,
                                                           const std::vector<std::string>&)>& run)
{
    const std::string program = Installed(reader.program);
    std::vector<std::string> args = reader.args;
    args.push_back(path);
    const testing_support::ChildOutcome outcome = run(program, args);
    if (outcome.exitCode != 0) {
        return {};
    }
    std::string kept;
    std::stringstream lines(outcome.out);
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_search(line, reader.keep)) {
            kept += line + "\n";
        }
    }
    return kept;
}

// For sox the pattern picks the format lines out of a longer listing. The other two print only
// what they are asked for, so "." keeps every line that isn't empty. Python's wave module raises
// an exception on a format it can't read, which ends the interpreter with a nonzero status and
// makes Describe return nothing.
const Reader kReaders[] = {
    {"sox", {"--i"}, std::regex("^(Channels|Sample Rate|Precision|Duration|Sample Encoding)")},
    {"ffprobe",
     {"-v",
      "error",
      "-show_entries",
      "stream=codec_name,sample_rate,channels,bits_per_sample,duration_ts",
      "-of",
      "default=noprint_wrappers=1"},
     std::regex(".")},
    {"python3",
     {"-c",
      "import sys, wave\n"
      "w = wave.open(sys.argv[1])\n"
      "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes())"},
     std::regex(".")},
};

class AcceptedFormat : public FormatsTool, public testing::WithParamInterface<Accepted>
{
};

// Checks the report, then the target's size and format chunk, then what other programs make of it.
// The first two need no other program, so they count even where no reader is installed.
TEST_P(AcceptedFormat, IsRepairedIntoAFileOfTheSameFormat)
{
    const Accepted& c = GetParam();
    const std::vector<std::uint8_t> source = Source(c);
    testing_support::WriteFile(Path("source.wav"), source);
    const auto outcome =
        Run(TAMREL_CLI, {"--json", "-n", "2", Path("source.wav"), Path("target.wav")});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    // A mono file's one count is its own, not a left channel's beside an empty right one.
    EXPECT_NE(outcome.out.find(c.channels == 2 ? "\"left\":1,\"right\":1" : "\"mono\":1"),
              std::string::npos)
        << outcome.out;
    // The name for the other layout must be absent altogether, not merely zero.
    EXPECT_EQ(outcome.out.find(c.channels == 2 ? "\"mono\"" : "\"right\""), std::string::npos)
        << outcome.out;

    const std::vector<std::uint8_t> target = testing_support::ReadFile(Path("target.wav"));
    // Format chunk bodies: 40 bytes for extensible, 18 for plain floating point, 16 for plain PCM.
    // Extensible is asked first, since an extensible floating-point file has 40 as well.
    const std::size_t formatSize = c.extensible ? 40 : c.floating ? 18 : 16;
    const std::size_t dataSize = std::size_t{c.channels} * c.bits / 8 * c.frames;
    // A fact chunk is an 8-byte header and a 4-byte frame count.
    const std::size_t fact = c.floating ? 12 : 0;
    // The 28 bytes are the 12 of the RIFF header and 8 each for the format and data chunk headers.
    // For PcmMono24OddLength that makes 28 + 16 + 0 + 18003 + 1 = 18048. The check is fatal
    // because the comparison below reads into the target and needs those bytes to exist.
    ASSERT_EQ(target.size(), 28 + formatSize + fact + dataSize + dataSize % 2);
    // The format chunk as the source's, then floating point's fact chunk; the "LIST" chunk dropped.
    EXPECT_TRUE(
        std::equal(target.begin() + 12, target.begin() + 20 + formatSize, source.begin() + 12));

    bool anyReader = false;
    for (const Reader& reader : kReaders) {
        if (Installed(reader.program).empty()) {
            continue;
        }
        const auto run = [this](const std::string& p, const std::vector<std::string>& a) {
            return Run(p, a);
        };
        // The source is described first because it sets the standard. A reader that can't take the
        // source says nothing about the tool and is passed over, but one that reads the source and
        // not the target gives an empty text there and fails the comparison.
        const std::string fromSource = Describe(reader, Path("source.wav"), run);
        if (fromSource.empty()) {
            continue; // this reader does not take the format (Python's before 3.12: extensible)
        }
        anyReader = true;
        EXPECT_EQ(Describe(reader, Path("target.wav"), run), fromSource) << reader.program;
    }
    // A skip doesn't hide an earlier failure: GoogleTest still reports the test as failed if a
    // check above did.
    if (!anyReader) {
        GTEST_SKIP() << "no reader installed (sox, ffprobe or python3)";
    }
}

// The two mono 24-bit cases with 6001 frames need the pad byte. FloatMono has 6001 frames too, but
// at 4 bytes each its data has an even length, so it tests an odd frame count without padding.
INSTANTIATE_TEST_SUITE_P(
    Formats,
    AcceptedFormat,
    testing::Values(Accepted{"PcmStereo16", 2, 16, false, 44100, 6000},
                    Accepted{"PcmMono16", 1, 16, false, 22050, 6000},
                    Accepted{"PcmStereo24", 2, 24, false, 96000, 6000},
                    Accepted{"PcmMono24OddLength", 1, 24, false, 96000, 6001},
                    Accepted{"ExtensibleStereo16", 2, 16, true, 96000, 6000},
                    Accepted{"ExtensibleMono16", 1, 16, true, 48000, 6000},
                    Accepted{"ExtensibleStereo24", 2, 24, true, 192000, 6000},
                    Accepted{"ExtensibleMono24", 1, 24, true, 96000, 6001},
                    Accepted{"FloatStereo", 2, 32, false, 48000, 6000, true},
                    Accepted{"FloatMono", 1, 32, false, 44100, 6001, true},
                    Accepted{"ExtensibleFloatStereo", 2, 32, true, 96000, 6000, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct Refused
{
    const char* name;
    std::vector<std::uint8_t> file;
    // The whole of the line after the program's name: the test puts the prefix before it and a
    // line break after it, so extra words at either end would fail.
    const char* reason;
};

class RefusedFormat : public FormatsTool, public testing::WithParamInterface<Refused>
{
};

// Two messages are wanted, the general one and the particular reason, and the target must not
// exist afterwards.
TEST_P(RefusedFormat, EndsWithTheReasonAndWritesNothing)
{
    const Refused& c = GetParam();
    testing_support::WriteFile(Path("source.wav"), c.file);
    const auto outcome = Run(TAMREL_CLI, {"-q", Path("source.wav"), Path("target.wav")});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.err.find("is not a compatible format."), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find(std::string("tamrel-cli: ") + c.reason + "\n"), std::string::npos)
        << outcome.err;
    EXPECT_FALSE(fs::exists(Path("target.wav")));
}

// Adds 64 silent samples of 2 bytes whatever the format chunk claims. The file thus isn't refused
// for want of data, and the reason has to come from the format. The builder is taken by value, so
// the caller's chain is copied and not changed.
std::vector<std::uint8_t> WithData(WavBuilder wav)
{
    return wav.SampleData(std::vector<std::int32_t>(64, 0), 2).Bytes();
}

// Each case departs from an accepted format in its format chunk. Block sizes agree with the other
// figures, such as 6 channels of 24 bits in 18 bytes, so the stated reason is the one to be found
// and not an inconsistent header.
INSTANTIATE_TEST_SUITE_P(
    Formats,
    RefusedFormat,
    testing::Values(Refused{"EightBit",
                            WithData(WavBuilder().Riff().Format(1, 2, 44100, 2, 8)),
                            "8 bits per sample; 16 or 24 are needed"},
                    Refused{"ThirtyTwoBit",
                            WithData(WavBuilder().Riff().Format(1, 2, 44100, 8, 32)),
                            "32 bits per sample; 16 or 24 are needed"},
                    Refused{"DoubleFloat",
                            WithData(WavBuilder().Riff().Format(3, 2, 44100, 16, 64)),
                            "64-bit floating-point samples; 32-bit ones are needed"},
                    Refused{"ExtensibleHalfFloat",
                            WithData(WavBuilder().Riff().Extensible(2, 44100, 16, 0, 3)),
                            "16-bit floating-point samples; 32-bit ones are needed"},
                    // The defaults would be too wide for its rate: the format is what is wrong.
                    Refused{"DoubleFloatAtEightMegahertz",
                            WithData(WavBuilder().Riff().Format(3, 2, 8000000, 16, 64)),
                            "64-bit floating-point samples; 32-bit ones are needed"},
                    Refused{"SixChannels",
                            WithData(WavBuilder().Riff().Format(1, 6, 48000, 18, 24)),
                            "6 channels; 1 or 2 are needed"},
                    Refused{"Compressed",
                            WithData(WavBuilder().Riff().Format(17, 2, 44100, 4, 16)),
                            "compressed samples (format tag 17)"},
                    Refused{"ExtensibleTwentyOfTwentyFourBits",
                            WithData(WavBuilder().Riff().Extensible(2, 96000, 24, 20)),
                            "20 valid bits in 24-bit samples; all are needed"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

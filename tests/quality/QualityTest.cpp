// SPDX-License-Identifier: GPL-3.0-or-later
// Restoration quality on the committed fixture: three seconds of plucked strings with known
// clicks and crackle (made by tools/QualityFixtureMain.cpp), repaired in-process. Each suggested
// preset must raise the SNR against the clean original and leave all but 0.1 % of the undamaged
// samples alone; every setting's figures are pinned, so a change of the filter or of a preset
// shows here and is looked at on purpose.

#include "engine/FilterThread.h"
#include "engine/SuggestedPresets.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using engine::PassParameters;
using testing_support::Frames;
using Passes = std::array<PassParameters, engine::kMaxPasses>;

const std::string kFixture = std::string(TAMREL_QUALITY_FIXTURE_DIR) + "/clicks.wav";
const std::string kDamageList = std::string(TAMREL_QUALITY_FIXTURE_DIR) + "/clicks-damage.txt";

struct Fixture
{
    Frames damaged;
    Frames clean;
    std::vector<std::array<bool, 2>> isDamaged; // by frame, left and right
};

std::int16_t& Sample(Frames& frames, std::size_t frame, int channel)
{
    return channel == 1 ? frames[frame].first : frames[frame].second;
}

std::int16_t Sample(const Frames& frames, std::size_t frame, int channel)
{
    return channel == 1 ? frames[frame].first : frames[frame].second;
}

// The clean original is the damaged file with the listed samples put back. A listed damaged
// value that is not in the file means the two fixture files do not belong together.
Fixture LoadFixture()
{
    Fixture fixture;
    fixture.damaged = testing_support::FramesOf(testing_support::ReadFile(kFixture));
    fixture.clean = fixture.damaged;
    fixture.isDamaged.assign(fixture.damaged.size(), {false, false});
    std::ifstream list(kDamageList);
    EXPECT_TRUE(list) << kDamageList;
    for (std::string line; std::getline(list, line);) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        std::size_t frame = 0;
        int channel = 0;
        int clean = 0;
        int damaged = 0;
        fields >> frame >> channel >> clean >> damaged;
        EXPECT_TRUE(fields && frame < fixture.damaged.size() && (channel == 1 || channel == 2))
            << line;
        if (!fields || frame >= fixture.damaged.size() || (channel != 1 && channel != 2)) {
            continue;
        }
        EXPECT_EQ(Sample(fixture.damaged, frame, channel), damaged) << line;
        Sample(fixture.clean, frame, channel) = static_cast<std::int16_t>(clean);
        fixture.isDamaged[frame][static_cast<std::size_t>(channel - 1)] = true;
    }
    return fixture;
}

const Fixture& TheFixture()
{
    static const Fixture fixture = LoadFixture();
    return fixture;
}

struct Figures
{
    std::int64_t errorEnergy = 0;      // sum of squared differences from the clean original
    std::int64_t untouchedChanged = 0; // undamaged samples that differ from the original
    std::int64_t untouched = 0;        // undamaged samples

    friend bool operator==(const Figures&, const Figures&) = default;
};

void PrintTo(const Figures& f, std::ostream* os)
{
    *os << "{" << f.errorEnergy << ", " << f.untouchedChanged << ", " << f.untouched << "}";
}

Figures Measure(const Frames& frames)
{
    const auto& fixture = TheFixture();
    Figures figures;
    for (std::size_t n = 0; n < frames.size(); ++n) {
        for (int channel = 1; channel <= 2; ++channel) {
            const std::int64_t error =
                Sample(frames, n, channel) - Sample(fixture.clean, n, channel);
            figures.errorEnergy += error * error;
            if (!fixture.isDamaged[n][static_cast<std::size_t>(channel - 1)]) {
                ++figures.untouched;
                figures.untouchedChanged += error != 0 ? 1 : 0;
            }
        }
    }
    return figures;
}

class NoStatus : public engine::StatusRoutine
{
public:
    void ShowJobStatus(const engine::JobProgress&) override {}
};

// The fixture repaired by a whole job run on this thread, as tamrel-cli runs it.
Frames Repair(std::int32_t passCount, const Passes& passes)
{
    std::string dir = (std::filesystem::temp_directory_path() / "tamrel-quality-XXXXXX").string();
    EXPECT_NE(mkdtemp(dir.data()), nullptr);
    NoStatus status;
    engine::JobRequest request;
    request.SourcePath = kFixture;
    request.TargetPath = dir + "/out.wav";
    request.PassCount = passCount;
    request.Passes = passes;
    request.TempDirectory = dir;
    auto job = engine::TFilterThread::Prepare(request, status);
    job->RunHere();
    EXPECT_EQ(job->Status, engine::JobStatus::Complete);
    const std::string& target = request.TargetPath;
    Frames repaired;
    if (std::filesystem::exists(target)) {
        repaired = testing_support::FramesOf(testing_support::ReadFile(target));
    }
    std::filesystem::remove_all(dir);
    return repaired;
}

double SnrGainDb(const Figures& before, const Figures& after)
{
    return 10 * std::log10(static_cast<double>(before.errorEnergy) /
                           static_cast<double>(after.errorEnergy));
}

TEST(QualityFixture, HoldsItsListedDamage)
{
    const auto& fixture = TheFixture();
    ASSERT_EQ(fixture.damaged.size(), 3u * 44100u);
    // 6 clicks of 1-10 frames and 15 crackles of 1-3 frames in each channel.
    EXPECT_EQ(Measure(fixture.damaged), (Figures{2161723245, 0, 264464}));
}

struct SettingRow
{
    const char* name;
    std::int32_t passCount;
    Passes passes;
    bool suggested; // must improve and spare the undamaged samples
    Figures golden;
};

void PrintTo(const SettingRow& row, std::ostream* os)
{
    *os << row.name;
}

Passes DefaultPasses()
{
    Passes passes{};
    for (int pass = 1; pass <= engine::kMaxPasses; ++pass) {
        passes[static_cast<std::size_t>(pass - 1)] = *engine::DefaultPassParameters(pass, 44100);
    }
    return passes;
}

Passes SuggestedPasses(const char* name)
{
    return engine::ScaledPasses(*engine::FindSuggestedPreset(name), 44100);
}

std::vector<SettingRow> SettingRows()
{
    return {
        {"Defaults", 2, DefaultPasses(), false, {667792758, 1351, 264464}},
        {"SuggestedClicks", 3, SuggestedPasses("Suggested: clicks"), true, {46028201, 103, 264464}},
        {"SuggestedCrackle",
         3,
         SuggestedPasses("Suggested: crackle"),
         true,
         {862390101, 54, 264464}},
    };
}

class QualityOnFixture : public testing::TestWithParam<SettingRow>
{
};

TEST_P(QualityOnFixture, FiguresAsPinned)
{
    const auto& row = GetParam();
    const Figures before = Measure(TheFixture().damaged);
    const Frames repaired = Repair(row.passCount, row.passes);
    ASSERT_EQ(repaired.size(), TheFixture().damaged.size());
    const Figures after = Measure(repaired);
    RecordProperty("snr_gain_db", std::to_string(SnrGainDb(before, after)));
    if (row.suggested) {
        EXPECT_LT(after.errorEnergy, before.errorEnergy) << "the SNR must rise";
        EXPECT_LE(after.untouchedChanged * 1000, after.untouched)
            << "at most 0.1 % of the undamaged samples may change";
    }
    EXPECT_EQ(after, row.golden) << "SNR gain " << SnrGainDb(before, after) << " dB";
}

INSTANTIATE_TEST_SUITE_P(Settings,
                         QualityOnFixture,
                         testing::ValuesIn(SettingRows()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
// A tamrel-cli job that overwrites its only copy, killed with SIGKILL at random moments: the
// source's name holds the whole original or the whole result afterwards, never a part of either.

#include "ReliabilityFixtures.h"
#include "tests/engine/EngineFixtures.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

namespace reliability {
namespace {

namespace fs = std::filesystem;
using engine_test::TempDir;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 20;
constexpr int kMostRuns = 40;

struct KillCase
{
    const char* name;
    bool tempOnAnotherFileSystem; // the result is copied beside the source, then renamed
};

void PrintTo(const KillCase& c, std::ostream* os)
{
    *os << c.name;
}

class KillTest : public testing::TestWithParam<KillCase>
{
};

std::vector<std::string>
ToolArgs(const std::string& temp, const std::string& source, const std::string& target)
{
    return {"-q",
            "-y",
            "-n",
            "2",
            "--pass1",
            "150,15,75",
            "--pass2",
            "60,20,65",
            "--temp-dir",
            temp,
            source,
            target};
}

std::uint32_t Seed()
{
    const char* given = std::getenv("TAMREL_KILL_SEED");
    return given != nullptr ? static_cast<std::uint32_t>(std::strtoul(given, nullptr, 10))
                            : 20240611u;
}

TEST_P(KillTest, SourceNameHoldsTheWholeOriginalOrTheWholeResult)
{
    TempDir dir;
    TempDir logs;
    std::optional<ScopedMount> mount;
    std::string temp = dir.Path("tmp");
    if (GetParam().tempOnAnotherFileSystem) {
        if (!RunningAsRoot()) {
            GTEST_SKIP() << "mounting a tmpfs needs root";
        }
        mount.emplace(ScopedMount::Tmpfs(dir.Path("tempfs"), 64 << 20));
        if (!mount->Mounted()) {
            GTEST_SKIP() << mount->error();
        }
        temp = mount->path() + "/tmp";
    }
    fs::create_directories(temp);

    const std::string source = dir.Path("take.wav");
    const Bytes original =
        testing_support::CanonicalWav(testing_support::MusicWithClicks(1 << 20, {5000}, {70000}));
    testing_support::WriteFile(source, original);

    // The reference run writes elsewhere and shows how long a whole job takes.
    const auto started = Clock::now();
    Child reference(TAMREL_CLI, ToolArgs(temp, source, dir.Path("reference.wav")), logs.path());
    ASSERT_EQ(reference.Wait().exitCode, 0);
    const auto whole =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
    const auto result = FileBytes(dir.Path("reference.wav"));
    ASSERT_TRUE(result && *result != original);
    fs::remove(dir.Path("reference.wav"));

    const std::uint32_t seed = Seed();
    SCOPED_TRACE("TAMREL_KILL_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    // Half the kills anywhere in the job and a little after it, half in its last part, where the
    // result is put in place.
    std::uniform_int_distribution<std::int64_t> anywhere(0, whole.count() * 13 / 10);
    std::uniform_int_distribution<std::int64_t> late(whole.count() * 6 / 10,
                                                     whole.count() * 13 / 10);
    int originals = 0;
    int results = 0;
    // A busy machine runs the jobs slower or faster than the reference: the delays follow, so
    // that the kills still fall on both sides of the moment the result is put in place.
    double scale = 1.0;
    for (int run = 0; run < kMostRuns && (run < kRuns || originals == 0 || results == 0); ++run) {
        if (run >= 4 && originals == 0) {
            scale *= 0.7;
        } else if (run >= 4 && results == 0) {
            scale *= 1.4;
        }
        const auto delay = std::chrono::microseconds(static_cast<std::int64_t>(
            scale * static_cast<double>(run % 2 == 0 ? anywhere(random) : late(random))));
        SCOPED_TRACE("kill after " + std::to_string(delay.count()) + " us of " +
                     std::to_string(whole.count()));
        Child job(TAMREL_CLI, ToolArgs(temp, source, source), logs.path());
        ASSERT_TRUE(job.Started());
        std::this_thread::sleep_for(delay);
        job.Signal(SIGKILL);
        job.Wait();

        const auto now = FileBytes(source);
        ASSERT_TRUE(now) << "no file under the source's name";
        if (*now == original) {
            ++originals;
        } else {
            ASSERT_TRUE(*now == *result)
                << "a partial file under the source's name: " << now->size() << " bytes";
            ++results;
            testing_support::WriteFile(source, original);
        }
        // A killed job cannot clean up: its temporary files (and a copy beside the source) stay.
        for (const std::string& name : Entries(temp)) {
            fs::remove(temp + "/" + name);
        }
        for (const std::string& name : Entries(dir.path())) {
            if (name.rfind(".Tamre", 0) == 0) {
                fs::remove(dir.Path(name));
            }
        }
    }
    EXPECT_GT(originals, 0) << "no kill came before the result was in place";
    EXPECT_GT(results, 0) << "no kill came after the result was in place";
}

INSTANTIATE_TEST_SUITE_P(Reliability,
                         KillTest,
                         testing::Values(KillCase{"TempBesideTheSource", false},
                                         KillCase{"TempOnAnotherFileSystem", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace reliability

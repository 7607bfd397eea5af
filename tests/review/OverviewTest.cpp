// SPDX-License-Identifier: GPL-3.0-or-later
#include "review/Overview.h"

#include "tests/engine/EngineFixtures.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

using review::Envelope;

// Reads through another stream, but reads past the first block of samples wait for the gate
// to open, so a test can hold the worker in the middle of its run.
class GatedBackend : public platform::StreamBackend
{
public:
    // Gate is named here before it is defined, which a reference allows. The gate is not owned and
    // must outlive the stream.
    GatedBackend(std::unique_ptr<platform::ByteStream> inner, struct Gate& gate)
        : inner_(std::move(inner))
        , gate_(gate)
    {}

    // Defined below Gate, because the body needs its members.
    std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override;

    // Refuses writes, as the stream is there for reading.
    bool WriteAt(std::uint64_t, const void*, std::size_t) override { return false; }

private:
    std::unique_ptr<platform::ByteStream> inner_;
    struct Gate& gate_;
};

// A meeting point for two threads, with both flags under one mutex and one condition variable. The
// worker sets reached and waits for open; the test waits for reached, looks at the worker, then
// calls Open. Nothing closes the gate again, so later reads pass straight through.
struct Gate
{
    std::mutex guard;
    std::condition_variable changed;
    bool open = false;
    bool reached = false; // a read of sample data is waiting

    void Open()
    {
        const std::lock_guard lock(guard);
        open = true;
        changed.notify_all();
    }

    void WaitUntilReached()
    {
        std::unique_lock lock(guard);
        // The condition is checked before waiting, so a read that arrived earlier is not missed.
        changed.wait(lock, [this] { return reached; });
    }
};

std::int64_t GatedBackend::ReadAt(std::uint64_t offset, void* buffer, std::size_t size)
{
    // The stream reads 64 KiB at a time and the overview 256 KiB of samples a block: from the
    // fifth read on, the worker is into its second block.
    if (offset >= 5 * 65536) {
        std::unique_lock lock(gate_.guard);
        // Set before waiting, since the test may open the gate only after it has seen this flag.
        // The wait below releases the mutex, which lets Open take it.
        gate_.reached = true;
        gate_.changed.notify_all();
        gate_.changed.wait(lock, [this] { return gate_.open; });
    }
    // Going back to the start first turns the relative seek into an absolute one, so a read does
    // not depend on where the last one ended.
    inner_->Rewind();
    inner_->SeekRelative(static_cast<std::int64_t>(offset));
    return static_cast<std::int64_t>(inner_->Read(buffer, size));
}

class GatedFiles : public platform::FileServices
{
public:
    std::unique_ptr<platform::ByteStream> OpenRead(const std::string& path) override
    {
        // The qualified name calls the base class; a plain call would come back into this override
        // without end.
        auto inner = FileServices::OpenRead(path);
        if (!inner) {
            return nullptr;
        }
        return std::make_unique<platform::ByteStream>(
            std::make_unique<GatedBackend>(std::move(inner), gate));
    }

    // Shared by the streams opened here, so this object has to outlive them.
    Gate gate;
};

class Overview : public testing::Test
{
protected:
    void SetUp() override
    {
        testing_support::WriteFile(path,
                                   testing_support::CanonicalWav(testing_support::MusicWithClicks(
                                       kFrames, {7, 150000}, {299999})));
    }

    static constexpr std::uint32_t kFrames = 300000;
    engine_test::TempDir dir;
    // Members are initialised in the order of their declaration, so dir must stay above path.
    std::string path = dir.Path("a.wav");
};

void ExpectSame(const Envelope& a, const Envelope& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t c = 0; c < a.size(); ++c) {
        for (int ch = 0; ch < 2; ++ch) {
            ASSERT_EQ(a[c][ch].low, b[c][ch].low) << c;
            ASSERT_EQ(a[c][ch].high, b[c][ch].high) << c;
        }
    }
}

TEST_F(Overview, IsTheEnvelopeOfTheWholeFile)
{
    auto audio = review::WavAudio::Open(path);
    ASSERT_TRUE(audio);
    std::atomic<std::uint64_t> progress{0};
    const auto overview = review::ComputeOverview(path, 1000, &progress);
    ASSERT_TRUE(overview);
    ExpectSame(*overview, review::ReadEnvelope(*audio, 0, kFrames, 1000));
    // Progress counts frames and must end at exactly the number in the file.
    EXPECT_EQ(progress.load(), kFrames);
    // The clicks stand out in their columns.
    EXPECT_EQ((*overview)[0][0].high, 12000 / 32768.0f);
    // 300000 frames in 1000 columns make 300 a column, so the click at 150000 falls in column 500
    // and the one at 299999 in column 999.
    EXPECT_EQ((*overview)[500][0].high, 12000 / 32768.0f);
    EXPECT_EQ((*overview)[999][1].low, -12000 / 32768.0f);
}

TEST_F(Overview, WorkerReportsProgressAndHandsOverTheResult)
{
    GatedFiles files;
    // The gated services must be in place before the worker starts. Destruction runs in reverse,
    // so the worker goes first and the gate last.
    platform::ScopedFileServices scope(files);
    review::OverviewWorker worker(path, kFrames, 800);
    files.gate.WaitUntilReached();
    // Held after its first block: part of the way, not finished.
    EXPECT_FALSE(worker.Finished());
    EXPECT_GT(worker.Progress(), 0.0);
    EXPECT_LT(worker.Progress(), 1.0);
    files.gate.Open();
    while (!worker.Finished()) {
        std::this_thread::yield();
    }
    EXPECT_EQ(worker.Progress(), 1.0);
    const auto result = worker.Result();
    ASSERT_TRUE(result);
    ExpectSame(*result, *review::ComputeOverview(path, 800));
}

TEST_F(Overview, CancelledWorkerEndsWithoutAResult)
{
    GatedFiles files;
    platform::ScopedFileServices scope(files);
    review::OverviewWorker worker(path, kFrames);
    files.gate.WaitUntilReached();
    // Cancelling comes before opening, otherwise the worker could run to its end before the
    // request reached it.
    worker.Cancel();
    files.gate.Open();
    while (!worker.Finished()) {
        std::this_thread::yield();
    }
    EXPECT_FALSE(worker.Result());
    EXPECT_LT(worker.Progress(), 1.0);
}

TEST(OverviewOfAMissingFile, EndsWithoutAResult)
{
    review::OverviewWorker worker("/nonexistent/a.wav", 1000);
    // A file that cannot be opened must still count as finished, or this loop would not end.
    while (!worker.Finished()) {
        std::this_thread::yield();
    }
    EXPECT_FALSE(worker.Result());
}

} // namespace

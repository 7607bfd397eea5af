// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/FilterThread.h"
#include "engine/kernels/KernelChoice.h"
#include "platform/FileServices.h"
#include "platform/Services.h"
#include "platform/TempDirectory.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace engine_test {

struct ShownMessage
{
    std::string text;
    platform::MessageIcon icon;
    std::string detail;
};

// Runs main-thread work at once and records every message; questions take the queued answers,
// then No.
class ScriptedServices : public platform::Services
{
public:
    ScriptedServices() { platform::InstallServices(this); }

    ~ScriptedServices() override { platform::InstallServices(nullptr); }

    void RunOnMainThread(const std::function<void()>& work) override { work(); }

    using platform::Services::ShowMessage;

    platform::MessageAnswer ShowMessage(const std::string& text,
                                        const std::string& detail,
                                        platform::MessageIcon icon) override
    {
        std::lock_guard lock(guard);
        shown.push_back({text, icon, detail});
        if (icon != platform::MessageIcon::Question) {
            return platform::MessageAnswer::Ok;
        }
        if (answers.empty()) {
            return platform::MessageAnswer::No;
        }
        const auto answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::mutex guard;
    std::vector<ShownMessage> shown;
    std::deque<platform::MessageAnswer> answers;
};

struct Posting
{
    engine::JobStatus status;
    std::uint32_t frameCount;
    std::uint32_t currentFrame;
    std::uint32_t left;
    std::uint32_t right;
};

class RecordingStatus : public engine::StatusRoutine
{
public:
    void ShowJobStatus(const engine::JobProgress& progress) override
    {
        postings.push_back({progress.Status,
                            progress.FrameCount,
                            progress.CurrentFrame,
                            progress.LeftPops,
                            progress.RightPops});
    }

    std::vector<Posting> postings;
};

struct Repair
{
    int pass;
    int channel;
    std::uint32_t first;
    std::uint32_t last;
    friend bool operator==(const Repair&, const Repair&) = default;
};

class RecordingRepairs : public engine::RepairObserver
{
public:
    void Repaired(int pass, int channel, std::uint32_t first, std::uint32_t last) override
    {
        repairs.push_back({pass, channel, first, last});
    }

    std::vector<Repair> repairs;
};

// Quiet music of count frames with clicks far longer than the filter's buffers hold: one in each
// channel every 37 frames, and a two-frame click in each channel just before each multiple of
// blockFrames, so that the pop tests of frames on both sides of every block end (where the
// buffers move their history to the front) hit, with widths of shoulders H.
testing_support::Frames ClicksAcrossBlockEnds(std::size_t count, std::size_t blockFrames, int H);

// A fresh directory per test, removed afterwards.
class TempDir
{
public:
    TempDir();
    ~TempDir();

    std::string Path(const std::string& name) const { return path_ + "/" + name; }

    const std::string& path() const { return path_; }

    // Names of the files in the directory, sorted.
    std::vector<std::string> Entries() const { return EntriesOf(path_); }

    static std::vector<std::string> EntriesOf(const std::string& directory);

private:
    std::string path_;
};

// A stream backend that accepts only `budget` bytes, then fails every write.
class FailingWriteBackend : public platform::StreamBackend
{
public:
    FailingWriteBackend(std::unique_ptr<platform::ByteStream> inner, std::size_t budget);

    std::int64_t ReadAt(std::uint64_t, void*, std::size_t) override { return -1; }

    bool WriteAt(std::uint64_t offset, const void* data, std::size_t size) override;
    bool Close() override;

private:
    std::unique_ptr<platform::ByteStream> inner_;
    std::size_t budget_;
};

// File services with switchable faults, installed while the object lives.
class FaultyFiles : public platform::FileServices
{
public:
    FaultyFiles()
        : scope_(*this)
    {}

    std::unique_ptr<platform::ByteStream> OpenWrite(const std::string& path) override;
    std::unique_ptr<platform::ByteStream> OpenRead(const std::string& path) override;
    std::optional<std::uint64_t> FreeSpace(const std::string& path) override;
    std::optional<bool> SameFileSystem(const std::string& a, const std::string& b) override;
    bool ReplaceFile(const std::string& from, const std::string& to) override;

    std::optional<std::size_t> writeBudget;    // bytes each opened output accepts
    std::optional<std::size_t> readFailsAfter; // bytes each opened input gives before failing
    std::optional<std::uint64_t> tempFree;     // free space reported for the temporary dir
    std::optional<std::uint64_t> targetFree;   // free space reported elsewhere
    std::string tempDirectory;                 // paths below it count as temporary
    std::optional<bool> sameFileSystem;
    bool replaceFails = false;
    // While set, each opened output counts the bytes it was asked to write back early; the
    // counts stand here in the order the outputs were opened.
    bool countWriteBack = false;
    std::deque<std::uint64_t> writtenBackEarly;

private:
    platform::ScopedFileServices scope_;
};

// Whole jobs with a temporary directory of their own, inside the test's, and faulty files.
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

// A request for the first passCount of passes, in the temporary directory set at this moment.
engine::JobRequest MakeRequest(int passCount,
                               const std::vector<engine::PassParameters>& passes,
                               const std::string& source,
                               const std::string& target);

std::unique_ptr<engine::TFilterThread> PrepareJob(int passCount,
                                                  const std::vector<engine::PassParameters>& passes,
                                                  const std::string& source,
                                                  const std::string& target,
                                                  engine::StatusRoutine& status,
                                                  engine::RepairObserver* repairs = nullptr);

// The target of a whole job of the window's first passCount (1 or 2) passes on the source,
// written as in.wav in dir; the job must complete.
std::vector<std::uint8_t> TargetOfJob(const TempDir& dir,
                                      const std::vector<std::uint8_t>& source,
                                      int passCount,
                                      bool keepChunks = false);

// Every kernel this processor runs, as test parameters, so that each version meets every case.
inline auto EveryKernel()
{
    return testing::ValuesIn(engine::RunnableKernels().begin(), engine::RunnableKernels().end());
}

// A test name for a parameter that is a kernel.
inline std::string KernelName(const testing::TestParamInfo<const engine::Stereo16Kernel*>& info)
{
    return info.param->name;
}

} // namespace engine_test

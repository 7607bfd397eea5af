// SPDX-License-Identifier: GPL-3.0-or-later
#include "EngineFixtures.h"

#include "platform/TempDirectory.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace engine_test {

// Supplies the engine tests with scratch directories, streams and file services that fail on
// demand, music with clicks, and ready-made jobs. FaultyFiles opens the real file through its base
// class first and then, if one of its settings asks for it, wraps the stream in a backend that
// fails past a byte limit or counts write-back requests. MakeRequest builds the request that
// PrepareJob and TargetOfJob hand to the engine, so a test that wants its own temporary directory
// must set it before calling either.
TempDir::TempDir()
{
    // mkdtemp overwrites the six X's in place, so it needs a writable string, and it creates the
    // directory in the same step, so two tests running at once can't get the same one.
    std::string templ = (std::filesystem::temp_directory_path() / "tamrel-test-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = templ;
}

TempDir::~TempDir()
{
    // With an error_code, remove_all doesn't throw when a removal fails; an exception leaving a
    // destructor would end the whole test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempDir::EntriesOf(const std::string& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives no particular order, so the names are sorted to be comparable with
    // a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

FailingWriteBackend::FailingWriteBackend(std::unique_ptr<platform::ByteStream> inner,
                                         std::size_t budget)
    : inner_(std::move(inner))
    , budget_(budget)
{}

bool FailingWriteBackend::WriteAt(std::uint64_t offset, const void* data, std::size_t size)
{
    // The budget limits the end position, not a running total, so bytes below it may be written
    // again, such as a header at offset 0. A write that crosses it fails whole: with a budget of
    // 4044, 44 bytes at 4000 go through, while 45 fail and none reaches the file.
    if (offset + size > budget_) {
        return false;
    }
    // The seek is relative to the current position, so the stream goes back to its start first to
    // make the offset count from there.
    inner_->Rewind();
    inner_->SeekRelative(static_cast<std::int64_t>(offset));
    return inner_->Write(data, size);
}

bool FailingWriteBackend::Close()
{
    return inner_->Close();
}

namespace {

// Gives the first `good` bytes of a file, then reports a read error.
class FailingReadBackend : public platform::StreamBackend
{
public:
    FailingReadBackend(std::vector<std::uint8_t> bytes, std::size_t good)
        : bytes_(std::move(bytes))
        , good_(good)
    {}

    std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override
    {
        // The answer is -1 and not 0, which would mean the end of the file.
        if (offset >= good_) {
            return -1;
        }
        // A read across the limit is cut short there and the next one fails: with good_ at 2044,
        // 100 bytes asked at 2000 give 44. If good_ lies beyond the file's size, offsets between
        // the two get 0, an ordinary end of file.
        const std::size_t end =
            std::min({static_cast<std::size_t>(offset) + size, good_, bytes_.size()});
        if (offset >= end) {
            return 0;
        }
        std::copy(bytes_.begin() + static_cast<std::ptrdiff_t>(offset),
                  bytes_.begin() + static_cast<std::ptrdiff_t>(end),
                  static_cast<std::uint8_t*>(buffer));
        return static_cast<std::int64_t>(end - offset);
    }

    bool WriteAt(std::uint64_t, const void*, std::size_t) override { return false; }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t good_;
};

// Passes writes on to the stream underneath and adds up the bytes asked to be written back.
class WriteBackCounter : public platform::StreamBackend
{
public:
    WriteBackCounter(std::unique_ptr<platform::ByteStream> inner, std::uint64_t& count)
        : inner_(std::move(inner))
        , count_(count)
    {}

    std::int64_t ReadAt(std::uint64_t, void*, std::size_t) override { return -1; }

    bool WriteAt(std::uint64_t offset, const void* data, std::size_t size) override
    {
        inner_->Rewind();
        inner_->SeekRelative(static_cast<std::int64_t>(offset));
        return inner_->Write(data, size);
    }

    // The request ends here and isn't passed to the stream underneath. Sizes are only summed, so a
    // range asked for twice counts twice.
    void StartWriteBack(std::uint64_t, std::uint64_t size) override { count_ += size; }

    bool Close() override { return inner_->Close(); }

private:
    std::unique_ptr<platform::ByteStream> inner_;
    // Refers to an element of FaultyFiles::writtenBackEarly, so that object must outlive the
    // stream.
    std::uint64_t& count_;
};

bool Below(const std::string& path, const std::string& directory)
{
    // The added slash keeps /a/tmp2 from counting as below /a/tmp. An empty directory must match
    // nothing, since the prefix would be a bare slash and take in every absolute path.
    return !directory.empty() && path.rfind(directory + "/", 0) == 0;
}

} // namespace

std::unique_ptr<platform::ByteStream> FaultyFiles::OpenWrite(const std::string& path)
{
    auto stream = FileServices::OpenWrite(path);
    // Counting wins over writeBudget: with both set, outputs are counted and the budget isn't
    // applied.
    if (stream && countWriteBack) {
        // A deque keeps references to its elements valid while emplace_back adds more, so each
        // counter can go on using its own total.
        return std::make_unique<platform::ByteStream>(std::make_unique<WriteBackCounter>(
            std::move(stream), writtenBackEarly.emplace_back(0)));
    }
    if (!stream || !writeBudget) {
        return stream;
    }
    return std::make_unique<platform::ByteStream>(
        std::make_unique<FailingWriteBackend>(std::move(stream), *writeBudget));
}

std::unique_ptr<platform::ByteStream> FaultyFiles::OpenRead(const std::string& path)
{
    auto stream = FileServices::OpenRead(path);
    if (!stream || !readFailsAfter) {
        return stream;
    }
    // The bytes are read whole from the path; the stream opened above only shows that the file can
    // be opened.
    return std::make_unique<platform::ByteStream>(
        std::make_unique<FailingReadBackend>(testing_support::ReadFile(path), *readFailsAfter));
}

std::optional<std::uint64_t> FaultyFiles::FreeSpace(const std::string& path)
{
    // While tempDirectory is empty, Below is false for every path, so targetFree applies to them
    // all. An unset figure falls back on the real one.
    const auto& reported = Below(path, tempDirectory) ? tempFree : targetFree;
    return reported ? reported : FileServices::FreeSpace(path);
}

std::optional<bool> FaultyFiles::SameFileSystem(const std::string& a, const std::string& b)
{
    // This tests whether the setting holds a value, not what it is, so a set false is still
    // returned as the answer.
    return sameFileSystem ? sameFileSystem : FileServices::SameFileSystem(a, b);
}

bool FaultyFiles::ReplaceFile(const std::string& from, const std::string& to)
{
    if (replaceFails) {
        // A caller that explains the failure from errno finds a definite error here, not one left
        // by an earlier call.
        errno = EIO;
        return false;
    }
    return FileServices::ReplaceFile(from, to);
}

testing_support::Frames ClicksAcrossBlockEnds(std::size_t count, std::size_t blockFrames, int H)
{
    std::vector<std::size_t> left;
    std::vector<std::size_t> right;
    for (std::size_t at = 3; at < count; at += 37) {
        left.push_back(at);
        right.push_back(count - 1 - at);
    }
    const auto h = static_cast<std::size_t>(H);
    // With blockFrames 16384 and H 6, the first end puts left clicks at indices 16377 and 16378
    // and right ones at 16378 and 16379. blockFrames must be greater than H, or the unsigned
    // subtraction wraps round.
    for (std::size_t end = blockFrames; end + 2 < count; end += blockFrames) {
        left.insert(left.end(), {end - h - 1, end - h});
        right.insert(right.end(), {end - h, end - h + 1});
    }
    return testing_support::MusicWithClicks(count, left, right);
}

engine::JobRequest MakeRequest(int passCount,
                               const std::vector<engine::PassParameters>& passes,
                               const std::string& source,
                               const std::string& target)
{
    engine::JobRequest request;
    request.SourcePath = source;
    request.TargetPath = target;
    request.PassCount = passCount;
    // Passes beyond kMaxPasses are dropped, and places without a given pass keep what the request
    // started with. passCount isn't compared with the number of passes.
    std::copy_n(passes.begin(),
                std::min<std::size_t>(passes.size(), engine::kMaxPasses),
                request.Passes.begin());
    request.TempDirectory = platform::TempDirectory();
    return request;
}

std::unique_ptr<engine::TFilterThread> PrepareJob(int passCount,
                                                  const std::vector<engine::PassParameters>& passes,
                                                  const std::string& source,
                                                  const std::string& target,
                                                  engine::StatusRoutine& status,
                                                  engine::RepairObserver* repairs)
{
    return engine::TFilterThread::Prepare(
        MakeRequest(passCount, passes, source, target), status, repairs);
}

std::vector<std::uint8_t> TargetOfJob(const TempDir& dir,
                                      const std::vector<std::uint8_t>& source,
                                      int passCount,
                                      bool keepChunks)
{
    testing_support::WriteFile(dir.Path("in.wav"), source);
    RecordingStatus status;
    engine::JobRequest request = MakeRequest(
        passCount, {{300, 50, 80}, {60, 20, 65}}, dir.Path("in.wav"), dir.Path("out.wav"));
    request.KeepChunks = keepChunks;
    engine::TFilterThread::Prepare(std::move(request), status)->RunHere();
    // The last posting tells how the job ended. ASSERT_EQ can't be used in a function that returns
    // a value, so after a failure the target is still read.
    EXPECT_EQ(status.postings.back().status, engine::JobStatus::Complete);
    return testing_support::ReadFile(dir.Path("out.wav"));
}

} // namespace engine_test

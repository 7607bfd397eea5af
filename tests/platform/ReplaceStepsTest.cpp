// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileServices.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The real services, recording each step of a safe replace as "Step name..." with the paths
// given their names in the test; a file made by CreateUniqueFile is named "new".
class RecordingFileServices : public platform::FileServices
{
public:
    explicit RecordingFileServices(std::map<std::string, std::string> names)
        : names_(std::move(names))
    {}

    std::optional<std::string> CreateUniqueFile(const std::string& directory,
                                                const std::string& prefix) override
    {
        auto made = FileServices::CreateUniqueFile(directory, prefix);
        if (made) {
            // Later steps get this path as an argument, and its unique part differs from run to
            // run, so the expected lists need a fixed name for it.
            names_[*made] = "new";
        }
        Record("CreateUniqueFile", {directory});
        return made;
    }

    bool WriteFile(const std::string& path,
                   const std::function<bool(platform::ByteStream&)>& write) override
    {
        Record("WriteFile", {path});
        return FileServices::WriteFile(path, write);
    }

    bool SyncFile(const std::string& path) override
    {
        // The step is recorded before the fault is applied, so a refused sync still stands in the
        // list, followed by whatever the services do about it.
        Record("SyncFile", {path});
        if (syncFails) {
            errno = EIO;
            return false;
        }
        return FileServices::SyncFile(path);
    }

    bool Rename(const std::string& from, const std::string& to) override
    {
        Record("Rename", {from, to});
        // The count goes down with each refusal. With 1, the rename of the result fails and the
        // later rename of the copy goes through.
        if (refuseRenames > 0) {
            --refuseRenames;
            errno = EXDEV; // as between two mounts of one file system
            return false;
        }
        return FileServices::Rename(from, to);
    }

    bool SyncDirectory(const std::string& path) override
    {
        Record("SyncDirectory", {path});
        return FileServices::SyncDirectory(path);
    }

    bool CopyFile(const std::string& from, const std::string& to) override
    {
        Record("CopyFile", {from, to});
        return FileServices::CopyFile(from, to);
    }

    // The real ReplaceFile works through the other virtual steps, which come back to this object.
    // That is why "ReplaceFile result target" is followed by the syncs and renames it consists of.
    bool ReplaceFile(const std::string& from, const std::string& to) override
    {
        Record("ReplaceFile", {from, to});
        return FileServices::ReplaceFile(from, to);
    }

    bool Remove(const std::string& path) override
    {
        Record("Remove", {path});
        return FileServices::Remove(path);
    }

    std::vector<std::string> steps;
    // Both switches are set before the call under test and act on the overrides above.
    int refuseRenames = 0;
    bool syncFails = false;

private:
    // Builds lines such as "Rename result target". A path without a name is written out in full,
    // so a step on an unexpected file cannot match a list.
    void Record(const char* step, const std::vector<std::string>& paths)
    {
        std::string line = step;
        for (const std::string& path : paths) {
            const auto named = names_.find(path);
            line += " " + (named != names_.end() ? named->second : path);
        }
        steps.push_back(line);
    }

    // Keyed by the exact path string: the same file spelled another way would not be found.
    std::map<std::string, std::string> names_;
};

// A file that cannot be opened reads as an empty string, which matches neither "old" nor "new".
std::string Contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

fs::path MadeDirectory(const std::string& pattern)
{
    // mkdtemp writes the final name over the X characters, so it needs a copy it may change.
    std::string name = pattern;
    if (::mkdtemp(name.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp " << pattern;
    }
    return name;
}

// Where a case works: a folder holding the target, and the folder the result is written in
// (the same one, or one on another file system).
struct Places
{
    fs::path dir;
    fs::path resultDir;

    fs::path Target() const { return dir / "target.wav"; }

    fs::path Result() const { return resultDir / "result.wav"; }
};

// What a case asks of the services.
enum class Call
{
    ReplaceFile,
    WriteOwnerOnly,
    WriteLikeReplaced,
};

struct StepsCase
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must differ from case to case.
    const char* name;
    bool resultOnAnotherFileSystem;
    Call call;
    int refuseRenames; // how many renames fail as between two mounts of one file system
    bool syncFails;
    bool succeeds;
    // The whole expected record, in order, including a step that fails and the cleaning up after
    // it.
    std::vector<std::string> steps;
};

class ReplaceSteps : public testing::TestWithParam<StepsCase>
{
protected:
    // Runs after a skipped or failed case as well, so the folders go away whichever way the test
    // ends.
    void TearDown() override
    {
        for (const fs::path& dir : made_) {
            fs::remove_all(dir);
        }
    }

    // Nullopt means that this machine offers no second file system, which makes the case a skip
    // and not a failure.
    std::optional<Places> Make(bool anotherFileSystem)
    {
        Places places;
        places.dir = MadeDirectory((fs::path(testing::TempDir()) / "steps-XXXXXX").string());
        // Noted as soon as it is made, so that the early returns below still leave it to TearDown.
        made_.push_back(places.dir);
        places.resultDir = places.dir;
        if (anotherFileSystem) {
            if (!fs::is_directory("/dev/shm")) {
                return std::nullopt;
            }
            places.resultDir = MadeDirectory("/dev/shm/tamrel-steps-XXXXXX");
            made_.push_back(places.resultDir);

            struct stat a
            {
            };

            struct stat b
            {
            };

            // The folder being there is not enough: if the temporary directory lies on the same
            // device, a plain rename would work and the copying steps would not be run.
            if (::stat(places.dir.c_str(), &a) != 0 || ::stat(places.resultDir.c_str(), &b) != 0 ||
                a.st_dev == b.st_dev) {
                return std::nullopt;
            }
        }
        // Each temporary stream closes at the end of its statement, so the bytes are in the files
        // before the services touch them. The differing contents show later which file became the
        // target.
        std::ofstream(places.Target(), std::ios::binary) << "old";
        std::ofstream(places.Result(), std::ios::binary) << "new";
        return places;
    }

private:
    std::vector<fs::path> made_;
};

// Each step of putting a new file in place, in its order: the file is synced before the rename
// that makes it the target, and the folder after it; a copy from another file system is made
// beside the target and put in place the same way. Any step dropped, moved or added fails here.
TEST_P(ReplaceSteps, RunInTheirOrder)
{
    const StepsCase& c = GetParam();
    const std::optional<Places> places = Make(c.resultOnAnotherFileSystem);
    if (!places) {
        GTEST_SKIP() << "no second file system at /dev/shm";
    }
    // The folder of a result on another file system gets no name here, so a step on that folder
    // would appear with its full path and fail the comparison.
    RecordingFileServices files({{places->dir.string(), "dir"},
                                 {places->Target().string(), "target"},
                                 {places->Result().string(), "result"}});
    files.refuseRenames = c.refuseRenames;
    files.syncFails = c.syncFails;
    const std::string target = places->Target().string();
    if (c.call == Call::ReplaceFile) {
        EXPECT_EQ(files.ReplaceFile(places->Result().string(), target), c.succeeds);
    } else {
        // WriteWholeFile makes its own new file, so the prepared result is taken away first;
        // otherwise it would be counted among the files left over.
        fs::remove(places->Result());
        EXPECT_EQ(files.WriteWholeFile(target,
                                       "new",
                                       c.call == Call::WriteOwnerOnly
                                           ? platform::NewFileAccess::OwnerOnly
                                           : platform::NewFileAccess::LikeReplaced),
                  c.succeeds);
    }
    EXPECT_EQ(files.steps, c.steps);
    // A failed call must leave the old contents whole, not an empty or half-written target.
    EXPECT_EQ(Contents(places->Target()), c.succeeds ? "new" : "old");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(places->dir)) {
        left.push_back(entry.path().filename().string());
    }
    // Only a replace that failed keeps its source, so the caller does not lose the result. After a
    // success it has been renamed or removed, and the write cases deleted it above.
    const bool resultKept = !c.succeeds && c.call == Call::ReplaceFile;
    // Only the target's folder was listed. A failed replace within it leaves target.wav and
    // result.wav, so 2; across file systems the kept result lies in the other folder, so 1. A
    // leftover "new" file would raise either count.
    EXPECT_EQ(left.size(), resultKept && !c.resultOnAnotherFileSystem ? 2u : 1u)
        << "nothing is left beside the target";
    EXPECT_EQ(fs::exists(places->Result()), resultKept);
}

// The values after the name are: result on another file system, call, renames refused, sync fails,
// succeeds, steps. Across file systems no rename of the result is tried, whereas the two-mounts
// case finds out by a refused one and then takes the same copying path. There the result is
// removed last, after the folder is synced, so a whole copy of the data exists throughout. When a
// sync fails, no rename follows, and a file the services made themselves is removed.
INSTANTIATE_TEST_SUITE_P(
    Platform,
    ReplaceSteps,
    testing::Values(StepsCase{"ReplaceWithinOneFileSystem",
                              false,
                              Call::ReplaceFile,
                              0,
                              false,
                              true,
                              {"ReplaceFile result target",
                               "SyncFile result",
                               "Rename result target",
                               "SyncDirectory dir"}},
                    StepsCase{"ReplaceAcrossTwoMountsOfOneFileSystem",
                              false,
                              Call::ReplaceFile,
                              1,
                              false,
                              true,
                              {"ReplaceFile result target",
                               "SyncFile result",
                               "Rename result target",
                               "CreateUniqueFile dir",
                               "CopyFile result new",
                               "SyncFile new",
                               "Rename new target",
                               "SyncDirectory dir",
                               "Remove result"}},
                    StepsCase{"ReplaceAcrossFileSystems",
                              true,
                              Call::ReplaceFile,
                              0,
                              false,
                              true,
                              {"ReplaceFile result target",
                               "CreateUniqueFile dir",
                               "CopyFile result new",
                               "SyncFile new",
                               "Rename new target",
                               "SyncDirectory dir",
                               "Remove result"}},
                    StepsCase{"ReplaceStopsWhenTheSyncFails",
                              false,
                              Call::ReplaceFile,
                              0,
                              true,
                              false,
                              {"ReplaceFile result target", "SyncFile result"}},
                    StepsCase{"ReplaceAcrossFileSystemsStopsWhenTheSyncFails",
                              true,
                              Call::ReplaceFile,
                              0,
                              true,
                              false,
                              {"ReplaceFile result target",
                               "CreateUniqueFile dir",
                               "CopyFile result new",
                               "SyncFile new",
                               "Remove new"}},
                    StepsCase{"WriteWholeFileOwnerOnly",
                              false,
                              Call::WriteOwnerOnly,
                              0,
                              false,
                              true,
                              {"CreateUniqueFile dir",
                               "WriteFile new",
                               "SyncFile new",
                               "Rename new target",
                               "SyncDirectory dir"}},
                    StepsCase{"WriteWholeFileLikeReplaced",
                              false,
                              Call::WriteLikeReplaced,
                              0,
                              false,
                              true,
                              {"CreateUniqueFile dir",
                               "WriteFile new",
                               "ReplaceFile new target",
                               "SyncFile new",
                               "Rename new target",
                               "SyncDirectory dir"}},
                    StepsCase{
                        "WriteWholeFileStopsWhenTheSyncFails",
                        false,
                        Call::WriteOwnerOnly,
                        0,
                        true,
                        false,
                        {"CreateUniqueFile dir", "WriteFile new", "SyncFile new", "Remove new"}}),
    [](const testing::TestParamInfo<StepsCase>& info) { return std::string(info.param.name); });

} // namespace

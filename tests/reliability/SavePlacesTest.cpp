// SPDX-License-Identifier: GPL-3.0-or-later
// Whole jobs through tamrel-cli that save where a plain folder of one's own is not: over a file
// that another user owns, and onto file systems that report no size at all. Each case checks
// the exit status, the message, the result byte for byte, and what the replaced file keeps.

#include "ReliabilityFixtures.h"
#include "platform/FileServices.h"
#include "tests/engine/EngineFixtures.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace reliability {
namespace {

namespace fs = std::filesystem;
using engine_test::TempDir;
using Bytes = std::vector<std::uint8_t>;

const Bytes& Recording()
{
    static const Bytes bytes = testing_support::CanonicalWav(
        testing_support::MusicWithClicks(200000, {1000, 90000}, {150000}));
    return bytes;
}

// Where a case puts the job's files.
struct Places
{
    TempDir dir;
    TempDir logs;
    std::vector<ScopedMount> mounts;
    std::string source = dir.Path("in.wav");
    std::string target = dir.Path("out.wav");
    std::string labels = dir.Path("labels.txt");
    std::string temp = dir.Path("tmp");
    std::string skip;

    // A fresh file system of the kind named, at name in the case's folder.
    std::string Mount(const std::string& name, bool ramfs)
    {
        if (!RunningAsRoot()) {
            skip = "mounting a file system needs root";
            return dir.Path(name);
        }
        ScopedMount mount = ramfs ? ScopedMount::Ramfs(dir.Path(name))
                                  : ScopedMount::Tmpfs(dir.Path(name), 64 << 20);
        if (!mount.Mounted()) {
            skip = mount.error();
        }
        mounts.push_back(std::move(mount));
        return dir.Path(name);
    }
};

ChildOutcome RunTool(const Places& p, const std::string& target, const std::string& labels)
{
    Child child(TAMREL_CLI,
                {"-q", "-n", "2", "--temp-dir", p.temp, "--labels", labels, p.source, target},
                p.logs.path());
    return child.Wait();
}

// The result and the labels of the same job saved to new files in a plain folder.
std::pair<Bytes, Bytes> Reference(const Places& p)
{
    TempDir plain;
    Places fresh;
    fresh.source = p.source;
    fresh.temp = plain.path();
    const ChildOutcome run = RunTool(fresh, plain.Path("out.wav"), plain.Path("labels.txt"));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return {testing_support::ReadFile(plain.Path("out.wav")),
            testing_support::ReadFile(plain.Path("labels.txt"))};
}

struct stat Stat(const std::string& path)
{
    struct stat st
    {
    };

    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

struct OwnerCase
{
    const char* name;
    std::function<void(Places&)> arrange;
    mode_t mode; // of the files the job replaces, owned by another user and group
};

void PrintTo(const OwnerCase& c, std::ostream* os)
{
    *os << c.name;
}

const OwnerCase kOwnerCases[] = {
    {"InTheSameFileSystem", [](Places&) {}, 0640},
    {"CopiedFromAnotherFileSystem",
     [](Places& p) { p.temp = p.Mount("tempfs", false) + "/tmp"; },
     0640},
    // A change of owner clears set-group-ID; the mode is given after it.
    {"WithTheSetGroupIdBit", [](Places&) {}, 02750},
    {"ThroughLinks",
     [](Places& p) {
         fs::create_directory(p.dir.Path("takes"));
         fs::create_symlink("takes/out.wav", p.target);
         fs::create_symlink("takes/labels.txt", p.labels);
     },
     0604},
};

class OwnerKept : public testing::TestWithParam<OwnerCase>
{
};

TEST_P(OwnerKept, ReplacedFilesKeepTheirOwnerGroupAndMode)
{
    const OwnerCase& c = GetParam();
    if (!RunningAsRoot()) {
        GTEST_SKIP() << "giving files to another user needs root";
    }
    Places p;
    c.arrange(p);
    if (!p.skip.empty()) {
        GTEST_SKIP() << p.skip;
    }
    fs::create_directories(p.temp);
    testing_support::WriteFile(p.source, Recording());
    const auto [result, labels] = Reference(p);
    for (const std::string& path : {p.target, p.labels}) {
        testing_support::WriteFile(path, {'o', 'l', 'd'});
        ASSERT_EQ(::chown(path.c_str(), kNobody, kNoGroup), 0);
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    }
    const bool links = fs::is_symlink(p.target);

    const ChildOutcome run = RunTool(p, p.target, p.labels);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(FileBytes(fs::canonical(p.target)) == result) << "the target holds the result";
    EXPECT_TRUE(FileBytes(fs::canonical(p.labels)) == labels) << "the labels are complete";
    for (const std::string& path : {p.target, p.labels}) {
        const struct stat st = Stat(path);
        EXPECT_EQ(st.st_uid, kNobody) << path;
        EXPECT_EQ(st.st_gid, kNoGroup) << path;
        EXPECT_EQ(st.st_mode & 07777, c.mode) << path;
        EXPECT_EQ(fs::is_symlink(path), links) << path;
    }
    EXPECT_TRUE(FileBytes(p.source) == Recording());
    EXPECT_TRUE(Entries(p.temp).empty());
}

INSTANTIATE_TEST_SUITE_P(Reliability,
                         OwnerKept,
                         testing::ValuesIn(kOwnerCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct SizelessCase
{
    const char* name;
    bool tempOnRamfs;
    bool targetOnRamfs;
};

void PrintTo(const SizelessCase& c, std::ostream* os)
{
    *os << c.name;
}

const SizelessCase kSizelessCases[] = {
    {"TemporaryFiles", true, false},
    {"Target", false, true},
    {"Both", true, true},
};

class SizelessFileSystem : public testing::TestWithParam<SizelessCase>
{
};

// Such a file system reports no free blocks; that must not read as a full disk.
TEST_P(SizelessFileSystem, JobCompletes)
{
    const SizelessCase& c = GetParam();
    Places p;
    std::vector<std::string> roots;
    if (c.tempOnRamfs) {
        roots.push_back(p.Mount("tempfs", true));
        p.temp = roots.back() + "/tmp";
    }
    if (c.targetOnRamfs) {
        roots.push_back(p.Mount("targetfs", true));
        p.target = roots.back() + "/out.wav";
        p.labels = roots.back() + "/labels.txt";
    }
    if (!p.skip.empty()) {
        GTEST_SKIP() << p.skip;
    }
    for (const std::string& root : roots) {
        ASSERT_EQ(platform::FileServices().FreeSpace(root + "/x"), std::nullopt) << root;
    }
    fs::create_directories(p.temp);
    testing_support::WriteFile(p.source, Recording());
    const auto [result, labels] = Reference(p);

    const ChildOutcome run = RunTool(p, p.target, p.labels);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(FileBytes(p.target) == result) << "the target holds the result";
    EXPECT_TRUE(FileBytes(p.labels) == labels) << "the labels are complete";
    EXPECT_TRUE(FileBytes(p.source) == Recording());
    EXPECT_TRUE(Entries(p.temp).empty());
}

INSTANTIATE_TEST_SUITE_P(Reliability,
                         SizelessFileSystem,
                         testing::ValuesIn(kSizelessCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The same rule for any user: procfs reports no size either.
TEST(FreeSpace, UnknownWhereTheFileSystemReportsNoSize)
{
    platform::FileServices files;
    EXPECT_EQ(files.FreeSpace("/proc/self/status"), std::nullopt);
    TempDir dir;
    EXPECT_NE(files.FreeSpace(dir.Path("x")), std::nullopt);
}

} // namespace
} // namespace reliability

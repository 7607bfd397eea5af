// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Root may write any file, so as root the answer is asked in a child process that has the
// rights of the user nobody; otherwise in this process.
bool AskAsOrdinaryUser(const std::function<bool()>& question)
{
    if (::geteuid() != 0) {
        return question();
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The supplementary groups are dropped first, because a process that has given up user id
        // 0 may no longer change them. Real, effective and saved ids all change, so nothing of
        // root is left to go back to.
        constexpr uid_t nobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
            ::setresuid(nobody, nobody, nobody) != 0) {
            ::_exit(2);
        }
        ::_exit(question() ? 1 : 0);
    }
    // The exit status carries the answer: 1 for yes, 0 for no, 2 when the rights could not be
    // given up. A status of 2 or a death by signal fails the test and counts as no. The child
    // leaves through _exit, so it does not run the exit handlers it shares with the test program.
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << "child status " << status;
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

struct ReplaceCase
{
    // The make function runs in the test process itself, so under root the entries belong to root
    // while the question is asked as another user.
    const char* label;
    // Makes what the path names inside the directory and returns the path.
    std::function<fs::path(const fs::path&)> make;
    bool mayReplace;
};

void PrintTo(const ReplaceCase& c, std::ostream* os)
{
    *os << c.label;
}

// The temporary stream is closed at the end of its statement, so the text is in the file before
// the permissions take away the right to write.
fs::path File(const fs::path& path, fs::perms perms)
{
    std::ofstream(path) << "kept";
    fs::permissions(path, perms);
    return path;
}

constexpr auto kEveryoneWrites =
    fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all;
constexpr auto kReadOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

class MayReplace : public ::testing::TestWithParam<ReplaceCase>
{
protected:
    void SetUp() override
    {
        // mkdtemp puts the real name over the X's in place, so the string must be writable and
        // afterwards holds the directory's path.
        std::string pattern = (fs::path(::testing::TempDir()) / "replace-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // The ordinary user must reach the entries to be refused by their own permissions.
        fs::permissions(dir_,
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
    }

    void TearDown() override
    {
        // Directories get their owner's rights back first, since an ordinary user could not look
        // into one left with none. Links are skipped, as setting permissions would follow them.
        // The error code keeps a failed clean-up from throwing.
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(dir_, error)) {
            if (entry.is_directory() && !entry.is_symlink()) {
                fs::permissions(entry.path(), fs::perms::owner_all, error);
            }
        }
        fs::remove_all(dir_, error);
    }

    fs::path dir_;
};

TEST_P(MayReplace, FollowsThePermissionsOfWhatThePathNames)
{
    const std::string path = GetParam().make(dir_).string();
    EXPECT_EQ(AskAsOrdinaryUser([&] { return platform::FileServices().MayReplace(path); }),
              GetParam().mayReplace);
}

INSTANTIATE_TEST_SUITE_P(
    Paths,
    MayReplace,
    ::testing::Values(
        ReplaceCase{"nothing_there", [](const fs::path& d) { return d / "new.ini"; }, true},
        ReplaceCase{"writable_file",
                    [](const fs::path& d) { return File(d / "f.ini", kEveryoneWrites); },
                    true},
        ReplaceCase{"read_only_file",
                    [](const fs::path& d) { return File(d / "f.ini", kReadOnly); },
                    false},
        ReplaceCase{"read_only_for_its_owner_though_others_may_write",
                    [](const fs::path& d) {
                        // The other user could write this file through the bits for others, yet
                        // the answer must be no: the owner's missing write bit decides.
                        return File(d / "f.ini", kEveryoneWrites & ~fs::perms::owner_write);
                    },
                    false},
        ReplaceCase{"link_to_writable_file",
                    [](const fs::path& d) {
                        fs::create_symlink(File(d / "f.ini", kEveryoneWrites), d / "link");
                        return d / "link";
                    },
                    true},
        ReplaceCase{"link_to_read_only_file",
                    [](const fs::path& d) {
                        fs::create_symlink(File(d / "f.ini", kReadOnly), d / "link");
                        return d / "link";
                    },
                    false},
        ReplaceCase{"link_that_leads_nowhere",
                    [](const fs::path& d) {
                        // The target is never made. A plain missing name may be written, as in the
                        // first case, but a link to a missing file is refused.
                        fs::create_symlink(d / "missing", d / "link");
                        return d / "link";
                    },
                    false},
        ReplaceCase{"directory",
                    [](const fs::path& d) {
                        fs::create_directory(d / "sub");
                        // All rights are given, so the refusal has to come from its being a
                        // directory and not from its permissions.
                        fs::permissions(d / "sub", kEveryoneWrites);
                        return d / "sub";
                    },
                    false},
        ReplaceCase{"named_pipe",
                    [](const fs::path& d) {
                        ::mkfifo((d / "pipe").c_str(), 0666);
                        // Nothing reads this pipe, so an answer sought by opening it for writing
                        // only could wait without end.
                        return d / "pipe";
                    },
                    false},
        ReplaceCase{"inside_a_directory_we_may_not_search",
                    [](const fs::path& d) {
                        fs::create_directory(d / "closed");
                        // Without the right to search the directory, nobody but root can tell
                        // whether new.ini is there, so the answer differs from that for a name
                        // known to be free.
                        fs::permissions(d / "closed", fs::perms::none);
                        return d / "closed" / "new.ini";
                    },
                    false}),
    [](const auto& info) { return std::string(info.param.label); });

// Root may write any file, yet a file its owner marked read-only is left alone by root too.
TEST(MayReplaceInThisProcess, RefusesAReadOnlyFileOfOurOwn)
{
    const fs::path path = fs::path(::testing::TempDir()) / "own-read-only.ini";
    File(path, kReadOnly);
    // Asked without the child process, so under root the system's own access check would allow the
    // write and only the file's mode can give the no.
    EXPECT_FALSE(platform::FileServices().MayReplace(path.string()));
    fs::remove(path);
}

struct AccessCase
{
    const char* label;
    platform::NewFileAccess access;
    unsigned mode; // of the file written in place of one with mode 0640
};

class WriteWholeFileAccess : public ::testing::TestWithParam<AccessCase>
{
};

TEST_P(WriteWholeFileAccess, GivesTheNewFileItsPermissions)
{
    std::string pattern = (fs::path(::testing::TempDir()) / "whole-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    const fs::path path = dir / "f.txt";
    std::ofstream(path) << "old";
    // chmod is not subject to the umask, so the old mode is exactly 0640. It differs from the 0600
    // of the owner-only case, so a write that ignored the access asked for would fail one of the
    // two cases.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

    ASSERT_TRUE(platform::FileServices().WriteWholeFile(path.string(), "new", GetParam().access));

    struct stat st
    {
    };

    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, GetParam().mode);
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");
    // One entry means that no temporary file was left beside the result.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Accesses,
    WriteWholeFileAccess,
    ::testing::Values(AccessCase{"owner_only", platform::NewFileAccess::OwnerOnly, 0600},
                      AccessCase{"like_replaced", platform::NewFileAccess::LikeReplaced, 0640}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace

namespace {

// A file copied into another by offsets, as a pass's output is made from its input: within one
// file system by the system, into another through memory, and a copy that reaches past the end
// stops there.
TEST(FileCopy, CopiesTheBytesWithinOneFileSystemAndAcrossTwo)
{
    std::string pattern = (fs::path(::testing::TempDir()) / "copy-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    std::string bytes(300000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The first term alone repeats every 256 bytes, which would hide a block copied from the
        // wrong place. The second term breaks that: bytes 4096 apart differ by 16 or 17.
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    }
    std::ofstream(dir / "in.bin", std::ios::binary) << bytes;

    std::vector<fs::path> outputs{dir / "out.bin"};
    // Usually a file system in memory, apart from the one with the temporary directory. Where it
    // is missing, only the first output is tried.
    if (fs::is_directory("/dev/shm")) {
        std::string shm = "/dev/shm/tamrel-copy-XXXXXX";
        ASSERT_NE(::mkdtemp(shm.data()), nullptr);
        outputs.push_back(fs::path(shm) / "out.bin");
    }
    platform::FileServices files;
    for (const fs::path& out : outputs) {
        auto in = files.OpenRead((dir / "in.bin").string());
        auto copy = files.OpenWrite(out.string());
        ASSERT_TRUE(in && copy);
        // Far smaller than the input, so a copy that goes through it needs at least 74 rounds for
        // the 299956 bytes.
        std::vector<std::byte> scratch(4096);
        // From an odd offset to another, past the end of the input.
        EXPECT_EQ(in->Backend().CopyTo(copy->Backend(), 44, 58, 400000, scratch),
                  static_cast<std::int64_t>(bytes.size() - 44))
            << out;
        // Closed before a second stream reads the file back. The 58 bytes in front of the copy
        // were never written, so they must read as zeros.
        copy->Close();
        std::ifstream back(out, std::ios::binary);
        const std::string written(std::istreambuf_iterator<char>(back), {});
        EXPECT_EQ(written.substr(58), bytes.substr(44)) << out;
        EXPECT_EQ(written.substr(0, 58), std::string(58, '\0')) << out;
    }
    for (const fs::path& out : outputs) {
        fs::remove_all(out.parent_path());
    }
}

// A discarded file's name is gone when Discard returns, so that the name can be taken again at
// once; a missing file is reported, and a link is removed, not the file it leads to.
TEST(FileDiscard, TheNameGoesAtOnce)
{
    std::string pattern = (fs::path(::testing::TempDir()) / "discard-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    std::ofstream(dir / "big.bin", std::ios::binary) << std::string(1 << 20, 'x');
    std::ofstream(dir / "kept.bin") << "kept";
    fs::create_symlink(dir / "kept.bin", dir / "link");
    platform::FileServices files;

    EXPECT_TRUE(files.Discard((dir / "big.bin").string()));
    EXPECT_FALSE(fs::exists(dir / "big.bin"));
    // The new file shares the prefix, yet the next Discard must find nothing, so its name is not
    // big.bin itself.
    EXPECT_TRUE(files.CreateUniqueFile(dir.string(), "big").has_value());
    EXPECT_FALSE(files.Discard((dir / "big.bin").string())) << "nothing of that name is left";
    EXPECT_TRUE(files.Discard((dir / "link").string()));
    // is_symlink looks at the link itself, where exists would follow it.
    EXPECT_FALSE(fs::is_symlink(dir / "link"));
    EXPECT_TRUE(fs::exists(dir / "kept.bin"));
    fs::remove_all(dir);
}

} // namespace

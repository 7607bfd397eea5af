// SPDX-License-Identifier: GPL-3.0-or-later
#include "OrdinaryUser.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace testing_support {

namespace fs = std::filesystem;

// Reruns the current GoogleTest case without root's rights and judges the result.
// RunAsOrdinaryUser() makes a scratch tree, starts this same program through env and setpriv with
// a filter naming the one test, waits for it, then checks exit code and output. RunningAsRoot()
// goes by the effective user id, so it is false in that child.
bool RunningAsRoot()
{
    return ::geteuid() == 0;
}

void RunAsOrdinaryUser()
{
    constexpr const char* kNobody = "65534";
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();
    std::error_code error;
    const std::string program = fs::read_symlink("/proc/self/exe", error).string();
    std::string scratch = (fs::temp_directory_path() / "tamrel-nobody-XXXXXX").string();
    ASSERT_NE(::mkdtemp(scratch.data()), nullptr) << std::strerror(errno);
    const std::string logs = scratch + "/logs";
    const std::string temp = scratch + "/tmp";
    fs::create_directory(logs);
    fs::create_directory(temp);
    ASSERT_EQ(::chown(temp.c_str(), 65534, 65534), 0) << std::strerror(errno);
    // mkdtemp makes the folder with mode 0700; nobody needs 0755 here to reach the temp folder
    // inside it.
    ASSERT_EQ(::chmod(scratch.c_str(), 0755), 0);

    Child child("/usr/bin/env",
                {"TMPDIR=" + temp,
                 "TMP=" + temp,
                 "/usr/bin/setpriv",
                 std::string("--reuid=") + kNobody,
                 std::string("--regid=") + kNobody,
                 "--clear-groups",
                 program,
                 "--gtest_filter=" + name},
                logs);
    const ChildOutcome outcome = child.Wait();
    fs::remove_all(scratch, error);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.out << outcome.err;
    // A filter that matches no test also exits with 0, so the output must say that one passed.
    EXPECT_NE(outcome.out.find("[  PASSED  ] 1 test."), std::string::npos)
        << "as nobody, " << program << " did not pass " << name << ":\n"
        << outcome.out << outcome.err;
}

} // namespace testing_support

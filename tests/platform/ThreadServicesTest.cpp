// SPDX-License-Identifier: GPL-3.0-or-later
// Services of one thread in front of the installed ones: what a worker started inside a scope
// sees, and that neither the installed services nor other threads are touched.

#include "platform/Services.h"
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Records the messages shown through it; the name tells whose they are.
class NamedServices : public platform::Services
{
public:
    explicit NamedServices(std::string name)
        : name(std::move(name))
    {}

    void RunOnMainThread(const std::function<void()>& work) override
    {
        ++mainThreadRuns;
        work();
    }

    using platform::Services::ShowMessage;

    platform::MessageAnswer
    ShowMessage(const std::string& text, const std::string&, platform::MessageIcon) override
    {
        shown.push_back(text);
        return platform::MessageAnswer::Ok;
    }

    std::string name;
    std::vector<std::string> shown;
    int mainThreadRuns = 0;
};

// Shows one message and synchronises once, as a job does.
class Worker : public platform::Thread
{
public:
    explicit Worker(std::string text)
        : text_(std::move(text))
    {
        Start();
    }

    ~Worker() override { WaitFor(); }

protected:
    void Execute() override
    {
        platform::CurrentServices().ShowMessage(text_, platform::MessageIcon::Error);
        Synchronize([] {});
    }

private:
    std::string text_;
};

class ThreadServicesTest : public testing::Test
{
protected:
    void SetUp() override { platform::InstallServices(&installed); }

    void TearDown() override { platform::InstallServices(nullptr); }

    NamedServices installed{"installed"};
};

TEST_F(ThreadServicesTest, WorkersStartedInAScopeKeepItsServices)
{
    NamedServices first("first");
    NamedServices second("second");
    {
        std::unique_ptr<Worker> a;
        std::unique_ptr<Worker> b;
        {
            platform::ThreadServicesScope scope(first);
            a = std::make_unique<Worker>("from a");
        }
        {
            platform::ThreadServicesScope scope(second);
            b = std::make_unique<Worker>("from b");
        }
        // Ending the scopes before the workers run changes nothing for them.
    }
    EXPECT_EQ(first.shown, std::vector<std::string>{"from a"});
    EXPECT_EQ(second.shown, std::vector<std::string>{"from b"});
    EXPECT_EQ(first.mainThreadRuns, 1);
    EXPECT_EQ(second.mainThreadRuns, 1);
    EXPECT_TRUE(installed.shown.empty());
    EXPECT_EQ(installed.mainThreadRuns, 0);
}

TEST_F(ThreadServicesTest, OutsideAScopeTheInstalledServicesServe)
{
    NamedServices own("own");
    {
        platform::ThreadServicesScope outer(own);
        {
            NamedServices inner("inner");
            platform::ThreadServicesScope scope(inner);
            EXPECT_EQ(&platform::CurrentServices(), &inner);
        }
        EXPECT_EQ(&platform::CurrentServices(), &own);
    }
    EXPECT_EQ(platform::ThreadServices(), nullptr);
    EXPECT_EQ(&platform::CurrentServices(), &installed);
    Worker("plain").WaitFor();
    EXPECT_EQ(installed.shown, std::vector<std::string>{"plain"});
    EXPECT_TRUE(own.shown.empty());
}

} // namespace

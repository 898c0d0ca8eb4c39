// Starting the boot-parameter script: by its path, without a command line for
// a shell, in the background, and also when it has no interpreter line.

#include "BootScript.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class BootScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_fifo = m_dir.file("started");
        ASSERT_EQ(mkfifo(m_fifo.c_str(), 0600), 0) << std::strerror(errno);
        // Read-write: never waits for the script to open it, never reports its end.
        m_reader = open(m_fifo.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
        ASSERT_GE(m_reader, 0);
    }

    void TearDown() override
    {
        if (m_reader >= 0)
            close(m_reader);
        // start() leaves children to the kernel; give this process its default back.
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigaction(SIGCHLD, &action, nullptr);
    }

    std::string writeScript(const std::string& firstLine)
    {
        const std::string path = m_dir.file("boot param change");
        std::ofstream(path) << firstLine << "printf '%s' \"$0\" > '" << m_fifo << "'\n";
        chmod(path.c_str(), 0700);
        return path;
    }

    // What the script reported, or "" when nothing arrived within the bound.
    std::string waitForScript()
    {
        pollfd fd{m_reader, POLLIN, 0};
        if (poll(&fd, 1, 10000) != 1)
            return "";
        char buffer[512];
        ssize_t n = read(m_reader, buffer, sizeof buffer);
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "";
    }

    TempDir m_dir;
    std::string m_fifo;
    int m_reader = -1;
};

TEST_F(BootScriptTest, ScriptWithInterpreterLineRunsFromItsPath)
{
    const std::string script = writeScript("#!/bin/sh\n");
    ASSERT_TRUE(BootScript::start(script.c_str()));
    EXPECT_EQ(waitForScript(), script);
}

TEST_F(BootScriptTest, ScriptWithoutInterpreterLineRunsThroughTheShell)
{
    const std::string script = writeScript("");
    ASSERT_TRUE(BootScript::start(script.c_str()));
    EXPECT_EQ(waitForScript(), script);
}

TEST_F(BootScriptTest, MissingScriptIsReportedAndNothingRuns)
{
    const std::string missing = m_dir.file("absent");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(BootScript::start(missing.c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), missing + ": " + std::strerror(ENOENT) + "\n");
}

}  // namespace

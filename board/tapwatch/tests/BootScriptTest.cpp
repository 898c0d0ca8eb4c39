// Starting the boot-parameter script: by its path, without a command line for
// a shell, in the background, and also when it has no interpreter line.

#include "BootScript.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

class BootScriptTest : public ::testing::Test
{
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
        struct sigaction action {
        };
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
        pollfd fd { m_reader, POLLIN, 0 };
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

std::sig_atomic_t g_interrupts = 0;
void countInterrupt(int)
{
    ++g_interrupts;
}

// Like a job the shell puts in the background, the script keeps running when
// the monitor is interrupted from the terminal and does not read the
// monitor's input; the monitor's own signal handling is left as it was.
TEST_F(BootScriptTest, ScriptRunsLikeABackgroundJob)
{
    struct sigaction counting {
    };
    counting.sa_handler = countInterrupt;
    sigemptyset(&counting.sa_mask);
    struct sigaction previousInt {
    };
    struct sigaction previousQuit {
    };
    ASSERT_EQ(sigaction(SIGINT, &counting, &previousInt), 0);
    ASSERT_EQ(sigaction(SIGQUIT, nullptr, &previousQuit), 0);

    const std::string path = m_dir.file("boot param change");
    std::ofstream(path)
        << "#!/bin/sh\n"
        << "{ sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status; readlink /proc/$$/fd/0; } > '" << m_fifo
        << "'\n";
    chmod(path.c_str(), 0700);
    // The monitor's own input is some other file while the script starts.
    const std::string input = m_dir.file("monitor input");
    std::ofstream(input) << "x\n";
    const int savedInput = dup(STDIN_FILENO);
    const int inputFd = open(input.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(inputFd, 0);
    dup2(inputFd, STDIN_FILENO);
    close(inputFd);
    const bool started = BootScript::start(path.c_str());
    dup2(savedInput, STDIN_FILENO);
    close(savedInput);

    struct sigaction afterInt {
    };
    struct sigaction afterQuit {
    };
    sigaction(SIGINT, &previousInt, &afterInt);
    sigaction(SIGQUIT, nullptr, &afterQuit);
    ASSERT_TRUE(started);
    EXPECT_EQ(afterInt.sa_handler, &countInterrupt);
    EXPECT_EQ(afterQuit.sa_handler, previousQuit.sa_handler);

    std::string report;
    for (int part = 0; part < 2 && std::count(report.begin(), report.end(), '\n') < 2; ++part)
        report += waitForScript();
    const auto lineEnd = report.find('\n');
    ASSERT_NE(lineEnd, std::string::npos) << report;
    const unsigned long long ignored = std::stoull(report.substr(0, lineEnd), nullptr, 16);
    EXPECT_NE(ignored & (1ull << (SIGINT - 1)), 0u) << report;
    EXPECT_NE(ignored & (1ull << (SIGQUIT - 1)), 0u) << report;
    EXPECT_EQ(report.substr(lineEnd + 1), "/dev/null\n");
}

TEST_F(BootScriptTest, MissingScriptIsReportedAndNothingRuns)
{
    const std::string missing = m_dir.file("absent");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(BootScript::start(missing.c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), missing + ": " + std::strerror(ENOENT) + "\n");
}

} // namespace

// GoogleTest fixture for running a board program against the fake hardware:
// a fresh folder per test for the bus configuration, input fixtures and the
// shim's log.
#pragma once

#include "BoardTarget.h"
#include "ChildProcess.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class BoardProgramTest : public ::testing::Test
{
protected:
    void SetUp() override;

    // Writes the fake bus configuration (see FakeI2cBus.h).
    void writeBusConfig(const std::string& text) const;
    std::string inputDir() const { return m_dir->file("input"); }
    std::string logPath() const { return m_dir->file("fake.log"); }
    const TempDir& dir() const { return *m_dir; }

    // The environment that points the shim at this test's files.
    std::vector<std::string> fakeEnvironment(const std::vector<std::string>& extra = {}) const;

    ChildResult run(const std::string& program, const std::vector<std::string>& args,
        const std::vector<std::string>& extraEnv = {},
        std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;
    std::unique_ptr<ChildProcess> startProgram(const std::string& program,
        const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {}) const;

    // Lines of the shim's log that start with the prefix.
    std::vector<std::string> logLines(const std::string& prefix = "") const;

private:
    std::unique_ptr<TempDir> m_dir;
};

std::string describe(const ChildResult& result);
std::vector<std::string> splitLines(const std::string& text);

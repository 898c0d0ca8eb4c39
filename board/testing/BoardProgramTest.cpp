/*
 * Runs board programs for tests: SetUp skips when the board build can't run, or else makes a fresh
 * folder with an input subfolder. run and startProgram take the command from BoardTarget and an
 * environment that points the shim at this folder, and logLines reads back what the shim logged.
 */
#include "BoardProgramTest.h"

#include <filesystem>
#include <fstream>
#include <sstream>

void BoardProgramTest::SetUp()
{
    const std::string reason = BoardTarget::instance().unavailableReason();
    // GTEST_SKIP returns from SetUp, so m_dir stays null and the test body never runs.
    if (!reason.empty())
        GTEST_SKIP() << reason;
    m_dir = std::make_unique<TempDir>();
    std::filesystem::create_directory(inputDir());
}

void BoardProgramTest::writeBusConfig(const std::string& text) const
{
    std::ofstream(m_dir->file("bus.conf")) << text;
}

std::vector<std::string> BoardProgramTest::fakeEnvironment(const std::vector<std::string>& extra) const
{
    std::vector<std::string> env = {
        "FAKEBOARD_I2C=" + m_dir->file("bus.conf"),
        "FAKEBOARD_LOG=" + logPath(),
        "FAKEBOARD_INPUT_DIR=" + inputDir(),
    };
    // BoardTarget::environment lets a later setting replace an earlier one of the same name, so
    // the extra settings can override these three.
    env.insert(env.end(), extra.begin(), extra.end());
    return BoardTarget::instance().environment(env);
}

ChildResult BoardProgramTest::run(const std::string& program, const std::vector<std::string>& args,
    const std::vector<std::string>& extraEnv, std::chrono::milliseconds timeout) const
{
    return ChildProcess::run(
        BoardTarget::instance().command(program, args), fakeEnvironment(extraEnv), timeout);
}

std::unique_ptr<ChildProcess> BoardProgramTest::startProgram(const std::string& program,
    const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) const
{
    auto child = std::make_unique<ChildProcess>(
        BoardTarget::instance().command(program, args), fakeEnvironment(extraEnv));
    // A failed start is recorded as a non-fatal failure and the child is still returned, so later
    // waits on it fail as well.
    if (!child->start())
        ADD_FAILURE() << child->error();
    return child;
}

std::vector<std::string> BoardProgramTest::logLines(const std::string& prefix) const
{
    std::vector<std::string> lines;
    // If the shim never created the log, this gives no lines; an empty prefix keeps every line.
    std::ifstream in(logPath());
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, prefix.size(), prefix) == 0)
            lines.push_back(line);
    }
    return lines;
}

std::string describe(const ChildResult& r)
{
    std::ostringstream s;
    s << "exited=" << r.exited << " code=" << r.exitCode << " signal=" << r.signal
      << " timedOut=" << r.timedOut << "\n--- stdout ---\n"
      << r.out << "\n--- stderr ---\n"
      << r.err;
    return s.str();
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    // getline drops each line break, so a final break adds no empty last line.
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

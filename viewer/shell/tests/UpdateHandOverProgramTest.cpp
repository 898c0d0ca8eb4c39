// The whole hand-over with the real program: a copy of the built viewer named as the downloaded
// update replaces an old "viewer" in a temporary folder, starts the new viewer and ends; the new
// viewer then removes the update file. Every process involved runs from the test's folder.
#include "platform/ProcessTools.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace
{

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

template <typename Pred> bool WaitUntil(Pred pred, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class HandOverProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_folder = QDir(m_dir.path()).canonicalPath() + QLatin1Char('/');
        m_viewer = m_folder + QStringLiteral("quorvel");
        m_update = m_folder + QStringLiteral("quorvelupdate");
    }

    void TearDown() override
    {
        // Whatever the outcome, no program of the test's folder outlives it.
        for (const QString& path : { m_viewer, m_update }) {
            for (pid_t pid : platform::FindProcessesByExecutable(path))
                platform::EndProcess(pid, path);
        }
        if (m_oldViewer > 0) {
            ::kill(m_oldViewer, SIGKILL);
            ::waitpid(m_oldViewer, nullptr, 0);
        }
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_logDir;
    QString m_folder, m_viewer, m_update;
    pid_t m_oldViewer = -1;
};

} // namespace

TEST_F(HandOverProgramTest, DownloadedCopyReplacesTheViewerAndTheNewViewerRemovesIt)
{
    const QString built = QStringLiteral(QUORVEL_BINARY_DIR "/viewer/quorvel");
    ASSERT_TRUE(QFileInfo(built).isExecutable()) << built.toStdString();

    // The old viewer: some other program under the viewer's name, running.
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), m_viewer));
    const QByteArray oldPath = QFile::encodeName(m_viewer);
    const char* argv[] = { oldPath.constData(), "600", nullptr };
    ASSERT_EQ(
        ::posix_spawn(&m_oldViewer, oldPath.constData(), nullptr, nullptr, const_cast<char**>(argv), environ),
        0);
    ASSERT_TRUE(WaitUntil(
        [&] { return platform::ExecutablePathOf(m_oldViewer) == m_viewer; }, std::chrono::seconds(10)));

    ASSERT_TRUE(QFile::copy(built, m_update));
    QProcess updater;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_folder + QStringLiteral("config"));
    updater.setProcessEnvironment(env);
    updater.setWorkingDirectory(m_folder);
    // The new viewer inherits the copy's output; a pipe that closes when the copy ends would
    // end it at its first message.
    ASSERT_TRUE(m_logDir.isValid());
    const QString log = m_logDir.filePath(QStringLiteral("output.txt"));
    updater.setStandardOutputFile(log);
    updater.setStandardErrorFile(log, QIODevice::Append);
    updater.start(m_update, {});
    ASSERT_TRUE(updater.waitForFinished(60000));
    // The copy ends without a window once the new viewer runs. The new viewer ends any update
    // copy still running at its start, so on a busy machine the copy may be stopped by it while
    // it is still shutting down: either ending is right, a failure or any other signal is not.
    const bool exitedCleanly = updater.exitStatus() == QProcess::NormalExit && updater.exitCode() == 0;
    const bool endedByTheNewViewer
        = updater.exitStatus() == QProcess::CrashExit && updater.exitCode() == SIGTERM;
    EXPECT_TRUE(exitedCleanly || endedByTheNewViewer)
        << "status " << updater.exitStatus() << " code " << updater.exitCode();

    // The old viewer was asked to end.
    int status = 0;
    ASSERT_TRUE(WaitUntil(
        [&] { return ::waitpid(m_oldViewer, &status, WNOHANG) == m_oldViewer; }, std::chrono::seconds(10)));
    m_oldViewer = -1;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);

    // The viewer's file is now the new program, and a viewer runs from it.
    EXPECT_EQ(FileBytes(m_viewer), FileBytes(built));
    EXPECT_TRUE(QFileInfo(m_viewer).isExecutable());
    ASSERT_TRUE(WaitUntil(
        [&] { return platform::FindProcessesByExecutable(m_viewer).size() == 1; }, std::chrono::seconds(30)))
        << FileBytes(log).toStdString();

    // Its normal start removes the downloaded copy; nothing else is left in the folder.
    EXPECT_TRUE(WaitUntil([&] { return !QFileInfo::exists(m_update); }, std::chrono::seconds(30)));
    EXPECT_EQ(
        QDir(m_folder).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("quorvel") });

    const std::vector<pid_t> running = platform::FindProcessesByExecutable(m_viewer);
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(platform::EndProcess(running.front(), m_viewer), platform::EndProcessResult::Ended);
}

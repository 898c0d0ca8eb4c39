// What the program sets in its process at its start: a file-size limit fails a write instead of
// ending the program.
#include "platform/ProcessSetup.h"
#include "platform/AtomicFileWriter.h"
#include "testing/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// Exit codes of the child.
enum Outcome {
    Written = 0,
    NotOpened = 10,
    WriteSucceeded = 11, // the write past the limit did not fail
    WrongError = 12, // it failed with another error or without its text
    CommitSucceeded = 13,
    NoLimit = 90,
};

// Runs body in a child process that starts as any program does (SIGXFSZ ends it), calls the
// program's start-up and may write files of `cap` bytes only. The child's exit code, or 1000 +
// the signal that ended it.
int InStartedChild(rlim_t cap, const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return -2;
    if (pid == 0) {
        ::alarm(30);
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit noCore {};
        ::setrlimit(RLIMIT_CORE, &noCore); // a core dump would be a file of its own
        platform::SetUpProcess();
        rlimit limit {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = cap;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(NoLimit);
        ::_exit(body());
    }
    int status = 0;
    pid_t waited = -1;
    do
        waited = ::waitpid(pid, &status, 0);
    while (waited < 0 && errno == EINTR);
    if (waited != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 1000 + WTERMSIG(status) : -1;
}

TEST(ProcessSetupTest, AFileSizeLimitFailsTheWriteAndKeepsTheOlderFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("track.gpx");
    {
        QFile older(path);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        ASSERT_EQ(older.write("older"), 5);
    }
    // Over a file that exists, and as a new file beside it.
    const struct {
        const char* name;
        platform::ExistingFile existing;
    } cases[] = {
        { "track.gpx", platform::ExistingFile::Replace },
        { "copy.avi", platform::ExistingFile::Keep },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = dir.filePath(QString::fromLatin1(c.name));
        const int outcome = InStartedChild(64 * 1024, [&] {
            platform::AtomicFileWriter file(target, platform::SymlinkPolicy::Refuse, c.existing);
            if (!file.Open())
                return int(NotOpened);
            if (file.Write(QByteArray(1024 * 1024, 'x')))
                return int(WriteSucceeded);
            if (file.ErrorNumber() != EFBIG
                || !file.Error().contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
                return int(WrongError);
            return file.Commit() ? int(CommitSucceeded) : int(Written);
        });
        EXPECT_EQ(outcome, Written) << (outcome > 1000 ? strsignal(outcome - 1000) : "");
        EXPECT_EQ(testfiles::ReadAll(path), QByteArray("older"));
        EXPECT_EQ(
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList { "track.gpx" });
    }
}

} // namespace

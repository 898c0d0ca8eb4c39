// The private runtime folder the viewer sets before Qt starts where the session sets none. Each
// case runs in a child process of its own, whose environment it may change freely.
#include "shell/QtRuntime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// Runs body in a child process; its exit code, or -1 when it did not exit normally.
int InChild(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return -2;
    if (pid == 0) {
        ::alarm(30);
        ::_exit(body());
    }
    int status = 0;
    pid_t waited = -1;
    do
        waited = ::waitpid(pid, &status, 0);
    while (waited < 0 && errno == EINTR);
    return waited == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int g_runtimeWarnings = 0;

void CountRuntimeWarnings(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (message.contains(QLatin1String("XDG_RUNTIME_DIR"))
        || message.contains(QLatin1String("runtime directory")))
        ++g_runtimeWarnings;
}

// Exit codes of the child that checks one case.
enum Outcome {
    Ok = 0,
    NotSet = 10, // the function set nothing
    WrongFolder = 11, // not the folder the case expects
    NotPrivate = 12, // not a folder of ours with mode 0700, or a link
    QtWarned = 13, // Qt still warned about the runtime folder
    EnvironmentChanged = 14, // a runtime folder the session set was replaced
};

// The folder the function sets must be a private folder of ours that Qt accepts without a word.
int CheckSetFolder(const QString& set, const QString& expected, bool newName)
{
    if (set.isEmpty() || qEnvironmentVariable("XDG_RUNTIME_DIR") != set)
        return NotSet;
    if (newName ? (!set.startsWith(expected + QLatin1Char('-')) || set.size() != expected.size() + 7)
                : set != expected)
        return WrongFolder;
    struct stat st {
    };
    if (::lstat(QFile::encodeName(set).constData(), &st) != 0 || !S_ISDIR(st.st_mode)
        || st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0700)
        return NotPrivate;
    qInstallMessageHandler(&CountRuntimeWarnings);
    const QString location = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    qInstallMessageHandler(nullptr);
    if (g_runtimeWarnings != 0 || location != set)
        return QtWarned;
    return Ok;
}

TEST(QtRuntimeTest, APrivateRuntimeFolderIsSetWhereTheSessionSetsNone)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString base = QDir(tmp.path()).canonicalPath();
    const QString stem = base + QStringLiteral("/quorvel-runtime-") + QString::number(::geteuid());
    const QByteArray stemName = QFile::encodeName(stem);
    const QString elsewhere = base + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkdir(elsewhere));
    const QFile::Permissions elsewhereMode = QFileInfo(elsewhere).permissions();
    // The system's folder for the user, missing in these cases.
    const QString session = base + QStringLiteral("/run-user");

    struct Case {
        const char* what;
        std::function<bool()> prepare; // what lies at the folder's name beforehand
        bool newName; // a folder of a new name is expected instead of the stem
    };
    const Case cases[] = {
        { "nothing there", [] { return true; }, false },
        { "our private folder", [&] { return ::mkdir(stemName.constData(), 0700) == 0; }, false },
        { "our folder opened up",
            [&] {
                return ::mkdir(stemName.constData(), 0700) == 0 && ::chmod(stemName.constData(), 0755) == 0;
            },
            false },
        { "a link to a folder", [&] { return QFile::link(elsewhere, stem); }, true },
        { "a file",
            [&] {
                QFile f(stem);
                return f.open(QIODevice::WriteOnly);
            },
            true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QFileInfo before(stem);
        if (before.isSymLink() || before.isFile()) {
            ASSERT_TRUE(QFile::remove(stem));
        } else if (before.isDir()) {
            ASSERT_TRUE(QDir(stem).removeRecursively());
        }
        ASSERT_TRUE(c.prepare());
        const int outcome = InChild([&] {
            qunsetenv("XDG_RUNTIME_DIR");
            qputenv("TMPDIR", QFile::encodeName(base));
            return CheckSetFolder(QtRuntime::EnsurePrivateRuntimeFolder(session), stem, c.newName);
        });
        EXPECT_EQ(outcome, Ok);
        // The link's folder was left as it was.
        EXPECT_EQ(QFileInfo(elsewhere).permissions(), elsewhereMode);
        EXPECT_TRUE(QDir(elsewhere).isEmpty());
    }
}

TEST(QtRuntimeTest, TheSystemsFolderForTheUserIsUsedAsItIsWhenPrivate)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString base = QDir(tmp.path()).canonicalPath();
    const QString session = base + QStringLiteral("/run-user");
    const QString stem = base + QStringLiteral("/quorvel-runtime-") + QString::number(::geteuid());
    ASSERT_EQ(::mkdir(QFile::encodeName(session).constData(), 0700), 0);
    for (const mode_t mode : { 0700, 0755 }) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(QFile::encodeName(session).constData(), mode), 0);
        const int outcome = InChild([&] {
            qunsetenv("XDG_RUNTIME_DIR");
            qputenv("TMPDIR", QFile::encodeName(base));
            return CheckSetFolder(
                QtRuntime::EnsurePrivateRuntimeFolder(session), mode == 0700 ? session : stem, false);
        });
        EXPECT_EQ(outcome, Ok);
        // The system's folder is never changed.
        struct stat st {
        };
        ASSERT_EQ(::stat(QFile::encodeName(session).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
    }
}

TEST(QtRuntimeTest, AFolderOfAnotherUserIsNotUsed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString base = QDir(tmp.path()).canonicalPath();
    const QString stem = base + QStringLiteral("/quorvel-runtime-0");
    ASSERT_EQ(::mkdir(QFile::encodeName(stem).constData(), 0700), 0);
    ASSERT_EQ(::chown(QFile::encodeName(stem).constData(), 65534, 65534), 0);
    const int outcome = InChild([&] {
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(base));
        return CheckSetFolder(
            QtRuntime::EnsurePrivateRuntimeFolder(base + QStringLiteral("/run-user")), stem, true);
    });
    EXPECT_EQ(outcome, Ok);
}

TEST(QtRuntimeTest, ARuntimeFolderTheSessionSetIsLeftAlone)
{
    const int outcome = InChild([] {
        qputenv("XDG_RUNTIME_DIR", "/run/user/4242");
        const QString set = QtRuntime::EnsurePrivateRuntimeFolder();
        return set.isEmpty() && qgetenv("XDG_RUNTIME_DIR") == "/run/user/4242" ? Ok : EnvironmentChanged;
    });
    EXPECT_EQ(outcome, Ok);
}

} // namespace

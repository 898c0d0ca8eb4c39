// Hand-over scenarios in a temporary folder. The "programs" are copies of /bin/sleep under the
// viewer's file names, started by the test itself, so only processes of this test are ever ended.
#include "shell/UpdateHandOver.h"

#include "platform/MessageBox.h"
#include "platform/ProcessTools.h"
#include "testing/CappedChild.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// posix_spawn takes the environment explicitly; passing the test's own environment gives each
// child the same variables as the test.
extern char** environ;

namespace
{

// Children of the test; whatever is still running at the end is killed and reaped.
class Children
{
public:
    // Kills with SIGKILL and reaps every child that Reap has not already collected. Reap removes a
    // pid from the list once it is reaped, so a pid the system may since have reused is never
    // signalled here.
    ~Children()
    {
        for (pid_t pid : m_pids) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    // Starts `program 600`; with `ignoreTerm` the program ignores SIGTERM (set up by a shell that
    // then execs it, so the program's own file is what the process runs).
    pid_t Start(const QString& program, bool ignoreTerm = false)
    {
        // The file name is encoded for the C API that posix_spawn and the shell receive.
        const QByteArray prog = QFile::encodeName(program);
        pid_t pid = -1;
        int rc;
        if (ignoreTerm) {
            // The `trap '' TERM` makes the shell ignore SIGTERM, and an ignored signal stays
            // ignored across exec. `exec` replaces the shell in the same pid, so the process ends
            // up running the program file and ignoring SIGTERM. `$0` is the program path given
            // right after the script.
            const QByteArray script = "trap '' TERM; exec \"$0\" 600";
            // After `-c script`, the next argument becomes `$0` in the shell, here the program
            // path.
            const char* argv[] = { "/bin/sh", "-c", script.constData(), prog.constData(), nullptr };
            rc = ::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ);
        } else {
            const char* argv[] = { prog.constData(), "600", nullptr };
            rc = ::posix_spawn(&pid, prog.constData(), nullptr, nullptr, const_cast<char**>(argv), environ);
        }
        // A failed spawn gives -1 and is not recorded, so the destructor never signals it.
        if (rc != 0)
            return -1;
        // The pid is recorded before the wait, so it is killed at the end even if the wait below
        // times out.
        m_pids.push_back(pid);
        // Wait (bounded) until the process runs the program file itself.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Before the exec, the reported path is that of /bin/sh or of the spawning process, not
        // the program. The compare is against the canonical path because that is what the process
        // reports. After 10 s the pid is returned anyway.
        while (platform::ExecutablePathOf(pid) != QFileInfo(program).canonicalFilePath()
            && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return pid;
    }

    // Reaps an ended child; returns the signal that ended it (0 when it exited normally, -1 when
    // it is still running).
    int Reap(pid_t pid)
    {
        // With WNOHANG, waitpid returns 0 for a child still running and -1 for one already reaped
        // or unknown. Only a return equal to pid means it was collected now.
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) != pid)
            return -1;
        // Once reaped, the pid must leave the list so the destructor does not kill it.
        std::erase(m_pids, pid);
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }

    // True only while the child exists and has not ended; an unknown or already reaped pid gives
    // false.
    bool Running(pid_t pid)
    {
        int status = 0;
        return ::waitpid(pid, &status, WNOHANG) == 0;
    }

private:
    // Pids not yet reaped, killed and reaped by the destructor.
    std::vector<pid_t> m_pids;
};

// Members are destroyed in reverse order, so m_children kills the programs before m_dir deletes
// the folder they run from.
class HandOverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // A canonical folder lets paths built from it compare equal to the resolved executable
        // paths the process lookups report.
        m_folder = QDir(m_dir.path()).canonicalPath() + QLatin1Char('/');
    }

    // The copy is made only once per name, so repeated calls return the same file. EXPECT is used
    // because ASSERT cannot be used in a function that returns a value.
    QString Program(const QString& name)
    {
        const QString path = m_folder + name;
        if (!QFileInfo::exists(path)) {
            EXPECT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), path)) << path.toStdString();
        }
        return path;
    }

    QTemporaryDir m_dir;
    QString m_folder;
    platform::MessageBoxInterceptor m_boxes;
    Children m_children;
};

// A missing or unreadable file gives an empty array, so two missing files compare equal.
QByteArray Contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Role 0 only for an absolute path whose file name is "quorvelupdate" in any letter case. The
// folder out-parameter becomes the directory with its trailing slash, or empty for an empty or
// relative path.
TEST(HandOverRole, FileNameDecidesTheRole)
{
    struct Case {
        const char* path;
        int role;
        const char* folder;
    } cases[] = {
        { "/opt/q/quorvel", 1, "/opt/q/" },
        { "/opt/q/quorvelupdate", 0, "/opt/q/" },
        { "/opt/q/QuorvelUpdate", 0, "/opt/q/" },
        { "/opt/q/QUORVELUPDATE", 0, "/opt/q/" },
        { "/opt/q/quorvelupdate.bin", 1, "/opt/q/" },
        { "/opt/q/myquorvelupdate", 1, "/opt/q/" },
        { "/quorvelupdate", 0, "/" },
        { "", 1, "" },
        { "q/quorvelupdate", 1, "" },
    };
    for (const auto& c : cases) {
        // Starting from "stale" shows RoleOf overwrites the folder in every case, including the
        // empty results.
        QString folder = QStringLiteral("stale");
        EXPECT_EQ(UpdateHandOver::RoleOf(QString::fromUtf8(c.path), &folder), c.role) << c.path;
        EXPECT_EQ(folder, QString::fromUtf8(c.folder)) << c.path;
    }
}

TEST_F(HandOverTest, FindsOnlyExactProgramOfOurUserAndNeverItself)
{
    const pid_t viewer = m_children.Start(Program(QStringLiteral("quorvel")));
    const pid_t update = m_children.Start(Program(QStringLiteral("quorvelupdate")));
    const pid_t longer = m_children.Start(Program(QStringLiteral("myquorvel")));
    ASSERT_GT(viewer, 0);
    ASSERT_GT(update, 0);
    ASSERT_GT(longer, 0);

    // Matching is on the whole path: "myquorvel" is not found for "quorvel", and "QUORVEL" finds
    // nothing, so letter case counts here, unlike in RoleOf.
    EXPECT_EQ(platform::FindProcessesByExecutable(m_folder + QStringLiteral("quorvel")),
        std::vector<pid_t> { viewer });
    EXPECT_EQ(platform::FindProcessesByExecutable(m_folder + QStringLiteral("quorvelupdate")),
        std::vector<pid_t> { update });
    EXPECT_TRUE(platform::FindProcessesByExecutable(m_folder + QStringLiteral("QUORVEL")).empty());
    EXPECT_TRUE(platform::FindProcessesByExecutable(QStringLiteral("quorvel")).empty())
        << "relative paths match nothing";

    const QString self = platform::OwnExecutablePath();
    ASSERT_FALSE(self.isEmpty());
    const auto selfMatches = platform::FindProcessesByExecutable(self);
    // The lookup leaves out the calling process even when its own path is asked for.
    EXPECT_EQ(std::count(selfMatches.begin(), selfMatches.end(), ::getpid()), 0);
}

TEST_F(HandOverTest, KillEndsOneProcessPerCallThenReportsNone)
{
    const QString path = Program(QStringLiteral("quorvelupdate"));
    const pid_t a = m_children.Start(path);
    const pid_t b = m_children.Start(path);
    const pid_t other = m_children.Start(Program(QStringLiteral("quorvel")));

    // Two matching processes take two calls that each report 1, and the third call finds none.
    EXPECT_EQ(KillProcessByName(path), 1);
    EXPECT_EQ(KillProcessByName(path), 1);
    EXPECT_EQ(KillProcessByName(path), 0);
    // Reap returning SIGTERM shows the process was asked to end, not killed outright.
    EXPECT_EQ(m_children.Reap(a), SIGTERM) << "asked to end, not forced";
    EXPECT_EQ(m_children.Reap(b), SIGTERM);
    EXPECT_TRUE(m_children.Running(other));
}

TEST_F(HandOverTest, ProcessIgnoringTerminateIsForcedAfterBoundedWait)
{
    const QString path = Program(QStringLiteral("quorvel"));
    const pid_t stubborn = m_children.Start(path, true);
    // The shell must already have exec'd the program; otherwise EndProcess would see /bin/sh and
    // not match the path.
    ASSERT_EQ(platform::ExecutablePathOf(stubborn), path);

    const auto start = std::chrono::steady_clock::now();
    // The test checks that forcing comes no sooner than 200 ms and that the process finally dies
    // by SIGKILL.
    const auto r
        = platform::EndProcess(stubborn, path, { std::chrono::milliseconds(200), std::chrono::seconds(5) });
    EXPECT_EQ(r, platform::EndProcessResult::Ended);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_EQ(m_children.Reap(stubborn), SIGKILL);
}

TEST_F(HandOverTest, EndProcessRefusesAProcessRunningAnotherFile)
{
    const pid_t viewer = m_children.Start(Program(QStringLiteral("quorvel")));
    // A process whose file differs from the expected path is reported NotOurs and left running.
    // The test's own process is refused the same way.
    EXPECT_EQ(platform::EndProcess(viewer, m_folder + QStringLiteral("quorvelupdate")),
        platform::EndProcessResult::NotOurs);
    EXPECT_EQ(
        platform::EndProcess(::getpid(), platform::OwnExecutablePath()), platform::EndProcessResult::NotOurs);
    EXPECT_TRUE(m_children.Running(viewer));
}

TEST_F(HandOverTest, ProcessWhoseFileWasReplacedStillCounts)
{
    const QString path = Program(QStringLiteral("quorvelupdate"));
    const pid_t old = m_children.Start(path);
    // Removing the file after start shows the lookup still matches the running process by its
    // original path.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(platform::FindProcessesByExecutable(path), std::vector<pid_t> { old });
    EXPECT_EQ(KillProcessByName(path), 1);
    EXPECT_EQ(m_children.Reap(old), SIGTERM);
}

TEST_F(HandOverTest, NormalStartEndsLeftoverCopiesAndRemovesTheirFile)
{
    const QString viewer = Program(QStringLiteral("quorvel"));
    const QString update = Program(QStringLiteral("quorvelupdate"));
    const pid_t copy1 = m_children.Start(update);
    const pid_t copy2 = m_children.Start(update);
    const pid_t otherViewer = m_children.Start(viewer);

    int launches = 0;
    UpdateHandOver::Services s;
    // The comma operator counts the call and then returns TRUE.
    s.launch = [&](const QString&) { return ++launches, TRUE; };
    // A no-op pause keeps retry loops instant.
    s.pause = [](std::chrono::milliseconds) {};
    // killOne is left unset here, yet both copies end by SIGTERM and their file is removed. The
    // other viewer keeps running and nothing is launched.
    EXPECT_EQ(UpdateHandOver::Run(viewer, s), UpdateHandOver::Outcome::RunAsViewer);

    EXPECT_FALSE(QFileInfo::exists(update));
    EXPECT_EQ(m_children.Reap(copy1), SIGTERM);
    EXPECT_EQ(m_children.Reap(copy2), SIGTERM);
    EXPECT_TRUE(m_children.Running(otherViewer)) << "a normal start never ends another viewer";
    EXPECT_EQ(launches, 0);
    EXPECT_TRUE(QFileInfo::exists(viewer));
}

TEST_F(HandOverTest, NormalStartWithoutUpdateFileStillEndsCopiesAndDeletesNothing)
{
    const QString viewer = Program(QStringLiteral("quorvel"));
    int kills = 0, pauses = 0;
    UpdateHandOver::Services s;
    s.killOne = [&](const QString& p) {
        EXPECT_EQ(p, m_folder + QStringLiteral("quorvelupdate"));
        // Reports one ended process twice, then none, so Run stops after exactly three calls. With
        // no update file there is nothing to delete, so no pause happens.
        return ++kills <= 2 ? 1 : 0;
    };
    s.pause = [&](std::chrono::milliseconds) { ++pauses; };
    EXPECT_EQ(UpdateHandOver::Run(viewer, s), UpdateHandOver::Outcome::RunAsViewer);
    EXPECT_EQ(kills, 3);
    EXPECT_EQ(pauses, 0);
}

TEST_F(HandOverTest, UpdateCopyReplacesViewerStartsItAndEnds)
{
    // The old viewer: a runnable program with different bytes than the update.
    QFile old(m_folder + QStringLiteral("quorvel"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), old.fileName()));
    // Appending text makes the old viewer's bytes differ from the update's, so the contents check
    // proves the file was replaced.
    ASSERT_TRUE(old.open(QIODevice::Append));
    old.write("old viewer");
    old.close();
    const pid_t oldViewer = m_children.Start(old.fileName());
    const QString update = Program(QStringLiteral("quorvelupdate"));

    QStringList launched;
    UpdateHandOver::Services s;
    s.launch = [&](const QString& p) { return launched << p, TRUE; };
    s.pause = [](std::chrono::milliseconds) {};
    // The old viewer gets SIGTERM, its file becomes a copy of the update, that path is launched
    // once, and the copy itself is told to end.
    EXPECT_EQ(UpdateHandOver::Run(update, s), UpdateHandOver::Outcome::EndProcess);

    EXPECT_EQ(m_children.Reap(oldViewer), SIGTERM);
    EXPECT_EQ(Contents(m_folder + QStringLiteral("quorvel")), Contents(QStringLiteral("/bin/sleep")));
    EXPECT_TRUE(QFileInfo(m_folder + QStringLiteral("quorvel")).isExecutable());
    EXPECT_EQ(launched, QStringList { m_folder + QStringLiteral("quorvel") });
    EXPECT_TRUE(QFileInfo::exists(update)) << "the copy's file stays until the next normal start";
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file left";
}

TEST_F(HandOverTest, UpdateCopyWithoutViewerFileCopiesItselfAndStartsIt)
{
    // The mixed-case name still takes the update role; with no viewer file it copies itself into
    // place.
    const QString update = Program(QStringLiteral("QuorvelUpdate"));
    QStringList launched;
    UpdateHandOver::Services s;
    s.launch = [&](const QString& p) { return launched << p, TRUE; };
    EXPECT_EQ(UpdateHandOver::Run(update, s), UpdateHandOver::Outcome::EndProcess);
    EXPECT_EQ(Contents(m_folder + QStringLiteral("quorvel")), Contents(update));
    EXPECT_EQ(launched.size(), 1);
}

TEST_F(HandOverTest, UpdateCopyGoesOnAsViewerWhenTheNewViewerCannotStart)
{
    const QString update = Program(QStringLiteral("quorvelupdate"));
    UpdateHandOver::Services s;
    s.launch = [](const QString&) { return FALSE; };
    // A failed launch makes the copy carry on as the viewer, not end.
    EXPECT_EQ(UpdateHandOver::Run(update, s), UpdateHandOver::Outcome::RunAsViewer);
}

TEST_F(HandOverTest, UpdateCopyOnAFullDiskLeavesTheOldViewerAndStartsNothing)
{
    // Room for 4,096 bytes per file, the new program is larger: every try to put it in place is
    // cut short, so the old viewer must stay whole and nothing may be started.
    const QString viewer = m_folder + QStringLiteral("quorvel");
    {
        QFile old(viewer);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old viewer");
    }
    const QString update = Program(QStringLiteral("quorvelupdate"));
    // The update must be larger than the cap, or the copy would fit and the test would prove
    // nothing.
    ASSERT_GT(QFileInfo(update).size(), 4096);
    const int code = ExitCodeOfCappedChild(4096, [&] {
        int launches = 0;
        UpdateHandOver::Services s;
        s.killOne = [](const QString&) { return 0; };
        s.pause = [](std::chrono::milliseconds) {};
        s.launch = [&](const QString&) { return ++launches, TRUE; };
        const UpdateHandOver::Outcome outcome = UpdateHandOver::Run(update, s);
        // The verdict comes back only as the returned code: 0 when the viewer role is kept and
        // nothing was launched.
        return outcome == UpdateHandOver::Outcome::RunAsViewer && launches == 0 ? 0 : 1;
    });
    EXPECT_EQ(code, 0) << "1: a cut-off viewer was put in place or started";
    EXPECT_EQ(Contents(viewer), QByteArray("old viewer"));
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file left";
}

TEST_F(HandOverTest, UnreplaceableViewerIsLeftInPlaceAfterBoundedTries)
{
    // A folder in the way cannot be renamed over: the old "viewer" must survive untouched.
    ASSERT_TRUE(QDir(m_folder).mkpath(QStringLiteral("quorvel/keep")));
    const QString update = Program(QStringLiteral("quorvelupdate"));
    int pauses = 0, kills = 0, launches = 0;
    UpdateHandOver::Services s;
    s.killOne = [&](const QString&) { return ++kills, 0; };
    s.pause = [&](std::chrono::milliseconds ms) {
        EXPECT_EQ(ms, std::chrono::milliseconds(100));
        ++pauses;
    };
    s.launch = [&](const QString&) { return ++launches, TRUE; };
    EXPECT_EQ(UpdateHandOver::Run(update, s), UpdateHandOver::Outcome::RunAsViewer);
    // Each failed try pauses 100 ms; the count equals kDeleteTries, and there is one kill round
    // before the first try plus one per try.
    EXPECT_EQ(pauses, UpdateHandOver::kDeleteTries);
    EXPECT_EQ(kills, 1 + UpdateHandOver::kDeleteTries);
    EXPECT_EQ(launches, 0);
    EXPECT_TRUE(QFileInfo::exists(m_folder + QStringLiteral("quorvel/keep")));
    // QDir::Files does not list the "quorvel" directory, so the single entry is the update file.
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file left";
}

TEST_F(HandOverTest, UndeletableUpdateFileIsLeftAfterBoundedTries)
{
    const QString viewer = Program(QStringLiteral("quorvel"));
    // A non-empty directory named like the update file cannot be deleted, so every delete try
    // fails and each one pauses.
    ASSERT_TRUE(QDir(m_folder).mkpath(QStringLiteral("quorvelupdate/keep")));
    int pauses = 0;
    UpdateHandOver::Services s;
    s.killOne = [](const QString&) { return 0; };
    s.pause = [&](std::chrono::milliseconds) { ++pauses; };
    EXPECT_EQ(UpdateHandOver::Run(viewer, s), UpdateHandOver::Outcome::RunAsViewer);
    EXPECT_EQ(pauses, UpdateHandOver::kDeleteTries);
}

TEST_F(HandOverTest, KillRoundIsBoundedEvenIfProcessesKeepComing)
{
    const QString viewer = Program(QStringLiteral("quorvel"));
    int kills = 0;
    UpdateHandOver::Services s;
    // A killOne that always reports an ended process would loop forever; Run stops after
    // kMaxKillsPerRound calls.
    s.killOne = [&](const QString&) { return ++kills, 1; };
    s.pause = [](std::chrono::milliseconds) {};
    EXPECT_EQ(UpdateHandOver::Run(viewer, s), UpdateHandOver::Outcome::RunAsViewer);
    EXPECT_EQ(kills, UpdateHandOver::kMaxKillsPerRound);
}

TEST_F(HandOverTest, WithoutOwnPathNothingIsTouched)
{
    const QString update = Program(QStringLiteral("quorvelupdate"));
    int calls = 0;
    UpdateHandOver::Services s;
    s.killOne = [&](const QString&) { return ++calls, 0; };
    s.launch = [&](const QString&) { return ++calls, TRUE; };
    // An empty or relative own path keeps the viewer role with no kill or launch call and no file
    // change.
    EXPECT_EQ(UpdateHandOver::Run(QString(), s), UpdateHandOver::Outcome::RunAsViewer);
    EXPECT_EQ(UpdateHandOver::Run(QStringLiteral("quorvelupdate"), s), UpdateHandOver::Outcome::RunAsViewer);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(QFileInfo::exists(update));
}

TEST_F(HandOverTest, LaunchStartsByAbsolutePathAndReportsFailure)
{
    // A program that leaves a mark shows that it really ran, with no arguments.
    const QString marker = m_folder + QStringLiteral("started");
    const QString script = m_folder + QStringLiteral("quorvel");
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script writes its argument count to a temporary file and renames it, so the marker
        // appears complete and is never read half written. "0" shows no arguments were passed.
        f.write("#!/bin/sh\necho \"$#\" > \"$(dirname \"$0\")/started.tmp\" && mv \"$(dirname "
                "\"$0\")/started.tmp\" \"$(dirname \"$0\")/started\"\n");
        f.close();
        // Without the owner execute bit the launch would fail.
        ASSERT_TRUE(f.setPermissions(f.permissions() | QFileDevice::ExeOwner));
    }
    EXPECT_EQ(LaunchProcess(script), TRUE);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!QFileInfo::exists(marker) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(Contents(marker), QByteArray("0\n"));
    // A successful launch shows no message box.
    EXPECT_EQ(m_boxes.Count(), 0);

    EXPECT_EQ(LaunchProcess(m_folder + QStringLiteral("missing")), FALSE);
    EXPECT_EQ(LaunchProcess(QStringLiteral("quorvel")), FALSE) << "relative paths are never searched";
    // Each failed launch shows one box; both failures gave two.
    ASSERT_EQ(m_boxes.Count(), 2);
    const platform::MessageBoxRecord& box = m_boxes.Records().front();
    EXPECT_EQ(box.text, QStringLiteral("Failed to create process."));
    EXPECT_EQ(box.caption, QString::fromUtf8("Quorvel - 정보창"));
    EXPECT_EQ(box.icon, platform::MessageIcon::Information);
    EXPECT_EQ(box.owner, nullptr);
}

TEST_F(HandOverTest, ReplaceKeepsOldFileWhenSourceIsUnreadable)
{
    const QString target = Program(QStringLiteral("quorvel"));
    const QByteArray before = Contents(target);
    // A missing source leaves the target's bytes unchanged and leaves no temporary file beside it.
    EXPECT_FALSE(UpdateHandOver::ReplaceProgramFile(m_folder + QStringLiteral("nothing"), target));
    EXPECT_EQ(Contents(target), before);
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

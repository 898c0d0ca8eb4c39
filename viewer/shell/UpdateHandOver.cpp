/*
 * Carries out the start-up hand-over: RoleOf picks the role from the program file name, and Run
 * either clears out a leftover update copy or ends the viewer and copies itself over the viewer's
 * file before starting it. Ending and starting processes go through the Services functions, which
 * default to KillProcessByName and LaunchProcess.
 */
#include "shell/UpdateHandOver.h"

#include "platform/MessageBox.h"
#include "platform/ProcessTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>
#include <thread>
#include <unistd.h>

// Ends at most one process per call and returns 1 as soon as one has ended, so EndAll repeats it
// to end several.
int KillProcessByName(const QString& programPath)
{
    const std::vector<pid_t> pids = platform::FindProcessesByExecutable(programPath);
    for (pid_t pid : pids) {
        switch (platform::EndProcess(pid, programPath)) {
        case platform::EndProcessResult::Ended:
            return 1;
        case platform::EndProcessResult::NotOurs:
            continue; // gone or reused between the listing and the check: look at the next one
        case platform::EndProcessResult::Failed:
            return 0; // one we cannot end stops the round, as the callers expect
        }
    }
    return 0;
}

BOOL LaunchProcess(const QString& programPath)
{
    if (platform::StartProgramDetached(programPath))
        return TRUE;
    platform::ShowAppMessage(
        nullptr, QStringLiteral("Failed to create process."), MB_OK | MB_ICONINFORMATION);
    return FALSE;
}

int UpdateHandOver::RoleOf(const QString& ownPath, QString* programFolder)
{
    if (programFolder)
        programFolder->clear();
    if (ownPath.isEmpty() || !QDir::isAbsolutePath(ownPath))
        return 1;
    // The path is absolute here, so the folder keeps its trailing separator; for example,
    // "/opt/q/quorvelupdate" gives "/opt/q/" and role 0.
    const qsizetype slash = ownPath.lastIndexOf(QLatin1Char('/'));
    if (programFolder)
        *programFolder = ownPath.left(slash + 1);
    const QString name = ownPath.mid(slash + 1).toLower();
    return name == UpdateFileName() ? 0 : 1;
}

bool UpdateHandOver::ReplaceProgramFile(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QFileInfo targetInfo(target);
    // The temporary file sits in the target's own folder, so the final rename stays within one
    // file system; on any early return it is removed automatically.
    QTemporaryFile out(
        targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.fileName() + QStringLiteral(".XXXXXX"));
    if (!out.open())
        return false;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (out.write(buffer, n) != n)
            return false;
    }
    if (!out.flush() || ::fsync(out.handle()) != 0)
        return false;
    if (!out.setPermissions(in.permissions()))
        return false;
    // rename(2) replaces the target in one step; QFile::rename would refuse an existing target.
    const QByteArray from = QFile::encodeName(out.fileName());
    const QByteArray to = QFile::encodeName(targetInfo.absoluteFilePath());
    if (std::rename(from.constData(), to.constData()) != 0)
        return false;
    out.setAutoRemove(false);
    return true;
}

namespace
{

void EndAll(const UpdateHandOver::Services& s, const QString& path)
{
    // Stops at the first 0 from killOne, or after kMaxKillsPerRound ends, whichever comes first.
    for (int i = 0; i < UpdateHandOver::kMaxKillsPerRound && s.killOne(path) != 0; ++i) { }
}

void Pause(const UpdateHandOver::Services& s, std::chrono::milliseconds ms)
{
    if (s.pause)
        s.pause(ms);
    else
        std::this_thread::sleep_for(ms);
}

} // namespace

UpdateHandOver::Outcome UpdateHandOver::Run(const QString& ownPath)
{
    return Run(ownPath, Services());
}

UpdateHandOver::Outcome UpdateHandOver::Run(const QString& ownPath, const Services& s)
{
    QString folder;
    const int normal = RoleOf(ownPath, &folder);
    if (folder.isEmpty())
        return Outcome::RunAsViewer;

    const QString viewer = folder + ViewerFileName();
    const QString update = folder + UpdateFileName();

    if (normal) {
        // Clean up after a finished hand-over: no copy may keep running, and its file goes.
        EndAll(s, update);
        // The symlink check catches a dangling link, which exists() reports as missing but which
        // still has to be removed.
        if (QFileInfo::exists(update) || QFileInfo(update).isSymLink()) {
            // Each failed removal is followed by another kill round and a kRetryPause wait, so the
            // loop gives up after 100 tries, about ten seconds of pauses.
            for (int attempt = 0; attempt < kDeleteTries; ++attempt) {
                if (QFile::remove(update))
                    break;
                EndAll(s, update);
                Pause(s, kRetryPause);
            }
        }
        return Outcome::RunAsViewer;
    }

    // The update copy: end the old viewer and put ourselves in its place.
    EndAll(s, viewer);
    bool replaced = false;
    for (int attempt = 0; attempt < kDeleteTries; ++attempt) {
        if (ReplaceProgramFile(ownPath, viewer)) {
            replaced = true;
            break;
        }
        EndAll(s, viewer);
        Pause(s, kRetryPause);
    }
    // If the replacement or the launch fails, the update copy carries on as the viewer instead of
    // ending with no window.
    if (replaced && s.launch(viewer))
        return Outcome::EndProcess;
    return Outcome::RunAsViewer;
}

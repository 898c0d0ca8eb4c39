#include "platform/ProcessTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform
{
namespace
{

constexpr char kDeletedSuffix[] = " (deleted)";

// Called through syscall(2): not every C library declares these wrappers usably for C++.
int PidfdOpen(pid_t pid)
{
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

int PidfdSendSignal(int pidfd, int sig)
{
    return int(::syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0));
}

QByteArray ReadLink(const QByteArray& linkPath)
{
    QByteArray buf(4096, Qt::Uninitialized);
    const ssize_t n = ::readlink(linkPath.constData(), buf.data(), size_t(buf.size()));
    if (n < 0 || n >= buf.size())
        return {};
    buf.truncate(n);
    return buf;
}

// The real uid from /proc/<pid>/status; -1 when unreadable.
long RealUidOf(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // /proc files report size 0, so read to the end instead of testing atEnd().
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("Uid:")) {
            const QList<QByteArray> fields = line.mid(4).simplified().split(' ');
            bool ok = false;
            const long uid = fields.value(0).toLong(&ok);
            return ok ? uid : -1;
        }
    }
    return -1;
}

// The form /proc shows for `absolutePath`: symbolic links in the folder resolved.
QByteArray KernelPathOf(const QString& absolutePath)
{
    const QFileInfo info(absolutePath);
    QString folder = QDir(info.absolutePath()).canonicalPath();
    if (folder.isEmpty())
        folder = info.absolutePath();
    return QFile::encodeName(QDir(folder).filePath(info.fileName()));
}

bool ExeMatches(const QByteArray& exe, const QByteArray& wanted)
{
    return !exe.isEmpty() && (exe == wanted || exe == wanted + kDeletedSuffix);
}

bool IsOursRunning(pid_t pid, const QByteArray& wanted)
{
    if (pid == ::getpid())
        return false;
    if (RealUidOf(pid) != long(::getuid()))
        return false;
    return ExeMatches(ReadLink("/proc/" + QByteArray::number(pid) + "/exe"), wanted);
}

// Waits until the pinned process has ended, at most `wait`; true when it has.
bool WaitForExit(int pidfd, std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        // Rounded up, and polled again while time is left: poll counts whole milliseconds and
        // may wake a little early, and the grace period must never be cut short.
        const auto left
            = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p { pidfd, POLLIN, 0 };
        const int r = ::poll(&p, 1, int(std::max<long long>(0, left.count())));
        if (r > 0)
            return true;
        if (r == 0 && std::chrono::steady_clock::now() >= deadline)
            return false;
        if (r == 0)
            continue;
        if (errno != EINTR)
            return false;
    }
}

} // namespace

QString OwnExecutablePath()
{
    const QByteArray exe = ReadLink("/proc/self/exe");
    if (exe.isEmpty() || exe.endsWith(kDeletedSuffix))
        return {};
    const QString path = QFile::decodeName(exe);
    return QDir::isAbsolutePath(path) ? path : QString();
}

QString ExecutablePathOf(pid_t pid)
{
    return QFile::decodeName(ReadLink("/proc/" + QByteArray::number(pid) + "/exe"));
}

std::vector<pid_t> FindProcessesByExecutable(const QString& absolutePath)
{
    std::vector<pid_t> found;
    if (!QDir::isAbsolutePath(absolutePath))
        return found;
    const QByteArray wanted = KernelPathOf(absolutePath);
    DIR* dir = ::opendir("/proc");
    if (!dir)
        return found;
    while (dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || !end || *end != '\0')
            continue;
        if (IsOursRunning(pid_t(pid), wanted))
            found.push_back(pid_t(pid));
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end());
    return found;
}

EndProcessResult EndProcess(pid_t pid, const QString& absolutePath, EndProcessLimits limits)
{
    if (pid <= 0 || pid == ::getpid() || !QDir::isAbsolutePath(absolutePath))
        return EndProcessResult::NotOurs;
    const QByteArray wanted = KernelPathOf(absolutePath);

    // Pin the process first, then check it: signals go through the pin, so a pid that is reused
    // in between can never receive them.
    const int pidfd = PidfdOpen(pid);
    if (pidfd < 0)
        return errno == ESRCH ? EndProcessResult::Ended : EndProcessResult::Failed;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer { pidfd };

    if (WaitForExit(pidfd, std::chrono::milliseconds(0)))
        return EndProcessResult::Ended;
    if (!IsOursRunning(pid, wanted))
        return EndProcessResult::NotOurs;
    // Still alive after the check: the check saw the pinned process, not a successor.
    if (WaitForExit(pidfd, std::chrono::milliseconds(0)))
        return EndProcessResult::Ended;

    if (PidfdSendSignal(pidfd, SIGTERM) != 0)
        return errno == ESRCH ? EndProcessResult::Ended : EndProcessResult::Failed;
    if (WaitForExit(pidfd, limits.termWait))
        return EndProcessResult::Ended;
    if (PidfdSendSignal(pidfd, SIGKILL) != 0)
        return errno == ESRCH ? EndProcessResult::Ended : EndProcessResult::Failed;
    return WaitForExit(pidfd, limits.killWait) ? EndProcessResult::Ended : EndProcessResult::Failed;
}

bool StartProgramDetached(const QString& absolutePath)
{
    if (absolutePath.isEmpty() || !QDir::isAbsolutePath(absolutePath))
        return false;
    // QProcess runs an absolute program directly (no shell, no PATH search) and reports an exec
    // failure; the detached child is reparented, so nobody has to wait for it.
    return QProcess::startDetached(absolutePath, QStringList(), QDir::currentPath());
}

} // namespace platform

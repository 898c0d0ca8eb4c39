/*
 * Holds the per-user lock with flock on a file opened once by the constructor. Acquire retries a
 * non-blocking exclusive lock until it succeeds, the deadline passes or the stop check answers
 * true. Release and the destructor unlock it.
 */
#include "views/MapSemaphore.h"

#include <QDir>
#include <QStandardPaths>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

QString MapSemaphore::LockPath(const QString& name)
{
    // The runtime folder is private to the user; without one, the temporary folder with the user
    // id in the file name.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty() || !QDir().mkpath(dir))
        dir = QDir::tempPath();
    // User id 1000 and "SEM_1" give "<dir>/quorvel-1000-SEM_1.lock".
    return dir + QStringLiteral("/quorvel-%1-%2.lock").arg(static_cast<qulonglong>(::getuid())).arg(name);
}

MapSemaphore::MapSemaphore(const QString& name)
{
    const QByteArray path = QFile::encodeName(LockPath(name));
    // O_NOFOLLOW refuses a symbolic link at the path, and 0600 limits a new file to its owner. If
    // the open fails, m_fd stays negative and every Acquire returns false.
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

MapSemaphore::~MapSemaphore()
{
    Release();
    if (m_fd >= 0)
        ::close(m_fd);
}

bool MapSemaphore::Acquire(int timeoutMs, const std::atomic<bool>* stop)
{
    return Acquire(timeoutMs, [stop] { return stop && stop->load(); });
}

bool MapSemaphore::Acquire(int timeoutMs, const std::function<bool()>& stopped)
{
    // Acquiring again while held succeeds at once; flock keeps no count, so one Release undoes it.
    if (m_held)
        return true;
    if (m_fd < 0)
        return false;
    // A zero or negative timeout still makes one attempt before giving up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            m_held = true;
            return true;
        }
        // Any error other than "already locked" or an interrupted call ends the wait as a failure.
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if ((stopped && stopped()) || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void MapSemaphore::Release()
{
    if (m_held && m_fd >= 0)
        ::flock(m_fd, LOCK_UN);
    m_held = false;
}

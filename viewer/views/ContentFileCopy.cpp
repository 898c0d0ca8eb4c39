#include "views/ContentFileCopy.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ContentFileCopy
{

namespace
{

QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool Fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Gives tmp the name to unless to exists; false with errno set otherwise.
bool RenameNoReplace(const QByteArray& tmp, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, tmp.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
    // A file system without the exclusive rename: a hard link also never replaces.
    if (::link(tmp.constData(), to.constData()) != 0)
        return false;
    ::unlink(tmp.constData());
    return true;
}

// ".<name>.<8 hex digits>.part": the hidden file a copy writes before it takes its name.
QString PartialName(const QString& fileName, quint32 tag)
{
    return QStringLiteral(".") + fileName + QStringLiteral(".%1.part").arg(tag, 8, 16, QLatin1Char('0'));
}

bool IsPartialName(const QByteArray& name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\..+\\.[0-9a-f]{8}\\.part$"), QRegularExpression::DotMatchesEverythingOption);
    return pattern.match(QFile::decodeName(name)).hasMatch();
}

// Creates the partial file path and locks it for as long as the copy holds it, so that the sweep
// of another copy leaves it alone. A sweep that opened the file between the create and the lock
// holds the lock itself and removes the file: the copy then tries another name. Returns the
// descriptor, or -1 with errno set (EEXIST: try another name).
int CreateLockedPartial(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        ::close(fd);
        errno = e == EWOULDBLOCK ? EEXIST : e;
        return -1;
    }
    return fd;
}

// Removes partial files that no copy holds any more (one that was killed or lost its machine
// midway) from folder. A partial file of a copy still running is locked and stays.
void RemoveStalePartials(const QByteArray& folder)
{
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!IsPartialName(name))
            continue;
        // Never follow a link, never block on a special file of that name.
        const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {
        };
        struct stat named {
        };
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::fstatat(dirFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
            && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
            ::unlinkat(dirFd, name.constData(), 0);
        }
        ::close(fd);
    }
    ::closedir(dir);
}

} // namespace

bool IsPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

bool CopyNoReplace(const QString& from, const QString& to, QString* error)
{
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    struct stat st {
    };
    if (::lstat(dst.constData(), &st) == 0)
        return Fail(error, QStringLiteral("destination exists"));

    // Only a regular file is copied. Its type is checked before it is opened, since opening a
    // pipe or a device can wait for ever, and the open itself never waits: a file swapped for
    // something else in between is caught by the check on what was opened.
    if (::stat(src.constData(), &st) != 0)
        return Fail(error, ErrnoText(errno));
    if (!S_ISREG(st.st_mode))
        return Fail(error, QStringLiteral("not a regular file"));
    const int in = ::open(src.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return Fail(error, ErrnoText(errno));
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int e = errno;
        ::close(in);
        return Fail(error, S_ISREG(st.st_mode) ? ErrnoText(e) : QStringLiteral("not a regular file"));
    }

    const QFileInfo target(to);
    RemoveStalePartials(QFile::encodeName(target.absolutePath()));
    QByteArray tmp;
    int out = -1;
    for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
        tmp = QFile::encodeName(target.absolutePath() + QLatin1Char('/')
            + PartialName(target.fileName(), QRandomGenerator::global()->generate()));
        out = CreateLockedPartial(tmp);
        if (out < 0 && errno != EEXIST)
            break;
    }
    if (out < 0) {
        const int e = errno;
        ::close(in);
        return Fail(error, ErrnoText(e));
    }

    bool ok = true;
    int failure = 0;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || (n > 0 && !WriteAll(out, buffer.data(), static_cast<std::size_t>(n)))) {
            ok = false;
            failure = errno;
            break;
        }
        if (n == 0)
            break;
    }
    if (ok) {
        const timespec times[2] = { st.st_atim, st.st_mtim };
        if (::futimens(out, times) != 0 || ::fsync(out) != 0) {
            ok = false;
            failure = errno;
        }
    }
    ::close(in);
    // The partial file takes its name while it is still locked, so no sweep ever finds it unheld.
    bool named = false;
    if (ok) {
        named = RenameNoReplace(tmp, dst);
        if (!named) {
            ok = false;
            failure = errno;
        }
    }
    if (!ok)
        ::unlink(tmp.constData());
    if (::close(out) != 0 && ok) {
        ok = false;
        failure = errno;
        ::unlink(dst.constData()); // ours: the rename above made it and never replaces
    }
    if (!ok)
        return Fail(error, failure == EEXIST ? QStringLiteral("destination exists") : ErrnoText(failure));
    return true;
}

} // namespace ContentFileCopy

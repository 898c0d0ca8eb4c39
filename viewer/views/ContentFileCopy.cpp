#include "views/ContentFileCopy.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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

    const int in = ::open(src.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return Fail(error, ErrnoText(errno));
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int e = errno;
        ::close(in);
        return Fail(error, S_ISREG(st.st_mode) ? ErrnoText(e) : QStringLiteral("not a regular file"));
    }

    const QFileInfo target(to);
    QByteArray tmp;
    int out = -1;
    for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
        tmp = QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName()
            + QStringLiteral(".%1.part")
                  .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        out = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
    if (::close(out) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    ::close(in);
    if (ok && !RenameNoReplace(tmp, dst)) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        ::unlink(tmp.constData());
        return Fail(error, failure == EEXIST ? QStringLiteral("destination exists") : ErrnoText(failure));
    }
    return true;
}

} // namespace ContentFileCopy

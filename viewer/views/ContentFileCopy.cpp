#include "views/ContentFileCopy.h"

#include "platform/AtomicFileWriter.h"

#include <QFile>

#include <cerrno>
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

QString WriterFailure(const platform::AtomicFileWriter& writer)
{
    return writer.ErrorNumber() == EEXIST ? QStringLiteral("destination exists") : writer.Error();
}

// Closes the source on every path.
struct Source {
    int fd = -1;
    ~Source()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

bool IsPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

bool CopyNoReplace(const QString& from, const QString& to, QString* error)
{
    const QByteArray src = QFile::encodeName(from);
    struct stat st {
    };
    if (::lstat(QFile::encodeName(to).constData(), &st) == 0)
        return Fail(error, QStringLiteral("destination exists"));

    // Only a regular file is copied. Its type is checked before it is opened, since opening a
    // pipe or a device can wait for ever, and the open itself never waits: a file swapped for
    // something else in between is caught by the check on what was opened.
    if (::stat(src.constData(), &st) != 0)
        return Fail(error, ErrnoText(errno));
    if (!S_ISREG(st.st_mode))
        return Fail(error, QStringLiteral("not a regular file"));
    Source in;
    in.fd = ::open(src.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in.fd < 0)
        return Fail(error, ErrnoText(errno));
    if (::fstat(in.fd, &st) != 0)
        return Fail(error, ErrnoText(errno));
    if (!S_ISREG(st.st_mode))
        return Fail(error, QStringLiteral("not a regular file"));

    platform::AtomicFileWriter out(to, platform::SymlinkPolicy::Refuse, platform::ExistingFile::Keep);
    if (!out.Open())
        return Fail(error, WriterFailure(out));
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(in.fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Fail(error, ErrnoText(errno));
        if (n == 0)
            break;
        if (!out.Write(buffer.data(), n))
            return Fail(error, WriterFailure(out));
    }
    const timespec times[2] = { st.st_atim, st.st_mtim };
    if (::futimens(out.Handle(), times) != 0)
        return Fail(error, ErrnoText(errno));
    if (!out.Commit())
        return Fail(error, WriterFailure(out));
    return true;
}

} // namespace ContentFileCopy

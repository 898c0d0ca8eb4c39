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

// Hands each piece to the drive once it is written and waits for the data that lies more than
// kLagBytes behind: a drive mounted with the page cache in front (a USB stick through the kernel)
// takes the whole file into memory at once and then holds the final flush for as long as the
// stick needs, with nothing to tell and no way to stop; this way the writes follow the drive and
// the final flush has little left to do. Only a hint: errors show in the writer's final flush.
struct WriteBehind {
    static constexpr off_t kLagBytes = 4 * kPieceBytes;
    off_t written = 0;
    off_t settled = 0;

    void Written(int fd, ssize_t bytes)
    {
        ::sync_file_range(fd, written, bytes, SYNC_FILE_RANGE_WRITE);
        written += bytes;
        if (written - settled > kLagBytes) {
            const off_t upTo = written - kLagBytes;
            ::sync_file_range(fd, settled, upTo - settled,
                SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
            settled = upTo;
        }
    }
};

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

bool CopyNoReplace(const QString& from, const QString& to, QString* error, const CopyMonitor* monitor)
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
    std::vector<char> buffer(static_cast<std::size_t>(kPieceBytes));
    WriteBehind behind;
    for (;;) {
        if (monitor && monitor->stopRequested && monitor->stopRequested())
            return Fail(error, QStringLiteral("stopped"));
        const ssize_t n = ::read(in.fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Fail(error, ErrnoText(errno));
        if (n == 0)
            break;
        if (!out.Write(buffer.data(), n))
            return Fail(error, WriterFailure(out));
        behind.Written(out.Handle(), n);
        if (monitor && monitor->copied)
            monitor->copied(n);
    }
    const timespec times[2] = { st.st_atim, st.st_mtim };
    if (::futimens(out.Handle(), times) != 0)
        return Fail(error, ErrnoText(errno));
    if (!out.Commit())
        return Fail(error, WriterFailure(out));
    return true;
}

} // namespace ContentFileCopy

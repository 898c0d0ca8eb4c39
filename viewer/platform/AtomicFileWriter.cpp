#include "platform/AtomicFileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

namespace
{

std::atomic<bool> g_unnamedFilesAllowed { true };

// A marker no user names a file with, and a random part long enough never to meet another writer's.
constexpr char kPartialPrefix[] = ".quorvel-partial-";
constexpr int kPartialPrefixLength = sizeof kPartialPrefix - 1;
constexpr int kPartialRandomDigits = 16;

QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray NewPartialName()
{
    return QByteArray(kPartialPrefix)
        + QByteArray::number(QRandomGenerator::global()->generate64(), 16)
              .rightJustified(kPartialRandomDigits, '0');
}

bool IsPartialName(const char* name)
{
    if (std::strncmp(name, kPartialPrefix, kPartialPrefixLength) != 0)
        return false;
    const char* digits = name + kPartialPrefixLength;
    for (int i = 0; i < kPartialRandomDigits; ++i) {
        const char c = digits[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return digits[kPartialRandomDigits] == '\0';
}

QByteArray ProcPath(int fd)
{
    return QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd);
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void RemoveAbandonedPartialFilesAt(int dirFd)
{
    // A descriptor of its own: closedir closes it.
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsPartialName(entry->d_name))
            continue;
        // Never follow a link, never block on a special file of that name. The lock tells a
        // writer still at work (it holds it from the file's creation to its naming) from one that
        // was killed; the name is checked to be the file that was locked just before removing it.
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {
        };
        struct stat named {
        };
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(named, opened))
            ::unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

} // namespace

bool IsPartialFileName(const QString& name)
{
    return IsPartialName(QFile::encodeName(name).constData());
}

void AtomicFileWriter::SetUnnamedFilesAllowed(bool allowed)
{
    g_unnamedFilesAllowed.store(allowed);
}

AtomicFileWriter::AtomicFileWriter(const QString& path, SymlinkPolicy links, ExistingFile existing)
    : m_path(path)
    , m_links(links)
    , m_existing(existing)
{
}

AtomicFileWriter::~AtomicFileWriter()
{
    Cancel();
}

bool AtomicFileWriter::Failed(int error, const QString& why)
{
    m_errno = error;
    m_error = why;
    Cancel();
    return false;
}

bool AtomicFileWriter::Open()
{
    if (m_fd >= 0) {
        // The file already open stays as it is.
        m_errno = EBUSY;
        m_error = QStringLiteral("%1 is already open for writing").arg(m_path);
        return false;
    }
    m_error.clear();
    m_errno = 0;

    QString target = m_path;
    struct stat st {
    };
    bool exists = ::lstat(QFile::encodeName(target).constData(), &st) == 0;
    if (exists && S_ISLNK(st.st_mode)) {
        if (m_links == SymlinkPolicy::Refuse)
            return Failed(
                ELOOP, QStringLiteral("%1 is a symbolic link; refusing to write through it").arg(m_path));
        // The file the link leads to, even where it does not exist yet.
        QFileInfo info(target);
        int depth = 128;
        while (--depth > 0 && info.isSymLink())
            info.setFile(info.symLinkTarget());
        if (depth > 0)
            target = info.filePath();
        exists = ::lstat(QFile::encodeName(target).constData(), &st) == 0;
    }
    if (exists && S_ISDIR(st.st_mode))
        return Failed(EISDIR, QStringLiteral("%1 is a folder").arg(m_path));
    if (exists && m_existing == ExistingFile::Keep)
        return Failed(EEXIST, QStringLiteral("%1 exists").arg(m_path));
    // A replaced file keeps its permissions.
    m_keepMode = exists && S_ISREG(st.st_mode);
    m_mode = m_keepMode ? (st.st_mode & 07777) : 0666;

    const QFileInfo info(target);
    m_name = QFile::encodeName(info.fileName());
    if (m_name.isEmpty())
        return Failed(EINVAL, QStringLiteral("%1 names no file").arg(m_path));
    m_folder = info.absolutePath();
    m_dirFd = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_dirFd < 0) {
        const int e = errno;
        return Failed(e, QStringLiteral("cannot open the folder %1: %2").arg(m_folder, ErrnoText(e)));
    }
    RemoveAbandonedPartialFilesAt(m_dirFd);
    if (!(g_unnamedFilesAllowed.load() && OpenUnnamed()) && !OpenNamed())
        return false;
    if (m_keepMode)
        ::fchmod(m_fd, m_mode);
    return true;
}

bool AtomicFileWriter::OpenUnnamed()
{
    const int fd = ::openat(m_dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    // Linking it in at the end, and the printer's writing, go through /proc where the process
    // lacks the right to link a descriptor directly.
    struct stat st {
    };
    if (::stat(ProcPath(fd).constData(), &st) != 0) {
        ::close(fd);
        return false;
    }
    // Held until the end: with ExistingFile::Replace the file has a partial name for a moment.
    ::flock(fd, LOCK_EX);
    m_fd = fd;
    m_partialName.clear();
    return true;
}

bool AtomicFileWriter::OpenNamed()
{
    int error = EEXIST;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = NewPartialName();
        const int fd
            = ::openat(m_dirFd, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            error = errno;
            if (error == EEXIST)
                continue;
            break;
        }
        // A sweep that opened the file between its creation and this lock holds the lock itself
        // and removes the file, or has already removed it: then the next name is tried.
        struct stat opened {
        };
        struct stat named {
        };
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &opened) != 0
            || ::fstatat(m_dirFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0
            || !SameFile(opened, named)) {
            ::close(fd);
            continue;
        }
        m_fd = fd;
        m_partialName = name;
        return true;
    }
    return Failed(error, QStringLiteral("cannot create a file beside %1: %2").arg(m_path, ErrnoText(error)));
}

QString AtomicFileWriter::WritablePath() const
{
    if (m_fd < 0)
        return {};
    if (m_partialName.isEmpty())
        return QFile::decodeName(ProcPath(m_fd));
    return m_folder + QLatin1Char('/') + QFile::decodeName(m_partialName);
}

bool AtomicFileWriter::Write(const char* data, qint64 size)
{
    if (m_fd < 0)
        return Failed(m_errno ? m_errno : EBADF,
            m_error.isEmpty() ? QStringLiteral("%1 is not open for writing").arg(m_path) : m_error);
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int e = n < 0 ? errno : EIO;
            return Failed(e, QStringLiteral("cannot write %1: %2").arg(m_path, ErrnoText(e)));
        }
        data += n;
        size -= n;
    }
    return true;
}

bool AtomicFileWriter::LinkUnnamed(const QByteArray& name)
{
    if (::linkat(m_fd, "", m_dirFd, name.constData(), AT_EMPTY_PATH) == 0)
        return true;
    if (errno != ENOENT && errno != EPERM && errno != EINVAL)
        return false;
    return ::linkat(AT_FDCWD, ProcPath(m_fd).constData(), m_dirFd, name.constData(), AT_SYMLINK_FOLLOW) == 0;
}

bool AtomicFileWriter::Commit()
{
    if (m_fd < 0)
        return Failed(m_errno ? m_errno : EBADF,
            m_error.isEmpty() ? QStringLiteral("%1 is not open for writing").arg(m_path) : m_error);
    if (::fsync(m_fd) != 0) {
        const int e = errno;
        return Failed(e, QStringLiteral("cannot write %1: %2").arg(m_path, ErrnoText(e)));
    }
    const auto failed = [this](int e) {
        return Failed(e,
            e == EEXIST ? QStringLiteral("%1 exists").arg(m_path)
                        : QStringLiteral("cannot name %1: %2").arg(m_path, ErrnoText(e)));
    };
    if (m_partialName.isEmpty()) {
        if (m_existing == ExistingFile::Keep) {
            // A link never replaces anything.
            if (!LinkUnnamed(m_name))
                return failed(errno);
        } else {
            // A name of our own first (the file stays locked), then one rename over the target.
            QByteArray name;
            for (int attempt = 0; attempt < 100 && name.isEmpty(); ++attempt) {
                const QByteArray candidate = NewPartialName();
                if (LinkUnnamed(candidate))
                    name = candidate;
                else if (errno != EEXIST)
                    return failed(errno);
            }
            if (name.isEmpty())
                return failed(EEXIST);
            m_partialName = name;
            if (::renameat(m_dirFd, name.constData(), m_dirFd, m_name.constData()) != 0)
                return failed(errno);
        }
    } else if (m_existing == ExistingFile::Keep) {
        if (::renameat2(m_dirFd, m_partialName.constData(), m_dirFd, m_name.constData(), RENAME_NOREPLACE)
            != 0) {
            if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
                return failed(errno);
            // A file system without the exclusive rename: a hard link never replaces either.
            if (::linkat(m_dirFd, m_partialName.constData(), m_dirFd, m_name.constData(), 0) != 0)
                return failed(errno);
            ::unlinkat(m_dirFd, m_partialName.constData(), 0);
        }
    } else if (::renameat(m_dirFd, m_partialName.constData(), m_dirFd, m_name.constData()) != 0) {
        return failed(errno);
    }
    // Named while still locked, so no sweep ever finds the file unheld under a partial name.
    m_partialName.clear();
    ::close(m_fd);
    m_fd = -1;
    ::close(m_dirFd);
    m_dirFd = -1;
    return true;
}

void AtomicFileWriter::Cancel()
{
    if (m_fd >= 0) {
        if (!m_partialName.isEmpty())
            ::unlinkat(m_dirFd, m_partialName.constData(), 0);
        ::close(m_fd);
        m_fd = -1;
    }
    m_partialName.clear();
    if (m_dirFd >= 0) {
        ::close(m_dirFd);
        m_dirFd = -1;
    }
}

} // namespace platform

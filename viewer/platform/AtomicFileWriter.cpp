#include "platform/AtomicFileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform
{

namespace
{

std::atomic<bool> g_unnamedFilesAllowed { true };
std::atomic<bool> g_linksAllowed { true };
std::atomic<void (*)()> g_placeholderHook { nullptr };
std::atomic<void (*)(qint64)> g_writeHook { nullptr };

// A marker no user names a file with, and a random part long enough never to meet another writer's.
constexpr char kPartialPrefix[] = ".quorvel-partial-";
constexpr int kPartialPrefixLength = sizeof kPartialPrefix - 1;
constexpr int kPartialRandomDigits = 16;

// The first field of a naming record (see NameOverPlaceholder). Each field ends with a NUL: this
// one, the partial file's name and the target's, and once the placeholder stands "reserved" and
// the placeholder's modification time in seconds.
constexpr char kRecordMagic[] = "quorvel naming record 1";
constexpr char kRecordReserved[] = "reserved";
// Far more than a record's fields ever take.
constexpr off_t kMaxRecordBytes = 4096;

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

// What file systems answer for an exclusive rename or a hard link they do not offer: FAT and
// exFAT through FUSE refuse the rename's flag (EINVAL) and the link (EPERM); others say ENOSYS or
// EOPNOTSUPP.
bool NotOffered(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EPERM;
}

int RenameNoReplace(int dirFd, const char* from, const char* to)
{
    if (!g_linksAllowed.load()) {
        errno = EINVAL;
        return -1;
    }
    return ::renameat2(dirFd, from, dirFd, to, RENAME_NOREPLACE);
}

int LinkAt(int fromDirFd, const char* from, int toDirFd, const char* to, int flags)
{
    if (!g_linksAllowed.load()) {
        errno = EPERM;
        return -1;
    }
    return ::linkat(fromDirFd, from, toDirFd, to, flags);
}

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A new file of a partial name in the folder, created exclusively and locked: its descriptor, or
// -1 with the reason in *error.
int CreatePartialFile(int dirFd, QByteArray* name, int* error)
{
    *error = EEXIST;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = NewPartialName();
        const int fd = ::openat(
            dirFd, candidate.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            *error = errno;
            if (*error == EEXIST)
                continue;
            return -1;
        }
        // A sweep that opened the file between its creation and this lock holds the lock itself
        // and removes the file, or has already removed it: then the next name is tried.
        struct stat opened {
        };
        struct stat named {
        };
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &opened) != 0
            || ::fstatat(dirFd, candidate.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0
            || !SameFile(opened, named)) {
            ::close(fd);
            *error = EEXIST;
            continue;
        }
        *name = candidate;
        return fd;
    }
    return -1;
}

// A plain name in a folder: no separator, not "." or "..".
bool IsPlainName(const QByteArray& name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/');
}

// What a naming record says: the partial file, the target's name, and the placeholder's
// modification time.
struct NamingRecord {
    QByteArray partial;
    QByteArray target;
    qint64 madeAt = 0;
};

// Reads the naming record held open as fd; false when the file is none (an ordinary partial
// file) or the placeholder was never made.
bool ReadReservedRecord(int fd, const struct stat& st, NamingRecord* record)
{
    if (st.st_size > kMaxRecordBytes || st.st_size < static_cast<off_t>(sizeof kRecordMagic))
        return false;
    QByteArray bytes(static_cast<qsizetype>(st.st_size), '\0');
    if (::pread(fd, bytes.data(), static_cast<std::size_t>(bytes.size()), 0) != bytes.size())
        return false;
    const QList<QByteArray> fields = bytes.split('\0');
    // Five fields, each ended by a NUL, leave an empty sixth after the last.
    bool timeRead = false;
    if (fields.size() != 6 || fields[0] != kRecordMagic || fields[3] != kRecordReserved
        || !fields[5].isEmpty() || !IsPartialName(fields[1].constData()) || !IsPlainName(fields[2])
        || IsPartialName(fields[2].constData()))
        return false;
    record->madeAt = fields[4].toLongLong(&timeRead);
    record->partial = fields[1];
    record->target = fields[2];
    return timeRead;
}

// A writer killed between making its placeholder and renaming its partial file over it left an
// empty file under the target's name, its partial file and the record naming both. The empty
// file goes only while the partial file is still there (after the rename the target is the
// finished file) and nobody holds it, and only when it is still an empty regular file of the
// placeholder's time (FAT keeps it to 2 s): not one that somebody made later under that name.
void RemoveAbandonedPlaceholder(int dirFd, const NamingRecord& record)
{
    constexpr qint64 kTimeGrain = 2;
    const int fd
        = ::openat(dirFd, record.partial.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {
    };
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        struct stat placeholder {
        };
        if (::fstatat(dirFd, record.target.constData(), &placeholder, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(placeholder.st_mode) && placeholder.st_size == 0
            && std::abs(static_cast<qint64>(placeholder.st_mtim.tv_sec) - record.madeAt) <= kTimeGrain)
            ::unlinkat(dirFd, record.target.constData(), 0);
    }
    ::close(fd);
}

// Opens the partial file `name` and takes its lock: its descriptor when it is a regular file that
// no writer holds, else -1.
int HoldAbandoned(int dirFd, const char* name, struct stat* st)
{
    // Never follow a link, never block on a special file of that name. The lock tells a writer
    // still at work (it holds it from the file's creation to its naming) from one that was killed.
    const int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Removes the partial file held open (and locked) as `opened`, after checking that the name is
// still that file.
void RemoveHeld(int dirFd, const char* name, const struct stat& opened)
{
    struct stat named {
    };
    if (::fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(named, opened))
        ::unlinkat(dirFd, name, 0);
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
    std::vector<QByteArray> names;
    while (const dirent* entry = ::readdir(dir)) {
        if (IsPartialName(entry->d_name))
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);

    // Naming records first: the placeholder a record names can only be told from a finished file
    // while the partial file it names is still there.
    std::vector<QByteArray> rest;
    for (const QByteArray& name : names) {
        struct stat st {
        };
        const int fd = HoldAbandoned(dirFd, name.constData(), &st);
        if (fd < 0)
            continue;
        NamingRecord record;
        if (ReadReservedRecord(fd, st, &record)) {
            RemoveAbandonedPlaceholder(dirFd, record);
            RemoveHeld(dirFd, name.constData(), st);
        } else {
            rest.push_back(name);
        }
        ::close(fd);
    }
    for (const QByteArray& name : rest) {
        struct stat st {
        };
        const int fd = HoldAbandoned(dirFd, name.constData(), &st);
        if (fd < 0)
            continue;
        RemoveHeld(dirFd, name.constData(), st);
        ::close(fd);
    }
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

void AtomicFileWriter::SetLinksAllowed(bool allowed)
{
    g_linksAllowed.store(allowed);
}

void AtomicFileWriter::SetPlaceholderHook(void (*hook)())
{
    g_placeholderHook.store(hook);
}

void AtomicFileWriter::SetWriteHook(void (*hook)(qint64 bytes))
{
    g_writeHook.store(hook);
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
    // An unnamed file can only get its name through a link.
    if (!(g_unnamedFilesAllowed.load() && g_linksAllowed.load() && OpenUnnamed()) && !OpenNamed())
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
    int error = 0;
    QByteArray name;
    const int fd = CreatePartialFile(m_dirFd, &name, &error);
    if (fd < 0)
        return Failed(
            error, QStringLiteral("cannot create a file beside %1: %2").arg(m_path, ErrnoText(error)));
    m_fd = fd;
    m_partialName = name;
    return true;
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
    if (void (*hook)(qint64) = g_writeHook.load())
        hook(size);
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
    if (LinkAt(m_fd, "", m_dirFd, name.constData(), AT_EMPTY_PATH) == 0)
        return true;
    if (errno != ENOENT && errno != EPERM && errno != EINVAL)
        return false;
    return LinkAt(AT_FDCWD, ProcPath(m_fd).constData(), m_dirFd, name.constData(), AT_SYMLINK_FOLLOW) == 0;
}

bool AtomicFileWriter::NameOverPlaceholder()
{
    const auto failed = [this](int e) {
        return Failed(e,
            e == EEXIST ? QStringLiteral("%1 exists").arg(m_path)
                        : QStringLiteral("cannot name %1: %2").arg(m_path, ErrnoText(e)));
    };
    // The record, a partial file of its own, names the partial file and the target before the
    // placeholder exists, and says "reserved" once it does: a writer killed between the
    // placeholder and the rename leaves a placeholder that the next sweep here can tell from any
    // other file.
    int error = 0;
    QByteArray recordName;
    const int record = CreatePartialFile(m_dirFd, &recordName, &error);
    if (record < 0)
        return failed(error);
    const auto dropRecord = [&] {
        ::unlinkat(m_dirFd, recordName.constData(), 0);
        ::close(record);
    };
    const QByteArray intent = QByteArray(kRecordMagic) + '\0' + m_partialName + '\0' + m_name + '\0';
    if (!WriteAll(record, intent.constData(), static_cast<std::size_t>(intent.size()))
        || ::fsync(record) != 0) {
        error = errno;
        dropRecord();
        return failed(error);
    }

    // An exclusive create never replaces anything and never follows a link.
    const int placeholder
        = ::openat(m_dirFd, m_name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (placeholder < 0) {
        error = errno;
        dropRecord();
        return failed(error);
    }
    struct stat made {
    };
    const auto stillOurs = [&] {
        struct stat named {
        };
        return ::fstatat(m_dirFd, m_name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
            && SameFile(named, made);
    };
    const auto giveBack = [&](int e) {
        if (stillOurs())
            ::unlinkat(m_dirFd, m_name.constData(), 0);
        ::close(placeholder);
        dropRecord();
        return failed(e);
    };
    if (::fstat(placeholder, &made) != 0) {
        error = errno;
        ::close(placeholder);
        dropRecord();
        return failed(error);
    }
    const QByteArray reserved = QByteArray(kRecordReserved) + '\0'
        + QByteArray::number(static_cast<qint64>(made.st_mtim.tv_sec)) + '\0';
    if (!WriteAll(record, reserved.constData(), static_cast<std::size_t>(reserved.size())))
        return giveBack(errno);
    if (void (*hook)() = g_placeholderHook.load())
        hook();
    // The rename replaces whatever has the name by then: only our own placeholder may be there.
    if (!stillOurs()) {
        ::close(placeholder);
        dropRecord();
        return failed(EEXIST);
    }
    if (::renameat(m_dirFd, m_partialName.constData(), m_dirFd, m_name.constData()) != 0)
        return giveBack(errno);
    ::close(placeholder);
    dropRecord();
    return true;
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
        if (RenameNoReplace(m_dirFd, m_partialName.constData(), m_name.constData()) != 0) {
            if (!NotOffered(errno))
                return failed(errno);
            // A file system without the exclusive rename: a hard link never replaces either.
            if (LinkAt(m_dirFd, m_partialName.constData(), m_dirFd, m_name.constData(), 0) == 0) {
                ::unlinkat(m_dirFd, m_partialName.constData(), 0);
            } else {
                if (!NotOffered(errno))
                    return failed(errno);
                if (!NameOverPlaceholder())
                    return false;
            }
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

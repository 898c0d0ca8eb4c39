#include "platform/TextFileWriter.h"

#include <QFileInfo>
#include <QSaveFile>

namespace platform
{

AtomicFileWriter::AtomicFileWriter(const QString& path, SymlinkPolicy links)
    : m_file(path)
    , m_path(path)
    , m_links(links)
{
}

AtomicFileWriter::~AtomicFileWriter()
{
    Cancel();
}

bool AtomicFileWriter::Failed(const QString& why)
{
    m_error = why;
    Cancel();
    return false;
}

bool AtomicFileWriter::Open()
{
    const QFileInfo info(m_path);
    if (m_links == SymlinkPolicy::Refuse && info.isSymLink())
        return Failed(QStringLiteral("%1 is a symbolic link; refusing to write through it").arg(m_path));
    if (info.exists() && info.isDir())
        return Failed(QStringLiteral("%1 is a folder").arg(m_path));
    // Never fall back to writing the target in place where a temporary file cannot be made: that
    // could leave a half file, which is what this class exists to prevent.
    m_file.setDirectWriteFallback(false);
    // Unbuffered, and every call checked: a buffered QSaveFile takes a short write at flush time
    // (a full card, a file-size limit) for success and would rename a cut-off file over the old one.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Failed(m_file.errorString());
    m_open = true;
    return true;
}

bool AtomicFileWriter::Write(const char* data, qint64 size)
{
    if (!m_open)
        return Failed(m_error.isEmpty() ? QStringLiteral("%1 is not open for writing").arg(m_path) : m_error);
    qint64 written = 0;
    while (written < size) {
        const qint64 n = m_file.write(data + written, size - written);
        if (n <= 0)
            return Failed(m_file.errorString());
        written += n;
    }
    return true;
}

bool AtomicFileWriter::Commit()
{
    if (!m_open)
        return Failed(m_error.isEmpty() ? QStringLiteral("%1 is not open for writing").arg(m_path) : m_error);
    m_open = false;
    if (!m_file.commit()) {
        m_error = m_file.errorString();
        return false;
    }
    return true;
}

void AtomicFileWriter::Cancel()
{
    if (!m_open)
        return;
    m_open = false;
    m_file.cancelWriting();
    m_file.commit(); // after cancelWriting: removes the temporary file, touches no target
}

WriteResult WriteFileAtomically(const QString& path, const QByteArray& bytes, SymlinkPolicy links)
{
    WriteResult result;
    AtomicFileWriter file(path, links);
    result.ok = file.Open() && file.Write(bytes) && file.Commit();
    if (!result.ok)
        result.error = file.Error();
    return result;
}

QByteArray JoinCrLf(const QStringList& lines)
{
    QByteArray out;
    for (const QString& line : lines) {
        out += line.toLatin1();
        out += "\r\n";
    }
    return out;
}

} // namespace platform

#include "platform/TextFileWriter.h"

#include <QFileInfo>
#include <QSaveFile>

namespace platform
{

WriteResult WriteFileAtomically(const QString& path, const QByteArray& bytes, SymlinkPolicy links)
{
    WriteResult result;
    const QFileInfo info(path);
    if (links == SymlinkPolicy::Refuse && info.isSymLink()) {
        result.error = QStringLiteral("%1 is a symbolic link; refusing to write through it").arg(path);
        return result;
    }
    if (info.exists() && info.isDir()) {
        result.error = QStringLiteral("%1 is a folder").arg(path);
        return result;
    }
    QSaveFile file(path);
    // Never fall back to writing the target in place where a temporary file cannot be made: that
    // could leave a half file, which is what this function exists to prevent.
    file.setDirectWriteFallback(false);
    // Unbuffered, and every call checked: a buffered QSaveFile takes a short write at flush time
    // (a full card, a file-size limit) for success and would rename a cut-off file over the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        result.error = file.errorString();
        return result;
    }
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0) {
            result.error = file.errorString();
            file.cancelWriting();
            return result;
        }
        written += n;
    }
    if (!file.commit()) {
        result.error = file.errorString();
        return result;
    }
    result.ok = true;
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

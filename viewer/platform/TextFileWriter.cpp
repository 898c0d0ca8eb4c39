#include "platform/TextFileWriter.h"

#include <QFileInfo>
#include <QSaveFile>

namespace platform {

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
    // Some folders (a FAT card) do not allow the rename dance; fall back to nothing: a direct
    // write could leave a half file, which is what this function exists to prevent.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = file.errorString();
        return result;
    }
    if (file.write(bytes) != bytes.size()) {
        result.error = file.errorString();
        file.cancelWriting();
        return result;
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

/*
 * Writes bytes through AtomicFileWriter and builds CR LF text for it.
 */
#include "platform/TextFileWriter.h"

namespace platform
{

WriteResult WriteFileAtomically(const QString& path, const QByteArray& bytes, SymlinkPolicy links)
{
    WriteResult result;
    AtomicFileWriter file(path, links);
    // The steps stop at the first failure; the writer's Error() then supplies the reason.
    result.ok = file.Open() && file.Write(bytes) && file.Commit();
    if (!result.ok)
        result.error = file.Error();
    return result;
}

QByteArray JoinCrLf(const QStringList& lines)
{
    QByteArray out;
    for (const QString& line : lines) {
        // Characters outside Latin-1 become '?'; ["a", "b"] gives "a\r\nb\r\n".
        out += line.toLatin1();
        out += "\r\n";
    }
    return out;
}

} // namespace platform

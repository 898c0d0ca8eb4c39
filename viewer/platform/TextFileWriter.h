#pragma once
// Writes a whole text file at once: the bytes go to a temporary file beside the target, which is
// renamed over the target only when everything was written. A failed write therefore leaves the
// older file as it was and never a half file.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform
{

enum class SymlinkPolicy {
    Follow, // a link at the target path is written through (ordinary desktop behaviour)
    Refuse // a link planted at the target path makes the write fail
};

struct WriteResult {
    bool ok = false;
    QString error; // human-readable reason when !ok
};

// Writes `bytes` exactly as given.
WriteResult WriteFileAtomically(
    const QString& path, const QByteArray& bytes, SymlinkPolicy links = SymlinkPolicy::Follow);

// Joins Latin-1 lines with CR LF after every line (the form the recorder and GPX readers expect).
QByteArray JoinCrLf(const QStringList& lines);

} // namespace platform

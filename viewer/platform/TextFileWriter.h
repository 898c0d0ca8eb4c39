#pragma once
// Writes a whole text file at once through AtomicFileWriter: the file takes the target's name only
// when everything was written. A failed write therefore leaves the older file as it was and never
// a half file.

#include "platform/AtomicFileWriter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform
{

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

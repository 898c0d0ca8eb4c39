#pragma once
// Copying a recording's files off the card without ever replacing what is already there.

#include <QString>

namespace ContentFileCopy
{

// Copies from to the new file to. Never overwrites: fails when to exists (a symbolic link
// included), also when it appears while the copy runs. Only a regular file is copied: anything
// else (a pipe, a device, a folder) fails at once, without being opened. The bytes go through
// platform::AtomicFileWriter: a file of the copy's own that takes the source's modification time
// and then the name to, so a failed or interrupted copy never leaves a partial file under to, and
// partial files of earlier copies that were killed are removed from to's folder first (only
// those: never a file the viewer did not make). On failure error says why ("destination exists"
// when to exists).
bool CopyNoReplace(const QString& from, const QString& to, QString* error = nullptr);

// A file name from the card that is safe to put into a chosen folder: not empty, no separator,
// not "." or "..".
bool IsPlainFileName(const QString& name);

} // namespace ContentFileCopy

#pragma once
// Copying a recording's files off the card without ever replacing what is already there.

#include <QString>

namespace ContentFileCopy
{

// Copies from to the new file to. Never overwrites: fails when to exists, also when it appears
// while the copy runs. Only a regular file is copied: anything else (a pipe, a device, a folder)
// fails at once, without being opened. The bytes go to a hidden partial file beside to first
// (".<name>.<8 hex digits>.part", locked while the copy holds it), which takes the source's
// modification time and is then renamed to to without replacing, so a failed or interrupted copy
// never leaves a partial file under to. Partial files of that naming that no copy holds any more
// (left by a copy that was killed) are removed from to's folder first. On failure error says why.
bool CopyNoReplace(const QString& from, const QString& to, QString* error = nullptr);

// A file name from the card that is safe to put into a chosen folder: not empty, no separator,
// not "." or "..".
bool IsPlainFileName(const QString& name);

} // namespace ContentFileCopy

#pragma once
// Copying a recording's files off the card without ever replacing what is already there.

#include <QString>

namespace ContentFileCopy
{

// Copies from to the new file to. Never overwrites: fails when to exists, also when it appears
// while the copy runs. The bytes go to a hidden temporary file beside to first, which takes the
// source's modification time and is then renamed to to without replacing, so a failed or
// interrupted copy never leaves a partial file under to. On failure error says why.
bool CopyNoReplace(const QString& from, const QString& to, QString* error = nullptr);

// A file name from the card that is safe to put into a chosen folder: not empty, no separator,
// not "." or "..".
bool IsPlainFileName(const QString& name);

} // namespace ContentFileCopy

#pragma once
// Copying a recording's files off the card without ever replacing what is already there.

#include <QString>

#include <functional>

namespace ContentFileCopy
{

// The copy reads and writes in pieces of this size: at 10 MB/s a piece takes about 26 ms, so a
// copy onto a slow stick tells its progress and hears a stop that often.
inline constexpr qint64 kPieceBytes = 256 * 1024;

// What a copy tells while it runs, and how it is stopped; both are called on the copying thread.
struct CopyMonitor {
    // After each piece written into the new file, with its size in bytes.
    std::function<void(qint64 bytes)> copied;
    // Asked before each piece: true stops the copy, which then fails ("stopped") and, as every
    // failed copy, leaves nothing under the target's name.
    std::function<bool()> stopRequested;
};

// Copies from to the new file to. Never overwrites: fails when to exists (a symbolic link
// included), also when it appears while the copy runs. Only a regular file is copied: anything
// else (a pipe, a device, a folder) fails at once, without being opened. The bytes go through
// platform::AtomicFileWriter: a file of the copy's own that takes the source's modification time
// and then the name to, so a failed or interrupted copy never leaves a partial file under to, and
// partial files of earlier copies that were killed are removed from to's folder first (only
// those: never a file the viewer did not make). On failure error says why ("destination exists"
// when to exists). The bytes are pushed on to the drive as the copy goes, not all at the end, so
// that what monitor hears follows the drive and the last step does not wait for the whole file.
bool CopyNoReplace(
    const QString& from, const QString& to, QString* error = nullptr, const CopyMonitor* monitor = nullptr);

// A file name from the card that is safe to put into a chosen folder: not empty, no separator,
// not "." or "..".
bool IsPlainFileName(const QString& name);

} // namespace ContentFileCopy

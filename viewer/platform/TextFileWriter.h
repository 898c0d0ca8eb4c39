#pragma once
// Writes a whole text file at once: the bytes go to a temporary file beside the target, which is
// renamed over the target only when everything was written. A failed write therefore leaves the
// older file as it was and never a half file.

#include <QByteArray>
#include <QSaveFile>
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

// A file written in pieces that appears under its name only when every piece reached the disk:
// the bytes go unbuffered to a temporary file beside the target, each write is checked, and
// Commit renames the temporary file over the target. A write cut short (a full card, a file-size
// limit) fails there and then; Cancel, a failed Commit or destruction before Commit removes the
// temporary file and leaves an older file at the target as it was.
class AtomicFileWriter
{
public:
    explicit AtomicFileWriter(const QString& path, SymlinkPolicy links = SymlinkPolicy::Follow);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool Open();
    // All of data or false; after a failure every further call fails.
    bool Write(const char* data, qint64 size);
    bool Write(const QByteArray& data) { return Write(data.constData(), data.size()); }
    bool Commit();
    void Cancel();
    // Why the last call failed.
    const QString& Error() const { return m_error; }

private:
    bool Failed(const QString& why);

    QSaveFile m_file;
    bool m_open = false;
    QString m_path;
    SymlinkPolicy m_links;
    QString m_error;
};

// Writes `bytes` exactly as given.
WriteResult WriteFileAtomically(
    const QString& path, const QByteArray& bytes, SymlinkPolicy links = SymlinkPolicy::Follow);

// Joins Latin-1 lines with CR LF after every line (the form the recorder and GPX readers expect).
QByteArray JoinCrLf(const QStringList& lines);

} // namespace platform

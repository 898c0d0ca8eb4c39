#pragma once
// A file that appears under its name only when every byte of it reached the disk, and the one way
// the viewer makes temporary and partial files.
//
// The bytes go to a file of our own beside the target: where the file system allows it an unnamed
// file (O_TMPFILE), which nobody can see and which vanishes by itself if the program is killed; on
// the others (vfat and exFAT cards) a hidden file named ".quorvel-partial-<16 hex digits>", locked
// for as long as a writer holds it. Commit gives the file the target's name in one step. Opening a
// writer first removes, from the target's folder, partial files that writers killed midway left
// there: only unlocked regular files named exactly that way, never anything else.
//
// Where a file that exists must be kept and the file system offers neither a no-replace rename nor
// hard links (FAT and exFAT through FUSE, some network shares), Commit first takes the target's
// name with an exclusive create, an empty placeholder of its own, and then renames the partial
// file over it; a naming record beside them (itself a partial file) lets the next writer in the
// folder remove the placeholder of a writer killed between those two steps. Only in the instant
// between the exclusive create and the record's note that it was made can a killed writer leave
// an empty file under the target's name that nothing removes.

#include <QByteArray>
#include <QString>

namespace platform
{

enum class SymlinkPolicy {
    Follow, // a link at the target path is written through (ordinary desktop behaviour)
    Refuse // a link at the target path makes the write fail; it and its target are left alone
};

enum class ExistingFile {
    Replace, // Commit replaces a file of the target's name in one step
    Keep // the write fails when the target exists, also when it appears while the write runs
};

// Each write is checked, unbuffered: a write cut short (a full card, a file-size limit) fails there
// and then, and every later call fails too. Cancel, a failed Commit or destruction before Commit
// throws the bytes away and leaves whatever is at the target as it was.
class AtomicFileWriter
{
public:
    explicit AtomicFileWriter(const QString& path, SymlinkPolicy links = SymlinkPolicy::Follow,
        ExistingFile existing = ExistingFile::Replace);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool Open();
    // All of data or false.
    bool Write(const char* data, qint64 size);
    bool Write(const QByteArray& data) { return Write(data.constData(), data.size()); }
    // The open file (read and write), for what the writer does not do itself; -1 unless open.
    int Handle() const { return m_fd; }
    // A path under which code that takes only a file name (the printer) opens this same file for
    // writing; empty unless open.
    QString WritablePath() const;
    bool Commit();
    void Cancel();
    // Why the last call failed, and its error number (EEXIST: the target exists and is kept).
    const QString& Error() const { return m_error; }
    int ErrorNumber() const { return m_errno; }

    // Tests see the writer as on a card whose file system has no unnamed files: false makes every
    // writer of the process use named partial files.
    static void SetUnnamedFilesAllowed(bool allowed);
    // Tests see the writer as on a file system that offers neither a no-replace rename nor hard
    // links (FAT or exFAT through FUSE): false makes both fail in every writer of the process as
    // they fail there, and so leaves unnamed files unused (only a link could name them).
    static void SetLinksAllowed(bool allowed);
    // Tests end a writer at the last step of naming without either: hook runs once the
    // placeholder stands under the target's name, before the partial file is renamed over it.
    static void SetPlaceholderHook(void (*hook)());
    // Tests and benchmarks see the writer as on a slow drive: hook runs on the writing thread
    // before each Write puts its bytes into the file, with their count, and may take its time
    // (or hold the write) as a slow card would.
    static void SetWriteHook(void (*hook)(qint64 bytes));

private:
    bool Failed(int error, const QString& why);
    bool OpenUnnamed();
    bool OpenNamed();
    bool LinkUnnamed(const QByteArray& name);
    bool NameOverPlaceholder();

    QString m_path;
    SymlinkPolicy m_links;
    ExistingFile m_existing;
    QString m_folder; // the target's folder
    QByteArray m_name; // the target's name in its folder
    QByteArray m_partialName; // empty for an unnamed file
    int m_dirFd = -1;
    int m_fd = -1;
    unsigned m_mode = 0666;
    bool m_keepMode = false;
    QString m_error;
    int m_errno = 0;
};

// True for exactly the names of the writer's named partial files.
bool IsPartialFileName(const QString& name);

} // namespace platform

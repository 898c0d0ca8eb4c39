#pragma once
// The recorder's two text files on its card: the configuration file zd300_blackbox.conf, which the
// viewer reads six values from and always rewrites whole from its fixed template, and the clock
// file update/date_time.cfg, which it only writes. Both are ASCII with CR LF after every line and
// are written through a temporary file, so a failed write leaves the older file in place.

#include "config/BlackBoxSettings.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>

class BlackBoxConfigFile
{
public:
    static constexpr const char* kFileName = "zd300_blackbox.conf";
    static constexpr const char* kFolderName = "configuration";
    static constexpr const char* kClockFolderName = "update";
    static constexpr const char* kClockFileName = "date_time.cfg";

    enum class WriteStatus {
        Ok,
        OpenFailed, // could not be created or replaced (missing folder, read-only card, ...)
        InvalidPassphrase // the Wi-Fi passphrase could not be written safely
    };
    struct WriteOutcome {
        WriteStatus status = WriteStatus::OpenFailed;
        QString error;
        bool ok() const { return status == WriteStatus::Ok; }
    };

    // Applies the key lines of `bytes` on top of `values`: comment and unknown lines are skipped,
    // a later line of the same key wins, a key with nothing after '=' keeps its value.
    static void Parse(const QByteArray& bytes, BlackBoxSettings& values);

    // Reads the file at `path` into `values` (which the caller has set to the defaults).
    // Throws platform::FileException, leaving `values` untouched, when the file cannot be read.
    static void Read(const QString& path, BlackBoxSettings& values);

    // The whole file: the 78 template lines with the values and the passphrase.
    static QByteArray Format(const BlackBoxSettings& values, const QByteArray& passphrase);

    // A Wi-Fi passphrase the recorder accepts and that cannot break the file: 8 to 63 printable
    // ASCII characters.
    static bool IsValidPassphrase(const QString& passphrase);

    // Writes the configuration file; never writes through a symbolic link.
    static WriteOutcome Write(const QString& path, const BlackBoxSettings& values, const QString& passphrase);

    // The clock file: comment header and one line YYYY_MM_DD_hh_mm_ss.
    static QByteArray FormatClock(const QDate& date, const QTime& time);
    // <volumeRoot>/update/date_time.cfg
    static QString ClockFilePath(const QString& volumeRoot);
    // Writes the clock file; the folder update is never created.
    static WriteOutcome WriteClock(const QString& clockPath, const QDate& date, const QTime& time);
};

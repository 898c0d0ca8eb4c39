#pragma once
// Reads one recorder data file into a tagDATAFILEINFO: the sync time of its first line, one fix per
// "$GPRMC" sentence and one sample per accepted "$ACCELERATOR" sentence, and the recording kind
// from the file's name. The same class writes a record's fixes as a GPX 1.0 track.
//
// The working `fix` and `sample` deliberately keep what earlier sentences (and earlier files)
// left in them: a sentence that ends early reuses the previous values, as the recorder's files
// have always been read.
//
// Lines are handled as bytes (Latin-1); the QString entry points take the same text as Latin-1.

#include "catalogue/DataFileInfo.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <string_view>
#include <vector>

class CDataFileParser
{
public:
    // The largest data file read. The recorder writes one fix and ten accelerometer samples a
    // second, about 600 bytes; this is some eight hours of that, where its recordings last
    // minutes. A larger file is damaged (a broken card can give a file any size) and would only
    // keep the user waiting on a track no video can use.
    static constexpr std::int64_t kMaxDataFileBytes = 16 * 1024 * 1024;

    CDataFileParser();

    // 1 when the file was read (a valid sync line and at least one more line), else 0. An empty
    // path gives 0. A file that exists but cannot be opened or read raises platform::FileException,
    // one larger than kMaxDataFileBytes DamagedDataFileException (read no further); `info` is
    // then reset except for its kind.
    int Parse(const QString& path);
    tagDATAFILEINFO GetInfo() const { return info; }
    // Moves the record of the last Parse out (the parser's own copy is left empty).
    tagDATAFILEINFO TakeInfo();
    void Reset();

    static int GetRecordingKind(const QString& path);
    // 0 "$SYNCTIME", 1 "$GPRMC", 2 "$ACCELERATOR" (tag upper-cased), -1 other tags or no comma.
    static int GetSentenceType(const QString& line);
    int ParseSyncTime(const QString& line);
    int ParseGprmc(const QString& line);
    int ParseAccelerator(const QString& line);

    // Writes `fixes` as a GPX 1.0 track to `path` (replacing the file atomically). 0 when there are
    // no fixes or the file cannot be created; 1 when written. A failing write raises
    // platform::FileException and leaves an older file of that name untouched.
    int WriteGpx(const QString& path, const std::vector<tagGPSINFO>& fixes) const;
    // The exact bytes of such a file, with the given creator text and header time (UTC).
    static QByteArray BuildGpx(
        const std::vector<tagGPSINFO>& fixes, const QString& creator, const QDateTime& utcNow);

    // 16-point compass name of a course in whole degrees.
    static QString GetHeadingText(int course);

    // Byte-level forms of the sentence steps (what Parse uses).
    static int GetSentenceType(std::string_view line);
    int ParseSyncTime(std::string_view line);
    int ParseGprmc(std::string_view line);
    int ParseAccelerator(std::string_view line);

private:
    tagDATAFILEINFO info;
    tagACCELINFO sample;
    tagGPSINFO fix;
};

/*
 * Reads and writes the recorder's two card files. Parse splits the bytes into text-mode lines and
 * ApplyLine lays the six known keys over the caller's settings, using locale-free number readers
 * that clamp instead of overflowing. Read maps open and read failures to FileException causes
 * before any parsing. Format always rebuilds the whole file from the fixed header and tail around
 * the six values and the passphrase. Write and WriteClock check the passphrase, then the parent
 * folder, and only then hand the bytes to the atomic writer, turning its result into a
 * WriteOutcome.
 */
#include "config/BlackBoxConfigFile.h"

#include "platform/FileException.h"
#include "platform/NumberFormat.h"
#include "platform/TextFileWriter.h"

#include <QFile>
#include <QFileInfo>

#include <climits>
#include <cmath>
#include <string_view>

namespace
{

// The comment block above the key lines; the recorder's own tools print it, so it is kept byte
// for byte, tabs and the odd blanks included.
constexpr const char* kHeader[] = {
    "#################################################################################",
    "#\t\t\t\t\tZD300 Black box Configuration file ",
    "#################################################################################",
    "#\tCITY_INDEX",
    "#\t\tcity index",
    "#\t\tsee the pc viewer program",
    "#\t\tex) South Korea ===> 116",
    "#\t\t\tUnited Kingdom ===> 225",
    "#\tTIMEZONE_INFO",
    "#\t\tdifference from GMT...",
    "#\t\tex)\tSEOUL\t===> +9",
    "#\t\t\tLA\t\t===> -8",
    "#\tRECORD_MODE",
    "#\t\t0 - VGA 30 FPS",
    "#\t\t1 - D1 20 FPS",
    "#\t\t2 - HD",
    "#\tWITH_AUDIO",
    "#\t\t0 - FALSE",
    "#\t\t1 - TRUE",
    "#\tOVERLAY_INFO",
    "#\t\t 0 - Nothing to do",
    "#\t\t 1 - Datetime info",
    "#\t\t 2 - G-Sensor data",
    "#\t\t 3 - Datetime info + G-Sensor data",
    "#\t\t 4 - GPS Data(Km/h)",
    "#\t\t 5 - Datetime info + GPS Data(Km/h)",
    "#\t\t 6 - G-Sensor data + GPS Data(Km/h)",
    "#\t\t 7 - Datetime info + G-Sensor data + GPS Data",
    "#        8 - GPS Data(Mile/h)",
    "#\t\t 9 - Datetime info + GPS Data(Mile/h)",
    "#\t\t10 - G-Sensor data + GPS Data(Mile/h)",
    "#\t\t11 - Datetime info + G-Sensor data + GPS Data(Mile/h)",
    "#\tG_SENSITIVITY",
    "#\t\t0 ~ 100 range",
    "#\t\tValue means degree of change of the G Acceleration sensor.",
    "#\t\t\tHigher value, Lower sensitivity.",
    "#\t\t\tLower value, Higher sensitivity.",
    "#\t\t\tIf value is 0(zero), then blackbox will never create event-file.",
    "#\tDAYLIGHT_SAVING_TIME",
    "#\t\t0 - OFF",
    "#\t\t1 - ON",
    "#   AVIFILE_INTERVAL",
    "#\t\t0 ~ 15 range",
    "#\t\tValue means each avi file's minutes.",
    "#\tREC_QUALITY",
    "#\t\t0 - LOW QUALITY",
    "#\t\t1 - NORMAL QUALITY",
    "#\t\t2 - HIGH QUALITY",
    "#\tREC_FRAMERATE",
    "#\t\t0 - FULL FRAMERATE",
    "#\t\t1 - HALF FRAMERATE",
    "#\t\t2 - QUATER FRAMERATE",
    "#\tOPTIONS_#",
    "#\t\tfor future use",
    "#################################################################################",
    "",
    "",
};

// Keys after the six values: never read back, so every save resets them to these.
constexpr const char* kTail[] = {
    "DAYLIGHT_SAVING_TIME=0",
    "AVIFILE_INTERVAL=1",
    "REC_QUALITY=2",
    "REC_FRAMERATE=0",
    "",
    "# Options below are not used yet.",
    "OPTIONS_0=0",
    "OPTIONS_1=0",
    "OPTIONS_2=0",
    "OPTIONS_3=0",
    "OPTIONS_4=0",
    "OPTIONS_5=0",
    "ssid=Quorvel_Blackbox",
    "channel=4",
};

// Written both above and below the three clock header lines.
constexpr const char* kClockRule = "######################################################################";
constexpr const char* kClockHeader[] = {
    "# Date time information                                              #",
    "# YYYY_MM_DD_hh_mm_ss                                                #",
    "# ex) 2012/01/23 13:14:15 --> 2012_01_23_13_14_15                    #",
};

// Applied after trimming. Characters past the 79th are dropped before any number is read, so a
// longer run of digits loses its tail.
constexpr int kValueChars = 79; // only this much of a value counts

// The same six characters that C-locale isspace accepts, tested directly so the current locale has
// no effect.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// atoi in the C locale, with overflow clamped to the int range instead of left undefined.
int ReadLeadingInt(std::string_view s)
{
    // Stops at the first non-digit, so "12abc" gives 12, while "", "abc" and a lone "-" give 0.
    // For example, "99999999999" caps at 2147483648 and returns INT_MAX, and "-99999999999"
    // returns INT_MIN.
    std::size_t i = 0;
    while (i < s.size() && IsSpace(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        value = value * 10 + (s[i] - '0');
        // The cap sits one above INT_MAX so that "-2147483648" negates to exactly INT_MIN. It also
        // keeps any number of digits from overflowing the long long.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1; // saturate, keep scanning digits
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// The longest leading decimal number of `s` (blanks, sign, digits with '.', exponent), read in the
// C locale; 0 when there is none. Hexadecimal, "inf" and "nan" are not decimal numbers.
double ReadLeadingDecimal(std::string_view s)
{
    // Worked cases: "-8.75x" reads -8.75, "+9" reads 9, "5e" and "2e+" drop the bare exponent and
    // read 5 and 2, and "0x1A" stops at 'x' and reads 0.
    std::size_t i = 0;
    while (i < s.size() && IsSpace(s[i]))
        ++i;
    // The span handed to the library starts here, so it includes the sign but not the leading
    // blanks.
    const std::size_t start = i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    const auto digits = [&s, &i] {
        std::size_t n = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            ++i;
            ++n;
        }
        return n;
    };
    std::size_t mantissa = digits();
    if (i < s.size() && s[i] == '.') {
        ++i;
        mantissa += digits();
    }
    // No digit on either side of the point, as in ".", "-.e5" or "inf", gives 0 without calling
    // the library.
    if (mantissa == 0)
        return 0.0;
    std::size_t end = i;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        // The exponent joins the span only when at least one digit follows it. Otherwise end stays
        // just past the mantissa.
        if (digits() > 0)
            end = i;
    }
    // Only the scanned span is passed, so the library reader cannot run past what was checked
    // here.
    return platform::ReadLeadingDouble(s.substr(start, end - start));
}

void ApplyLine(std::string_view line, BlackBoxSettings& values)
{
    // Only a '#' or CR in the very first column marks a skipped line. A blank before '#' turns the
    // text up to '=' into a key that matches nothing.
    if (line.empty() || line.front() == '#' || line.front() == '\r')
        return;
    // The split is at the first '=', so later '=' characters stay in the value.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return;
    const std::string_view key = Trim(line.substr(0, eq));
    // Only a bare '=' at the end keeps the old value. "KEY= " trims to an empty value, which reads
    // as 0.
    if (eq + 1 == line.size())
        return; // "KEY=" keeps the value it had
    const std::string_view value = Trim(line.substr(eq + 1)).substr(0, kValueChars);

    // Keys compare exactly and case-sensitively. The tail keys and wpa_passphrase match none of
    // these, so reading never picks them up.
    if (key == "CITY_INDEX") {
        values.cityIndex = ReadLeadingInt(value);
    } else if (key == "TIMEZONE_INFO") {
        const double offset = ReadLeadingDecimal(value);
        // A number too large for a double would be written back as "inf"; keep the value we had.
        if (std::isfinite(offset))
            values.timezoneInfo = offset;
    } else if (key == "RECORD_MODE") {
        values.recordMode = ReadLeadingInt(value);
    } else if (key == "WITH_AUDIO") {
        values.withAudio = ReadLeadingInt(value);
    } else if (key == "OVERLAY_INFO") {
        values.overlayInfo = ReadLeadingInt(value);
    } else if (key == "G_SENSITIVITY") {
        values.gSensitivity = ReadLeadingInt(value);
    }
}

// A link planted at the target is refused: the card is outside input.
platform::WriteResult WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    return platform::WriteFileAtomically(path, bytes, platform::SymlinkPolicy::Refuse);
}

// Every write failure maps to OpenFailed, carrying the writer's error text.
BlackBoxConfigFile::WriteOutcome FromWriteResult(const platform::WriteResult& r)
{
    BlackBoxConfigFile::WriteOutcome out;
    out.status = r.ok ? BlackBoxConfigFile::WriteStatus::Ok : BlackBoxConfigFile::WriteStatus::OpenFailed;
    out.error = r.error;
    return out;
}

// A folder on the card that is a symbolic link could send our write anywhere on the machine.
bool ParentIsSymLink(const QString& path, QString* error)
{
    // Only the immediate parent folder is checked, not any folder above it. The message goes into
    // the caller's string, and the caller's status stays as it was.
    const QFileInfo parent(QFileInfo(path).path());
    if (parent.isSymLink()) {
        *error = QStringLiteral("%1 is a symbolic link; refusing to write through it").arg(parent.filePath());
        return true;
    }
    return false;
}

} // namespace

// For example, "A=1\r\nB=2" gives "A=1" and "B=2". Empty bytes give no lines, and a final '\n'
// adds no empty line.
void BlackBoxConfigFile::Parse(const QByteArray& bytes, BlackBoxSettings& values)
{
    // Text-mode reading: CR LF is one line end; a lone CR stays part of the line.
    const std::string_view all(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find('\n', start);
        if (end == std::string_view::npos)
            end = all.size();
        std::string_view line = all.substr(start, end - start);
        // The CR is stripped only before a '\n'. A CR at the end of an unterminated last line
        // stays, though Trim later removes it from the value.
        if (end < all.size() && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        ApplyLine(line, values);
        // When no '\n' is left, end equals the size and start passes it, which ends the loop.
        start = end + 1;
    }
}

// An existing folder or other non-regular entry is refused before opening. An open failure becomes
// AccessDenied when the path exists and NotFound otherwise.
void BlackBoxConfigFile::Read(const QString& path, BlackBoxSettings& values)
{
    using platform::FileException;
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        throw FileException(FileException::Cause::NotRegularFile, path, QStringLiteral("not a file"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileException(
            info.exists() ? FileException::Cause::AccessDenied : FileException::Cause::NotFound, path,
            file.errorString());
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileException(FileException::Cause::ReadError, path, file.errorString());
    // Parsing goes into a copy, which replaces values only once the whole buffer has been applied.
    BlackBoxSettings read = values;
    Parse(bytes, read);
    values = read;
}

// Every line, including the last one, ends with CR LF. The six values always appear in this order
// between the header and the tail.
QByteArray BlackBoxConfigFile::Format(const BlackBoxSettings& values, const QByteArray& passphrase)
{
    QByteArray out;
    const auto line = [&out](const QByteArray& text) {
        out += text;
        out += "\r\n";
    };
    for (const char* l : kHeader)
        line(l);
    line("CITY_INDEX=" + QByteArray::number(values.cityIndex));
    line("TIMEZONE_INFO=" + QByteArray::fromStdString(platform::FormatFixed(values.timezoneInfo, 6)));
    line("RECORD_MODE=" + QByteArray::number(values.recordMode));
    line("WITH_AUDIO=" + QByteArray::number(values.withAudio));
    line("OVERLAY_INFO=" + QByteArray::number(values.overlayInfo));
    line("G_SENSITIVITY=" + QByteArray::number(values.gSensitivity));
    for (const char* l : kTail)
        line(l);
    // Format appends the passphrase bytes unchecked. Write validates them first, so a control
    // character cannot split this line.
    line("wpa_passphrase=" + passphrase);
    return out;
}

// Size counts UTF-16 units: 7 characters are rejected, 8 and 63 are accepted, and 64 are rejected.
// Any control character, DEL or non-ASCII character fails the range test.
bool BlackBoxConfigFile::IsValidPassphrase(const QString& passphrase)
{
    if (passphrase.size() < 8 || passphrase.size() > 63)
        return false;
    for (const QChar c : passphrase) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

BlackBoxConfigFile::WriteOutcome BlackBoxConfigFile::Write(
    const QString& path, const BlackBoxSettings& values, const QString& passphrase)
{
    WriteOutcome out;
    // An invalid passphrase returns before the disk is touched, so the card's file is left as it
    // was.
    if (!IsValidPassphrase(passphrase)) {
        out.status = WriteStatus::InvalidPassphrase;
        out.error = QStringLiteral("the Wi-Fi passphrase must be 8 to 63 printable ASCII characters");
        return out;
    }
    // On refusal the status keeps its default OpenFailed and out.error holds the reason.
    if (ParentIsSymLink(path, &out.error))
        return out;
    // toLatin1 is exact here, because validation allowed only printable ASCII.
    return FromWriteResult(WriteWholeFile(path, Format(values, passphrase.toLatin1())));
}

// Six lines in all: rule, three header lines, rule, data. For example, 2012-01-23 13:14:15 gives
// "2012_01_23_13_14_15". %04d only pads, so it never cuts a year.
QByteArray BlackBoxConfigFile::FormatClock(const QDate& date, const QTime& time)
{
    QByteArray out;
    const auto line = [&out](const QByteArray& text) {
        out += text;
        out += "\r\n";
    };
    line(kClockRule);
    for (const char* l : kClockHeader)
        line(l);
    line(kClockRule);
    // Integers only: no locale can change these digits.
    line(QString::asprintf("%04d_%02d_%02d", date.year(), date.month(), date.day()).toLatin1() + "_"
        + QString::asprintf("%02d_%02d_%02d", time.hour(), time.minute(), time.second()).toLatin1());
    return out;
}

// "/media/card" gains a '/' before "update/date_time.cfg", a root already ending in '/' is used as
// it is, and an empty root becomes "/".
QString BlackBoxConfigFile::ClockFilePath(const QString& volumeRoot)
{
    QString root = volumeRoot;
    if (!root.endsWith(u'/'))
        root += u'/';
    return root + QLatin1String(kClockFolderName) + u'/' + QLatin1String(kClockFileName);
}

BlackBoxConfigFile::WriteOutcome BlackBoxConfigFile::WriteClock(
    const QString& clockPath, const QDate& date, const QTime& time)
{
    WriteOutcome out;
    const QFileInfo folder(QFileInfo(clockPath).path());
    // isDir follows symbolic links, so a linked folder passes here and is refused by the next
    // check. A missing folder leaves the status at OpenFailed.
    if (!folder.isDir()) {
        // The recorder's update folder is never created by us.
        out.error = QStringLiteral("%1 does not exist").arg(folder.filePath());
        return out;
    }
    if (ParentIsSymLink(clockPath, &out.error))
        return out;
    return FromWriteResult(WriteWholeFile(clockPath, FormatClock(date, time)));
}

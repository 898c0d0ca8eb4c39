/*
 * Turns a recorder's text data file into a tagDATAFILEINFO and writes GPS fixes out as GPX. Parse
 * accepts a file only when its first line is a complete $SYNCTIME sentence. Later $GPRMC and
 * $ACCELERATOR lines fill the member scratch records `fix` and `sample`, which are appended to the
 * result and keep earlier values for fields a line lacks. WalkFields splits the fields and a
 * decimal reader of the file's own reads the numbers. BuildGpx assembles the GPX document in
 * memory, and WriteGpx checks the target before handing it to platform::WriteFileAtomically.
 */
#include "catalogue/DataFileParser.h"

#include "catalogue/CatalogueSettings.h"
#include "catalogue/DamagedDataFileException.h"
#include "catalogue/RecordingKind.h"
#include "platform/FileException.h"
#include "platform/LineReader.h"
#include "platform/NumberFormat.h"
#include "platform/TextFileWriter.h"

#include <QFileInfo>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{

// Codes GetSentenceType returns for the three tags it knows; any other line gives -1.
constexpr int kSyncTime = 0;
constexpr int kGprmc = 1;
constexpr int kAccelerator = 2;

std::string_view Latin1View(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A decimal number at the start of `s`: blanks skipped, optional sign, digits with an optional
// fraction and exponent; reading stops at the first character that cannot continue it, and a text
// without a leading number reads as 0. Decimal only, whatever the locale.
double ReadNumber(std::string_view s)
{
    // Example: " -12.5e1x" skips the blank, takes the sign, reads 12.5e1 and stops at 'x', giving
    // -125.
    std::size_t i = 0;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    const std::size_t signPos = i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    const std::size_t digitsStart = i;
    std::uint64_t whole = 0;
    std::size_t intDigits = 0;
    while (i < s.size() && IsDigit(s[i])) {
        // Only the first 18 digits are accumulated, which keeps `whole` below 10^18 and clear of
        // uint64 overflow; longer runs take the from_chars path.
        if (intDigits < 18)
            whole = whole * 10 + static_cast<std::uint64_t>(s[i] - '0');
        ++intDigits;
        ++i;
    }
    bool simple = intDigits > 0 && intDigits <= 18;
    std::size_t fracDigits = 0;
    if (i < s.size() && s[i] == '.') {
        std::size_t j = i + 1;
        while (j < s.size() && IsDigit(s[j]))
            ++j;
        fracDigits = j - i - 1;
        // A point with no digit on either side is not consumed, so "-." falls through to the zero
        // return below.
        if (intDigits > 0 || fracDigits > 0) {
            i = j;
            simple = false;
        }
    }
    if (intDigits == 0 && fracDigits == 0)
        return 0.0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        std::size_t k = j;
        while (k < s.size() && IsDigit(s[k]))
            ++k;
        // An exponent is consumed only with at least one digit, so "12e" reads 12 on the integer
        // fast path.
        if (k > j) {
            i = k;
            simple = false;
        }
    }
    if (simple) {
        const double v = static_cast<double>(whole);
        return negative ? -v : v;
    }
    double v = 0;
    // Parsing starts after the sign, which is applied afterwards, because from_chars accepts a
    // leading '-' but not '+'.
    const auto [ptr, ec] = std::from_chars(s.data() + digitsStart, s.data() + i, v);
    // from_chars leaves v unchanged on result_out_of_range, so the same text with its sign is
    // reparsed by ReadLeadingDouble.
    if (ec != std::errc() || ptr != s.data() + i)
        return platform::ReadLeadingDouble(
            s.substr(signPos, i - signPos)); // overflow and underflow as strtod
    return negative ? -v : v;
}

// CString::Mid / Right semantics on bytes.
std::string_view Mid(std::string_view s, std::size_t pos, std::size_t count)
{
    // A start past the end gives an empty view instead of the exception substr throws; ReadNumber
    // reads that as 0.
    if (pos >= s.size())
        return {};
    return s.substr(pos, count);
}
std::string_view Right(std::string_view s, std::size_t count)
{
    return s.size() <= count ? s : s.substr(s.size() - count);
}

// The integer in 16 bits, as a SYSTEMTIME field holds it.
WORD ToWord(double v)
{
    // After platform::TruncToInt32 the int32 is cut to its low 16 bits: 70000 becomes 4464 and -1
    // becomes 65535.
    return static_cast<WORD>(static_cast<std::uint32_t>(platform::TruncToInt32(v)));
}
WORD ReadWord(std::string_view s)
{
    return ToWord(ReadNumber(s));
}

void ReadTimeField(std::string_view t, SYSTEMTIME& st)
{
    // Fixed positions hhmmss: a short field leaves the missing parts 0, so "1234" gives 12:34:00.
    st.wHour = ReadWord(Mid(t, 0, 2));
    st.wMinute = ReadWord(Mid(t, 2, 2));
    st.wSecond = ReadWord(Mid(t, 4, 2));
    const std::size_t dot = t.find('.');
    if (dot == std::string_view::npos) {
        st.wMilliseconds = 0;
        return;
    }
    // The digits after the point scaled to three places: 5 -> 500, 25 -> 250, 1234 -> 123.
    const std::string_view fraction = t.substr(dot + 1);
    const int n = static_cast<int>(fraction.size());
    const double value = static_cast<double>(platform::TruncToInt64(ReadNumber(fraction)));
    // A field ending in a bare point has n = 0 and reads as 0 ms.
    const double scaled = n <= 3 ? value * std::pow(10.0, 3 - n) : value / std::pow(10.0, n - 3);
    st.wMilliseconds = ToWord(scaled);
}

void ReadDateYyMmDd(std::string_view d, SYSTEMTIME& st)
{
    st.wYear = ReadWord(Mid(d, 0, 2));
    st.wMonth = ReadWord(Mid(d, 2, 2));
    // The day comes from the field's last two characters, not positions 4 and 5, so a
    // four-character field repeats the month as the day.
    st.wDay = ReadWord(Right(d, 2));
}

void ReadDateDdMmYy(std::string_view d, SYSTEMTIME& st)
{
    st.wDay = ReadWord(Mid(d, 0, 2));
    st.wMonth = ReadWord(Mid(d, 2, 2));
    st.wYear = ReadWord(Right(d, 2));
}

QString Text(std::string_view s)
{
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

// Walks the comma-separated fields of a line: a field counts only when a comma follows it.
// `handle(number, field)` sees fields 1..lastField (field 0, the tag, is skipped). Returns the
// number of the last field handled (0 when none).
template <typename Handler> int WalkFields(std::string_view line, int lastField, Handler&& handle)
{
    std::size_t start = 0;
    int number = 0;
    int handled = 0;
    while (number <= lastField) {
        const std::size_t comma = line.find(',', start);
        // Text after the last comma is never handled: "$TAG,a,b" hands over only field 1, "a".
        if (comma == std::string_view::npos)
            break;
        const std::string_view field = line.substr(start, comma - start);
        start = comma + 1;
        if (number > 0) {
            handle(number, field);
            handled = number;
        }
        ++number;
    }
    return handled;
}

// Converts ddmm.mmmm to decimal degrees and its "%f" text.
void ReadCoordinate(std::string_view field, double& raw, double& degrees, QString& text)
{
    const double v = ReadNumber(field);
    raw = v;
    // Example: 3731.5 gives v/100 = 37.315, whole 37, and 37 + 0.315 * 100 / 60 = 37.525 degrees.
    const double whole = static_cast<double>(platform::TruncToInt32(v / 100));
    degrees = whole + (v / 100 - whole) * 100 / 60;
    text = platform::FormatFixedQ(degrees);
}

void NegateUnless(std::string_view field, const char* positive, double& degrees, QString& text)
{
    // Only the exact letter keeps the sign: an empty field or a lowercase letter negates too.
    if (field != positive) {
        degrees = -degrees;
        text.prepend(QLatin1Char('-'));
    }
}

bool TagEquals(std::string_view tag, std::string_view upper)
{
    // Only the tag's ASCII letters are upper-cased, so `upper` must be given in capitals; "$gprmc"
    // matches "$GPRMC".
    if (tag.size() != upper.size())
        return false;
    for (std::size_t i = 0; i < tag.size(); ++i) {
        char c = tag[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != upper[i])
            return false;
    }
    return true;
}

} // namespace

CDataFileParser::CDataFileParser()
{
    Reset();
}

void CDataFileParser::Reset()
{
    // `sample` and `fix` are reused across lines, so resetting them here keeps the first line of a
    // file from inheriting the previous file's fields.
    info.Reset();
    sample.time = SYSTEMTIME {};
    sample.x = sample.y = sample.z = 0;
    fix.time = SYSTEMTIME {};
    fix.status = 'V';
    fix.dateText = QStringLiteral(" ");
    fix.timeText = QStringLiteral(" ");
    fix.latitudeText = QStringLiteral("37");
    fix.longitudeText = QStringLiteral("127");
    fix.speedText = QStringLiteral("0 Km");
    fix.headingText = QStringLiteral(" ");
}

tagDATAFILEINFO CDataFileParser::TakeInfo()
{
    // The moved-from vectors are cleared to a known empty state; loaded, kind and syncTime keep
    // their values until the next Reset.
    tagDATAFILEINFO out = std::move(info);
    info.fixes.clear();
    info.samples.clear();
    return out;
}

int CDataFileParser::Parse(const QString& path)
{
    Reset();
    if (path.isEmpty())
        return 0;
    // The kind comes from the name before the file is opened, so it survives a read failure below.
    info.kind = GetRecordingKind(path);

    bool synced = false;
    bool followed = false;
    try {
        platform::LineReader reader(path);
        // The size is checked before any line is read, so an oversized file costs no parsing.
        if (reader.Size() > kMaxDataFileBytes)
            throw DamagedDataFileException(path);
        std::string_view line;
        while (reader.ReadLine(line)) {
            if (!synced) {
                // Only the first line can be the sync line.
                if (GetSentenceType(line) == kSyncTime && ParseSyncTime(line)) {
                    synced = true;
                    continue;
                }
                // A first line that is not a complete sync sentence stops reading, and the file
                // gives 0 however many GPRMC lines follow.
                break;
            }
            // Any line after the sync line counts, even one of unknown type, so the sync line plus
            // one such line is enough for loaded = 1.
            followed = true;
            switch (GetSentenceType(line)) {
            case kGprmc:
                ParseGprmc(line);
                // Every GPRMC line is appended: fields the line lacks keep the previous fix's
                // values, since `fix` is not cleared between lines.
                info.fixes.push_back(fix);
                break;
            case kAccelerator:
                // A sample is appended only when all five fields, each followed by a comma, were
                // read.
                if (ParseAccelerator(line))
                    info.samples.push_back(sample);
                break;
            default:
                break;
            }
        }
    } catch (const platform::FileException&) {
        // On a file error the record keeps only its kind, and the exception goes on to the caller.
        const int kind = info.kind;
        info.Reset();
        info.kind = kind;
        throw;
    }
    if (followed) {
        info.loaded = 1;
        return 1;
    }
    // This Reset also returns kind to -1, so a file with only a sync line reports no kind even
    // when its name gave one.
    Reset();
    return 0;
}

int CDataFileParser::GetRecordingKind(const QString& path)
{
    // Only '/' separates folders; with none, lastIndexOf gives -1 and the whole path is the name.
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const QChar a = name.isEmpty() ? QChar() : name.at(0).toUpper();
    // p is the name's 16th character, or a null QChar when the name is shorter.
    const QChar p = name.size() < 16 ? QChar() : name.at(15).toUpper();
    int kind = RecordingKind::Unknown;
    // Continuous is tested first; the parking test looks at the whole upper-cased path, folders
    // included.
    if (a == u'C' || p == u'N') {
        kind = RecordingKind::Continuous;
    } else if (path.toUpper().contains(QLatin1String("PARKING"))) {
        if (p == u'S')
            kind = RecordingKind::ParkingEvent;
        else if (p == u'A')
            kind = RecordingKind::ParkingAudio;
        else if (p == u'M')
            kind = RecordingKind::ParkingMotion;
    } else {
        // A first letter 'E' wins over a 16th letter 'A', so such a name is Event, not Audio.
        if (a == u'E' || p == u'E')
            kind = RecordingKind::Event;
        else if (p == u'A')
            kind = RecordingKind::Audio;
    }
    // An 'F' in 16th place overrides every other choice, Continuous included.
    if (p == u'F')
        kind = RecordingKind::User;
    return kind;
}

int CDataFileParser::GetSentenceType(std::string_view line)
{
    // A line without a comma has no tag and gives -1, even if it starts with "$SYNCTIME".
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos)
        return -1;
    const std::string_view tag = line.substr(0, comma);
    if (TagEquals(tag, "$SYNCTIME"))
        return kSyncTime;
    if (TagEquals(tag, "$GPRMC"))
        return kGprmc;
    if (TagEquals(tag, "$ACCELERATOR"))
        return kAccelerator;
    return -1;
}

int CDataFileParser::ParseSyncTime(std::string_view line)
{
    // Both fields write into info.syncTime even when the line is then rejected; Parse's later
    // Reset clears them.
    const int last = WalkFields(line, 2, [this](int number, std::string_view field) {
        if (number == 1)
            ReadTimeField(field, info.syncTime);
        else
            ReadDateYyMmDd(field, info.syncTime);
    });
    // A line of tag, "123456.5" and a date, each followed by a comma, gives 1 and 12:34:56.500;
    // without the comma after the date it gives 0.
    return last == 2 ? 1 : 0;
}

int CDataFileParser::ParseAccelerator(std::string_view line)
{
    const int last = WalkFields(line, 5, [this](int number, std::string_view field) {
        switch (number) {
        case 1:
            ReadTimeField(field, sample.time);
            break;
        case 2:
            ReadDateYyMmDd(field, sample.time);
            break;
        case 3:
            sample.x = static_cast<float>(ReadNumber(field));
            break;
        case 4:
            sample.y = static_cast<float>(ReadNumber(field));
            break;
        default:
            sample.z = static_cast<float>(ReadNumber(field));
            break;
        }
    });
    return last == 5 ? 1 : 0;
}

int CDataFileParser::ParseGprmc(std::string_view line)
{
    // Fields in RMC order: time, status, latitude, N/S, longitude, E/W, speed in knots, course,
    // date; anything after the date is not read.
    WalkFields(line, 9, [this](int number, std::string_view field) {
        switch (number) {
        case 1:
            ReadTimeField(field, fix.time);
            // The time text repeats the raw characters, so "123456.00" becomes "12:34:56".
            fix.timeText = Text(Mid(field, 0, 2)) + QLatin1Char(':') + Text(Mid(field, 2, 2))
                + QLatin1Char(':') + Text(Mid(field, 4, 2));
            break;
        case 2:
            fix.status = field == "A" ? 'A' : 'V';
            break;
        case 3:
            ReadCoordinate(field, fix.rawLatitude, fix.latitude, fix.latitudeText);
            break;
        case 4:
            NegateUnless(field, "N", fix.latitude, fix.latitudeText);
            break;
        case 5:
            ReadCoordinate(field, fix.rawLongitude, fix.longitude, fix.longitudeText);
            break;
        case 6:
            NegateUnless(field, "E", fix.longitude, fix.longitudeText);
            break;
        case 7: {
            // Example: 10 knots gives 18.5166, truncated to "18 Km/h".
            const double knots = ReadNumber(field);
            fix.speedKnots = knots;
            // 1.85166 rather than 1.852: the recorder's own screens show the same figure.
            fix.speedText = QString::number(platform::TruncToInt32(knots * 1.85166)) + QLatin1String(" Km/h");
            break;
        }
        case 8: {
            // The course is truncated to whole degrees before it is stored and named.
            const int degrees = platform::TruncToInt32(ReadNumber(field));
            fix.course = degrees;
            fix.headingText = GetHeadingText(degrees);
            break;
        }
        default:
            ReadDateDdMmYy(field, fix.time);
            // A ddmmyy field becomes "20yy/mm/dd", with the year taken from the field's end.
            fix.dateText = QLatin1String("20") + Text(Right(field, 2)) + QLatin1Char('/')
                + Text(Mid(field, 2, 2)) + QLatin1Char('/') + Text(Mid(field, 0, 2));
            break;
        }
    });
    return 1;
}

int CDataFileParser::GetSentenceType(const QString& line)
{
    // The temporary byte array lives until the call returns, so the view passed on stays valid.
    return GetSentenceType(Latin1View(line.toLatin1()));
}
int CDataFileParser::ParseSyncTime(const QString& line)
{
    return ParseSyncTime(Latin1View(line.toLatin1()));
}
int CDataFileParser::ParseGprmc(const QString& line)
{
    return ParseGprmc(Latin1View(line.toLatin1()));
}
int CDataFileParser::ParseAccelerator(const QString& line)
{
    return ParseAccelerator(Latin1View(line.toLatin1()));
}

QString CDataFileParser::GetHeadingText(int course)
{
    static const char16_t* const kNames[] = {
        u"북북동",
        u"북동",
        u"동북동",
        u"동",
        u"동남동",
        u"남동",
        u"남남동",
        u"남",
        u"남남서",
        u"남서",
        u"서남서",
        u"서",
        u"서북서",
        u"북서",
        u"북북서",
    };
    const double d = course;
    // North covers 348.75 and up and anything below 11.25, negative courses included.
    if (d >= 348.75 || d < 11.25)
        return QStringLiteral(u"북");
    // Name i covers 22.5 degrees up to 11.25 + 22.5 * (i + 1): a course of 90 is first below the
    // bound at i = 3 (101.25) and gets kNames[3].
    for (int i = 0; i < 15; ++i) {
        if (d < 11.25 + 22.5 * (i + 1))
            return QString::fromUtf16(kNames[i]);
    }
    return QStringLiteral(u"북");
}

namespace
{

// The creator text as an attribute value that stays ASCII: markup characters as entities,
// anything beyond ASCII as a character reference, control characters dropped (XML forbids them).
QByteArray EscapeAttribute(const QString& text)
{
    QByteArray out;
    for (const char32_t c : text.toUcs4()) {
        switch (c) {
        case U'&':
            out += "&amp;";
            break;
        case U'<':
            out += "&lt;";
            break;
        case U'>':
            out += "&gt;";
            break;
        case U'"':
            out += "&quot;";
            break;
        case U'\'':
            out += "&apos;";
            break;
        case U'\t':
        case U'\n':
        case U'\r':
            // A tab becomes "&#x9;"; these three are written as references because an XML parser
            // turns literal ones in attribute values into spaces.
            out += "&#x" + QByteArray::number(static_cast<uint>(c), 16).toUpper() + ';';
            break;
        default:
            if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF)
                break;
            // Below 0x7F the character is written as is; U+00E9 becomes "&#xE9;".
            if (c < 0x7F)
                out += static_cast<char>(c);
            else
                out += "&#x" + QByteArray::number(static_cast<uint>(c), 16).toUpper() + ';';
            break;
        }
    }
    return out;
}

QByteArray Pad(int value, int width)
{
    // "%0Nd" for the non-negative WORD fields and clock values this file holds.
    QByteArray digits = QByteArray::number(value);
    // Pads but never cuts: Pad(7, 2) gives "07", Pad(123, 2) gives "123".
    if (digits.size() < width)
        digits.prepend(QByteArray(width - digits.size(), '0'));
    return digits;
}

// "%f" of a value; a number the data file held beyond a double's range (read as infinite) is
// written as the largest double of its sign, so the file always holds numbers.
QByteArray Fixed(double value)
{
    if (std::isnan(value))
        value = 0.0;
    else if (std::isinf(value))
        value = std::copysign(std::numeric_limits<double>::max(), value);
    return QByteArray::fromStdString(platform::FormatFixed(value));
}

} // namespace

namespace
{
// Knots to metres per second as the recorder's own tools compute it; a speed so large that the
// product overflows is converted the other way round, so the file never holds "inf".
double MetresPerSecond(double knots)
{
    // Example: 10 knots is 18520 / 3600 = 5.144 m/s; only near the double limit does knots * 1852
    // overflow while knots * 0.514 still fits.
    const double mps = knots * 1852 / 3600;
    return std::isfinite(mps) ? mps : knots * (1852.0 / 3600.0);
}
} // namespace

QByteArray CDataFileParser::BuildGpx(
    const std::vector<tagGPSINFO>& fixes, const QString& creator, const QDateTime& utcNow)
{
    QByteArray out;
    out.reserve(400 + static_cast<qsizetype>(fixes.size()) * 200);
    auto line = [&out](int tabs, const QByteArray& text) {
        out += QByteArray(tabs, '\t');
        out += text;
        out += " \r\n";
    };

    // With no fixes all four bounds stay 0.
    double minLat = 0, minLon = 0, maxLat = 0, maxLon = 0;
    if (!fixes.empty()) {
        minLat = maxLat = fixes.front().latitude;
        minLon = maxLon = fixes.front().longitude;
    }
    for (const tagGPSINFO& f : fixes) {
        minLat = std::min(minLat, f.latitude);
        maxLat = std::max(maxLat, f.latitude);
        minLon = std::min(minLon, f.longitude);
        maxLon = std::max(maxLon, f.longitude);
    }

    const QDateTime now = utcNow.toUTC();
    const QDate date = now.date();
    const QTime time = now.time();
    QByteArray year = QByteArray::number(date.year());
    if (year.size() < 4)
        year.prepend(QByteArray(4 - year.size(), ' ')); // "%4d"

    line(0, R"(<?xml version="1.0" encoding="UTF-8"?>)");
    line(0, "<gpx");
    line(1, R"(version="1.0")");
    line(1, "creator=\"" + EscapeAttribute(creator) + '"');
    line(1, R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance")");
    line(1, R"(xmlns="http://www.topografix.com/GPX/1/0")");
    line(1,
        R"(xsi:schemaLocation="http://www.topografix.com/GPX/1/0 http://www.topografix.com/GPX/1/0/gpx.xsd">)");
    line(1,
        "<time>" + year + '-' + Pad(date.month(), 2) + '-' + Pad(date.day(), 2) + 'T' + Pad(time.hour(), 2)
            + ':' + Pad(time.minute(), 2) + ':' + Pad(time.second(), 2) + "Z</time>");
    line(1,
        "<bounds minlat=\"" + Fixed(minLat) + "\" minlon=\"" + Fixed(minLon) + "\" maxlat=\"" + Fixed(maxLat)
            + "\" maxlon=\"" + Fixed(maxLon) + "\"/>");
    line(1, "<trk>");
    line(2, "<trkseg>");
    for (const tagGPSINFO& f : fixes) {
        const SYSTEMTIME& t = f.time;
        line(3, "<trkpt lat=\"" + Fixed(f.latitude) + "\" lon=\"" + Fixed(f.longitude) + "\">");
        // Two-digit years get a "20" prefix; milliseconds are padded to three digits, so 5 becomes
        // "005".
        line(4,
            "<time>20" + Pad(t.wYear, 2) + '-' + Pad(t.wMonth, 2) + '-' + Pad(t.wDay, 2) + 'T'
                + Pad(t.wHour, 2) + ':' + Pad(t.wMinute, 2) + ':' + Pad(t.wSecond, 2) + '.'
                + Pad(t.wMilliseconds, 3) + "Z</time>");
        line(4, "<course>" + Fixed(f.course) + "</course>");
        line(4, "<speed>" + Fixed(MetresPerSecond(f.speedKnots)) + "</speed>");
        line(3, "</trkpt>");
    }
    line(2, "</trkseg>");
    line(1, "</trk>");
    out += "</gpx>";
    return out;
}

int CDataFileParser::WriteGpx(const QString& path, const std::vector<tagGPSINFO>& fixes) const
{
    if (fixes.empty() || path.isEmpty())
        return 0;
    // What would keep the file from being opened for writing gives 0 and touches nothing.
    const QFileInfo target(path);
    // The parent folder must exist and be writable; otherwise the result is 0, not an exception.
    const QFileInfo folder(target.absolutePath());
    if (!folder.isDir() || !folder.isWritable())
        return 0;
    if (target.exists() && (target.isDir() || !target.isWritable()))
        return 0;
    const QByteArray bytes
        = BuildGpx(fixes, CatalogueSettings::GpxCreator(), QDateTime::currentDateTimeUtc());
    // Once the checks pass, a failed write is an exception, not 0.
    const platform::WriteResult result = platform::WriteFileAtomically(path, bytes);
    if (!result.ok)
        throw platform::FileException(platform::FileException::Cause::WriteError, path, result.error);
    return 1;
}

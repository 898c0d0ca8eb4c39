/*
 * Builds the text of dashcam data files and writes whole card folders to disk. Two calendar
 * helpers convert between civil dates and day counts, so that ClockTime::Plus can add milliseconds
 * across day, month and year boundaries. The sentence builders format those times as zero-padded
 * fields, and the GPRMC sentence also gets a checksum. MakeDataFile walks a DataFileSpec second by
 * second, timing each line as an offset from the spec's start. The layout functions fill
 * RecordingSpecs whose stems come from their start times, and WriteCard turns those into
 * placeholder videos and data files.
 */
#include "DataGenerator.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace datagen
{

namespace
{

// Counts days using 400-year eras of 146097 days, with each year starting in March. Traced:
// 1970-01-01 gives 0, and 2000-03-01 gives 11017.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // January and February count as months of the previous year, so the leap day is the last day
    // of its shifted year.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // The day of the year is counted from March 1. (153*mp+2)/5 is the number of days before
    // shifted month mp; for example, April (mp 1) gives 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil: day 0 gives 1970-01-01. The floored era keeps negative day counts
// correct.
void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Subtracts the leap days inside the era before dividing by 365.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // mp 0 to 9 are March to December, and 10 and 11 are January and February. Those last two
    // belong to the next calendar year, which is why the year is raised below.
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// Longer values are kept whole; for example, Pad(123, 2) gives "123".
std::string Pad(int value, int width)
{
    std::string s = std::to_string(value);
    if (static_cast<int>(s.size()) < width)
        s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
    return s;
}

// std::to_chars ignores the locale, so the decimal point is always '.'. A value that does not fit
// in 64 characters comes out as "0".
std::string Fixed(double value, int decimals)
{
    char buffer[64];
    const auto [ptr, ec]
        = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (ec != std::errc())
        return "0";
    return std::string(buffer, ptr);
}

// Decimal degrees as the NMEA ddmm.mmmm form (no sign).
std::string NmeaCoordinate(double degrees)
{
    // Example: 37.5 has whole part 37, which gives 3700 + 0.5*60 = "3730.0000". The sign is
    // dropped here, and the caller writes the hemisphere letter.
    const double a = std::fabs(degrees);
    const double whole = std::floor(a);
    return Fixed(whole * 100 + (a - whole) * 60, 4);
}

std::string WithChecksum(const std::string& body)
{
    unsigned sum = 0;
    // XORs every character after the leading '$' and writes the result as two uppercase hex digits
    // after '*'.
    for (std::size_t i = 1; i < body.size(); ++i)
        sum ^= static_cast<unsigned char>(body[i]);
    static const char hex[] = "0123456789ABCDEF";
    return body + '*' + hex[(sum >> 4) & 15] + hex[sum & 15];
}

} // namespace

ClockTime ClockTime::Plus(std::int64_t ms) const
{
    // Converts to milliseconds from day 0, with the two-digit year taken as 2000 + year, and adds
    // ms.
    std::int64_t total
        = (DaysFromCivil(2000 + year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400
              + hour * 3600 + minute * 60 + second)
            * 1000
        + millisecond + ms;
    // C++ division truncates toward zero, so a negative total leaves rest negative. Moving one day
    // back puts rest in 0 to 86399999. For example, a total of -1 becomes day -1 at 23:59:59.999.
    std::int64_t days = total / 86400000;
    std::int64_t rest = total % 86400000;
    if (rest < 0) {
        rest += 86400000;
        --days;
    }
    ClockTime t;
    std::int64_t y = 0;
    unsigned m = 0, d = 0;
    CivilFromDays(days, y, m, d);
    // The year goes back to the 2000-relative form; a time before 2000 gives a negative year.
    t.year = static_cast<int>(y - 2000);
    t.month = static_cast<int>(m);
    t.day = static_cast<int>(d);
    t.hour = static_cast<int>(rest / 3600000);
    t.minute = static_cast<int>(rest / 60000 % 60);
    t.second = static_cast<int>(rest / 1000 % 60);
    t.millisecond = static_cast<int>(rest % 1000);
    return t;
}

std::string TimeField(const ClockTime& t)
{
    return Pad(t.hour, 2) + Pad(t.minute, 2) + Pad(t.second, 2) + '.' + Pad(t.millisecond, 3);
}
std::string DateYyMmDd(const ClockTime& t)
{
    return Pad(t.year, 2) + Pad(t.month, 2) + Pad(t.day, 2);
}
std::string DateDdMmYy(const ClockTime& t)
{
    return Pad(t.day, 2) + Pad(t.month, 2) + Pad(t.year, 2);
}

std::string SyncTimeSentence(const ClockTime& t)
{
    // Unlike GPRMC, this line gets no checksum and ends with a trailing comma.
    return "$SYNCTIME," + TimeField(t) + ',' + DateYyMmDd(t) + ',';
}

std::string GprmcSentence(
    const ClockTime& t, char status, double latitude, double longitude, double knots, double course)
{
    // The hemisphere letters come from the signs, because NmeaCoordinate drops them. The checksum
    // covers everything from "GPRMC" to the final "A".
    return WithChecksum("$GPRMC," + TimeField(t) + ',' + status + ',' + NmeaCoordinate(latitude) + ','
        + (latitude < 0 ? 'S' : 'N') + ',' + NmeaCoordinate(longitude) + ',' + (longitude < 0 ? 'W' : 'E')
        + ',' + Fixed(knots, 1) + ',' + Fixed(course, 1) + ',' + DateDdMmYy(t) + ",,,A");
}

std::string AcceleratorSentence(const ClockTime& t, double x, double y, double z)
{
    return "$ACCELERATOR," + TimeField(t) + ',' + DateYyMmDd(t) + ',' + Fixed(x, 2) + ',' + Fixed(y, 2) + ','
        + Fixed(z, 2) + ',';
}

std::string MakeDataFile(const DataFileSpec& spec)
{
    std::string out;
    // The reserve estimates about 80 characters per fix line and 52 per sample line. It only sets
    // capacity, so a wrong estimate does not change the output.
    out.reserve(
        static_cast<std::size_t>(spec.seconds) * (80 * spec.fixesPerSecond + 52 * spec.samplesPerSecond)
        + 64);
    out += SyncTimeSentence(spec.start);
    out += "\r\n";
    double latitude = spec.latitude;
    double longitude = spec.longitude;
    for (int s = 0; s < spec.seconds; ++s) {
        for (int f = 0; f < spec.fixesPerSecond; ++f) {
            // Spreads fixes evenly inside the second; with 4 per second, fix 1 lands at 250 ms. A
            // rate of 0 skips the loop, so the division never runs.
            const std::int64_t ms = s * 1000LL + f * 1000LL / spec.fixesPerSecond;
            const double step = static_cast<double>(ms) / 1000.0;
            // Without a turn, each fix is placed from the start by elapsed time, 0.0001 degrees
            // per second on both axes. A fix at 2.5 s therefore sits 0.00025 further north and
            // east. With a turn, each fix adds one 0.0001-degree step, whatever time separates the
            // fixes.
            if (spec.turnPerSecond == 0.0) {
                latitude = spec.latitude + step * 0.0001;
                longitude = spec.longitude + step * 0.0001;
            } else {
                // Move along the current course, which turns a little every second.
                const double course = spec.course + spec.turnPerSecond * step;
                const double rad = course * 3.14159265358979323846 / 180.0;
                latitude += 0.0001 * std::cos(rad);
                longitude += 0.0001 * std::sin(rad);
            }
            double course = spec.course + spec.turnPerSecond * step;
            // Wraps the course into [0, 360); for example, -20 becomes 340.
            course -= 360.0 * std::floor(course / 360.0);
            out += GprmcSentence(
                spec.start.Plus(ms), spec.status, latitude, longitude, spec.speedKnots, course);
            out += "\r\n";
        }
        for (int a = 0; a < spec.samplesPerSecond; ++a) {
            const std::int64_t ms = s * 1000LL + a * 1000LL / spec.samplesPerSecond;
            const double phase = static_cast<double>(ms) / 1000.0;
            double x = 0.01 * std::sin(phase);
            double y = -0.98 + 0.02 * std::cos(phase);
            double z = 0.12;
            // impactSecond -1 never matches, since s starts at 0.
            if (s == spec.impactSecond) {
                // A short jolt that dies away within the second.
                const double decay = std::exp(-static_cast<double>(a) * 6.0 / spec.samplesPerSecond);
                x += 1.6 * decay * (a % 2 == 0 ? 1.0 : -0.6);
                y += 0.9 * decay;
                z -= 0.7 * decay;
            }
            out += AcceleratorSentence(spec.start.Plus(ms), x, y, z);
            out += "\r\n";
        }
    }
    return out;
}

std::string RecorderStem(const ClockTime& t, char kindLetter)
{
    // Example: the default ClockTime with 'N' gives "20120123_131415N". The "20" prefix assumes a
    // two-digit year.
    return "20" + Pad(t.year, 2) + Pad(t.month, 2) + Pad(t.day, 2) + '_' + Pad(t.hour, 2) + Pad(t.minute, 2)
        + Pad(t.second, 2) + kindLetter;
}

std::vector<RecordingSpec> MakeCardLayout(int count, int seconds)
{
    struct Slot {
        const char* folder;
        char letter;
    };
    // The eight slots repeat by index, so kinds and letters cycle every eight recordings.
    static const Slot slots[] = { { "NORMAL", 'N' }, { "NORMAL", 'N' }, { "NORMAL", 'N' }, { "EVENT", 'E' },
        { "EVENT", 'F' }, { "PARKING", 'M' }, { "PARKING", 'S' }, { "NORMAL", 'A' } };
    std::vector<RecordingSpec> out;
    out.reserve(static_cast<std::size_t>(count));
    const ClockTime base;
    for (int i = 0; i < count; ++i) {
        const Slot& slot = slots[i % 8];
        RecordingSpec r;
        r.folder = slot.folder;
        // Starts are a minute apart from the default ClockTime, which gives each recording a
        // distinct stem.
        r.data.start = base.Plus(i * 60000LL);
        r.data.seconds = seconds;
        r.stem = RecorderStem(r.data.start, slot.letter);
        // Recordings 4, 9, 14 and so on are written as mp4.
        r.extension = i % 5 == 4 ? "mp4" : "avi";
        out.push_back(r);
    }
    return out;
}

std::vector<RecordingSpec> MakeDemoCardLayout(int seconds)
{
    struct Slot {
        const char* folder;
        char letter;
        bool impact;
        const char* extension;
        double turn;
    };
    static const Slot slots[] = { { "NORMAL", 'N', false, "avi", 6.0 }, { "NORMAL", 'N', false, "mp4", -4.0 },
        { "EVENT", 'E', true, "avi", 0.0 }, { "EVENT", 'F', true, "mp4", 9.0 },
        { "PARKING", 'M', false, "avi", 0.0 }, { "NORMAL", 'A', false, "avi", 3.0 } };
    std::vector<RecordingSpec> out;
    ClockTime start;
    start.year = 26;
    start.month = 12;
    start.day = 4;
    start.hour = 8;
    start.minute = 30;
    for (std::size_t i = 0; i < std::size(slots); ++i) {
        const Slot& slot = slots[i];
        RecordingSpec r;
        r.folder = slot.folder;
        // The recordings start three minutes apart, and each one is placed 0.004/0.003 degrees
        // further and driven faster.
        r.data.start = start.Plus(static_cast<std::int64_t>(i) * 180000LL);
        r.data.seconds = seconds;
        r.data.latitude = 37.5665 + 0.004 * static_cast<double>(i);
        r.data.longitude = 126.9780 + 0.003 * static_cast<double>(i);
        r.data.speedKnots = 18.0 + 3.0 * static_cast<double>(i);
        r.data.course = 40.0 * static_cast<double>(i);
        r.data.turnPerSecond = slot.turn;
        // The impact falls mid-recording; for example, 8 seconds gives second 4.
        r.data.impactSecond = slot.impact ? seconds / 2 : -1;
        r.stem = RecorderStem(r.data.start, slot.letter);
        r.extension = slot.extension;
        out.push_back(r);
    }
    return out;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    // Parent folders are created first. A failed open also leaves the stream failed, so the check
    // after write covers both failures.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::filesystem::path> WriteCard(
    const std::filesystem::path& root, const std::vector<RecordingSpec>& recordings)
{
    std::vector<std::filesystem::path> dataFiles;
    std::filesystem::create_directories(root);
    for (const RecordingSpec& r : recordings) {
        // An empty folder puts the files directly in root.
        const std::filesystem::path folder = r.folder.empty() ? root : root / r.folder;
        // A placeholder with the container's magic, enough for anything that only lists files.
        const std::string video = r.extension == "mp4" || r.extension == "MP4"
            ? std::string("\0\0\0\x18"
                          "ftypisom\0\0\0\0isommp41",
                24)
            : std::string("RIFF\x04\0\0\0AVI LIST", 16);
        WriteFile(folder / (r.stem + '.' + r.extension), video);
        if (r.withData) {
            // The data file shares the video's stem and sits in dataFolder under the video's
            // folder. Only these paths are returned, so recordings without data add nothing.
            const std::filesystem::path data = folder / r.dataFolder / (r.stem + '.' + r.dataExtension);
            WriteFile(data, MakeDataFile(r.data));
            dataFiles.push_back(data);
        }
    }
    return dataFiles;
}

} // namespace datagen

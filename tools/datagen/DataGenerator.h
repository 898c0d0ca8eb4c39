#pragma once
// Makes what a dashcam writes to its card, for tests and benchmarks: data files with a
// "$SYNCTIME" line followed by "$GPRMC" and "$ACCELERATOR" sentences (CR LF), and folders of
// videos (small placeholder files; nothing decodes them) with their data files in a "data"
// sub-folder. Plain C++, no locale dependence.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace datagen
{

// A wall-clock time as the recorder writes it (two-digit year).
struct ClockTime {
    int year = 12; // 2000 + year
    int month = 1;
    int day = 23;
    int hour = 13;
    int minute = 14;
    int second = 15;
    int millisecond = 0;

    // The same time moved by `ms` milliseconds (calendar arithmetic, no time zone).
    ClockTime Plus(std::int64_t ms) const;
};

struct DataFileSpec {
    ClockTime start;
    int seconds = 60;
    int fixesPerSecond = 1;
    int samplesPerSecond = 10;
    double latitude = 37.5; // decimal degrees of the first fix
    double longitude = 127.0;
    double speedKnots = 10.5;
    double course = 123.9;
    char status = 'A';
    // A jolt of the G-sensor (an impact) at this second, or -1 for a quiet drive.
    int impactSecond = -1;
    // Degrees the course turns per second, so that the track curves.
    double turnPerSecond = 0.0;
};

// hhmmss.fff, yymmdd and ddmmyy as the sentences write them.
std::string TimeField(const ClockTime& t);
std::string DateYyMmDd(const ClockTime& t);
std::string DateDdMmYy(const ClockTime& t);

// The sentences (without line ends).
std::string SyncTimeSentence(const ClockTime& t);
std::string GprmcSentence(
    const ClockTime& t, char status, double latitude, double longitude, double knots, double course);
std::string AcceleratorSentence(const ClockTime& t, double x, double y, double z);

// A whole data file: the sync line, then for each second its fixes and samples, CR LF after
// every line.
std::string MakeDataFile(const DataFileSpec& spec);

struct RecordingSpec {
    std::string folder; // relative to the card root ("" = the root)
    std::string stem; // e.g. "20120123_131415N"
    std::string extension = "avi";
    bool withData = true;
    std::string dataFolder = "data"; // name of the data sub-folder (case may differ on a card)
    std::string dataExtension = "dat";
    DataFileSpec data;
};

// "20120123_131415" + kind letter, from a start time.
std::string RecorderStem(const ClockTime& t, char kindLetter);

// `count` recordings spread over the folders a recorder uses (NORMAL, EVENT, PARKING), a minute
// apart, every one with a data file of `seconds` seconds.
std::vector<RecordingSpec> MakeCardLayout(int count, int seconds = 60);

// Writes the videos (placeholders) and data files under `root`; returns the data files written.
std::vector<std::filesystem::path> WriteCard(
    const std::filesystem::path& root, const std::vector<RecordingSpec>& recordings);

void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// A small card to look at: a handful of recordings of different kinds, some minutes apart, with
// tracks that move and curve and, for the event recordings, an impact in the G-sensor curves.
std::vector<RecordingSpec> MakeDemoCardLayout(int seconds);

} // namespace datagen

/*
 * Tests CQuorvelDoc's catalogue. SetFolder and ReloadRecordings walk a folder tree for videos,
 * pair each with a data file in a sibling data folder, read that file and sort the rows by start
 * time. Throughout, the path, data path and info arrays stay aligned. The sort is checked against
 * a plain exchange sort that starts from the file system's listing order, which is why helpers
 * re-read directories with readdir and lstat. Other tests cover progress reports, links and fifos,
 * files changing mid-scan, unreadable names and oversized data files gathered into one
 * CatalogueScanError, current-recording state, GPX export, the map host setting and row swaps.
 */
#include "catalogue/QuorvelDoc.h"
#include "catalogue/CatalogueScanError.h"
#include "platform/FileException.h"
#include "platform/OleException.h"

#include "DataGenerator.h"
#include "testing/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

using datagen::ClockTime;

// One data file's content: a sync time, one valid fix and one accelerator sample, each ended by CR
// LF, so a loaded record holds exactly one fix.
std::string DataFor(const ClockTime& t)
{
    return datagen::SyncTimeSentence(t) + "\r\n" + datagen::GprmcSentence(t, 'A', 37.5, 127.0, 10, 90)
        + "\r\n" + datagen::AcceleratorSentence(t, 0.1, 0.2, 0.3) + "\r\n";
}

// Seconds are zeroed, so start times differ only by the given hour, minute and month; other fields
// keep ClockTime's defaults.
ClockTime At(int hour, int minute, int month = 1)
{
    ClockTime t;
    t.month = month;
    t.hour = hour;
    t.minute = minute;
    t.second = 0;
    return t;
}

// The regular files of `folder` whose names end in `suffix` (any case), in the order the file
// system returns them: the order in which the catalogue meets them.
QStringList ListingOrder(const QString& folder, const QString& suffix = QStringLiteral(".avi"))
{
    QStringList names;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    // lstat does not follow links, so symbolic links and fifos fail S_ISREG and are left out, just
    // as the catalogue leaves them out.
    while (const dirent* e = ::readdir(dir)) {
        const QString name = QFile::decodeName(e->d_name);
        struct stat st {
        };
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
        if (name.endsWith(suffix, Qt::CaseInsensitive) && ::lstat(path.constData(), &st) == 0
            && S_ISREG(st.st_mode))
            names << name;
    }
    ::closedir(dir);
    return names;
}

// Every real folder under `folder`, depth first, each before its sub-folders, sub-folders in the
// order the file system returns them.
void FolderTree(const QString& folder, QStringList& out)
{
    // The folder is added before its children, giving pre-order; if it cannot be opened it is
    // still listed, only without sub-folders.
    out << folder;
    QStringList children;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return;
    while (const dirent* e = ::readdir(dir)) {
        const QString name = QFile::decodeName(e->d_name);
        struct stat st {
        };
        const QString path = folder + QLatin1Char('/') + name;
        if (name != QLatin1String(".") && name != QLatin1String("..")
            && ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode))
            children << path;
    }
    ::closedir(dir);
    // Recursion waits until after closedir, so only one directory handle is open at a time.
    for (const QString& child : children)
        FolderTree(child, out);
}

// A video `depth` folders down a chain d/d/...: one video per folder, so the catalogue meets
// chained videos in order of depth whatever order the file system lists entries in.
QString Chained(int depth, const QString& name)
{
    // For depth 2 and "r2.avi" this gives "d/d/r2.avi".
    return QStringLiteral("d/").repeated(depth) + name;
}

class RecordingProgress : public platform::ProgressSink
{
public:
    // Records every value in call order; the optional hook then runs, letting a test change the
    // folder at a chosen point of the scan.
    void SetProgress(int percent) override
    {
        values.push_back(percent);
        if (onProgress)
            onProgress(percent);
    }
    std::vector<int> values;
    std::function<void(int)> onProgress;
};

class QuorvelDocTest : public ::testing::Test
{
protected:
    // A video (placeholder) and, when `data` is given, its data file in <folder>/data.
    void AddRecording(const QString& relativeVideo, const std::optional<std::string>& data = std::nullopt,
        const QString& dataFolder = QStringLiteral("data"), const QString& dataName = {})
    {
        const QFileInfo video(m_dir.filePath(relativeVideo));
        datagen::WriteFile(video.filePath().toStdString(), "placeholder");
        if (data) {
            // By default the data name is the video's complete base name plus ".dat", so "a.avi"
            // pairs with "data/a.dat".
            const QString name
                = dataName.isEmpty() ? video.completeBaseName() + QStringLiteral(".dat") : dataName;
            datagen::WriteFile(
                (video.path() + QLatin1Char('/') + dataFolder + QLatin1Char('/') + name).toStdString(),
                *data);
        }
    }
    QStringList Reload()
    {
        // The sink is attached before every reload, so each call's reports reach m_progress.
        m_doc.SetFolder(m_dir.path());
        m_doc.SetProgressSink(&m_progress);
        m_doc.ReloadRecordings();
        return Relative(m_doc.GetPathArray());
    }
    QStringList Relative(const QStringList& paths) const
    {
        QStringList out;
        for (const QString& p : paths)
            out << (p.isEmpty() ? QString() : QDir(m_dir.path()).relativeFilePath(p));
        return out;
    }
    void ExpectConsistent() const
    {
        // There is one info entry per path; a row with no data path must be unloaded.
        EXPECT_EQ(m_doc.GetPathArray().size(), static_cast<qsizetype>(m_doc.GetInfoArray().size()));
        for (int i = 0; i < m_doc.GetPathArray().size(); ++i) {
            const QString data = m_doc.GetDataPath(i);
            if (data.isEmpty()) {
                EXPECT_EQ(m_doc.GetInfo(i).loaded, 0);
            }
        }
        // One past the last row yields an empty path, not an error.
        EXPECT_EQ(m_doc.GetDataPath(static_cast<int>(m_doc.GetInfoArray().size())), QString());
    }

    // Writes bytes to a file named by raw bytes under the folder (names need not be UTF-8).
    void WriteRaw(const QByteArray& relative, const std::string& bytes)
    {
        // Joining the encoded folder with raw bytes lets names that are not UTF-8 reach the file
        // system unchanged.
        const QByteArray path = QFile::encodeName(m_dir.path()) + '/' + relative;
        datagen::WriteFile(std::filesystem::path(path.toStdString()), bytes);
        m_rawFiles.push_back(path);
    }
    void TearDown() override
    {
        // QTemporaryDir removes by decoded names, which miss these.
        for (const QByteArray& path : m_rawFiles)
            ::unlink(path.constData());
    }

    // Declared first, so the zone is set before the document is built and restored only after it
    // is destroyed.
    ScopedTz m_tz { "UTC" };
    QTemporaryDir m_dir;
    std::vector<QByteArray> m_rawFiles;
    CQuorvelDoc m_doc;
    RecordingProgress m_progress;
};

TEST_F(QuorvelDocTest, PairsVideosWithTheirDataFiles)
{
    AddRecording("a.avi", DataFor(At(10, 0)));
    AddRecording("b.mp4");
    // a has data and sorts ahead of the unloaded b.mp4.
    EXPECT_EQ(Reload(), (QStringList { "a.avi", "b.mp4" }));
    ExpectConsistent();
    EXPECT_EQ(
        Relative({ m_doc.GetDataPath(0), m_doc.GetDataPath(1) }), (QStringList { "data/a.dat", QString() }));
    EXPECT_EQ(m_doc.GetInfo(0).loaded, 1);
    EXPECT_EQ(m_doc.GetInfo(0).fixes.size(), 1u);
    // A video without data keeps a reset record: loaded 0, kind -1.
    EXPECT_EQ(m_doc.GetInfo(1).loaded, 0);
    EXPECT_EQ(m_doc.GetInfo(1).kind, -1);
}

TEST_F(QuorvelDocTest, FindsVideosAtAnyDepthAndDataFilesInAnyCase)
{
    // Data folders and data file names match in any case: "DATA/x1.dat" serves "X1.AVI".
    AddRecording("sub/deeper/X1.AVI", DataFor(At(10, 3)), "DATA", "x1.dat");
    AddRecording("PARKING/20120123_131415S.Mp4", DataFor(At(10, 2)), "Data", "20120123_131415S.DAT");
    AddRecording("data/stray.avi", DataFor(At(10, 1))); // a data folder is walked too
    AddRecording("EVENT/20120123_101010E.avi", DataFor(At(10, 0)));
    AddRecording("NORMAL/nodata.avi", std::nullopt);
    datagen::WriteFile(m_dir.filePath("NORMAL/readme.txt").toStdString(), "x");
    const QStringList paths = Reload();
    // Ordered by start time, 10:00 to 10:03, with the recording without data last.
    EXPECT_EQ(paths,
        (QStringList { "EVENT/20120123_101010E.avi", "data/stray.avi", "PARKING/20120123_131415S.Mp4",
            "sub/deeper/X1.AVI", "NORMAL/nodata.avi" }));
    ExpectConsistent();
    EXPECT_EQ(Relative({ m_doc.GetDataPath(2), m_doc.GetDataPath(3) }),
        (QStringList { "PARKING/Data/20120123_131415S.DAT", "sub/deeper/DATA/x1.dat" }));
    // The EVENT and PARKING recordings get different kinds: 1 and 4.
    EXPECT_EQ(m_doc.GetInfo(0).kind, 1);
    EXPECT_EQ(m_doc.GetInfo(2).kind, 4);
}

TEST_F(QuorvelDocTest, SortOrderOfEqualAndUnloadedRecords)
{
    struct Case {
        const char* name;
        std::vector<std::optional<ClockTime>> starts; // r0, r1, ... in listing order; nullopt = no data
        QStringList expected;
    };
    // Each video sits one folder deeper than the one before, so the listing order is r0, r1, r2.
    // In the first case, i=0 compares r0 with r1 (equal, no swap) and then with r2 (9:00 is
    // earlier, swap), giving r2, r1, r0. At i=1, r1 and r0 are equal, so the equal pair ends up
    // reversed.
    const Case cases[] = {
        { "equal starts end up reversed behind an earlier one", { At(10, 0), At(10, 0), At(9, 0) },
            { "r2.avi", "r1.avi", "r0.avi" } },
        { "unloaded records", { std::nullopt, std::nullopt, At(10, 0) }, { "r2.avi", "r1.avi", "r0.avi" } },
        { "ascending", { At(11, 0), At(9, 0), std::nullopt, At(10, 0) },
            { "r1.avi", "r3.avi", "r0.avi", "r2.avi" } },
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        for (std::size_t i = 0; i < c.starts.size(); ++i) {
            const QString stem = QStringLiteral("r%1").arg(i);
            const int depth = static_cast<int>(i);
            datagen::WriteFile(
                dir.filePath(Chained(depth, stem + QStringLiteral(".avi"))).toStdString(), "v");
            if (c.starts[i])
                datagen::WriteFile(
                    dir.filePath(Chained(depth, QStringLiteral("data/") + stem + QStringLiteral(".dat")))
                        .toStdString(),
                    DataFor(*c.starts[i]));
        }
        CQuorvelDoc doc;
        doc.SetFolder(dir.path());
        doc.ReloadRecordings();
        QStringList names;
        for (const QString& p : doc.GetPathArray())
            names << QFileInfo(p).fileName();
        EXPECT_EQ(names, c.expected) << c.name;
    }
}

// The plain exchange sort, swapping whole records at every step: the oracle.
QStringList ReferenceOrder(std::vector<std::pair<QString, std::optional<std::int64_t>>> records)
{
    // Each position i is swapped with every later record that must come before it, so records with
    // equal keys can change order: the sort is not stable.
    for (std::size_t i = 0; i < records.size(); ++i) {
        for (std::size_t j = i + 1; j < records.size(); ++j) {
            const auto& a = records[i].second;
            const auto& b = records[j].second;
            // A loaded record yields only to a later one with a strictly smaller key; an unloaded
            // record yields to any later loaded one; two unloaded records never swap.
            const bool swap = a ? (b && *b < *a) : b.has_value();
            if (swap)
                std::swap(records[i], records[j]);
        }
    }
    QStringList names;
    for (const auto& r : records)
        names << r.first;
    return names;
}

TEST_F(QuorvelDocTest, SortMatchesTheExchangeSortOnRandomCatalogues)
{
    // A fixed seed builds the same catalogues on every run.
    std::mt19937 random(1234);
    for (int round = 0; round < 5; ++round) {
        QTemporaryDir dir;
        std::vector<std::pair<QString, std::optional<std::int64_t>>> records;
        for (int i = 0; i < 40; ++i) {
            const QString name = QStringLiteral("r%1.avi").arg(i, 2, 10, QLatin1Char('0'));
            datagen::WriteFile(dir.filePath(name).toStdString(), "v");
            std::optional<std::int64_t> key;
            // About seven records in ten get a data file.
            if (random() % 10 >= 3) {
                // Only four minutes and two millisecond values are used, so equal keys are
                // frequent and the unstable reordering is exercised.
                ClockTime t = At(10, static_cast<int>(random() % 4));
                t.millisecond = static_cast<int>(random() % 2) * 500;
                datagen::WriteFile(
                    dir.filePath(QStringLiteral("data/r%1.dat").arg(i, 2, 10, QLatin1Char('0')))
                        .toStdString(),
                    DataFor(t));
                // The hour is the same for all, so minute and milliseconds alone order the keys:
                // minute 2 and 500 ms give 120500.
                key = t.minute * 60000 + t.millisecond;
            }
            records.emplace_back(name, key);
        }
        CQuorvelDoc doc;
        doc.SetFolder(dir.path());
        doc.ReloadRecordings();
        QStringList names;
        for (int i = 0; i < doc.GetPathArray().size(); ++i) {
            names << QFileInfo(doc.GetPathArray()[i]).fileName();
            // Records, media and data paths moved together.
            if (doc.GetInfo(i).loaded) {
                EXPECT_EQ(QFileInfo(doc.GetDataPath(i)).completeBaseName(),
                    QFileInfo(doc.GetPathArray()[i]).completeBaseName());
            }
        }
        // The exchange sort starts from the order in which the folder was listed.
        std::vector<std::pair<QString, std::optional<std::int64_t>>> listed;
        // The catalogue starts from the folder's readdir order, not from the numbering.
        for (const QString& name : ListingOrder(dir.path())) {
            const auto it = std::find_if(
                records.begin(), records.end(), [&](const auto& r) { return r.first == name; });
            ASSERT_NE(it, records.end()) << name.toStdString();
            listed.push_back(*it);
        }
        ASSERT_EQ(listed.size(), records.size());
        EXPECT_EQ(names, ReferenceOrder(listed)) << "round " << round;
    }
}

TEST_F(QuorvelDocTest, ImpossibleSyncTimeEndsTheSortWhereItIs)
{
    AddRecording(Chained(0, "a.avi"), DataFor(At(10, 0)));
    AddRecording(Chained(1, "b.avi"), DataFor(At(9, 0)));
    // Month 13 gives no valid start time, so needing it for a comparison throws.
    AddRecording(Chained(2, "c.avi"), DataFor(At(8, 0, 13))); // month 13
    AddRecording(Chained(3, "d.avi"), DataFor(At(7, 0)));
    m_doc.SetFolder(m_dir.path());
    try {
        // a and b swap at i=0, j=1; comparing b with c at j=2 needs c's time and throws, leaving
        // b, a, c, d.
        m_doc.ReloadRecordings();
        ADD_FAILURE() << "no exception";
    } catch (const platform::OleException& e) {
        EXPECT_EQ(e.GetCode(), E_FAIL);
    }
    // a and b were exchanged before c's start time was needed.
    EXPECT_EQ(Relative(m_doc.GetPathArray()),
        (QStringList { Chained(1, "b.avi"), Chained(0, "a.avi"), Chained(2, "c.avi"), Chained(3, "d.avi") }));
    ExpectConsistent();
    EXPECT_EQ(QFileInfo(m_doc.GetDataPath(0)).fileName(), "b.dat");
    // b's record moved along with its path: its sync hour is 9.
    EXPECT_EQ(m_doc.GetInfo(0).syncTime.wHour, 9);

    // A bad record that never needs comparing raises nothing.
    QTemporaryDir alone;
    // A single record is never compared, so its bad time is never needed.
    datagen::WriteFile(alone.filePath("x.avi").toStdString(), "v");
    datagen::WriteFile(alone.filePath("data/x.dat").toStdString(), DataFor(At(8, 0, 13)));
    CQuorvelDoc doc;
    doc.SetFolder(alone.path());
    EXPECT_NO_THROW(doc.ReloadRecordings());
    EXPECT_EQ(doc.GetPathArray().size(), 1);
}

TEST_F(QuorvelDocTest, ProgressValues)
{
    Reload(); // empty folder
    // An empty folder still yields four reports, all at 10.
    EXPECT_EQ(m_progress.values, (std::vector<int> { 10, 10, 10, 10 }));

    m_progress.values.clear();
    AddRecording("x.avi");
    AddRecording("A/y.avi");
    AddRecording("A/z.avi");
    QDir().mkpath(m_dir.filePath("B"));
    Reload();
    // Folders: root, A, B (n = 3); three videos.
    EXPECT_EQ(m_progress.values, (std::vector<int> { 10, 10, 16, 23, 30, 43, 56, 10, 10, 16, 23 }));
}

TEST_F(QuorvelDocTest, FilesAppearingBetweenThePassesKeepTheBarBelow70)
{
    AddRecording("first.avi");
    int calls = 0;
    m_progress.onProgress = [&](int) {
        // The count of the *.avi pass is done after its second report; more videos arrive.
        if (++calls == 2)
            for (int i = 0; i < 5; ++i)
                AddRecording(QStringLiteral("late%1.avi").arg(i));
    };
    EXPECT_EQ(Reload().size(), 6);
    for (const int v : m_progress.values)
        EXPECT_LE(v, 69);

    // Nothing counted at all, then videos: no division by zero.
    QTemporaryDir empty;
    CQuorvelDoc doc;
    RecordingProgress progress;
    int n = 0;
    // The folder counts zero videos and then one appears; with no count to divide by, the scan
    // still reports and finds it.
    progress.onProgress = [&](int) {
        if (++n == 2)
            datagen::WriteFile(empty.filePath("new.avi").toStdString(), "v");
    };
    doc.SetFolder(empty.path());
    doc.SetProgressSink(&progress);
    doc.ReloadRecordings();
    EXPECT_EQ(doc.GetPathArray().size(), 1);
    EXPECT_EQ(progress.values, (std::vector<int> { 10, 10, 30, 10, 10 }));
}

TEST_F(QuorvelDocTest, NoLinksNoFifosNoLoops)
{
    AddRecording("real.avi", DataFor(At(10, 0)));
    AddRecording("g.avi");
    AddRecording("h.avi");
    const QByteArray root = QFile::encodeName(m_dir.path());
    // A link looping to the root, a linked video, a fifo video, a fifo data file and a linked data
    // file: none may be taken.
    ASSERT_EQ(::symlink(".", (root + "/loop").constData()), 0);
    ASSERT_EQ(::symlink((root + "/real.avi").constData(), (root + "/link.avi").constData()), 0);
    ASSERT_EQ(::mkfifo((root + "/fifo.avi").constData(), 0600), 0);
    ASSERT_EQ(::mkfifo((root + "/data/g.dat").constData(), 0600), 0);
    ASSERT_EQ(::symlink((root + "/data/real.dat").constData(), (root + "/data/h.dat").constData()), 0);
    // Only the three regular videos; the loaded one moves to the front and the unloaded two end
    // up as the exchange sort leaves them.
    std::vector<std::pair<QString, std::optional<std::int64_t>>> listed;
    // Only real.avi has a key; the other two are unloaded, so only the exchange sort's starting
    // order decides their places.
    for (const QString& name : ListingOrder(m_dir.path()))
        listed.emplace_back(
            name, name == QLatin1String("real.avi") ? std::optional<std::int64_t>(0) : std::nullopt);
    ASSERT_EQ(listed.size(), 3u);
    const QStringList expected = ReferenceOrder(listed);
    ASSERT_EQ(expected.first(), "real.avi");
    EXPECT_EQ(Reload(), expected);
    // Neither g's fifo nor h's link is accepted as a data file, so both rows have no data path.
    EXPECT_EQ(m_doc.GetDataPath(1), QString());
    EXPECT_EQ(m_doc.GetDataPath(2), QString());
    ExpectConsistent();

    QStringList folders;
    m_doc.CollectFolders(m_dir.path(), folders);
    // The "loop" link is not walked; only the root and its data folder count as folders.
    EXPECT_EQ(Relative(folders), (QStringList { ".", "data" }));
}

TEST_F(QuorvelDocTest, DataFileFailingDuringTheScanIsListedAndToldOnceAtTheEnd)
{
    AddRecording("a.avi", DataFor(At(10, 0)));
    AddRecording("b.avi", DataFor(At(9, 0)));
    AddRecording("c.avi", DataFor(At(8, 0)));
    AddRecording("d.mp4", DataFor(At(7, 0)));
    // Only the three .avi files count here; d.mp4 is matched by a different suffix.
    const QStringList listed = ListingOrder(m_dir.path());
    ASSERT_EQ(listed.size(), 3);
    const QString second = listed[1];
    const QString secondData = m_dir.filePath("data/" + QFileInfo(second).completeBaseName() + ".dat");
    // After the data folder has been indexed, the second video's data file turns into something
    // that cannot be read just before it is read.
    m_progress.onProgress = [&](int value) {
        // The file is replaced by a fifo under the same name, so it is still indexed but can no
        // longer be read as a regular file.
        if (value == 43) {
            const QByteArray path = QFile::encodeName(secondData);
            ASSERT_EQ(::unlink(path.constData()), 0);
            ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
        }
    };
    try {
        Reload();
        ADD_FAILURE() << "no report";
    } catch (const CatalogueScanError& e) {
        ASSERT_EQ(e.Problems().size(), 1);
        EXPECT_TRUE(e.Problems()[0].startsWith(secondData)) << e.Problems()[0].toStdString();
        // With a single problem, the message is that problem alone.
        EXPECT_EQ(e.GetErrorMessage(), e.Problems()[0]);
    }
    // Every recording is there, sorted, the unreadable one last with a reset record and its data
    // file still named (copy and delete take it along).
    QStringList loaded { "d.mp4", "c.avi", "b.avi", "a.avi" };
    loaded.removeOne(second);
    EXPECT_EQ(Relative(m_doc.GetPathArray()), loaded + QStringList { second });
    ExpectConsistent();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_doc.GetInfo(i).loaded, 1) << i;
    const tagDATAFILEINFO bad = m_doc.GetInfo(3);
    EXPECT_EQ(bad.loaded, 0);
    EXPECT_EQ(bad.kind, -1);
    EXPECT_TRUE(bad.fixes.empty());
    EXPECT_TRUE(bad.samples.empty());
    EXPECT_EQ(m_doc.GetDataPath(3), secondData);
}

TEST_F(QuorvelDocTest, NamesThatAreNotUtf8NeverStopTheScan)
{
    // The second recording's video and data file are named with bytes that are no UTF-8: their
    // names decode with replacement characters, so the data file cannot be read under the decoded
    // name and its recording is one whose data could not be read; the report says that the name
    // cannot be read (the file is there). A name that is valid UTF-8 and holds the replacement
    // character itself is an ordinary name.
    AddRecording("a.avi", DataFor(At(10, 0)));
    WriteRaw("b\xFF\xFE.avi", "placeholder");
    WriteRaw("data/b\xFF\xFE.dat", DataFor(At(9, 30)));
    AddRecording("c.avi", DataFor(At(8, 0)));
    AddRecording("d.mp4", DataFor(At(7, 0)));
    AddRecording("e.mp4");
    AddRecording(QStringLiteral(u"f\uFFFD.avi"), DataFor(At(6, 0)));
    QStringList problems;
    try {
        Reload();
    } catch (const CatalogueScanError& e) {
        problems = e.Problems();
    }
    // Each invalid byte decodes to one replacement character.
    const QString bad = QStringLiteral(u"b\uFFFD\uFFFD.avi");
    const QStringList paths = Relative(m_doc.GetPathArray());
    ASSERT_EQ(paths.size(), 6) << paths.join(' ').toStdString();
    EXPECT_EQ(paths.mid(0, 4), (QStringList { QStringLiteral(u"f\uFFFD.avi"), "d.mp4", "c.avi", "a.avi" }));
    // The undecodable recording and e.mp4 are both unloaded; their relative order is left open, so
    // only the set is compared.
    EXPECT_EQ(QSet<QString>(paths.begin() + 4, paths.end()), (QSet<QString> { bad, "e.mp4" }));
    ExpectConsistent();
    const int badRow = static_cast<int>(paths.indexOf(bad));
    EXPECT_EQ(m_doc.GetInfo(badRow).loaded, 0);
    EXPECT_EQ(m_doc.GetInfo(badRow).kind, -1);
    EXPECT_EQ(m_doc.GetInfo(0).loaded, 1);
    // The single problem is a fixed three-line message holding the decoded data path.
    EXPECT_EQ(problems,
        (QStringList { QStringLiteral(u"데이터 파일명\n%1\n파일 이름을 읽을 수 없습니다.")
                           .arg(m_dir.filePath(QStringLiteral(u"data/b\uFFFD\uFFFD.dat"))) }));
}

TEST_F(QuorvelDocTest, DataFileFarLargerThanAnyRecordingsIsRefusedAsDamaged)
{
    AddRecording("a.avi", DataFor(At(10, 0)));
    AddRecording("huge.avi", DataFor(At(9, 0)));
    AddRecording("edge.avi", DataFor(At(8, 0)));
    // Both grown with zeros after their last line (a sparse file costs nothing to make): one to
    // exactly the bound, which is still read, one a byte past it, which is not read at all.
    const auto grow = [&](const char* name, std::int64_t size) {
        // truncate extends the file with zeros without writing them.
        ASSERT_EQ(::truncate(QFile::encodeName(m_dir.filePath(name)).constData(), size), 0);
    };
    grow("data/edge.dat", CDataFileParser::kMaxDataFileBytes);
    grow("data/huge.dat", CDataFileParser::kMaxDataFileBytes + 1);
    QStringList problems;
    try {
        Reload();
    } catch (const CatalogueScanError& e) {
        problems = e.Problems();
    }
    // edge (8:00) is read and sorts first; huge is refused and sits last, unloaded.
    EXPECT_EQ(Relative(m_doc.GetPathArray()), (QStringList { "edge.avi", "a.avi", "huge.avi" }));
    ExpectConsistent();
    EXPECT_EQ(m_doc.GetInfo(0).loaded, 1);
    EXPECT_EQ(m_doc.GetInfo(0).fixes.size(), 1u);
    EXPECT_EQ(m_doc.GetInfo(2).loaded, 0);
    EXPECT_EQ(m_doc.GetInfo(2).kind, -1);
    EXPECT_EQ(problems,
        (QStringList { QStringLiteral(u"데이터 파일명\n%1\n파일 크기가 비정상적으로 커서 손상된 파일로 보고 "
                                      u"읽지 않았습니다.")
                           .arg(m_dir.filePath("data/huge.dat")) }));
}

TEST_F(QuorvelDocTest, ImpossibleSyncTimeAfterUnreadableDataFilesIsToldWithThem)
{
    AddRecording(Chained(0, "a.avi"), DataFor(At(10, 0)));
    AddRecording(Chained(1, "b.avi"), DataFor(At(9, 0)));
    AddRecording(Chained(2, "c.avi"), DataFor(At(8, 0, 13))); // month 13
    WriteRaw("d\xFF.avi", "v");
    WriteRaw("data/d\xFF.dat", DataFor(At(7, 0)));
    try {
        Reload();
        ADD_FAILURE() << "no report";
    } catch (const CatalogueScanError& e) {
        // The unreadable data file is reported first, then the impossible sync time, whose message
        // names the date it was given.
        ASSERT_EQ(e.Problems().size(), 2);
        EXPECT_TRUE(e.Problems()[0].contains(QStringLiteral(u"d\uFFFD.dat")));
        EXPECT_TRUE(e.Problems()[1].contains(QStringLiteral("2012-13-23"))) << e.Problems()[1].toStdString();
    }
    EXPECT_EQ(m_doc.GetPathArray().size(), 4);
    ExpectConsistent();
}

TEST(CatalogueScanErrorTest, ListsTheFirstTenAndCountsTheRest)
{
    struct Case {
        int count;
        int listed;
        QString tail;
    };
    const Case cases[] = {
        { 1, 1, QString() },
        { 10, 10, QString() },
        { 11, 10, QStringLiteral(u"\n\n그 밖에 1개의 파일도 읽지 못했습니다.") },
        { 250, 10, QStringLiteral(u"\n\n그 밖에 240개의 파일도 읽지 못했습니다.") },
    };
    // For 250 problems, ten are listed separated by blank lines, and the tail counts the other
    // 240.
    for (const Case& c : cases) {
        QStringList problems;
        for (int i = 0; i < c.count; ++i)
            problems << QStringLiteral("/card/data/%1.dat: No such file or directory").arg(i);
        const CatalogueScanError error(problems);
        EXPECT_EQ(error.Problems(), problems);
        EXPECT_EQ(error.GetErrorMessage(), problems.mid(0, c.listed).join(QStringLiteral("\n\n")) + c.tail)
            << c.count;
    }
}

TEST_F(QuorvelDocTest, FoldersAndVideosInTheFileSystemsOrder)
{
    // Recordings without data files are never exchanged with each other, so the catalogue keeps
    // the order in which the folder walk met them: every *.avi of the tree, then every *.mp4.
    for (const char* folder : { "", "B/", "A/", "A/Z/", "A/C/", "b2/", "A/C/q/" }) {
        for (int i = 0; i < 6; ++i)
            AddRecording(QStringLiteral("%1v%2.avi").arg(QLatin1String(folder)).arg(i));
        for (int i = 0; i < 2; ++i)
            AddRecording(QStringLiteral("%1m%2.MP4").arg(QLatin1String(folder)).arg(i));
    }
    QStringList folders;
    FolderTree(m_dir.path(), folders);
    QStringList expected;
    // The expected order is one full pre-order walk for .avi, then another for .mp4, with readdir
    // order inside each folder.
    for (const QString& suffix : { QStringLiteral(".avi"), QStringLiteral(".mp4") }) {
        for (const QString& folder : folders) {
            for (const QString& name : ListingOrder(folder, suffix))
                expected << QDir(m_dir.path()).relativeFilePath(folder + QLatin1Char('/') + name);
        }
    }
    ASSERT_EQ(expected.size(), 56);
    // Suffix matching ignores case, so ".MP4" names are found in the .mp4 pass.
    ASSERT_TRUE(expected.last().endsWith(QLatin1String(".MP4")));
    EXPECT_EQ(Reload(), expected);

    QStringList collected;
    m_doc.CollectFolders(m_dir.path(), collected);
    // CollectFolders yields the same pre-order list as FolderTree.
    EXPECT_EQ(collected, folders);
}

TEST_F(QuorvelDocTest, ReloadResetsTheCurrentRecordingButKeepsThePosition)
{
    AddRecording("a.avi", DataFor(At(10, 0)));
    m_doc.SetCurrentIndex(0);
    m_doc.SetCurrentPath("x");
    m_doc.SetFrameCount(5);
    m_doc.SetCurrentFrame(42);
    m_doc.SetDuration(7);
    m_doc.SetFrameTime(9);
    m_doc.SetSteppingFlag(1);
    Reload();
    // Reload clears the current index and path, the frame count and the stepping flag, but keeps
    // the frame position, duration and frame time.
    EXPECT_EQ(m_doc.GetCurrentIndex(), -1);
    EXPECT_EQ(m_doc.GetCurrentPath(), QString());
    EXPECT_EQ(m_doc.GetFrameCount(), 0);
    EXPECT_EQ(m_doc.GetSteppingFlag(), 0);
    EXPECT_EQ(m_doc.GetCurrentFrame(), 42);
    EXPECT_EQ(m_doc.GetDuration(), 7);
    EXPECT_EQ(m_doc.GetFrameTime(), 9);
    EXPECT_EQ(m_doc.GetCurrentInfo().loaded, 0); // nothing current: a reset record
}

TEST_F(QuorvelDocTest, ExportsTheCurrentTrack)
{
    AddRecording("a.avi", DataFor(At(10, 0)));
    Reload();
    QTemporaryDir out;
    // Without a current recording, export returns 0 and writes nothing.
    EXPECT_EQ(m_doc.ExportGpx(out.filePath("a.gpx")), 0); // nothing current
    EXPECT_FALSE(QFile::exists(out.filePath("a.gpx")));
    m_doc.SetCurrentIndex(0);
    EXPECT_EQ(m_doc.ExportGpx(out.filePath("a.gpx")), 1);
    QFile f(out.filePath("a.gpx"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().count("<trkpt "), 1);
}

TEST_F(QuorvelDocTest, DefaultsAndMapHostSetting)
{
    // The default page is the host "localhost" followed by a fixed path.
    EXPECT_EQ(m_doc.GetMapPage(), "localhost/quorvel_mapview/naver_map.html");
    EXPECT_EQ(m_doc.GetShowPosition(), 1);
    EXPECT_EQ(m_doc.GetCurrentIndex(), -1);
    ScopedSettings settings;
    settings.Set(QStringLiteral("map/host"), QStringLiteral("maps.example.net:8080"));
    CQuorvelDoc doc;
    // The setting replaces only the host part; it is checked on a document constructed after the
    // setting was made.
    EXPECT_EQ(doc.GetMapPage(), "maps.example.net:8080/quorvel_mapview/naver_map.html");
}

TEST_F(QuorvelDocTest, SwapRecordsMovesAllThreeTogether)
{
    AddRecording("a.avi", DataFor(At(10, 0)));
    AddRecording("b.avi");
    Reload();
    // Path, data path and info move together, so a's loaded record now sits at row 1.
    m_doc.SwapRecords(0, 1);
    EXPECT_EQ(Relative(m_doc.GetPathArray()), (QStringList { "b.avi", "a.avi" }));
    EXPECT_EQ(m_doc.GetDataPath(0), QString());
    EXPECT_EQ(m_doc.GetInfo(1).loaded, 1);
    m_doc.SwapRecords(0, 5); // out of range: nothing happens
    EXPECT_EQ(Relative(m_doc.GetPathArray()), (QStringList { "b.avi", "a.avi" }));
}

} // namespace

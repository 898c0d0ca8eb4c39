#include "catalogue/QuorvelDoc.h"

#include "catalogue/CatalogueScanError.h"
#include "catalogue/CatalogueSettings.h"
#include "catalogue/TimeBase.h"
#include "catalogue/UnreadableFileNameException.h"
#include "platform/FileException.h"
#include "platform/FileSystem.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <numeric>
#include <set>
#include <utility>

namespace
{

using platform::DataFolderIndex;
using platform::DirEntry;
using platform::EntryType;
using platform::JoinPath;
using platform::ListDirectory;

// The regular files of `folder` that match the pattern, in listing order.
QStringList MatchingFiles(const QString& folder, const QRegularExpression& pattern)
{
    std::vector<DirEntry> entries;
    QStringList names;
    if (!ListDirectory(folder, entries))
        return names;
    for (const DirEntry& e : entries) {
        if (e.type == EntryType::Regular && pattern.match(e.name).hasMatch())
            names << e.name;
    }
    return names;
}

// NAME.ext -> NAME.dat (everything after the last point replaced).
QString DataFileName(const QString& mediaName)
{
    const qsizetype dot = mediaName.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? mediaName + QLatin1Char('.') : mediaName.left(dot + 1)) + QLatin1String("dat");
}

} // namespace

CQuorvelDoc::CQuorvelDoc()
    : mapPage(CatalogueSettings::DefaultMapPage())
{
}

CQuorvelDoc::~CQuorvelDoc() = default;

QString CQuorvelDoc::GetDataPath(int i) const
{
    return i >= 0 && i < dataPaths.size() ? dataPaths.at(i) : QString();
}

tagDATAFILEINFO CQuorvelDoc::GetInfo(int i) const
{
    if (i < 0 || static_cast<std::size_t>(i) >= infos.size())
        return tagDATAFILEINFO {};
    return infos[static_cast<std::size_t>(i)];
}

void CQuorvelDoc::ReloadRecordings()
{
    mediaPaths.clear();
    dataPaths.clear();
    infos.clear();
    stepping = 0;
    frameCount = 0;
    currentPath.clear();
    currentIndex = -1;
    scanProblems.clear();
    ScanPattern(QStringLiteral("*.avi"));
    ScanPattern(QStringLiteral("*.mp4"));
    try {
        SortByStartTime();
    } catch (const platform::Exception& e) {
        if (scanProblems.isEmpty())
            throw;
        scanProblems << e.GetErrorMessage();
    }
    if (!scanProblems.isEmpty())
        throw CatalogueScanError(std::exchange(scanProblems, {}));
}

int CQuorvelDoc::ExportGpx(const QString& path)
{
    if (currentIndex < 0 || static_cast<std::size_t>(currentIndex) >= infos.size())
        return 0;
    return parser.WriteGpx(path, infos[static_cast<std::size_t>(currentIndex)].fixes);
}

void CQuorvelDoc::CollectFolders(const QString& start, QStringList& list)
{
    // Depth first, each folder before its sub-folders, without recursion (deep trees) and
    // without walking a folder twice (bind mounts can make loops even without links).
    std::set<platform::DirectoryId> seen;
    std::vector<QString> pending { start };
    std::vector<DirEntry> entries;
    while (!pending.empty()) {
        const QString current = std::move(pending.back());
        pending.pop_back();
        platform::DirectoryId id;
        const bool isDirectory = platform::DirectoryIdentity(current, id);
        if (isDirectory && !seen.insert(id).second)
            continue; // reached again through a loop
        // A folder that cannot be listed still counts as a folder without entries.
        list << current;
        if (!isDirectory || !ListDirectory(current, entries))
            continue;
        const std::size_t firstChild = pending.size();
        for (const DirEntry& e : entries) {
            if (e.type == EntryType::Directory)
                pending.push_back(JoinPath(current, e.name));
        }
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(firstChild), pending.end());
    }
}

void CQuorvelDoc::ScanPattern(const QString& pattern)
{
    const QRegularExpression matcher(
        QRegularExpression::wildcardToRegularExpression(pattern), QRegularExpression::CaseInsensitiveOption);
    QStringList folders;
    CollectFolders(folder, folders);
    const int n = std::max<int>(1, static_cast<int>(folders.size()));

    platform::ReportProgress(progress, 10);
    std::int64_t total = 0;
    for (int g = 0; g < folders.size(); ++g) {
        total += MatchingFiles(folders[g], matcher).size();
        platform::ReportProgress(progress, g * 20 / n + 10);
    }

    std::int64_t done = 0;
    for (const QString& current : std::as_const(folders)) {
        DataFolderIndex dataIndex(current);
        const QStringList names = MatchingFiles(current, matcher);
        for (const QString& name : names) {
            // Files that appeared after counting keep the bar just below 70.
            const std::int64_t shown = total > 0 ? std::min(done, total - 1) * 40 / total : 0;
            platform::ReportProgress(progress, static_cast<int>(shown) + 30);
            ++done;

            mediaPaths << JoinPath(current, name);
            const QString dataPath = dataIndex.Find(DataFileName(name));
            dataPaths << dataPath;
            try {
                if (dataIndex.NameUnreadable(dataPath))
                    throw UnreadableFileNameException(dataPath);
                parser.Parse(dataPath);
                infos.push_back(parser.TakeInfo());
            } catch (const platform::FileException& e) {
                // One unreadable data file must not hide the rest of the card: the recording is
                // listed as one whose data could not be read, and the user hears of it once the
                // scan is done.
                infos.emplace_back();
                scanProblems << e.GetErrorMessage();
            } catch (...) {
                // Keep the three lists in step before the failure ends the scan.
                infos.emplace_back();
                throw;
            }
        }
    }
}

void CQuorvelDoc::SortByStartTime()
{
    // The same exchange sort over positions as always (loaded before unloaded, a loaded record
    // moving up only for a strictly earlier start), run on an index permutation with each start
    // time converted once; the records themselves move once, at the end.
    const std::size_t count = infos.size();
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t { 0 });
    std::vector<std::int64_t> keys(count);
    std::vector<char> keyKnown(count, 0);
    std::vector<char> loaded(count);
    for (std::size_t k = 0; k < count; ++k)
        loaded[k] = infos[k].loaded != 0;
    auto key = [&](std::size_t record) {
        if (!keyKnown[record]) {
            keys[record] = TimeBase::GetInstantMs(infos[record].syncTime); // may raise
            keyKnown[record] = 1;
        }
        return keys[record];
    };

    auto apply = [&] {
        std::vector<tagDATAFILEINFO> sortedInfos;
        sortedInfos.reserve(count);
        QStringList sortedMedia;
        QStringList sortedData;
        sortedMedia.reserve(static_cast<qsizetype>(count));
        sortedData.reserve(static_cast<qsizetype>(count));
        for (const std::size_t k : order) {
            sortedInfos.push_back(std::move(infos[k]));
            sortedMedia << std::move(mediaPaths[static_cast<qsizetype>(k)]);
            sortedData << std::move(dataPaths[static_cast<qsizetype>(k)]);
        }
        infos = std::move(sortedInfos);
        mediaPaths = std::move(sortedMedia);
        dataPaths = std::move(sortedData);
    };

    try {
        for (std::size_t i = 0; i < count; ++i) {
            for (std::size_t j = i + 1; j < count; ++j) {
                const bool iLoaded = loaded[order[i]];
                const bool jLoaded = loaded[order[j]];
                if (iLoaded ? (jLoaded && key(order[j]) < key(order[i])) : jLoaded)
                    std::swap(order[i], order[j]);
            }
        }
    } catch (...) {
        // An impossible start time ends the sort; the catalogue stays as far as it got.
        apply();
        throw;
    }
    apply();
}

void CQuorvelDoc::SwapRecords(int i, int j)
{
    const auto n = static_cast<int>(infos.size());
    if (i < 0 || j < 0 || i >= n || j >= n || i == j)
        return;
    std::swap(infos[static_cast<std::size_t>(i)], infos[static_cast<std::size_t>(j)]);
    mediaPaths.swapItemsAt(i, j);
    dataPaths.swapItemsAt(i, j);
}

#pragma once
// The viewer's document: the catalogue of the recordings of one chosen folder (videos, their data
// files and parsed records, sorted by start time) and the playback state every view shares.
//
// mediaPaths, dataPaths and infos always have the same length; entry i of each belongs to the
// same recording, shown as row i of the recordings list.

#include "catalogue/DataFileInfo.h"
#include "catalogue/DataFileParser.h"
#include "platform/Document.h"
#include "platform/ProgressSink.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class CQuorvelDoc : public platform::Document
{
public:
    CQuorvelDoc();
    ~CQuorvelDoc() override;

    const QStringList& GetPathArray() const { return mediaPaths; }
    // Empty when the recording has no data file (or i is no recording).
    QString GetDataPath(int i) const;
    // A copy of the record (a reset record when i is no recording).
    tagDATAFILEINFO GetInfo(int i) const;
    const std::vector<tagDATAFILEINFO>& GetInfoArray() const { return infos; }
    // A copy of the current recording's record; a reset record when none is current.
    tagDATAFILEINFO GetCurrentInfo() const { return GetInfo(currentIndex); }

    int GetCurrentIndex() const { return currentIndex; }
    void SetCurrentIndex(int index) { currentIndex = index; }
    QString GetCurrentPath() const { return currentPath; }
    void SetCurrentPath(const QString& path) { currentPath = path; }
    std::int64_t GetCurrentFrame() const { return currentFrame; }
    void SetCurrentFrame(std::int64_t frame) { currentFrame = frame; }
    std::int64_t GetFrameCount() const { return frameCount; }
    void SetFrameCount(std::int64_t count) { frameCount = count; }
    std::int64_t GetDuration() const { return duration; }
    void SetDuration(std::int64_t value) { duration = value; }
    std::int64_t GetFrameTime() const { return frameTime; }
    void SetFrameTime(std::int64_t value) { frameTime = value; }
    int GetSteppingFlag() const { return stepping; }
    void SetSteppingFlag(int flag) { stepping = flag; }
    QString GetMapPage() const { return mapPage; }
    void SetMapPage(const QString& page) { mapPage = page; }
    int GetShowPosition() const { return showPosition; }
    void SetShowPosition(int show) { showPosition = show; }
    void SetFolder(const QString& path) { folder = path; }
    QString GetFolder() const { return folder; }

    // Where the scan reports its progress (the processing popup); none by default.
    void SetProgressSink(platform::ProgressSink* sink) { progress = sink; }

    // Rescans the folder: every *.avi, then every *.mp4 of the folder tree with its data file,
    // then sorted by start time. No recording is current afterwards. A data file that cannot be
    // read (or is refused as damaged) leaves its recording listed with a reset record, and the
    // scan goes on; once the catalogue is complete and sorted, CatalogueScanError names every
    // such file. An impossible sync time ends the sort where it is and raises
    // platform::OleException (or is the last problem of a CatalogueScanError).
    void ReloadRecordings();
    // Writes the current recording's track; 0 when nothing was written (see WriteGpx).
    int ExportGpx(const QString& path);

    void ScanPattern(const QString& pattern);
    // Appends `folder` and, depth first, every real sub-folder under it (symbolic links are not
    // followed; a folder reached twice is walked once).
    void CollectFolders(const QString& folder, QStringList& list);
    // Loaded records first in ascending start time, then the others, exactly in the order the
    // exchange sort over positions leaves them (equal and unloaded records included).
    void SortByStartTime();
    void SwapRecords(int i, int j);

private:
    CDataFileParser parser;
    QStringList mediaPaths;
    QStringList dataPaths;
    std::vector<tagDATAFILEINFO> infos;
    QString folder;
    QString currentPath;
    int currentIndex = -1;
    std::int64_t currentFrame = 0;
    std::int64_t frameCount = 0;
    std::int64_t duration = 0;
    std::int64_t frameTime = 0;
    int stepping = 0;
    QString mapPage;
    int showPosition = 1;
    platform::ProgressSink* progress = nullptr;
    // Messages of the data files the running scan could not read.
    QStringList scanProblems;
};

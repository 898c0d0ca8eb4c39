/*
 * Hosts a CContentListView the way the program's frame does, with each neighbour replaced by a
 * fake that records what it is asked. FakeFrame owns the CQuorvelDoc, a FakeMap and a FakeGraph,
 * and makes a FakeVideo and the list on that document as its child widgets. Its getters hand these
 * out, so the list reaches the video, map and graph only through the frame. Tests drive the list,
 * then read the fakes' counters and logs. ReloadFolder repeats the frame's order of rescan, clear
 * and refill, and the free helpers build recording specs and read files back.
 */
#pragma once
// A recordings list hosted the way the program hosts it: in a frame that hands out the document,
// the video view, the map and the graph. Every neighbour is a recording fake, and the card is
// generated (data files by datagen, videos by videogen).

#include "DataGenerator.h"
#include "catalogue/QuorvelDoc.h"
#include "links/ViewLinks.h"
#include "platform/MessageBox.h"
#include "platform/View.h"
#include "testing/FakeMediaPlayView.h"
#include "testing/NullMainFrame.h"
#include "testing/TestFiles.h"
#include "views/ContentListModel.h"
#include "views/ContentListView.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace list_test
{

class FakeVideo : public platform::View, public NullMediaPlayView
{
public:
    FakeVideo(platform::Document* doc, QWidget* parent)
        : platform::View(doc, parent)
    {
    }

    // Logs the document's current path and runs onOpen before deciding, so a hook sees the state
    // during the open. Opening fails with E_FAIL when the file name is in broken. Otherwise the
    // document is put at frame 0 of 100 and the other views are told, with this view as sender.
    HRESULT OpenCurrent() override
    {
        auto* doc = static_cast<CQuorvelDoc*>(GetDocument());
        const QString path = doc->GetCurrentPath();
        opened << path;
        if (onOpen)
            onOpen();
        // The name is what follows the last '/': "/card/b.avi" gives "b.avi". A path without '/'
        // gives lastIndexOf -1, so mid(0) keeps it whole.
        if (broken.contains(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1)))
            return E_FAIL;
        doc->SetCurrentFrame(0);
        doc->SetFrameCount(100);
        doc->UpdateAllViews(this, 0, nullptr);
        return S_OK;
    }
    // One entry per close, holding the showProgress flag it was passed.
    void CloseMedia(BOOL showProgress) override { closes.push_back(showProgress); }
    int IsMultiView() const override { return multi; }
    double GetPlayRate() const override { return rate; }
    void SetPlayRate(double r) override { rate = r; }
    HRESULT StartPlayback() override
    {
        ++starts;
        return S_OK;
    }

    // The position every update told it to show.
    void OnUpdate(platform::View* sender, LPARAM, QObject*) override
    {
        auto* doc = static_cast<CQuorvelDoc*>(GetDocument());
        // Pairs the sender with the frame the document holds at that moment, so tests can tell
        // which view asked for which position.
        shown.push_back({ sender, doc->GetCurrentFrame() });
    }

    // Called inside OpenCurrent before the broken check, so it also runs on failed opens.
    std::function<void()> onOpen;
    QSet<QString> broken; // file names that do not open
    QStringList opened;
    std::vector<BOOL> closes;
    std::vector<std::pair<platform::View*, std::int64_t>> shown;
    // Returned by IsMultiView; tests set 1 to pretend the grid is showing.
    int multi = 0;
    double rate = 1.0;
    int starts = 0;
};

// Counts Reload calls; the other requests do nothing, report failure or find no fix.
class FakeMap : public IMapView
{
public:
    void Reload() override { ++reloads; }
    void DrawWholeRoute() override { }
    HRESULT GetPageSize(int*, int*) override { return E_FAIL; }
    void DrawPageToImage(QImage&) override { }
    int FindFixForFrame(int) const override { return -1; }
    int reloads = 0;
};

class FakeGraph : public IAccelSensorGraphView
{
public:
    // Keeps each key with its repeat count and flags, in arrival order.
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override { keys.push_back({ vk, repeat, flags }); }
    void RebuildGraph() override { ++rebuilds; }
    void ResetGraph() override { }
    void RenderSnapshot(QImage&) override { }
    int FindSampleForFrame(int) const override { return -1; }
    struct Key {
        UINT vk, repeat, flags;
    };
    std::vector<Key> keys;
    int rebuilds = 0;
};

class FakeFrame : public QWidget, public NullMainFrame
{
public:
    // The video view is made before the list; both are children of this widget and share doc.
    FakeFrame()
    {
        video = new FakeVideo(&doc, this);
        list = new CContentListView(&doc, this);
        list->resize(360, 600);
    }
    // Deleted here, before the members and the QWidget base are destroyed, so both views end while
    // doc still exists. Deleting a child also takes it out of its parent's children. list may be
    // null after a test deleted it, which delete accepts.
    ~FakeFrame() override
    {
        delete list;
        delete video;
    }

    // The getters are const but hand out writable pointers, hence the casts.
    CQuorvelDoc* GetDocument() const override { return const_cast<CQuorvelDoc*>(&doc); }
    // Null unless a test installs a popup.
    CProgressViewer* GetProgressViewer() override { return progress; }
    IContentListView* GetContentListView() const override { return list; }
    IMapView* GetMapView() const override { return const_cast<FakeMap*>(&map); }
    IAccelSensorGraphView* GetAccelSensorGraphView() const override { return const_cast<FakeGraph*>(&graph); }
    // What the program's frame does: rescan, clear the list, refill every view.
    void ReloadFolder() override
    {
        // Counted so tests can tell whether a command reloaded the folder.
        ++reloads;
        doc.ReloadRecordings();
        // Cleared after the rescan and before the null-sender update, so every view, the list
        // included, refills from the new catalogue.
        list->ClearList();
        doc.UpdateAllViews(nullptr, 0, nullptr);
    }

    CProgressViewer* progress = nullptr;
    CQuorvelDoc doc;
    FakeMap map;
    FakeGraph graph;
    FakeVideo* video = nullptr;
    CContentListView* list = nullptr;
    int reloads = 0;
};

inline datagen::RecordingSpec Recording(const std::string& stem, const std::string& ext, bool withData = true)
{
    datagen::RecordingSpec r;
    r.stem = stem;
    r.extension = ext;
    r.withData = withData;
    // Three seconds of data. withData false writes the recording without a data file.
    r.data.seconds = 3;
    return r;
}

inline QString FilePath(const QTemporaryDir& dir, const QString& relative)
{
    return QDir(dir.path()).filePath(relative);
}

inline QString ReadAll(const QString& path)
{
    // Latin-1 maps each byte to one character, so contents compare byte for byte.
    return QString::fromLatin1(testfiles::ReadAll(path));
}

} // namespace list_test

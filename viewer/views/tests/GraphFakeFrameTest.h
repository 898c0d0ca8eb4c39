#pragma once
// A small main frame for the graph's tests: it hosts the graph, a fake video view, a fake control
// bar and a fake map table, owns a document filled from a generated card, and records what the
// graph asked of the others.

#include "DataGenerator.h"
#include "catalogue/QuorvelDoc.h"
#include "links/ViewLinks.h"
#include "platform/View.h"
#include "testing/FakeMediaPlayView.h"
#include "testing/NullMainFrame.h"
#include "views/AccelSensorGraphView.h"

#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace graphtest
{

class FakeVideoView : public QWidget, public NullMediaPlayView
{
public:
    using QWidget::QWidget;
    PlayViewState GetPlayState() const override { return static_cast<PlayViewState>(state); }
    int IsMultiView() const override { return multi; }
    HRESULT StartPlayback() override
    {
        calls.push_back("start");
        return S_OK;
    }
    HRESULT PausePlayback() override
    {
        calls.push_back("pause");
        return S_OK;
    }
    HRESULT GetMediaTime(int, std::int64_t* time) override
    {
        if (FAILED(mediaTimeResult))
            return mediaTimeResult;
        *time = mediaTime;
        return S_OK;
    }

    int state = 3;
    BOOL multi = 0;
    LONGLONG mediaTime = 0;
    HRESULT mediaTimeResult = S_OK;
    std::vector<std::string> calls;
};

class FakeControlBar : public QWidget, public IPlayControlView
{
public:
    using QWidget::QWidget;
    struct Key {
        UINT vk, repeat, flags;
    };
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override { keys.push_back({ vk, repeat, flags }); }
    void ToggleMute() override { ++muteToggles; }

    std::vector<Key> keys;
    int muteToggles = 0;
};

class FakeMapView : public IMapView
{
public:
    void Reload() override { }
    void DrawWholeRoute() override { }
    HRESULT GetPageSize(int*, int*) override { return E_FAIL; }
    void DrawPageToImage(QImage&) override { }
    int FindFixForFrame(int frame) const override
    {
        const auto it = fixes.find(frame);
        return it == fixes.end() ? -1 : it->second;
    }
    std::map<int, int> fixes;
};

// Counts the updates the graph sends to the other views.
class UpdateCounter : public platform::View
{
public:
    using platform::View::View;
    void OnUpdate(platform::View* sender, LPARAM, QObject*) override { senders.push_back(sender); }
    std::vector<platform::View*> senders;
};

class FakeFrame : public QWidget, public NullMainFrame
{
public:
    FakeFrame()
    {
        video = new FakeVideoView(this);
        bar = new FakeControlBar(this);
        counter = new UpdateCounter(&doc, this);
        graph = new CAccelSensorGraphView(&doc, this);
        resize(800, 600);
        graph->setGeometry(0, 0, 440, 180);
        doc.SendInitialUpdate();
        counter->senders.clear();
    }

    CQuorvelDoc* GetDocument() const override { return const_cast<CQuorvelDoc*>(&doc); }
    IMapView* GetMapView() const override { return const_cast<FakeMapView*>(&map); }
    IAccelSensorGraphView* GetAccelSensorGraphView() const override { return graph; }
    int CheckContent() override { return 0; }

    CQuorvelDoc doc;
    FakeMapView map;
    FakeVideoView* video = nullptr;
    FakeControlBar* bar = nullptr;
    UpdateCounter* counter = nullptr;
    CAccelSensorGraphView* graph = nullptr;
};

inline datagen::ClockTime SyncClock()
{
    return datagen::ClockTime {}; // 2012-01-23 13:14:15.000
}

// A data-file line of one sample at `ms` after the sync time.
inline std::string SampleLine(std::int64_t ms, double x, double y, double z)
{
    return datagen::AcceleratorSentence(SyncClock().Plus(ms), x, y, z) + "\r\n";
}

inline std::string FixLine(std::int64_t ms)
{
    return datagen::GprmcSentence(SyncClock().Plus(ms), 'A', 37.5, 127.0, 10.5, 123.9) + "\r\n";
}

// Writes one recording whose data file is the sync line followed by `lines` into a fresh card,
// loads it into the frame's document and makes it current with the given video figures.
class GraphHarness
{
public:
    GraphHarness()
        : m_savedTz(qgetenv("TZ"))
        , m_hadTz(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", "UTC");
        tzset();
    }
    ~GraphHarness()
    {
        if (m_hadTz)
            qputenv("TZ", m_savedTz);
        else
            qunsetenv("TZ");
        tzset();
    }
    GraphHarness(const GraphHarness&) = delete;
    GraphHarness& operator=(const GraphHarness&) = delete;

    void Open(
        const std::string& lines, std::int64_t frameCount, std::int64_t frameTime, std::int64_t duration)
    {
        OpenDataFile(
            datagen::SyncTimeSentence(SyncClock()) + "\r\n" + lines, frameCount, frameTime, duration);
    }

    // The same with the whole data file given, sync line included.
    void OpenDataFile(
        const std::string& text, std::int64_t frameCount, std::int64_t frameTime, std::int64_t duration)
    {
        datagen::RecordingSpec spec;
        spec.folder = "NORMAL";
        spec.stem = datagen::RecorderStem(SyncClock(), 'N');
        const std::filesystem::path root = dir.path().toStdString();
        const auto dataFiles = datagen::WriteCard(root, { spec });
        ASSERT_EQ(dataFiles.size(), 1u);
        datagen::WriteFile(dataFiles[0], text);
        CQuorvelDoc& doc = frame.doc;
        doc.SetFolder(dir.path());
        doc.ReloadRecordings();
        ASSERT_EQ(doc.GetInfoArray().size(), 1u);
        doc.SetCurrentIndex(0);
        doc.SetCurrentPath(doc.GetPathArray().value(0));
        doc.SetFrameCount(frameCount);
        doc.SetFrameTime(frameTime);
        doc.SetDuration(duration);
        doc.SetCurrentFrame(0);
        frame.graph->RebuildGraph();
    }

    // 300 frames of 333333 (10 s less 0.1 ms: D = 9999 ms).
    void OpenTenSeconds(const std::string& lines) { Open(lines, 300, 333333, 300 * 333333LL); }

private:
    QByteArray m_savedTz;
    bool m_hadTz;

public:
    QTemporaryDir dir;
    FakeFrame frame;
};

} // namespace graphtest

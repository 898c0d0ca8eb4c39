#pragma once
// A small main frame for the video view and the play-control bar: the document, the two views
// side by side, a recordings list that opens rows in the video view (falling back to the
// previous recording when a row cannot be played, as the real list does), a graph that records
// the keys it is handed, and frame commands that record their calls.

#include "catalogue/QuorvelDoc.h"
#include "links/ViewLinks.h"
#include "platform/MessageBox.h"
#include "platform/media/tests/TestVideos.h"
#include "playback/MediaPlayView.h"
#include "playback/PlayControlView.h"
#include "testing/NullMainFrame.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <string>
#include <tuple>
#include <vector>

namespace playback_test
{

class FakeList : public IContentListView
{
public:
    explicit FakeList(CQuorvelDoc& doc, CMediaPlayView*& video)
        : m_doc(doc)
        , m_video(video)
    {
    }
    void OpenContent(int index) override
    {
        opened.push_back(index);
        const int previous = m_doc.GetCurrentIndex();
        m_doc.SetCurrentIndex(index);
        m_doc.SetCurrentPath(m_doc.GetPathArray().value(index));
        if (SUCCEEDED(m_video->OpenCurrent()))
            return;
        platform::ShowAppMessage(m_video, QStringLiteral("cannot play"));
        m_doc.SetCurrentIndex(previous);
        m_doc.SetCurrentPath(m_doc.GetPathArray().value(previous));
        if (previous >= 0)
            m_video->OpenCurrent();
    }
    void ClearList() override { }
    std::vector<int> opened;

private:
    CQuorvelDoc& m_doc;
    CMediaPlayView*& m_video;
};

class FakeGraph : public IAccelSensorGraphView
{
public:
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override { keys.emplace_back(vk, repeat, flags); }
    void RebuildGraph() override { }
    void ResetGraph() override { }
    void RenderSnapshot(QImage&) override { }
    int FindSampleForFrame(int) const override { return -1; }
    std::vector<std::tuple<UINT, UINT, UINT>> keys;
};

class PlaybackTestFrame : public QWidget, public NullMainFrame
{
public:
    PlaybackTestFrame()
        : list(doc, video)
    {
        resize(900, 400);
        video = new CMediaPlayView(&doc, this);
        video->setGeometry(0, 0, 640, 340);
        bar = new CPlayControlView(&doc, this);
        bar->setGeometry(0, 340, 800, 50);
        bar->OnInitialUpdate();
    }

    CQuorvelDoc* GetDocument() const override { return const_cast<CQuorvelDoc*>(&doc); }
    int IsContinuousPlay() const override { return continuous; }
    CMediaPlayView* GetMediaPlayView() const override { return video; }
    CPlayControlView* GetPlayControlView() const override { return bar; }
    IContentListView* GetContentListView() const override { return const_cast<FakeList*>(&list); }
    IAccelSensorGraphView* GetAccelSensorGraphView() const override { return const_cast<FakeGraph*>(&graph); }

    int CheckContent() override { return doc.GetCurrentIndex() >= 0; }
    void ReloadFolder() override { commands.push_back("ReloadFolder"); }
    void OnFrameForward() override { commands.push_back("OnFrameForward"); }
    void OnFrameBack() override { commands.push_back("OnFrameBack"); }
    void OnGoStart() override { commands.push_back("OnGoStart"); }
    void OnGoEnd() override { commands.push_back("OnGoEnd"); }
    void OnSingleView() override { commands.push_back("OnSingleView"); }
    void OnMultiView4() override { commands.push_back("OnMultiView4"); }
    void OnMultiView9() override { commands.push_back("OnMultiView9"); }
    void OnMultiView16() override { commands.push_back("OnMultiView16"); }
    void OnMultiView25() override { commands.push_back("OnMultiView25"); }
    void OnSaveImage() override { commands.push_back("OnSaveImage"); }

    // Scans folder into the document.
    void LoadFolder(const QString& folder)
    {
        doc.SetFolder(folder);
        doc.ReloadRecordings();
    }
    // Makes row the current recording and opens it, as the list's double click does.
    void OpenRow(int row) { list.OpenContent(row); }
    int RowOf(const QString& path) const { return static_cast<int>(doc.GetPathArray().indexOf(path)); }

    CQuorvelDoc doc;
    CMediaPlayView* video = nullptr;
    CPlayControlView* bar = nullptr;
    FakeList list;
    FakeGraph graph;
    int continuous = 0;
    std::vector<std::string> commands;
};

// A view of the document that records every position published to it.
class PositionObserver : public QuorvelView
{
public:
    explicit PositionObserver(platform::Document* doc)
        : QuorvelView(doc)
    {
    }
    void OnUpdate(platform::View* sender, LPARAM, QObject*) override
    {
        senders.push_back(sender);
        frames.push_back(GetDocument()->GetCurrentFrame());
    }
    std::vector<std::int64_t> frames;
    std::vector<platform::View*> senders;
};

inline quorvel_test::VideoSpec SmallVideo(int frames, const char* container = "avi")
{
    quorvel_test::VideoSpec spec;
    spec.container = QString::fromLatin1(container);
    spec.frames = frames;
    spec.width = 160;
    spec.height = 120;
    spec.audio = false;
    return spec;
}

// One step of the frame timer taken by hand. While the stepping worker is still decoding the frame
// due, the step is asked again, as the next ticks would ask (the event loop does not run
// meanwhile, so the frame timer adds no steps of its own).
inline HRESULT StepShown(CMediaPlayView* video)
{
    HRESULT hr = video->StepFrames();
    QElapsedTimer waited;
    waited.start();
    while (hr == CMediaPlayView::kStepPending && waited.elapsed() < 60000) {
        QThread::msleep(2);
        hr = video->StepFrames();
    }
    return hr;
}

// The frame the single view shows (a stepped frame or the player's), read from its barcode
// (-1: none).
inline int ShownFrame(CMediaPlayView* video)
{
    QImage image;
    if (video->GetCurrentImage(IMediaPlayView::kSingleView, &image) != S_OK)
        return -2;
    return quorvel_test::ReadFrameIndex(image);
}

// The frame the player shows, read from its barcode once the graph has settled (-1: none).
inline int ShownFrame(CGraphPlayer* player)
{
    if (player->WaitUntilSettled(10000) != S_OK || !player->GetWindowlessControl())
        return -1;
    QImage image;
    if (player->GetWindowlessControl()->GetCurrentImage(&image) != S_OK)
        return -2;
    return quorvel_test::ReadFrameIndex(image);
}

} // namespace playback_test

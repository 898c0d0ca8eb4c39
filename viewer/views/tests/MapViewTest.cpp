// The map view against a page that records every call it receives, served the way the viewer
// serves its own pages; and against the map pages the viewer ships.
#include "views/MapView.h"
#include "testing/NullMainFrame.h"

#include "catalogue/QuorvelDoc.h"
#include "platform/PopupMenu.h"
#include "platform/VirtualKeys.h"
#include "platform/WindowMessages.h"
#include "playback/PlayControlView.h"
#include "skin/SkinFrameWnd.h"
#include "testing/TestSkin.h"
#include "views/MapSchemeHandler.h"
#include "views/MapWorkers.h"
#include "views/ScriptText.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{

// Generous: web pages load slowly on a loaded machine and under the sanitizers.
constexpr int kWaitMs = 60000;
const QString kNaver = QStringLiteral("localhost/quorvel_mapview/naver_map.html");
const QString kGoogle = QStringLiteral("localhost/quorvel_mapview/google_map_world.html");

// A page with the seven functions that records each call with its arguments as the page sees
// them (coordinates as numbers, texts as strings).
const char* kRecordingPage = R"(<!DOCTYPE html><html><body><script>
window.calls = [];
function NLatLng(a, b) { this.p = ['N', a, b]; }
function GLatLng(a, b) { this.p = ['G', a, b]; }
function rec() { window.calls.push(Array.prototype.slice.call(arguments)); }
function initWholeRoute() { rec('initWholeRoute'); }
function createContentMarker(p, i, info) { rec('createContentMarker', p.p, i, info); }
function initSingleRoute() { rec('initSingleRoute'); }
function clearHomeMarker() { rec('clearHomeMarker'); }
function createMarker(p, i, info) { rec('createMarker', p.p, i, info); }
function setMapPosition(p) { rec('setMapPosition', p.p); }
function setCurrentPosition(i) { rec('setCurrentPosition', i); }
</script></body></html>)";

// The graph and the control bar as far as the map view reaches them: they record their keys.
class KeyGraph : public IAccelSensorGraphView
{
public:
    void OnKeyDown(UINT vk, UINT, UINT) override { keys.push_back(vk); }
    void RebuildGraph() override { }
    void ResetGraph() override { }
    void RenderSnapshot(QImage&) override { }
    int FindSampleForFrame(int) const override { return -1; }
    std::vector<UINT> keys;
};

class KeyControlBar : public CPlayControlView
{
public:
    using CPlayControlView::CPlayControlView;
    void OnKeyDown(UINT vk, UINT, UINT) override { keys.push_back(vk); }
    std::vector<UINT> keys;
};

class FakeFrame : public QWidget, public NullMainFrame
{
public:
    explicit FakeFrame(CQuorvelDoc* doc)
        : m_doc(doc)
        , controlBar(new KeyControlBar(nullptr, this))
    {
        resize(373, 373);
    }
    CQuorvelDoc* GetDocument() const override { return m_doc; }
    CPlayControlView* GetPlayControlView() const override { return controlBar; }
    IMapView* GetMapView() const override { return map; }
    IAccelSensorGraphView* GetAccelSensorGraphView() const override { return const_cast<KeyGraph*>(&graph); }

    CQuorvelDoc* m_doc;
    KeyControlBar* controlBar;
    KeyGraph graph;
    CMapView* map = nullptr;
};

struct Recording {
    int startSecond; // start time 13:14:<startSecond>
    int fixes; // one a second from the start
    QByteArray dateField = "230112"; // ddmmyy of the fixes
};

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A card: one video per recording and its data file (sync line, fixes one a second 0.001 degrees
// apart, one accelerometer line so that a recording without fixes still loads).
void WriteCard(const QString& root, const std::vector<Recording>& recordings)
{
    for (const Recording& r : recordings) {
        const QString stem = QStringLiteral("20120123_1314%1N").arg(r.startSecond, 2, 10, QLatin1Char('0'));
        WriteFile(root + QLatin1Char('/') + stem + QStringLiteral(".avi"),
            QByteArray("RIFF\x04\0\0\0AVI LIST", 16));
        QByteArray data = QStringLiteral("$SYNCTIME,1314%1.000,120123,\r\n")
                              .arg(r.startSecond, 2, 10, QLatin1Char('0'))
                              .toLatin1();
        for (int i = 0; i < r.fixes; ++i) {
            const int s = r.startSecond + i;
            data += QStringLiteral("$GPRMC,13%1%2.000,A,%3,N,12700.0000,E,10.5,123.9,")
                        .arg(14 + s / 60, 2, 10, QLatin1Char('0'))
                        .arg(s % 60, 2, 10, QLatin1Char('0'))
                        .arg(QString::number(3730.0 + i * 0.06, 'f', 4))
                        .toLatin1()
                + r.dateField + ",,,A\r\n";
        }
        data += QStringLiteral("$ACCELERATOR,1314%1.000,120123,0.01,-0.98,0.12,\r\n")
                    .arg(r.startSecond, 2, 10, QLatin1Char('0'))
                    .toLatin1();
        WriteFile(root + QStringLiteral("/data/") + stem + QStringLiteral(".dat"), data);
    }
}

class MapViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        oldTz = qgetenv("TZ");
        qputenv("TZ", "UTC");
        tzset();
        QSettings().clear();
        MapSchemeHandler::SetTestFile(QStringLiteral("/quorvel_mapview/naver_map.html"), kRecordingPage);
        MapSchemeHandler::SetTestFile(
            QStringLiteral("/quorvel_mapview/google_map_world.html"), kRecordingPage);
        doc = std::make_unique<CQuorvelDoc>();
        frame = std::make_unique<FakeFrame>(doc.get());
    }

    void TearDown() override
    {
        frame.reset();
        doc.reset();
        MapSchemeHandler::ClearTestFiles();
        // Workers end on their own within their bounds; let none outlive the test.
        EXPECT_TRUE(QTest::qWaitFor([] { return RunningMapWorkers() == 0; }, kWaitMs));
        qputenv("TZ", oldTz);
        tzset();
    }

    void LoadCard(const std::vector<Recording>& recordings)
    {
        WriteCard(card.path(), recordings);
        doc->SetFolder(card.path());
        doc->ReloadRecordings();
    }

    // The view as the frame makes it: created, shown, then its initial update (no recording
    // current yet, so it settles on the no-route picture).
    void MakeView()
    {
        view = new CMapView(doc.get(), frame.get());
        frame->map = view;
        view->resize(373, 373);
        view->SetScriptObserver([this](const QString& text) {
            // Calls of a route drawing that overtook the map page's loading never reach it.
            if (view->CurrentPage() == CMapView::Page::Map && view->IsCurrentPageLoaded())
                mapCalls << text;
        });
        frame->show();
        view->OnInitialUpdate();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return view->CurrentPage() == CMapView::Page::NoRoute && view->IsCurrentPageLoaded(); },
            kWaitMs));
        ASSERT_EQ(view->IsOnline(), 1);
    }

    // Opens recording index at frame and waits for the routes to be drawn on the map page.
    void OpenAndDraw(int index, qint64 frameNumber, qint64 frameCount = 100, qint64 frameTime = 1000000)
    {
        doc->SetCurrentIndex(index);
        doc->SetFrameCount(frameCount);
        doc->SetFrameTime(frameTime);
        doc->SetCurrentFrame(frameNumber);
        view->Reload();
        ASSERT_TRUE(QTest::qWaitFor([&] { return MapDrawn(); }, kWaitMs));
    }

    // The map page has loaded and its own route drawing (100 ms after) has run.
    bool MapDrawn() const
    {
        return view->CurrentPage() == CMapView::Page::Map && view->IsCurrentPageLoaded()
            && !view->IsTimerActive(CMapView::ID_TIMER_ROUTE) && view->IsRoutesDrawn() == 1;
    }

    // Runs script on the page and returns its result.
    QVariant Evaluate(const QString& script)
    {
        QVariant result;
        bool done = false;
        view->Browser()->page()->runJavaScript(script, [&](const QVariant& v) {
            result = v;
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, kWaitMs));
        return result;
    }

    // The calls the page has received so far.
    QJsonArray PageCalls()
    {
        return QJsonDocument::fromJson(
            Evaluate(QStringLiteral("JSON.stringify(window.calls || [])")).toString().toUtf8())
            .array();
    }

    QJsonArray WaitForPageCalls(int count)
    {
        QJsonArray calls;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                calls = PageCalls();
                return calls.size() >= count;
            },
            kWaitMs));
        return calls;
    }

    static QStringList Names(const QJsonArray& calls)
    {
        QStringList names;
        for (const QJsonValue& c : calls)
            names << c.toArray().at(0).toString();
        return names;
    }

    void PressKey(Qt::Key key)
    {
        QWidget* target = view->Browser()->focusProxy() ? view->Browser()->focusProxy() : view->Browser();
        QTest::keyClick(target, key);
    }

    QByteArray oldTz;
    QTemporaryDir card;
    std::unique_ptr<CQuorvelDoc> doc;
    std::unique_ptr<FakeFrame> frame;
    CMapView* view = nullptr;
    QStringList mapCalls;
};

} // namespace

TEST_F(MapViewTest, FullDrawingOfACardWithSeveralRecordings)
{
    // Recording 1 has no fix (no start marker), recording 2 one fix, the current one five.
    LoadCard({ { 10, 5 }, { 20, 0 }, { 30, 1 } });
    ASSERT_EQ(doc->GetInfoArray().size(), 3u);
    MakeView();
    // Frame 25 at 10 frames a second is 2.5 s in: fix 3 (at 3 s) is the position's fix.
    OpenAndDraw(0, 25);

    const auto& infos = doc->GetInfoArray();
    const auto& fixes = infos[0].fixes;
    QStringList expected { ScriptText::InitWholeRoute(),
        ScriptText::CreateContentMarker(MapPageForm::Naver, infos[0].fixes[0], 0),
        ScriptText::CreateContentMarker(MapPageForm::Naver, infos[2].fixes[0], 2),
        ScriptText::InitSingleRoute(), ScriptText::ClearHomeMarker() };
    for (int i = 0; i < 5; ++i)
        expected << ScriptText::CreateMarker(MapPageForm::Naver, fixes[static_cast<size_t>(i)], i);
    expected << ScriptText::SetMapPosition(MapPageForm::Naver, fixes[0])
             << QStringLiteral("setCurrentPosition(3)")
             << ScriptText::SetMapPosition(MapPageForm::Naver, fixes[3]);
    EXPECT_EQ(mapCalls.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
    EXPECT_TRUE(
        mapCalls[1].startsWith(QStringLiteral("createContentMarker(new NLatLng(37.500000, 127.000000), 0, "
                                              "new Array('2012/01/23', '13:14:10'))")))
        << mapCalls[1].toStdString();

    // The page received exactly these calls, in this order, with these arguments.
    const QJsonArray calls = WaitForPageCalls(expected.size());
    EXPECT_EQ(Names(calls).join(QLatin1Char(' ')).toStdString(),
        QStringList({ "initWholeRoute", "createContentMarker", "createContentMarker", "initSingleRoute",
                        "clearHomeMarker", "createMarker", "createMarker", "createMarker", "createMarker",
                        "createMarker", "setMapPosition", "setCurrentPosition", "setMapPosition" })
            .join(QLatin1Char(' '))
            .toStdString());
    EXPECT_EQ(calls[2].toArray()[2].toInt(), 2);
    EXPECT_EQ(calls[2].toArray()[3].toArray()[1].toString(), QStringLiteral("13:14:30"));
    EXPECT_EQ(calls[8].toArray()[2].toInt(), 3);
    EXPECT_DOUBLE_EQ(calls[12].toArray()[1].toArray()[1].toDouble(), fixes[3].latitude);

    // The tables: frames 0..100 at 100 ms, fixes a second apart.
    EXPECT_EQ(view->GetCurrentFix(), 3);
    EXPECT_EQ(view->FindFixForFrame(0), 0);
    EXPECT_EQ(view->FindFixForFrame(25), 3);
    EXPECT_EQ(view->FindFrameForFix(3), 30);
    EXPECT_EQ(view->FindFixForFrame(41), -1); // past the last fix
    EXPECT_EQ(view->IsMapPageDue(), 1);

    // A verdict of a checker that a reload replaced is not applied.
    view->SendMessage(WM_MAP_CONNECTIVITY, 0, 0);
    EXPECT_EQ(view->IsOnline(), 1);
    EXPECT_EQ(view->CurrentPage(), CMapView::Page::Map);
    EXPECT_FALSE(view->IsTimerActive(CMapView::ID_TIMER_RECONNECT));
}

TEST_F(MapViewTest, RecordingWithFewerThanTwoFixesEndsOnTheNoRoutePicture)
{
    LoadCard({ { 10, 1 }, { 20, 5 } });
    MakeView();
    doc->SetCurrentIndex(0);
    doc->SetFrameCount(100);
    doc->SetFrameTime(1000000);
    view->Reload();
    // The map page comes first (the picture made the map page due) and gives way to the no-route
    // picture, possibly within one pass of the event loop, so only the end is waited for.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return view->CurrentPage() == CMapView::Page::NoRoute && view->IsCurrentPageLoaded()
                && !view->IsTimerActive(CMapView::ID_TIMER_ROUTE);
        },
        kWaitMs));
    EXPECT_EQ(view->IsRoutesDrawn(), 0);
    EXPECT_EQ(view->IsMapPageDue(), 1);
    EXPECT_TRUE(mapCalls.isEmpty()) << mapCalls.join(QLatin1Char('|')).toStdString();
    // The picture's own route drawing changed nothing: it stays.
    EXPECT_EQ(view->CurrentPage(), CMapView::Page::NoRoute);
}

TEST_F(MapViewTest, GoogleFormUsesDecimalCoordinates)
{
    LoadCard({ { 10, 3 } });
    doc->SetMapPage(kGoogle);
    MakeView();
    OpenAndDraw(0, 0);
    ASSERT_FALSE(mapCalls.isEmpty());
    for (const QString& call : mapCalls)
        EXPECT_FALSE(call.contains(QLatin1String("NLatLng"))) << call.toStdString();
    EXPECT_TRUE(mapCalls.contains(QStringLiteral(
        "createMarker(new GLatLng(37.501000, 127.000000), 1, new Array('2012/01/23', '13:14:11'))")))
        << mapCalls.join(QLatin1Char('\n')).toStdString();
    const QJsonArray calls = WaitForPageCalls(mapCalls.size());
    EXPECT_EQ(calls[1].toArray()[1].toArray()[0].toString(), QStringLiteral("G"));
}

TEST_F(MapViewTest, PositionFollowsPlaybackAndTheArrowKeysStepFromFixToFix)
{
    LoadCard({ { 10, 5 } });
    MakeView();
    OpenAndDraw(0, 0);
    const int drawn = WaitForPageCalls(mapCalls.size()).size();
    EXPECT_EQ(view->GetCurrentFix(), 0);

    // Playback moves to 2.2 s: fix 3 (3 s) becomes current through a worker.
    doc->SetCurrentFrame(22);
    doc->UpdateAllViews(nullptr);
    EXPECT_EQ(view->GetCurrentFix(), 3);
    QJsonArray calls = WaitForPageCalls(drawn + 2);
    EXPECT_EQ(calls[drawn].toArray(), QJsonArray({ "setCurrentPosition", 3 }));
    EXPECT_EQ(calls[drawn + 1].toArray()[0].toString(), QStringLiteral("setMapPosition"));
    // The same fix again sends nothing.
    doc->SetCurrentFrame(25);
    doc->UpdateAllViews(nullptr);

    // Left goes to the highest frame of fix 2; Right back to fix 3's.
    PressKey(Qt::Key_Left);
    EXPECT_EQ(view->GetCurrentFix(), 2);
    EXPECT_EQ(doc->GetCurrentFrame(), view->FindFrameForFix(2));
    PressKey(Qt::Key_Right);
    EXPECT_EQ(view->GetCurrentFix(), 3);
    EXPECT_EQ(doc->GetCurrentFrame(), 30);
    calls = WaitForPageCalls(drawn + 6);
    EXPECT_EQ(calls[drawn + 2].toArray(), QJsonArray({ "setCurrentPosition", 2 }));
    EXPECT_EQ(calls[drawn + 4].toArray(), QJsonArray({ "setCurrentPosition", 3 }));
    EXPECT_EQ(calls.size(), drawn + 6);

    // With the position display off the page stops following, but the keys still work.
    doc->SetShowPosition(0);
    doc->SetCurrentFrame(5);
    doc->UpdateAllViews(nullptr);
    EXPECT_EQ(view->GetCurrentFix(), 3);
    PressKey(Qt::Key_Right);
    EXPECT_EQ(view->GetCurrentFix(), 4);
    PressKey(Qt::Key_Right); // the last fix: nothing
    EXPECT_EQ(view->GetCurrentFix(), 4);

    // Keys for the graph and the control bar are handed on; F5 reloads nothing.
    for (Qt::Key key : { Qt::Key_Space, Qt::Key_Home, Qt::Key_End, Qt::Key_Delete, Qt::Key_Up, Qt::Key_Down })
        PressKey(key);
    EXPECT_EQ(frame->graph.keys, std::vector<UINT>({ VK_SPACE, VK_HOME, VK_END, VK_DELETE }));
    EXPECT_EQ(frame->controlBar->keys, std::vector<UINT>({ VK_UP, VK_DOWN }));
    PressKey(Qt::Key_F5);
    EXPECT_EQ(view->CurrentPage(), CMapView::Page::Map);
    EXPECT_EQ(view->IsPageComplete(), 1);
}

// The createMarker calls among texts.
int Markers(const QStringList& texts)
{
    return static_cast<int>(std::count_if(texts.begin(), texts.end(),
        [](const QString& t) { return t.startsWith(QLatin1String("createMarker(")); }));
}

TEST_F(MapViewTest, LongRouteGoesToThePageInSlicesAndEndsAsOneDrawingWould)
{
    const int fixCount = 2 * CMapView::kMarkersPerSlice + 123;
    LoadCard({ { 10, fixCount } });
    ASSERT_EQ(doc->GetInfoArray()[0].fixes.size(), static_cast<size_t>(fixCount));
    MakeView();
    std::vector<QStringList> batches;
    bool moved = false;
    view->SetBatchObserver([&](const QStringList& texts) {
        if (view->CurrentPage() != CMapView::Page::Map || !view->IsCurrentPageLoaded())
            return;
        batches.push_back(texts);
        if (moved || Markers(texts) == 0)
            return;
        moved = true;
        // Playback moves while the rest of the route is still on its way: nothing follows it
        // until the route is complete, and the route ends on the new position (5.5 s: fix 6).
        QTimer::singleShot(0, view, [&] {
            EXPECT_TRUE(view->IsRouteInSlices());
            EXPECT_EQ(view->IsRoutesDrawn(), 0);
            doc->SetCurrentFrame(55);
            doc->UpdateAllViews(nullptr);
            EXPECT_EQ(view->GetCurrentFix(), -1);
        });
    });
    OpenAndDraw(0, 0);
    EXPECT_FALSE(view->IsRouteInSlices());

    const auto& fixes = doc->GetInfoArray()[0].fixes;
    QStringList expected { ScriptText::InitWholeRoute(),
        ScriptText::CreateContentMarker(MapPageForm::Naver, fixes[0], 0), ScriptText::InitSingleRoute(),
        ScriptText::ClearHomeMarker() };
    for (int i = 0; i < fixCount; ++i)
        expected << ScriptText::CreateMarker(MapPageForm::Naver, fixes[static_cast<size_t>(i)], i);
    expected << ScriptText::SetMapPosition(MapPageForm::Naver, fixes[0])
             << QStringLiteral("setCurrentPosition(6)")
             << ScriptText::SetMapPosition(MapPageForm::Naver, fixes[6]);
    EXPECT_EQ(mapCalls.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
    // Three runs of calls, none with more markers than a slice.
    ASSERT_EQ(batches.size(), 3u);
    for (const QStringList& batch : batches)
        EXPECT_LE(Markers(batch), CMapView::kMarkersPerSlice);
    EXPECT_EQ(view->GetCurrentFix(), 6);

    // The page got every call, in order; afterwards it follows playback again.
    QJsonArray calls = WaitForPageCalls(expected.size());
    ASSERT_EQ(calls.size(), expected.size());
    EXPECT_EQ(calls[fixCount + 3].toArray()[2].toInt(), fixCount - 1);
    EXPECT_EQ(calls[expected.size() - 2].toArray(), QJsonArray({ "setCurrentPosition", 6 }));
    doc->SetCurrentFrame(85);
    doc->UpdateAllViews(nullptr);
    EXPECT_EQ(view->GetCurrentFix(), 9);
    calls = WaitForPageCalls(expected.size() + 2);
    EXPECT_EQ(calls[expected.size()].toArray(), QJsonArray({ "setCurrentPosition", 9 }));
}

TEST_F(MapViewTest, LongRouteStopsWhenTheCatalogueIsReloadedMeanwhile)
{
    LoadCard({ { 10, 2 * CMapView::kMarkersPerSlice + 1 } });
    MakeView();
    int sent = 0;
    int markersAfterReload = 0;
    bool reloaded = false;
    view->SetBatchObserver([&](const QStringList& texts) {
        if (view->CurrentPage() != CMapView::Page::Map || !view->IsCurrentPageLoaded())
            return;
        sent += static_cast<int>(texts.size());
        if (reloaded) {
            markersAfterReload += Markers(texts);
            return;
        }
        if (Markers(texts) == 0)
            return;
        reloaded = true;
        // The frame's folder reload, as soon as the first slice is out: no recording is current.
        QTimer::singleShot(0, view, [&] {
            doc->SetCurrentIndex(-1);
            view->DrawWholeRoute();
        });
    });
    doc->SetCurrentIndex(0);
    doc->SetFrameCount(100);
    doc->SetFrameTime(1000000);
    view->Reload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloaded && !view->IsRouteInSlices(); }, kWaitMs));
    // Two round trips through the page: a slice still asked for would have come by now.
    WaitForPageCalls(sent);
    WaitForPageCalls(sent);
    EXPECT_EQ(markersAfterReload, 0);
    EXPECT_EQ(view->IsRoutesDrawn(), 0);
    EXPECT_EQ(PageCalls().size(), sent);
}

TEST_F(MapViewTest, PositionPastTheLastFixKeepsTheLastFixMarked)
{
    // Fixes at 0 to 4 s of a 4.5 s video at 10 frames a second: frames 41 to 45 (the end
    // position) have no fix of their own.
    LoadCard({ { 10, 5 } });
    MakeView();
    // The route is drawn while the position stands at the end (fast play ended before the page
    // was ready).
    OpenAndDraw(0, 45, 45);
    ASSERT_EQ(view->FindFixForFrame(45), -1);
    EXPECT_EQ(view->GetCurrentFix(), 4);
    ASSERT_GE(mapCalls.size(), 2);
    EXPECT_EQ(mapCalls[mapCalls.size() - 2].toStdString(), "setCurrentPosition(4)");
    int sent = WaitForPageCalls(mapCalls.size()).size();

    // Followed positions: a grid built at the end first publishes frame 0 and then the frame its
    // pane 0 starts at; playback and the End key publish the end position.
    const struct {
        qint64 frame;
        int marked;
    } steps[] = { { 0, 0 }, { 41, 4 }, { 0, 0 }, { 44, 4 }, { 20, 2 }, { 45, 4 } };
    for (const auto& s : steps) {
        doc->SetCurrentFrame(s.frame);
        doc->UpdateAllViews(nullptr);
        // Each step changes the marked fix: two page calls follow.
        ASSERT_EQ(view->GetCurrentFix(), s.marked) << "frame " << s.frame;
        const QJsonArray calls = WaitForPageCalls(sent + 2);
        ASSERT_GE(calls.size(), sent + 2) << "frame " << s.frame;
        EXPECT_EQ(calls[sent].toArray(), QJsonArray({ "setCurrentPosition", s.marked }))
            << "frame " << s.frame;
        sent += 2;
    }
}

TEST_F(MapViewTest, EachArrowKeyOnThePageMovesTheMarkerOneFix)
{
    // The page counts the keys that reach it, so the test can wait until a key has been through
    // the page and back.
    QByteArray page(kRecordingPage);
    page.replace("window.calls = [];",
        "window.calls = []; window.keys = [];"
        " document.addEventListener('keyup', function (e) { window.keys.push(e.key); });");
    MapSchemeHandler::SetTestFile(QStringLiteral("/quorvel_mapview/naver_map.html"), page);
    LoadCard({ { 10, 6 } });
    MakeView();
    OpenAndDraw(0, 0);
    ASSERT_EQ(view->GetCurrentFix(), 0);

    // The page takes the focus, as a click on it would give it.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    view->Browser()->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QWidget* focus = QApplication::focusWidget();
            return focus && view->Browser()->isAncestorOf(focus);
        },
        kWaitMs));

    int keysSeen = 0;
    // Waits until the page has had the key, then once more around the page, so that whatever
    // the browser hands back after a key has arrived.
    auto throughThePage = [&] {
        ++keysSeen;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return Evaluate(QStringLiteral("window.keys.length")).toInt() >= keysSeen; }, kWaitMs));
        Evaluate(QStringLiteral("window.keys.length"));
        QCoreApplication::processEvents();
    };
    struct Step {
        const char* name;
        std::function<void(Qt::Key)> press;
    };
    const Step steps[] = {
        { "sent to the focus widget",
            [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); } },
        { "pressed on the window", [&](Qt::Key key) { QTest::keyClick(frame->windowHandle(), key); } },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const int start = view->GetCurrentFix();
        step.press(Qt::Key_Right);
        throughThePage();
        EXPECT_EQ(view->GetCurrentFix(), start + 1);
        step.press(Qt::Key_Right);
        throughThePage();
        EXPECT_EQ(view->GetCurrentFix(), start + 2);
        EXPECT_EQ(doc->GetCurrentFrame(), view->FindFrameForFix(start + 2));
        step.press(Qt::Key_Left);
        throughThePage();
        EXPECT_EQ(view->GetCurrentFix(), start + 1);
        EXPECT_EQ(doc->GetCurrentFrame(), view->FindFrameForFix(start + 1));
        step.press(Qt::Key_Right);
        throughThePage();
        // The keys handed to the graph go there once as well.
        frame->graph.keys.clear();
        step.press(Qt::Key_Home);
        throughThePage();
        EXPECT_EQ(frame->graph.keys, std::vector<UINT> { VK_HOME });
    }
    EXPECT_EQ(view->GetCurrentFix(), 4);
}

TEST_F(MapViewTest, HostileDateTextArrivesAsTextAndRunsNothing)
{
    // The date field of every fix makes the date text 20")/\'/</ : a quote of each kind, a
    // backslash and the start of an end tag.
    LoadCard({ { 10, 3, QByteArray("</\\'\")") } });
    const QString dateText = doc->GetInfoArray()[0].fixes[0].dateText;
    ASSERT_TRUE(dateText.contains(QLatin1Char('\'')) && dateText.contains(QLatin1Char('\\'))
        && dateText.contains(QLatin1String("</")))
        << dateText.toStdString();
    MakeView();
    OpenAndDraw(0, 0);
    const QJsonArray calls = WaitForPageCalls(mapCalls.size());
    ASSERT_EQ(calls.size(), mapCalls.size());
    int markers = 0;
    for (const QJsonValue& call : calls) {
        const QJsonArray c = call.toArray();
        if (c[0].toString() == QLatin1String("createMarker")) {
            EXPECT_EQ(c[3].toArray()[0].toString(), dateText);
            ++markers;
        }
    }
    EXPECT_EQ(markers, 3);
    EXPECT_EQ(Evaluate(QStringLiteral("typeof window.pwned")).toString(), QStringLiteral("undefined"));
}

TEST_F(MapViewTest, OfflineStartRetriesUntilTheServerAnswers)
{
    // A port nobody listens on yet.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    const QString host = QStringLiteral("127.0.0.1:%1").arg(port);
    LoadCard({ { 10, 3 } });
    doc->SetMapPage(host + QStringLiteral("/quorvel_mapview/naver_map.html"));
    doc->SetCurrentIndex(0);
    doc->SetFrameCount(100);
    doc->SetFrameTime(1000000);

    view = new CMapView(doc.get(), frame.get());
    view->SetScriptObserver([this](const QString& text) {
        if (view->CurrentPage() == CMapView::Page::Map)
            mapCalls << text;
    });
    frame->show();
    view->SetMapPageDue(1);
    view->OnInitialUpdate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->CurrentPage() == CMapView::Page::Offline; }, kWaitMs));
    EXPECT_EQ(view->IsOnline(), 0);
    EXPECT_TRUE(view->IsTimerActive(CMapView::ID_TIMER_RECONNECT));

    // The map server comes up; the retry after 5 seconds finds it and loads the map page.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, port));
    QObject::connect(&server, &QTcpServer::newConnection, [&server] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                const QByteArray body(kRecordingPage);
                socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
                    + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return MapDrawn(); }, kWaitMs));
    EXPECT_EQ(view->IsOnline(), 1);
    EXPECT_EQ(view->CurrentPage(), CMapView::Page::Map);
    EXPECT_EQ(view->CurrentUrl(),
        QUrl(QStringLiteral("http://") + host + QStringLiteral("/quorvel_mapview/naver_map.html")));
    const QJsonArray calls = WaitForPageCalls(mapCalls.size());
    EXPECT_EQ(Names(calls).first(), QStringLiteral("initWholeRoute"));
    EXPECT_EQ(Names(calls).last(), QStringLiteral("setMapPosition"));
}

TEST_F(MapViewTest, ShippedPageDrawsRouteMarkersAndPosition)
{
    MapSchemeHandler::ClearTestFiles();
    LoadCard({ { 10, 6 }, { 30, 2 } });
    MakeView();
    OpenAndDraw(0, 35); // 3.5 s: fix 4
    QJsonObject state;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            state = QJsonDocument::fromJson(
                Evaluate(QStringLiteral("JSON.stringify(window.quorvelMapState ? quorvelMapState() : {})"))
                    .toString()
                    .toUtf8())
                        .object();
            return state.value(QStringLiteral("current")).toInt(-1) == 4;
        },
        kWaitMs))
        << QJsonDocument(state).toJson().toStdString();
    EXPECT_EQ(state.value(QStringLiteral("routeMarkers")).toInt(), 6);
    EXPECT_EQ(state.value(QStringLiteral("routePoints")).toInt(), 6);
    EXPECT_EQ(state.value(QStringLiteral("contentMarkers")).toInt(), 2);
    EXPECT_FALSE(state.value(QStringLiteral("home")).toBool());
    const QJsonArray center = state.value(QStringLiteral("center")).toArray();
    EXPECT_NEAR(center[0].toDouble(), doc->GetInfoArray()[0].fixes[4].latitude, 1e-4);

    // The report can take the page's size and picture.
    int width = 0;
    int height = 0;
    ASSERT_EQ(view->GetPageSize(&width, &height), S_OK);
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    view->DrawPageToImage(image);
}

TEST_F(MapViewTest, RecordingOpenedWhileThePaneStartsGetsItsRoute)
{
    // The recording opens before the pane's first connection verdict arrived: that verdict is
    // superseded, and the one that counts finds the map page not yet due.
    LoadCard({ { 10, 5 } });
    view = new CMapView(doc.get(), frame.get());
    frame->map = view;
    view->resize(373, 373);
    frame->show();
    view->OnInitialUpdate();
    doc->SetCurrentIndex(0);
    doc->SetFrameCount(100);
    doc->SetFrameTime(1000000);
    view->Reload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return MapDrawn(); }, kWaitMs))
        << "page " << static_cast<int>(view->CurrentPage());
    const QJsonArray calls = WaitForPageCalls(10);
    EXPECT_EQ(Names(calls).first(), QStringLiteral("initWholeRoute"));
    EXPECT_EQ(Names(calls).count(QStringLiteral("createMarker")), 5);
}

namespace
{

// South, west, north, east of a box the page reports.
struct Box {
    double s, w, n, e;
    static Box Of(const QJsonValue& v)
    {
        const QJsonArray a = v.toArray();
        return { a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble() };
    }
    bool Contains(const Box& o) const { return o.s >= s && o.n <= n && o.w >= w && o.e <= e; }
};

} // namespace

TEST_F(MapViewTest, ShippedPageFitsTheRouteAndKeepsItsButtonsOutOfPictures)
{
    MapSchemeHandler::ClearTestFiles();
    // Two fixes about 110 m apart: a short route that a fixed street-level zoom shows as a dot.
    LoadCard({ { 10, 2 } });
    MakeView();
    OpenAndDraw(0, 0);
    const auto state = [&] {
        QJsonObject s;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                s = QJsonDocument::fromJson(
                    Evaluate(
                        QStringLiteral("JSON.stringify(window.quorvelMapState ? quorvelMapState() : {})"))
                        .toString()
                        .toUtf8())
                        .object();
                return s.value(QStringLiteral("routePoints")).toInt() == 2;
            },
            kWaitMs));
        return s;
    };
    const QJsonObject drawn = state();
    ASSERT_TRUE(drawn.value(QStringLiteral("route")).isArray())
        << QJsonDocument(drawn).toJson().toStdString();
    const Box shown = Box::Of(drawn.value(QStringLiteral("view")));
    const Box route = Box::Of(drawn.value(QStringLiteral("route")));
    EXPECT_TRUE(shown.Contains(route)) << QJsonDocument(drawn).toJson().toStdString();
    // The route fills a good part of the view: at least a fifth of its height.
    EXPECT_GE((route.n - route.s) / (shown.n - shown.s), 0.2) << QJsonDocument(drawn).toJson().toStdString();
    EXPECT_LE(drawn.value(QStringLiteral("zoom")).toInt(), 17);

    // The zoom buttons are not on the page's picture (the report's), only under the pointer.
    EXPECT_FALSE(drawn.value(QStringLiteral("zoomButtonsShown")).toBool(true));
    int width = 0;
    int height = 0;
    ASSERT_EQ(view->GetPageSize(&width, &height), S_OK);
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    view->DrawPageToImage(image);
    int white = 0;
    for (int y = 10; y < 70; ++y)
        for (int x = 10; x < 40; ++x)
            white += image.pixelColor(x, y) == QColor(Qt::white);
    EXPECT_EQ(white, 0) << "the zoom buttons' white in the top left corner";

    // A route whose points all lie in one place gets the closest zoom, not an endless one.
    Evaluate(
        QStringLiteral("initSingleRoute(); createMarker(new GLatLng(37.5, 127.0), 0, new Array('a', 'b'));"
                       " createMarker(new GLatLng(37.5, 127.0), 1, new Array('a', 'b'));"
                       " setMapPosition(new GLatLng(37.5, 127.0)); 1"));
    const QJsonObject point = state();
    EXPECT_EQ(point.value(QStringLiteral("zoom")).toInt(), 17) << QJsonDocument(point).toJson().toStdString();
}

TEST(MapViewReportTest, NoPageNoSize)
{
    CMapView view;
    int width = -1;
    int height = -1;
    EXPECT_EQ(view.GetPageSize(&width, &height), E_UNEXPECTED);
    EXPECT_EQ(width, -1);
    QImage image(10, 10, QImage::Format_ARGB32);
    image.fill(Qt::red);
    view.DrawPageToImage(image);
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::red));
}

namespace
{

// A skinned main frame with its menu 128, holding the map view as its client.
class SkinnedMapFrame : public CSkinFrameWnd, public NullMainFrame
{
public:
    explicit SkinnedMapFrame(CQuorvelDoc* doc)
        : m_doc(doc)
    {
    }
    BOOL OnCreateClient(platform::CreateContext*) override
    {
        map = new CMapView(m_doc, Client());
        return TRUE;
    }
    CQuorvelDoc* GetDocument() const override { return m_doc; }
    IMapView* GetMapView() const override { return map; }

    CQuorvelDoc* m_doc;
    CMapView* map = nullptr;
};

} // namespace

TEST(MapViewMenuTest, RightClickShowsTheFramesMapMenu)
{
    testskin::Skin skin;
    CQuorvelDoc doc;
    SkinnedMapFrame frame(&doc);
    ASSERT_TRUE(frame.LoadFrame(CSkinFrameWnd::kSkinMenuId));
    frame.show();
    ASSERT_NE(frame.map, nullptr);
    platform::PopupMenuInterceptor menus;
    QWidget* browser = frame.map->Browser();
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser->focusProxy() != nullptr; }, kWaitMs));
    QTest::mousePress(browser->focusProxy(), Qt::RightButton, {}, QPoint(20, 30));
    ASSERT_EQ(menus.Count(), 1);
    EXPECT_EQ(menus.Last().title, QString::fromUtf8("지도(&M)"));
    EXPECT_EQ(menus.Last().owner.data(), &frame);
    EXPECT_EQ(menus.Last().pos, browser->focusProxy()->mapToGlobal(QPoint(20, 30)));
    // Without a frame nothing shows.
    CMapView lone;
    lone.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lone.Browser()->focusProxy() != nullptr; }, kWaitMs));
    QTest::mousePress(lone.Browser()->focusProxy(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(menus.Count(), 1);
    EXPECT_TRUE(QTest::qWaitFor([] { return RunningMapWorkers() == 0; }, kWaitMs));
}

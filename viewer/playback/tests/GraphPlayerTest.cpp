// CGraphPlayer on generated videos: open rules, the state table, result codes, frame accuracy
// read back by barcode, events, volume, placement and painting.

#include "playback/GraphPlayer.h"
#include "platform/Message.h"
#include "platform/media/AudioRenderer.h"
#include "platform/media/ClassRegistry.h"
#include "platform/media/FilterGraph.h"
#include "platform/media/tests/DamagedAvi.h"
#include "platform/media/tests/TestVideos.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <functional>
#include <thread>
#include <vector>

using namespace platform::media;
using quorvel_test::AviDamage;
using quorvel_test::AviDamageName;
using quorvel_test::ReadFrameIndex;
using quorvel_test::TestVideo;
using quorvel_test::VideoSpec;

namespace
{

VideoSpec Spec(const char* container, const char* fps = "25")
{
    VideoSpec spec;
    spec.container = QString::fromLatin1(container);
    spec.fps = QString::fromLatin1(fps);
    return spec;
}

int ShownFrame(CGraphPlayer& player)
{
    EXPECT_EQ(player.WaitUntilSettled(10000), S_OK);
    if (!player.GetWindowlessControl())
        return -3;
    QImage image;
    if (player.GetWindowlessControl()->GetCurrentImage(&image) != S_OK)
        return -2;
    return ReadFrameIndex(image);
}

template <typename Pred> bool WaitFor(Pred pred, int ms = 10000)
{
    return QTest::qWaitFor(pred, ms);
}

// The owner window of a player: drains the graph's events on each notification, as the views do.
class OwnerWidget : public QWidget, public GraphEventCallback
{
public:
    OwnerWidget()
        : player(this)
    {
        resize(200, 150);
        player.SetNotifyTarget(this, WM_GRAPHNOTIFY);
    }
    void OnFilterGraphEvent(long code, LONG_PTR p1, LONG_PTR p2) override
    {
        events.push_back(code);
        (void)p1;
        (void)p2;
        if (onEvent)
            onEvent(code);
    }
    CGraphPlayer player;
    std::vector<long> events;
    int notifications = 0;
    HRESULT lastDrain = S_OK;
    std::function<void(long)> onEvent;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == platform::MessageEvent::EventType()
            && static_cast<platform::MessageEvent*>(e)->Message() == WM_GRAPHNOTIFY) {
            ++notifications;
            lastDrain = player.DrainEvents(this);
            return true;
        }
        return QWidget::event(e);
    }
};

class CountingCallback : public GraphEventCallback
{
public:
    int calls = 0;
    void OnFilterGraphEvent(long, LONG_PTR, LONG_PTR) override { ++calls; }
};

// Swaps a class factory for the length of a test.
class FactoryOverride
{
public:
    FactoryOverride(const Clsid& id, ClassRegistry::Factory factory)
        : m_id(id)
    {
        ClassRegistry::Instance().Register(id, std::move(factory));
    }
    ~FactoryOverride()
    {
        if (m_id == CLSID_FilterGraph)
            ClassRegistry::Instance().Register(m_id, [] { return FilterGraph::Create(); });
        else if (m_id == CLSID_DSoundRender)
            ClassRegistry::Instance().Register(m_id, [] { return std::make_shared<AudioRenderer>(); });
    }

private:
    Clsid m_id;
};

} // namespace

TEST(GraphPlayer, ClosedPlayerRefusesEverything)
{
    QWidget window;
    CGraphPlayer player(&window);
    CountingCallback callback;
    LONGLONG value = 42;
    EXPECT_EQ(player.GetState(), PlayerClosed);
    EXPECT_EQ(player.Run(), VFW_E_WRONG_STATE);
    EXPECT_EQ(player.Pause(), VFW_E_WRONG_STATE);
    EXPECT_EQ(player.Stop(), VFW_E_WRONG_STATE);
    EXPECT_EQ(player.SeekToFrame(3), VFW_E_WRONG_STATE);
    EXPECT_EQ(player.SeekToTime(0), E_UNEXPECTED);
    EXPECT_EQ(player.GetCurrentFrame(&value), E_UNEXPECTED);
    EXPECT_EQ(player.GetMediaTime(&value), E_UNEXPECTED);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(player.SetRate(1.0), E_UNEXPECTED);
    EXPECT_EQ(player.DrainEvents(nullptr), E_POINTER);
    EXPECT_EQ(player.DrainEvents(&callback), E_UNEXPECTED);
    EXPECT_EQ(player.PlaceVideo(nullptr), E_ACCESSDENIED);
    QImage canvas(10, 10, QImage::Format_RGB32);
    QPainter painter(&canvas);
    EXPECT_EQ(player.PaintVideo(&painter), S_OK);
    EXPECT_EQ(player.NotifyDisplayChange(), S_OK);
    EXPECT_EQ(player.SetVolume(-500), S_OK); // stored for the next open
    EXPECT_EQ(player.GetVolume(), -500);
    EXPECT_FALSE(player.HasWindowlessControl());
    EXPECT_EQ(player.GetSeekingCaps(), 0u);
    EXPECT_EQ(player.GetDuration(), 0);
    EXPECT_EQ(player.GetFrameCount(), 0);
    EXPECT_EQ(player.GetFrameTime(), 0);
    player.ReleaseGraph(); // safe on a closed player
    EXPECT_EQ(player.GetState(), PlayerClosed);
}

TEST(GraphPlayer, OpenReportsLengthFrameCountAndFrameTime)
{
    struct Case {
        VideoSpec spec;
        LONGLONG frameTime;
        LONGLONG frameCount;
        bool audio;
    } cases[] = {
        { Spec("avi"), 400000, 75, true }, // the container counts the frames
        { Spec("avi", "29.97"), 333666, 75, true }, // duration / frame count, truncated
        { Spec("mp4"), 400000, 75, true }, // frame rate of the stream
        { Spec("mp4", "29.97"), 333666, 75, true },
        { [] {
             auto s = Spec("mp4");
             s.audio = false;
             return s;
         }(),
            400000, 75, false },
    };
    for (const auto& c : cases) {
        const QString path = TestVideo(c.spec);
        ASSERT_FALSE(path.isEmpty());
        QWidget window;
        CGraphPlayer player(&window);
        ASSERT_EQ(player.OpenMedia(path), S_OK) << path.toStdString();
        EXPECT_EQ(player.GetState(), PlayerStopped);
        EXPECT_EQ(player.GetFrameTime(), c.frameTime) << path.toStdString();
        EXPECT_EQ(player.GetFrameCount(), c.frameCount) << path.toStdString();
        EXPECT_NEAR(static_cast<double>(player.GetDuration()), 75.0 * c.frameTime, 2.0 * c.frameTime);
        EXPECT_TRUE(player.HasWindowlessControl());
        EXPECT_EQ(player.HasAudio(), c.audio ? TRUE : FALSE);
        EXPECT_TRUE(player.GetSeekingCaps() & AM_SEEKING_CanPlayBackwards);
    }
}

TEST(GraphPlayer, OpenFailures)
{
    QWidget window;
    CGraphPlayer player(&window);
    // Empty path: refused, and the open graph stays as it was.
    ASSERT_EQ(player.OpenMedia(TestVideo(Spec("avi"))), S_OK);
    ASSERT_EQ(player.Pause(), S_OK);
    EXPECT_EQ(player.OpenMedia(QString()), E_UNEXPECTED);
    EXPECT_EQ(player.GetState(), PlayerPaused);
    EXPECT_EQ(player.GetFrameCount(), 75);
    EXPECT_EQ(ShownFrame(player), 0);

    // No source accepts the file: closed, and the last open's facts are kept.
    VideoSpec random;
    random.randomBytes = 100000;
    EXPECT_EQ(player.OpenMedia(TestVideo(random)), VFW_E_UNKNOWN_FILE_TYPE);
    EXPECT_EQ(player.GetState(), PlayerClosed);
    EXPECT_EQ(player.GetFrameCount(), 75);
    EXPECT_FALSE(player.HasWindowlessControl());

    EXPECT_EQ(player.OpenMedia(QStringLiteral("/nonexistent/clip.avi")), E_FILE_NOT_FOUND);
    EXPECT_EQ(player.GetState(), PlayerClosed);
}

TEST(GraphPlayer, TruncatedFilesOpenAndStayUsable)
{
    // An MP4 cut in half keeps its index in front and claims frames it no longer holds; an AVI
    // cut in half loses its index. Both open; a seek into the missing half returns without
    // hanging, and the graph still shows the frames it has.
    for (const char* container : { "mp4", "avi" }) {
        VideoSpec spec = Spec(container);
        spec.truncate = 0.5;
        QWidget window;
        CGraphPlayer player(&window);
        QElapsedTimer timer;
        timer.start();
        ASSERT_EQ(player.OpenMedia(TestVideo(spec)), S_OK) << container;
        ASSERT_EQ(player.Pause(), S_OK);
        EXPECT_EQ(ShownFrame(player), 0) << container;
        EXPECT_TRUE(SUCCEEDED(player.SeekToFrame(70))) << container;
        EXPECT_NE(player.WaitUntilSettled(10000), VFW_S_STATE_INTERMEDIATE) << container;
        ASSERT_EQ(player.SeekToFrame(10), S_OK);
        EXPECT_EQ(ShownFrame(player), 10) << container;
        EXPECT_LT(timer.elapsed(), 15000) << container;
    }
}

TEST(GraphPlayer, StateTable)
{
    const QString path = TestVideo(Spec("avi"));
    QWidget window;
    CGraphPlayer player(&window);
    using Op = std::function<HRESULT(CGraphPlayer&)>;
    const Op run = [](CGraphPlayer& p) { return p.Run(); };
    const Op pause = [](CGraphPlayer& p) { return p.Pause(); };
    const Op stop = [](CGraphPlayer& p) { return p.Stop(); };
    const Op seekFrame = [](CGraphPlayer& p) { return p.SeekToFrame(10); };
    const Op seekTime = [](CGraphPlayer& p) { return p.SeekToTime(20 * 400000); };
    struct Case {
        const char* name;
        PlayerState from;
        Op op;
        bool ok; // else VFW_E_WRONG_STATE
        PlayerState to;
    } cases[] = {
        { "run from running", PlayerRunning, run, false, PlayerRunning },
        { "run from paused", PlayerPaused, run, true, PlayerRunning },
        { "run from stopped", PlayerStopped, run, true, PlayerRunning },
        { "pause from running", PlayerRunning, pause, true, PlayerPaused },
        { "pause from paused", PlayerPaused, pause, true, PlayerPaused },
        { "pause from stopped", PlayerStopped, pause, true, PlayerPaused },
        { "stop from running", PlayerRunning, stop, true, PlayerStopped },
        { "stop from paused", PlayerPaused, stop, true, PlayerStopped },
        { "stop from stopped", PlayerStopped, stop, false, PlayerStopped },
        { "seek frame from running", PlayerRunning, seekFrame, true, PlayerPaused },
        { "seek frame from paused", PlayerPaused, seekFrame, true, PlayerPaused },
        { "seek frame from stopped", PlayerStopped, seekFrame, true, PlayerPaused },
        { "seek time from running", PlayerRunning, seekTime, true, PlayerRunning },
        { "seek time from paused", PlayerPaused, seekTime, true, PlayerPaused },
        { "seek time from stopped", PlayerStopped, seekTime, true, PlayerStopped },
    };
    ASSERT_EQ(player.OpenMedia(path), S_OK);
    for (const auto& c : cases) {
        // Reach the starting state through the player itself.
        if (player.GetState() != c.from) {
            if (c.from == PlayerRunning)
                ASSERT_TRUE(SUCCEEDED(player.Run())) << c.name;
            else if (c.from == PlayerPaused)
                ASSERT_TRUE(SUCCEEDED(player.Pause())) << c.name;
            else if (player.Stop() != S_OK && player.GetState() != PlayerStopped)
                FAIL() << c.name;
        }
        ASSERT_EQ(player.GetState(), c.from) << c.name;
        const HRESULT hr = c.op(player);
        if (c.ok)
            EXPECT_TRUE(SUCCEEDED(hr)) << c.name;
        else
            EXPECT_EQ(hr, VFW_E_WRONG_STATE) << c.name;
        EXPECT_EQ(player.GetState(), c.to) << c.name;
    }
    player.ReleaseGraph();
    EXPECT_EQ(player.GetState(), PlayerClosed);
    EXPECT_EQ(player.GetSeekingCaps(), 0u);
    EXPECT_FALSE(player.HasAudio());
    EXPECT_EQ(player.GetFrameCount(), 75); // kept after the release
}

TEST(GraphPlayer, SeekToFrameShowsThatFrame)
{
    for (const char* container : { "avi", "mp4" }) {
        for (const char* fps : { "25", "29.97" }) {
            QWidget window;
            CGraphPlayer player(&window);
            ASSERT_EQ(player.OpenMedia(TestVideo(Spec(container, fps))), S_OK);
            ASSERT_EQ(player.Pause(), S_OK);
            EXPECT_EQ(ShownFrame(player), 0);
            for (LONGLONG frame : { 1, 29, 30, 31, 59, 44, 2, 74 }) {
                ASSERT_EQ(player.SeekToFrame(frame), S_OK);
                EXPECT_EQ(ShownFrame(player), frame) << container << " " << fps;
                LONGLONG current = -1;
                ASSERT_EQ(player.GetCurrentFrame(&current), S_OK);
                EXPECT_EQ(current, frame) << container << " " << fps;
            }
            // The frame count is the end position: the last frame shows.
            ASSERT_EQ(player.SeekToFrame(player.GetFrameCount()), S_OK);
            EXPECT_EQ(ShownFrame(player), 74) << container << " " << fps;
            // A negative frame seeks nothing.
            EXPECT_EQ(player.SeekToFrame(-1), E_UNEXPECTED);
            EXPECT_EQ(player.GetState(), PlayerPaused);
        }
    }
}

TEST(GraphPlayer, SeekToFrameFromRunningPausesThere)
{
    QWidget window;
    CGraphPlayer player(&window);
    ASSERT_EQ(player.OpenMedia(TestVideo(Spec("mp4", "29.97"))), S_OK);
    ASSERT_TRUE(SUCCEEDED(player.Run()));
    ASSERT_EQ(player.SeekToFrame(50), S_OK);
    EXPECT_EQ(player.GetState(), PlayerPaused);
    EXPECT_EQ(ShownFrame(player), 50);
}

TEST(GraphPlayer, SeekToTimeOnStoppedGraphCuesTheFrame)
{
    QWidget window;
    CGraphPlayer player(&window);
    ASSERT_EQ(player.OpenMedia(TestVideo(Spec("mp4", "29.97"))), S_OK);
    ASSERT_EQ(player.GetState(), PlayerStopped);
    ASSERT_EQ(player.SeekToTime(40 * player.GetFrameTime()), S_OK);
    EXPECT_EQ(player.GetState(), PlayerStopped);
    EXPECT_EQ(ShownFrame(player), 40);
    LONGLONG time = 0;
    ASSERT_EQ(player.GetMediaTime(&time), S_OK);
    EXPECT_EQ(time / player.GetFrameTime(), 40);
}

TEST(GraphPlayer, SeekToTimeShowsTheFrameHoldingThatTime)
{
    // Any time inside a frame, its start included, shows that frame.
    for (const char* container : { "avi", "mp4" }) {
        QWidget window;
        CGraphPlayer player(&window);
        ASSERT_EQ(player.OpenMedia(TestVideo(Spec(container, "29.97"))), S_OK);
        ASSERT_EQ(player.Pause(), S_OK);
        const LONGLONG frameTime = player.GetFrameTime();
        struct Case {
            LONGLONG time;
            int frame;
        } cases[] = {
            { 20 * frameTime, 20 },
            { 20 * frameTime + frameTime * 7 / 10, 20 },
            { 21 * frameTime - frameTime / 10, 20 },
            { 45 * frameTime + frameTime / 4, 45 },
            { frameTime * 9 / 10, 0 },
        };
        for (const auto& c : cases) {
            ASSERT_EQ(player.SeekToTime(c.time), S_OK) << container << " " << c.time;
            EXPECT_EQ(ShownFrame(player), c.frame) << container << " " << c.time;
            LONGLONG frame = -1;
            ASSERT_EQ(player.GetCurrentFrame(&frame), S_OK);
            EXPECT_EQ(frame, c.frame) << container << " " << c.time;
        }
    }
}

TEST(GraphPlayer, AudioOnlyAndVideoOnlyFiles)
{
    QWidget window;
    {
        VideoSpec spec = Spec("mp4");
        spec.video = false;
        CGraphPlayer player(&window);
        ASSERT_EQ(player.OpenMedia(TestVideo(spec)), S_OK);
        EXPECT_EQ(player.GetState(), PlayerStopped);
        EXPECT_FALSE(player.HasWindowlessControl());
        EXPECT_TRUE(player.HasAudio());
        EXPECT_EQ(player.GetFrameTime(), CGraphPlayer::kDefaultFrameTime);
        EXPECT_EQ(player.GetFrameCount(), player.GetDuration() / CGraphPlayer::kDefaultFrameTime);
        EXPECT_EQ(player.PlaceVideo(nullptr), E_ACCESSDENIED);
        QRect rect(0, 0, 50, 50);
        EXPECT_EQ(player.PlaceVideo(&rect), E_ACCESSDENIED);
        QImage canvas(10, 10, QImage::Format_RGB32);
        QPainter painter(&canvas);
        EXPECT_EQ(player.PaintVideo(&painter), S_OK);
        EXPECT_EQ(player.NotifyDisplayChange(), S_OK);
        EXPECT_FALSE(player.GetSeekingCaps() & AM_SEEKING_CanPlayBackwards);
        EXPECT_EQ(player.SetVolume(-1000), S_OK);
        ASSERT_TRUE(SUCCEEDED(player.Run()));
        ASSERT_EQ(player.SeekToFrame(10), S_OK);
        LONGLONG frame = -1;
        ASSERT_EQ(player.GetCurrentFrame(&frame), S_OK);
        EXPECT_EQ(frame, 10);
    }
    {
        VideoSpec spec = Spec("avi");
        spec.audio = false;
        CGraphPlayer player(&window);
        ASSERT_EQ(player.OpenMedia(TestVideo(spec)), S_OK);
        EXPECT_TRUE(player.HasWindowlessControl());
        EXPECT_FALSE(player.HasAudio());
        EXPECT_EQ(player.SetVolume(-1000), S_OK); // nothing to hand it to
        ASSERT_EQ(player.Pause(), S_OK);
        EXPECT_EQ(ShownFrame(player), 0);
    }
}

TEST(GraphPlayer, NothingRendersWhenNoRendererTakesAStream)
{
    // An audio-only file on a machine where the audio renderer cannot be made.
    VideoSpec spec = Spec("avi");
    spec.video = false;
    const QString path = TestVideo(spec);
    FactoryOverride noAudio(CLSID_DSoundRender, nullptr);
    QWidget window;
    CGraphPlayer player(&window);
    EXPECT_EQ(player.OpenMedia(path), VFW_E_CANNOT_RENDER);
    EXPECT_EQ(player.GetState(), PlayerClosed);
}

TEST(GraphPlayer, VideoWithoutAudioRendererPlaysSilently)
{
    FactoryOverride noAudio(CLSID_DSoundRender, nullptr);
    QWidget window;
    CGraphPlayer player(&window);
    ASSERT_EQ(player.OpenMedia(TestVideo(Spec("avi"))), S_OK);
    EXPECT_FALSE(player.HasAudio());
    EXPECT_TRUE(player.HasWindowlessControl());
}

TEST(GraphPlayer, VolumeKeptAcrossOpensAndAppliedAtTheNext)
{
    std::vector<std::weak_ptr<AudioRenderer>> made;
    FactoryOverride recording(CLSID_DSoundRender, [&made] {
        auto renderer = std::make_shared<AudioRenderer>();
        made.push_back(renderer);
        return renderer;
    });
    QWidget window;
    CGraphPlayer player(&window);
    EXPECT_EQ(player.SetVolume(-2500), S_OK); // closed: only stored
    ASSERT_EQ(player.OpenMedia(TestVideo(Spec("avi"))), S_OK);
    ASSERT_EQ(made.size(), 1u);
    auto first = made.back().lock();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Volume(), -2500);
    EXPECT_EQ(player.SetVolume(-300), S_OK);
    EXPECT_EQ(first->Volume(), -300);
    player.ReleaseGraph();
    ASSERT_EQ(player.OpenMedia(TestVideo(Spec("mp4"))), S_OK);
    ASSERT_EQ(made.size(), 2u);
    auto second = made.back().lock();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Volume(), -300);
    EXPECT_EQ(player.GetVolume(), -300);
}

TEST(GraphPlayer, BorderInsetPlacementAndPainting)
{
    QWidget window;
    window.resize(200, 150);
    CGraphPlayer player(&window);
    player.SetBorderInset(TRUE);
    ASSERT_EQ(player.OpenMedia(TestVideo(Spec("avi"))), S_OK);
    QRect source;
    QRect destination;
    ASSERT_EQ(player.GetWindowlessControl()->GetVideoPosition(&source, &destination), S_OK);
    EXPECT_EQ(destination, QRect(QPoint(2, 2), QPoint(197, 147))); // (2,2)-(198,148), right/bottom exclusive

    QRect rect(10, 10, 100, 80);
    ASSERT_EQ(player.PlaceVideo(&rect), S_OK);
    EXPECT_EQ(rect, QRect(12, 12, 96, 76)); // the caller's rectangle is shrunk too
    ASSERT_EQ(player.GetWindowlessControl()->GetVideoPosition(&source, &destination), S_OK);
    EXPECT_EQ(destination, rect);

    player.SetBorderInset(FALSE);
    ASSERT_EQ(player.PlaceVideo(nullptr), S_OK);
    ASSERT_EQ(player.GetWindowlessControl()->GetVideoPosition(&source, &destination), S_OK);
    EXPECT_EQ(destination, QRect(0, 0, 200, 150));

    ASSERT_EQ(player.SeekToFrame(33), S_OK);
    ASSERT_EQ(ShownFrame(player), 33);
    QImage canvas(200, 150, QImage::Format_RGB32);
    canvas.fill(Qt::red);
    {
        QPainter painter(&canvas);
        ASSERT_EQ(player.PaintVideo(&painter), S_OK);
    }
    EXPECT_EQ(ReadFrameIndex(canvas), 33); // the frame fills the whole window, stretched
}

TEST(GraphPlayer, EventsReachTheOwnerThroughNotifications)
{
    VideoSpec spec = Spec("avi");
    spec.frames = 8;
    OwnerWidget owner;
    CountingCallback idle;
    ASSERT_EQ(owner.player.OpenMedia(TestVideo(spec)), S_OK);
    EXPECT_EQ(owner.player.DrainEvents(&idle), S_OK); // empty queue: 0, no call
    EXPECT_EQ(idle.calls, 0);
    ASSERT_TRUE(SUCCEEDED(owner.player.Run()));
    ASSERT_TRUE(WaitFor([&] { return !owner.events.empty(); }));
    EXPECT_EQ(owner.events.front(), EC_COMPLETE);
    EXPECT_EQ(owner.lastDrain, S_OK);
    EXPECT_GE(owner.notifications, 1);
    // The graph does not stop by itself: the player's state stays running.
    EXPECT_EQ(owner.player.GetState(), PlayerRunning);
}

TEST(GraphPlayer, OwnerMayCloseThePlayerWhileDrainingEvents)
{
    VideoSpec spec = Spec("mp4");
    spec.frames = 8;
    OwnerWidget owner;
    owner.onEvent = [&owner](long code) {
        if (code == EC_COMPLETE)
            owner.player.ReleaseGraph();
    };
    ASSERT_EQ(owner.player.OpenMedia(TestVideo(spec)), S_OK);
    ASSERT_TRUE(SUCCEEDED(owner.player.Run()));
    ASSERT_TRUE(WaitFor([&] { return owner.player.GetState() == PlayerClosed; }));
    EXPECT_EQ(owner.events.size(), 1u);
}

namespace
{
// A graph whose container claims no frames and whose stream gives no frame rate.
class FramelessGraph : public FilterGraph
{
public:
    HRESULT SetTimeFormat(TimeFormat format) override
    {
        m_frames = format == TimeFormat::Frame;
        return S_OK;
    }
    HRESULT GetDuration(LONGLONG* duration) override
    {
        if (m_frames) {
            *duration = 0;
            return S_OK;
        }
        return FilterGraph::GetDuration(duration);
    }
    HRESULT GetAvgTimePerFrame(double* seconds) override
    {
        *seconds = 0;
        return S_OK;
    }

private:
    bool m_frames = false;
};
} // namespace

TEST(GraphPlayer, ZeroFramesAndZeroFrameTimeFallBackToTheDefault)
{
    FactoryOverride frameless(CLSID_FilterGraph, [] { return std::make_shared<FramelessGraph>(); });
    QWidget window;
    CGraphPlayer player(&window);
    ASSERT_EQ(player.OpenMedia(TestVideo(Spec("avi"))), S_OK);
    EXPECT_EQ(player.GetFrameTime(), CGraphPlayer::kDefaultFrameTime);
    EXPECT_EQ(player.GetFrameCount(), player.GetDuration() / CGraphPlayer::kDefaultFrameTime);
    ASSERT_EQ(player.SeekToFrame(9), S_OK);
    LONGLONG frame = -1;
    EXPECT_EQ(player.GetCurrentFrame(&frame), S_OK);
    EXPECT_EQ(frame, 9);
}

TEST(GraphPlayer, NotifyTargetGoneBeforeTheEvent)
{
    VideoSpec spec = Spec("avi");
    spec.frames = 5;
    QWidget window;
    CGraphPlayer player(&window);
    auto target = std::make_unique<QObject>();
    player.SetNotifyTarget(target.get(), WM_GRAPHNOTIFY);
    ASSERT_EQ(player.OpenMedia(TestVideo(spec)), S_OK);
    target.reset();
    ASSERT_TRUE(SUCCEEDED(player.Run()));
    CountingCallback callback;
    // The event still waits in the queue for whoever drains it.
    ASSERT_TRUE(WaitFor([&] {
        player.DrainEvents(&callback);
        return callback.calls > 0;
    }));
}

TEST(GraphPlayer, FrameFactsDoNotDependOnTheNumericLocale)
{
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    QWidget window;
    CGraphPlayer player(&window);
    const HRESULT hr = player.OpenMedia(TestVideo(Spec("mp4", "29.97")));
    std::setlocale(LC_NUMERIC, "C");
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(player.GetFrameTime(), 333666);
    ASSERT_EQ(player.SeekToFrame(31), S_OK);
    EXPECT_EQ(ShownFrame(player), 31);
}

TEST(GraphPlayer, StepsBackFrameByFrameAcrossKeyframes)
{
    for (const char* container : { "mp4", "avi" }) {
        for (BOOL compact : { FALSE, TRUE }) {
            QWidget window;
            CGraphPlayer player(&window);
            player.SetCompactDecoding(compact);
            ASSERT_EQ(player.OpenMedia(TestVideo(Spec(container, "29.97"))), S_OK);
            ASSERT_EQ(player.SeekToFrame(34), S_OK);
            ASSERT_EQ(ShownFrame(player), 34);
            // Back over the keyframe at 30, then forward and back again.
            for (LONGLONG frame : { 33, 32, 31, 30, 29, 28, 27, 28, 27, 26 }) {
                ASSERT_EQ(player.SeekToFrame(frame), S_OK);
                LONGLONG current = -1;
                ASSERT_EQ(player.GetCurrentFrame(&current), S_OK);
                EXPECT_EQ(current, frame) << container << " compact " << compact;
                EXPECT_EQ(ShownFrame(player), frame) << container << " compact " << compact;
                ASSERT_EQ(player.GetCurrentFrame(&current), S_OK);
                EXPECT_EQ(current, frame) << container << " compact " << compact;
            }
            // Playing on after stepping goes forward: the pictures shown pass the frames stepped
            // over. The wait is on the pictures themselves; the clock runs ahead of them on a
            // busy machine.
            ASSERT_TRUE(SUCCEEDED(player.Run()));
            int seen = -1;
            ASSERT_TRUE(WaitFor([&] {
                QImage image;
                if (player.GetWindowlessControl()->GetCurrentImage(&image) != S_OK)
                    return false;
                seen = ReadFrameIndex(image);
                return seen >= 31;
            })) << container
                << " compact " << compact << " last shown " << seen;
            ASSERT_TRUE(SUCCEEDED(player.Pause()));
            // Pausing keeps the picture on show or moves on to a later one, never back.
            QImage image;
            ASSERT_EQ(player.WaitUntilSettled(10000), S_OK);
            ASSERT_EQ(player.GetWindowlessControl()->GetCurrentImage(&image), S_OK);
            EXPECT_GE(ReadFrameIndex(image), seen) << container << " compact " << compact;
        }
    }
}

TEST(GraphPlayer, CompactGraphsLeaveTheSoundOut)
{
    // Many compact players run side by side on one recording: none of them may make a sound.
    for (const char* container : { "avi", "mp4" }) {
        QWidget window;
        CGraphPlayer player(&window);
        player.SetCompactDecoding(TRUE);
        ASSERT_EQ(player.OpenMedia(TestVideo(Spec(container))), S_OK) << container;
        EXPECT_FALSE(player.HasAudio()) << container;
        EXPECT_EQ(player.GetFrameCount(), 75) << container;
        ASSERT_EQ(player.SeekToFrame(40), S_OK);
        EXPECT_EQ(ShownFrame(player), 40) << container;
        ASSERT_TRUE(SUCCEEDED(player.Run())) << container;
        EXPECT_EQ(player.WaitUntilSettled(10000), S_OK) << container;
        ASSERT_TRUE(SUCCEEDED(player.Pause()));

        // The same file opened normally again has its sound.
        player.SetCompactDecoding(FALSE);
        ASSERT_EQ(player.OpenMedia(TestVideo(Spec(container))), S_OK);
        EXPECT_TRUE(player.HasAudio()) << container;
    }
}

// A suspended player holds no graph but keeps what its owner reads; resumed, it shows the same
// frame in the same state.
TEST(GraphPlayer, SuspendLetsTheGraphGoAndResumeRestoresPositionAndState)
{
    for (const PlayerState state : { PlayerPaused, PlayerStopped, PlayerRunning }) {
        QWidget window;
        window.resize(200, 150);
        CGraphPlayer player(&window);
        ASSERT_EQ(player.OpenMedia(TestVideo(Spec("mp4"))), S_OK);
        const LONGLONG frames = player.GetFrameCount();
        const LONGLONG frameTime = player.GetFrameTime();
        ASSERT_EQ(player.SeekToFrame(40), S_OK);
        ASSERT_EQ(ShownFrame(player), 40);
        if (state == PlayerStopped) {
            ASSERT_EQ(player.Stop(), S_OK);
        }
        ASSERT_EQ(player.GetState(), state == PlayerRunning ? PlayerPaused : state);
        const PlayerState before = player.GetState();

        EXPECT_EQ(player.Suspend(), S_OK);
        EXPECT_TRUE(player.IsSuspended());
        EXPECT_EQ(player.Suspend(), S_FALSE);
        EXPECT_FALSE(player.HasWindowlessControl());
        EXPECT_EQ(player.GetState(), before);
        EXPECT_EQ(player.GetFrameCount(), frames);
        EXPECT_EQ(player.GetFrameTime(), frameTime);
        LONGLONG current = -1;
        EXPECT_EQ(player.GetCurrentFrame(&current), S_OK);
        EXPECT_EQ(current, 40);
        EXPECT_EQ(player.Pause(), VFW_E_WRONG_STATE);
        EXPECT_EQ(player.SeekToFrame(10), VFW_E_WRONG_STATE);
        // Moved while suspended (the position moved meanwhile), it keeps the new frame.
        EXPECT_EQ(player.MoveSuspended(55), S_OK);
        EXPECT_EQ(player.GetCurrentFrame(&current), S_OK);
        EXPECT_EQ(current, 55);
        EXPECT_EQ(player.MoveSuspended(40), S_OK);

        EXPECT_EQ(player.Resume(), S_OK);
        EXPECT_FALSE(player.IsSuspended());
        EXPECT_EQ(player.Resume(), S_FALSE);
        EXPECT_EQ(player.GetState(), before);
        EXPECT_EQ(ShownFrame(player), 40);
        EXPECT_EQ(player.GetCurrentFrame(&current), S_OK);
        EXPECT_EQ(current, 40);
        if (state == PlayerRunning) {
            // Suspended while running, it runs on from where it was.
            ASSERT_TRUE(SUCCEEDED(player.Run()));
            ASSERT_EQ(player.Suspend(), S_OK);
            EXPECT_EQ(player.GetState(), PlayerRunning);
            ASSERT_TRUE(SUCCEEDED(player.Resume()));
            EXPECT_EQ(player.GetState(), PlayerRunning);
            EXPECT_TRUE(player.HasWindowlessControl());
        }
    }
}

TEST(GraphPlayer, SuspendNeedsAnOpenPlayerAndReleaseEndsIt)
{
    QWidget window;
    CGraphPlayer player(&window);
    EXPECT_EQ(player.Suspend(), VFW_E_WRONG_STATE);
    EXPECT_EQ(player.Resume(), S_FALSE);
    ASSERT_EQ(player.OpenMedia(TestVideo(Spec("avi"))), S_OK);
    EXPECT_EQ(player.MoveSuspended(3), VFW_E_WRONG_STATE); // only a suspended player keeps a frame
    ASSERT_EQ(player.Suspend(), S_OK);
    player.ReleaseGraph();
    EXPECT_FALSE(player.IsSuspended());
    EXPECT_EQ(player.GetState(), PlayerClosed);
    EXPECT_EQ(player.Resume(), S_FALSE);
    // A file gone while suspended: the resume fails and leaves the player closed.
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("gone.avi"));
    ASSERT_TRUE(QFile::copy(TestVideo(Spec("avi")), copy));
    ASSERT_EQ(player.OpenMedia(copy), S_OK);
    ASSERT_EQ(player.Suspend(), S_OK);
    ASSERT_TRUE(QFile::remove(copy));
    EXPECT_TRUE(FAILED(player.Resume()));
    EXPECT_EQ(player.GetState(), PlayerClosed);
    EXPECT_FALSE(player.IsSuspended());
}

namespace
{

// An AVI of H.264 without B-frames (barcoded, a keyframe every 30 frames) and 16-bit PCM, made by
// ffmpeg from a generated MP4, in dir; "" when ffmpeg fails.
QString H264PcmAvi(const QTemporaryDir& dir, int frames)
{
    VideoSpec spec = Spec("mp4");
    spec.frames = frames;
    const QString mp4 = TestVideo(spec);
    if (mp4.isEmpty())
        return {};
    const QString avi = dir.filePath(QStringLiteral("h264-pcm.avi"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        { QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
            QStringLiteral("-y"), QStringLiteral("-i"), mp4, QStringLiteral("-map"), QStringLiteral("0:v"),
            QStringLiteral("-map"), QStringLiteral("0:a"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
            QStringLiteral("-preset"), QStringLiteral("veryfast"), QStringLiteral("-bf"), QStringLiteral("0"),
            QStringLiteral("-g"), QStringLiteral("30"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"),
            QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-ar"), QStringLiteral("48000"),
            avi });
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitStatus() != QProcess::NormalExit
        || ffmpeg.exitCode() != 0)
        return {};
    return avi;
}

// A copy of avi whose first audio entry in the idx1 index claims `size` bytes; "" when the file
// has no such entry.
QString WithAudioEntrySize(const QTemporaryDir& dir, const QString& avi, quint32 size)
{
    QFile in(avi);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = in.readAll();
    const qsizetype index = bytes.lastIndexOf("idx1");
    if (index < 0 || index + 8 > bytes.size())
        return {};
    for (qsizetype entry = index + 8; entry + 16 <= bytes.size(); entry += 16) {
        if (bytes.mid(entry + 2, 2) != "wb")
            continue;
        for (int i = 0; i < 4; ++i)
            bytes[entry + 12 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
        const QString path = dir.filePath(QStringLiteral("damaged-audio-index.avi"));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return {};
        return path;
    }
    return {};
}

} // namespace

TEST(GraphPlayer, DamagedAudioIndexKeepsTheFiguresOfTheVideo)
{
    // 20 s at 25 fps. The damaged copy's first audio entry claims almost 2 GB, which makes the
    // sound (and so the container) last over six hours.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString intact = H264PcmAvi(dir, 500);
    ASSERT_FALSE(intact.isEmpty());
    const QString damaged = WithAudioEntrySize(dir, intact, 0x7fffff00u);
    ASSERT_FALSE(damaged.isEmpty());

    // The intact file: the graph's length (the sound runs on a little), and frames that share the
    // video's own length.
    OwnerWidget intactOwner;
    ASSERT_EQ(intactOwner.player.OpenMedia(intact), S_OK);
    const LONGLONG length = intactOwner.player.GetDuration();
    EXPECT_GE(length, 200000000);
    EXPECT_LT(length, 200400000);
    EXPECT_EQ(intactOwner.player.GetFrameCount(), 500);
    EXPECT_EQ(intactOwner.player.GetFrameTime(), 400000);

    // The damaged one: the video's own length and frames.
    OwnerWidget owner;
    CGraphPlayer& player = owner.player;
    ASSERT_EQ(player.OpenMedia(damaged), S_OK);
    EXPECT_EQ(player.GetFrameCount(), 500);
    EXPECT_EQ(player.GetFrameTime(), 400000);
    EXPECT_EQ(player.GetDuration(), 200000000);
}

// A player opened by a worker touches no widget there: it places its picture in the area it was
// given (a compact one decodes even its first frame to that size) and notifies nobody; attached on
// the user-interface thread, it draws into its window and tells it its events.
TEST(GraphPlayer, ADetachedPlayerOpensWithoutItsWindowAndIsAttachedAfterwards)
{
    OwnerWidget owner;
    CGraphPlayer& player = owner.player;
    player.SetCompactDecoding(TRUE);
    player.SetBorderInset(TRUE);
    player.DetachFromWindow(QRect(0, 0, 164, 124));
    HRESULT opened = E_UNEXPECTED;
    std::thread worker([&] { opened = player.OpenMedia(TestVideo(Spec("avi"))); });
    worker.join();
    ASSERT_EQ(opened, S_OK);
    // The frame the open prerolled on.
    QSize kept;
    ASSERT_EQ(player.GetWindowlessControl()->GetNativeVideoSize(&kept), S_OK);
    EXPECT_EQ(kept, QSize(160, 120));
    ASSERT_EQ(player.SeekToFrame(73), S_OK);
    ASSERT_EQ(player.WaitUntilSettled(10000), S_OK);
    QCoreApplication::processEvents();
    EXPECT_EQ(owner.notifications, 0);

    player.AttachToWindow(&owner, &owner, WM_GRAPHNOTIFY);
    QRect placed;
    ASSERT_EQ(player.PlaceVideo(nullptr), S_OK);
    ASSERT_EQ(player.GetWindowlessControl()->GetVideoPosition(nullptr, &placed), S_OK);
    EXPECT_EQ(placed, owner.rect().adjusted(2, 2, -2, -2));
    EXPECT_EQ(ShownFrame(player), 73);
    ASSERT_TRUE(SUCCEEDED(player.Run()));
    EXPECT_TRUE(WaitFor([&] {
        return std::find(owner.events.begin(), owner.events.end(), EC_COMPLETE) != owner.events.end();
    }));
    EXPECT_GT(owner.notifications, 0);
}

TEST(GraphPlayer, DamagedIndexThatHidesThePictureFailsTheOpen)
{
    // An index that leads nowhere for the picture: its first chunk claims almost 2 GB, every
    // chunk lies 1 GiB past the end or is empty, or every entry, picture and sound, claims 2 GB.
    // The sound may still play, but a recording with no picture opens like no other file: it
    // fails, and the figures of the recording open before stay (none come from nowhere).
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Source {
        const char* name;
        QString path;
    };
    VideoSpec mjpeg;
    mjpeg.frames = 500;
    VideoSpec silentMjpeg = mjpeg;
    silentMjpeg.audio = false;
    const Source sources[] = {
        { "H.264 + PCM", quorvel_test::RecorderAvi(true) },
        { "H.264", quorvel_test::RecorderAvi(false) },
        { "MJPEG + PCM", TestVideo(mjpeg) },
        { "MJPEG", TestVideo(silentMjpeg) },
    };
    const AviDamage damages[] = { AviDamage::FirstVideoEntryHuge, AviDamage::VideoOffsetsPastEnd,
        AviDamage::VideoSizesZero, AviDamage::EveryEntryHuge };
    for (const Source& source : sources) {
        ASSERT_FALSE(source.path.isEmpty()) << source.name;
        OwnerWidget owner;
        CGraphPlayer& player = owner.player;
        ASSERT_EQ(player.OpenMedia(source.path), S_OK) << source.name;
        ASSERT_EQ(player.GetFrameCount(), 500) << source.name;
        for (const AviDamage damage : damages) {
            const std::string what = std::string(source.name) + ", " + AviDamageName(damage);
            const QString damaged = quorvel_test::DamagedAviFile(dir, source.path, damage);
            ASSERT_FALSE(damaged.isEmpty()) << what;
            const HRESULT hr = player.OpenMedia(damaged);
            EXPECT_TRUE(FAILED(hr)) << what << " opened";
            EXPECT_NE(hr, VFW_E_TIMEOUT) << what << " ran out its wait";
            EXPECT_EQ(player.GetState(), PlayerClosed) << what;
            EXPECT_FALSE(player.HasWindowlessControl()) << what;
            EXPECT_FALSE(player.HasAudio()) << what;
            EXPECT_EQ(player.Run(), VFW_E_WRONG_STATE) << what;
            EXPECT_EQ(player.GetFrameCount(), 500) << what;
            EXPECT_EQ(player.GetFrameTime(), 400000) << what;
            EXPECT_EQ(player.GetDuration(), 200000000) << what;
        }
    }
}

TEST(GraphPlayer, IndexDamageThatLeavesThePictureKeepsItsFigures)
{
    // Damage that the picture survives: the recording opens with the frames and time of its
    // video stream and shows its first frame. Where the index still leads to every frame, or where
    // it is missing or cannot be read whole and is rebuilt from the chunks, a seek shows the frame
    // asked for.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString intact = quorvel_test::RecorderAvi(true);
    ASSERT_FALSE(intact.isEmpty());
    struct Case {
        AviDamage damage;
        bool firstFrameShown; // listed last to first, the frames reach the decoder in that order
        bool seeks;
    } cases[] = {
        { AviDamage::None, true, true },
        { AviDamage::FrameCountZero, true, true },
        { AviDamage::VideoRateZero, true, true },
        { AviDamage::VideoScaleZero, true, true },
        { AviDamage::VideoLengthHuge, true, true },
        { AviDamage::IndexMissing, true, true },
        { AviDamage::IndexCut, true, true },
        { AviDamage::IndexOversized, true, true },
        { AviDamage::MidVideoEntryHuge, true, true },
        { AviDamage::EntriesReversed, false, false },
        { AviDamage::FirstAudioEntryHuge, true, false },
    };
    for (const Case& c : cases) {
        const char* what = AviDamageName(c.damage);
        const QString path = quorvel_test::DamagedAviFile(dir, intact, c.damage);
        ASSERT_FALSE(path.isEmpty()) << what;
        OwnerWidget owner;
        CGraphPlayer& player = owner.player;
        ASSERT_EQ(player.OpenMedia(path), S_OK) << what;
        EXPECT_EQ(player.GetFrameCount(), 500) << what;
        EXPECT_EQ(player.GetFrameTime(), 400000) << what;
        EXPECT_EQ(player.GetDuration(), 200000000) << what;
        EXPECT_TRUE(player.HasWindowlessControl()) << what;
        EXPECT_TRUE(player.HasAudio()) << what;
        ASSERT_EQ(player.Pause(), S_OK) << what;
        ASSERT_EQ(player.WaitUntilSettled(10000), S_OK) << what;
        QImage picture;
        ASSERT_EQ(player.GetWindowlessControl()->GetCurrentImage(&picture), S_OK) << what;
        EXPECT_FALSE(picture.isNull()) << what;
        if (c.firstFrameShown) {
            EXPECT_EQ(ReadFrameIndex(picture), 0) << what;
        }
        if (c.seeks) {
            ASSERT_EQ(player.SeekToFrame(100), S_OK) << what;
            EXPECT_EQ(ShownFrame(player), 100) << what;
        }
    }
}

// The video view in a small frame: opening, stepping at several rates in both directions read
// back by barcode, native play, the end of a recording with and without continuous play,
// following a position set elsewhere, graph events, volume, capture, the menu, keys and the
// placeholder picture.

#include "PlaybackTestFrame.h"
#include "testing/GridPanes.h"

#include "platform/CommandIds.h"
#include "platform/Exception.h"
#include "platform/PopupMenu.h"
#include "platform/media/ClassRegistry.h"
#include "platform/media/FilterGraph.h"
#include "playback/BitmapSlider.h"
#include "playback/CapturedFrame.h"
#include "playback/MultiPlayView.h"
#include "playback/PlaybackBitmaps.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

using namespace playback_test;
using quorvel_test::TestVideo;

namespace
{

// A card folder holding copies of the given videos under the given names.
QString MakeCard(QTemporaryDir& dir, const std::vector<std::pair<QString, QString>>& files)
{
    for (const auto& [name, source] : files) {
        EXPECT_FALSE(source.isEmpty()) << name.toStdString();
        EXPECT_TRUE(QFile::copy(source, dir.filePath(name))) << name.toStdString();
    }
    return dir.path();
}

// A frame with one recording of `frames` frames open.
struct OneRecording {
    explicit OneRecording(int frames)
    {
        EXPECT_TRUE(dir.isValid());
        frame.LoadFolder(MakeCard(dir, { { QStringLiteral("a.avi"), TestVideo(SmallVideo(frames)) } }));
        frame.OpenRow(0);
    }
    QTemporaryDir dir;
    PlaybackTestFrame frame;
};

} // namespace

TEST(MediaPlayView, VolumeFractions)
{
    const struct {
        double fraction;
        LONG volume;
    } cases[] = { { 0.0, -9999 }, { 0.1, -999 }, { 0.5, -301 }, { 1.0, 0 }, { -1.0, -9999 }, { 2.0, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ(CMediaPlayView::VolumeFromFraction(c.fraction), c.volume) << c.fraction;

    OneRecording r(10);
    CMediaPlayView* video = r.frame.video;
    for (const auto& c : cases) {
        EXPECT_EQ(video->SetVolumeLevel(c.fraction), S_OK);
        EXPECT_EQ(video->GetPlayer()->GetVolume(), c.volume) << c.fraction;
    }
}

TEST(MediaPlayView, OpenPublishesTheRecordingAndPausesAtZero)
{
    PlaybackTestFrame frame;
    EXPECT_EQ(frame.video->GetPlayState(), PlayViewClosed);
    EXPECT_EQ(frame.video->GetTimerPeriod(), 33);
    QTemporaryDir dir;
    frame.LoadFolder(MakeCard(dir, { { QStringLiteral("a.avi"), TestVideo(SmallVideo(30)) } }));
    frame.doc.SetCurrentFrame(17);
    PositionObserver observer(&frame.doc);
    frame.OpenRow(0);

    EXPECT_EQ(frame.video->GetPlayState(), PlayViewPaused);
    EXPECT_EQ(frame.doc.GetCurrentFrame(), 0);
    EXPECT_EQ(frame.doc.GetFrameCount(), 30);
    EXPECT_EQ(frame.doc.GetFrameTime(), 400000);
    EXPECT_EQ(frame.doc.GetDuration(), 30 * 400000);
    EXPECT_EQ(frame.video->GetTimerPeriod(), 40);
    EXPECT_FALSE(frame.video->IsTimerRunning());
    EXPECT_EQ(frame.video->GetPlayer()->GetState(), PlayerPaused);
    EXPECT_EQ(ShownFrame(frame.video->GetPlayer()), 0);
    ASSERT_FALSE(observer.senders.empty());
    EXPECT_EQ(observer.senders.back(), frame.video);
    EXPECT_EQ(observer.frames.back(), 0);
}

TEST(MediaPlayView, FailedOpenLeavesATruthfulState)
{
    QTemporaryDir dir;
    quorvel_test::VideoSpec junk;
    junk.randomBytes = 4096;
    PlaybackTestFrame frame;
    frame.LoadFolder(MakeCard(dir,
        { { QStringLiteral("a.avi"), TestVideo(SmallVideo(10)) },
            { QStringLiteral("b.avi"), TestVideo(junk) } }));
    const int good = frame.RowOf(dir.filePath(QStringLiteral("a.avi")));
    const int bad = frame.RowOf(dir.filePath(QStringLiteral("b.avi")));
    ASSERT_GE(good, 0);
    ASSERT_GE(bad, 0);
    frame.OpenRow(good);
    ASSERT_EQ(frame.video->GetPlayState(), PlayViewPaused);

    frame.doc.SetCurrentIndex(bad);
    frame.doc.SetCurrentPath(frame.doc.GetPathArray().value(bad));
    EXPECT_TRUE(FAILED(frame.video->OpenCurrent()));
    // The player let the old recording go with the failed open: nothing is open any more.
    ASSERT_EQ(frame.video->GetPlayer()->GetState(), PlayerClosed);
    EXPECT_EQ(frame.video->GetPlayState(), PlayViewClosed);
    frame.doc.SetCurrentIndex(-1);
    const QImage shot = frame.video->grab().toImage();
    const QImage logo = LoadPlaybackBitmap(IDB_PRODUCT_LOGO);
    const QPoint at((frame.video->width() - logo.width()) / 2, (frame.video->height() - logo.height()) / 2);
    EXPECT_EQ(shot.pixel(at + QPoint(5, 5)), logo.pixel(5, 5));
}

TEST(MediaPlayView, PlaceholderWithNothingOpen)
{
    PlaybackTestFrame frame;
    for (const QSize size : { QSize(640, 340), QSize(401, 301), QSize(700, 120) }) {
        frame.video->resize(size);
        const QImage shot = frame.video->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage back = LoadPlaybackBitmap(IDB_TITLE_STRIP_BACK);
        const QImage strip = LoadPlaybackBitmap(IDB_TITLE_STRIP);
        const QImage logo = LoadPlaybackBitmap(IDB_PRODUCT_LOGO);
        ASSERT_EQ(back.size(), QSize(1, 32));
        ASSERT_EQ(strip.size(), QSize(626, 32));
        ASSERT_EQ(logo.size(), QSize(339, 53));
        const int w = size.width();
        const int h = size.height();
        // The title strip at the top left, its background stretched on beyond it.
        EXPECT_EQ(shot.pixel(10, 10), strip.pixel(10, 10));
        EXPECT_EQ(shot.pixel(300, 20), strip.pixel(300, 20));
        if (w > 626) {
            EXPECT_EQ(shot.pixel(w - 1, 20), back.pixel(0, 20));
        }
        // The logo centred, with truncating halves.
        const QPoint logoAt((w - 339) / 2, (h - 53) / 2);
        for (const QPoint p : { QPoint(0, 20), QPoint(338, 52), QPoint(170, 26), QPoint(30, 30) }) {
            if (logoAt.y() + p.y() >= 32) {
                EXPECT_EQ(shot.pixel(logoAt + p), logo.pixel(p)) << w << "x" << h;
            }
        }
        // White elsewhere.
        EXPECT_EQ(QColor(shot.pixel(2, h - 2)), QColor(255, 255, 255));
    }
}

struct StepCase {
    const char* name;
    int frames;
    double rate;
    LONGLONG start;
    std::vector<LONGLONG> steps; // positions after each step
    LONGLONG end; // where the last step parks
    int shownAtEnd;
};

TEST(MediaPlayView, SteppingSequencesReadBackByBarcode)
{
    const StepCase cases[] = {
        { "4x from 0", 10, 4.0, 0, { 4, 8 }, 10, 9 },
        { "-1x from 1", 10, -1.0, 1, {}, 0, 0 },
        { "2x from 5", 10, 2.0, 5, { 7, 9 }, 10, 9 },
        { "-4x from 9", 10, -4.0, 9, { 5, 1 }, 0, 0 },
        { "32x from 0", 40, 32.0, 0, { 32 }, 40, 39 },
        { "-8x from 39", 40, -8.0, 39, { 31, 23, 15, 7 }, 0, 0 },
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        OneRecording r(c.frames);
        CMediaPlayView* video = r.frame.video;
        CQuorvelDoc& doc = r.frame.doc;
        ASSERT_EQ(video->SeekChecked(c.start), S_OK);
        doc.SetCurrentFrame(c.start);
        video->SetPlayRate(c.rate);
        PositionObserver observer(&doc);

        // The steps of the timer, taken by hand so that each frame can be read before the next
        // (the first one pauses the graph and arms the timer, which is stopped again).
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const HRESULT hr = StepShown(video);
            video->KillTimer(ID_TIMER_FRAME);
            ASSERT_EQ(hr, S_OK) << i;
            EXPECT_EQ(doc.GetCurrentFrame(), c.steps[i]) << i;
            EXPECT_EQ(doc.GetSteppingFlag(), 1);
            EXPECT_EQ(video->GetPlayState(), PlayViewPlaying);
            EXPECT_EQ(ShownFrame(video), c.steps[i]) << i;
            std::int64_t current = -1;
            ASSERT_EQ(video->GetCurrentFrame(IMediaPlayView::kSingleView, &current), S_OK);
            EXPECT_EQ(current, c.steps[i]);
        }
        const HRESULT last = video->StepFrames();
        EXPECT_TRUE(SUCCEEDED(last));
        EXPECT_EQ(doc.GetCurrentFrame(), c.end);
        EXPECT_EQ(video->GetPlayState(), PlayViewPaused);
        EXPECT_EQ(ShownFrame(video->GetPlayer()), c.shownAtEnd);
        std::vector<std::int64_t> expected(c.steps.begin(), c.steps.end());
        // The end is published by the step and, without continuous play, once more by the end
        // handling.
        expected.push_back(c.end);
        expected.push_back(c.end);
        EXPECT_EQ(observer.frames, expected);
    }
}

TEST(MediaPlayView, TimerStepsUntilTheEndAndThenOnlyPublishes)
{
    OneRecording r(10);
    CMediaPlayView* video = r.frame.video;
    PositionObserver observer(&r.frame.doc);
    video->SetPlayRate(4.0);
    ASSERT_TRUE(SUCCEEDED(video->StepFrames()));
    EXPECT_TRUE(video->IsTimerRunning());
    EXPECT_TRUE(video->IsTimerActive(ID_TIMER_FRAME));
    ASSERT_TRUE(QTest::qWaitFor([&] { return video->GetPlayState() == PlayViewPaused; }, 10000));
    EXPECT_EQ(observer.frames, (std::vector<std::int64_t> { 4, 8, 10, 10 }));
    // The timer stays armed after the end and only publishes the position, which does not move.
    EXPECT_TRUE(video->IsTimerRunning());
    QTest::qWait(200);
    EXPECT_EQ(observer.frames.size(), 4u);
    EXPECT_TRUE(SUCCEEDED(video->PausePlayback()));
    EXPECT_FALSE(video->IsTimerRunning());
    EXPECT_FALSE(video->IsTimerActive(ID_TIMER_FRAME));
}

TEST(MediaPlayView, PlayRunsNativelyWhereTheGraphCan)
{
    OneRecording r(20);
    CMediaPlayView* video = r.frame.video;
    CGraphPlayer* player = video->GetPlayer();
    ASSERT_TRUE(player->GetSeekingCaps() & platform::media::AM_SEEKING_CanPlayBackwards);
    const struct {
        double rate;
        int steppingAfter; // the flag was 1 before play
    } cases[] = { { 0.5, 0 }, { 1.0, 0 }, { -1.0, 1 }, { 4.0, 1 } };
    for (const auto& c : cases) {
        r.frame.doc.SetSteppingFlag(1);
        ASSERT_TRUE(SUCCEEDED(video->PausePlayback()));
        video->SetPlayRate(c.rate);
        EXPECT_TRUE(SUCCEEDED(video->StartPlayback())) << c.rate;
        EXPECT_EQ(player->GetState(), PlayerRunning) << c.rate;
        EXPECT_EQ(video->GetPlayState(), PlayViewPlaying);
        EXPECT_TRUE(video->IsTimerActive(ID_TIMER_FRAME));
        EXPECT_EQ(r.frame.doc.GetSteppingFlag(), c.steppingAfter) << c.rate;
        // Play while already running keeps running at the new rate.
        EXPECT_EQ(video->StartPlayback(), VFW_E_WRONG_STATE);
    }
    video->PausePlayback();
}

TEST(MediaPlayView, NativePlayPublishesThroughTheTimerAndCompletes)
{
    OneRecording r(20);
    CMediaPlayView* video = r.frame.video;
    r.frame.doc.SetSteppingFlag(1);
    ASSERT_TRUE(SUCCEEDED(video->StartPlayback()));
    EXPECT_EQ(r.frame.doc.GetSteppingFlag(), 0);
    EXPECT_EQ(video->GetPlayer()->GetState(), PlayerRunning);
    EXPECT_EQ(video->GetPlayState(), PlayViewPlaying);
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.frame.doc.GetCurrentFrame() > 0; }, 10000));
    // The graph's completion (through WM_GRAPHNOTIFY) pauses and parks at the end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return video->GetPlayState() == PlayViewPaused; }, 20000));
    EXPECT_EQ(r.frame.doc.GetCurrentFrame(), 20);
    EXPECT_FALSE(video->IsTimerRunning());
}

TEST(MediaPlayView, StopPauseAndTheEndJumps)
{
    OneRecording r(30);
    CMediaPlayView* video = r.frame.video;
    CQuorvelDoc& doc = r.frame.doc;
    video->SetPlayRate(2.0);
    ASSERT_TRUE(SUCCEEDED(video->StepFrames()));
    ASSERT_EQ(doc.GetSteppingFlag(), 1);
    EXPECT_TRUE(SUCCEEDED(video->PausePlayback()));
    EXPECT_EQ(video->GetPlayState(), PlayViewPaused);
    EXPECT_EQ(doc.GetSteppingFlag(), 1); // a pause leaves it

    EXPECT_EQ(video->GoToEnd(), S_OK);
    EXPECT_EQ(doc.GetCurrentFrame(), 30);
    EXPECT_EQ(ShownFrame(video->GetPlayer()), 29);
    EXPECT_EQ(video->GoToStart(), S_OK);
    EXPECT_EQ(doc.GetCurrentFrame(), 0);
    EXPECT_EQ(ShownFrame(video->GetPlayer()), 0);

    ASSERT_EQ(video->SeekChecked(12), S_OK);
    EXPECT_EQ(video->SeekChecked(31), E_UNEXPECTED);
    EXPECT_EQ(video->SeekChecked(-1), E_UNEXPECTED);
    EXPECT_EQ(video->StopPlayback(), S_OK);
    EXPECT_EQ(video->GetPlayState(), PlayViewStopped);
    EXPECT_EQ(doc.GetSteppingFlag(), 0);
    EXPECT_EQ(doc.GetCurrentFrame(), 0);
    EXPECT_EQ(video->GetPlayer()->GetState(), PlayerPaused);
    EXPECT_EQ(ShownFrame(video->GetPlayer()), 0);

    video->CloseMedia(FALSE);
    EXPECT_EQ(video->GetPlayState(), PlayViewClosed);
    EXPECT_EQ(video->GetPlayer()->GetState(), PlayerClosed);
    EXPECT_FALSE(video->IsMultiView());
    EXPECT_EQ(video->GetPaneCount(), 1);
    // A layout change with nothing open leaves nothing open.
    video->SetLayout(FALSE, 1, FALSE);
    EXPECT_EQ(video->GetPlayState(), PlayViewClosed);
}

TEST(MediaPlayView, AStepThatCannotSeekTriesAgainAndThenGivesUp)
{
    OneRecording r(30);
    CMediaPlayView* video = r.frame.video;
    video->SetPlayRate(2.0);
    ASSERT_EQ(StepShown(video), S_OK);
    // The decoder that steps goes behind the view's back: every step now fails.
    ASSERT_NE(video->GetStepWorker(), nullptr);
    video->GetStepWorker()->Close();
    EXPECT_EQ(video->StepFrames(), E_FAIL);
    // The next tick tries again.
    EXPECT_EQ(video->GetPlayState(), PlayViewPlaying);
    EXPECT_TRUE(video->IsTimerActive(ID_TIMER_FRAME));
    ASSERT_TRUE(QTest::qWaitFor([&] { return video->GetPlayState() == PlayViewPaused; }, 10000));
    EXPECT_FALSE(video->IsTimerRunning());
    EXPECT_FALSE(video->IsTimerActive(ID_TIMER_FRAME));
    EXPECT_EQ(r.frame.doc.GetCurrentFrame(), 2);
}

TEST(MediaPlayView, ATickNeverWaitsForTheFrameDue)
{
    OneRecording r(30);
    CMediaPlayView* video = r.frame.video;
    CQuorvelDoc& doc = r.frame.doc;
    video->SetPlayRate(2.0);
    ASSERT_EQ(StepShown(video), S_OK);
    ASSERT_EQ(doc.GetCurrentFrame(), 2);

    // The decoding thread is held inside its work before the next frames reach its cache.
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> first { true };
    std::atomic<bool> heldTooLong { false };
    platform::media::FrameStepWorker* worker = video->GetStepWorker();
    ASSERT_NE(worker, nullptr);
    // Frames already decoded ahead are dropped by a jump, so that the next ones must be decoded.
    ASSERT_EQ(video->SeekChecked(20), S_OK);
    doc.SetCurrentFrame(20);
    worker->SetFrameHook([&](LONGLONG) {
        if (!first.exchange(false))
            return;
        entered.set_value();
        if (released.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
            heldTooLong = true;
    });
    // Ticks meanwhile show nothing new, count no failure and keep playing.
    EXPECT_EQ(video->StepFrames(), CMediaPlayView::kStepPending);
    ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    for (int tick = 0; tick < FrameStepper::kMaxFailedSteps + 2; ++tick)
        EXPECT_EQ(video->StepFrames(), CMediaPlayView::kStepPending) << tick;
    EXPECT_EQ(doc.GetCurrentFrame(), 20);
    EXPECT_EQ(video->GetPlayState(), PlayViewPlaying);
    EXPECT_FALSE(heldTooLong);
    release.set_value();
    EXPECT_EQ(StepShown(video), S_OK);
    EXPECT_EQ(doc.GetCurrentFrame(), 22);
    EXPECT_EQ(ShownFrame(video), 22);
    video->PausePlayback();
}

TEST(MediaPlayView, StepsStopOnTheFrameOnShow)
{
    // Whatever ends the steps, the player goes to the frame the user saw, and what comes next
    // starts there.
    enum class End { Pause, Grid, Capture, NativePlay };
    for (const End end : { End::Pause, End::Grid, End::Capture, End::NativePlay }) {
        SCOPED_TRACE(static_cast<int>(end));
        OneRecording r(60);
        CMediaPlayView* video = r.frame.video;
        CQuorvelDoc& doc = r.frame.doc;
        ASSERT_EQ(video->SeekChecked(40), S_OK);
        doc.SetCurrentFrame(40);
        video->SetPlayRate(-4.0);
        // The timer stays armed; the event loop does not run until one of the ends below.
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(StepShown(video), S_OK);
        ASSERT_EQ(doc.GetCurrentFrame(), 28);
        ASSERT_EQ(ShownFrame(video), 28);
        PositionObserver observer(&doc);

        std::int64_t captured = -1;
        QImage capturedImage;
        SetCapturedFrameHandler([&](QWidget*, const QImage& image, std::int64_t frame) {
            captured = frame;
            capturedImage = image;
        });
        switch (end) {
        case End::Pause:
            EXPECT_TRUE(SUCCEEDED(video->PausePlayback()));
            EXPECT_EQ(ShownFrame(video->GetPlayer()), 28);
            break;
        case End::Grid:
            video->SetLayout(TRUE, 4, FALSE);
            ASSERT_TRUE(quorvel_test::WaitForPanes(video));
            ASSERT_TRUE(video->IsMultiView());
            EXPECT_EQ(doc.GetCurrentFrame(), 28);
            EXPECT_EQ(ShownFrame(video->GetPane(0)->GetPlayer()), 28);
            EXPECT_EQ(ShownFrame(video->GetPane(3)->GetPlayer()), 31);
            // The grid keeps no stepping decoder of the single layout.
            EXPECT_FALSE(video->GetStepWorker()->IsOpen());
            break;
        case End::Capture:
            video->OnViewOriginalImage();
            EXPECT_EQ(captured, 28);
            // The original picture, at the file's size.
            EXPECT_EQ(capturedImage.size(), QSize(160, 120));
            EXPECT_EQ(quorvel_test::ReadFrameIndex(capturedImage), 28);
            break;
        case End::NativePlay:
            video->SetPlayRate(1.0);
            ASSERT_TRUE(SUCCEEDED(video->StartPlayback()));
            ASSERT_TRUE(QTest::qWaitFor([&] { return !observer.frames.empty(); }, 10000));
            // It plays on from the frame on show, not from where stepping began.
            EXPECT_GE(observer.frames.front(), 28);
            EXPECT_LT(observer.frames.front(), 40);
            break;
        }
        SetCapturedFrameHandler(nullptr);
        video->PausePlayback();
    }
}

TEST(MediaPlayView, ContinuousPlayAcrossTheRecordingsOfACard)
{
    quorvel_test::VideoSpec junk;
    junk.randomBytes = 4096;
    // Three recordings told apart by their lengths, and one that cannot be played.
    const QString a = TestVideo(SmallVideo(12));
    const QString b = TestVideo(SmallVideo(16));
    const QString c = TestVideo(SmallVideo(20));
    const QString bad = TestVideo(junk);

    struct Case {
        const char* name;
        std::vector<QString> rows; // in list order (the card sorts them by name here)
        int row;
        double rate;
        int continuous;
        int rowAfter;
        LONGLONG frameAfter;
        PlayViewState stateAfter;
        LONGLONG countAfter;
    } cases[] = {
        // The graphs here play every rate themselves: the next recording plays on from 0, the
        // previous one backward from its end.
        { "next", { a, b, c }, 0, 2.0, 1, 1, 0, PlayViewPlaying, 16 },
        { "last row", { a, b, c }, 2, 2.0, 1, 2, 20, PlayViewPaused, 20 },
        { "previous", { a, b, c }, 1, -2.0, 1, 0, 12, PlayViewPlaying, 12 },
        { "row 0", { a, b, c }, 0, -2.0, 1, 0, 0, PlayViewStopped, 12 },
        { "next cannot play", { a, bad, c }, 0, 2.0, 1, 0, 0, PlayViewPaused, 12 },
        { "no continuous play forward", { a, b, c }, 0, 2.0, 0, 0, 12, PlayViewPaused, 12 },
        { "no continuous play backward", { a, b, c }, 1, -2.0, 0, 1, 0, PlayViewPaused, 16 },
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        QTemporaryDir dir;
        for (const char* name : { "a.avi", "b.avi", "c.avi" }) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        PlaybackTestFrame frame;
        frame.continuous = t.continuous;
        frame.LoadFolder(dir.path());
        ASSERT_EQ(frame.doc.GetPathArray().size(), 3);
        // Each row gets its recording once the list order is known.
        for (int row = 0; row < 3; ++row) {
            const QString path = frame.doc.GetPathArray()[row];
            ASSERT_TRUE(QFile::remove(path));
            ASSERT_TRUE(QFile::copy(t.rows[static_cast<size_t>(row)], path));
        }
        platform::MessageBoxInterceptor boxes;

        frame.OpenRow(t.row);
        CMediaPlayView* video = frame.video;
        const LONGLONG count = frame.doc.GetFrameCount();
        // One step short of the end in the direction of play.
        const LONGLONG from = t.rate > 0 ? count - 1 : 1;
        ASSERT_EQ(video->SeekChecked(from), S_OK);
        frame.doc.SetCurrentFrame(from);
        video->SetPlayRate(t.rate);
        video->StepFrames();
        video->KillTimer(ID_TIMER_FRAME);

        EXPECT_EQ(frame.doc.GetCurrentIndex(), t.rowAfter);
        EXPECT_EQ(frame.doc.GetFrameCount(), t.countAfter);
        EXPECT_EQ(frame.doc.GetCurrentFrame(), t.frameAfter);
        EXPECT_EQ(video->GetPlayState(), t.stateAfter);
        EXPECT_EQ(video->GetPlayRate(), t.rate);
        if (t.stateAfter == PlayViewPlaying) {
            EXPECT_EQ(video->GetPlayer()->GetState(), PlayerRunning);
            video->PausePlayback();
        } else {
            EXPECT_EQ(ShownFrame(video->GetPlayer()), std::min(t.frameAfter, t.countAfter - 1));
        }
        EXPECT_EQ(boxes.Count(), std::string(t.name) == "next cannot play" ? 1 : 0);
    }
}

TEST(MediaPlayView, FollowsAPositionSetByAnotherView)
{
    OneRecording r(60);
    CMediaPlayView* video = r.frame.video;
    CQuorvelDoc& doc = r.frame.doc;
    PositionObserver other(&doc);

    // Stopped: seeks and stays stopped.
    ASSERT_EQ(video->StopPlayback(), S_OK);
    doc.SetCurrentFrame(15);
    doc.UpdateAllViews(&other);
    EXPECT_EQ(video->GetPlayState(), PlayViewStopped);
    EXPECT_EQ(ShownFrame(video->GetPlayer()), 15);
    LONGLONG time = -1;
    ASSERT_EQ(video->GetPlayer()->GetMediaTime(&time), S_OK);
    EXPECT_EQ(time, 15 * doc.GetFrameTime());

    // A player that was stopped is stopped again after the seek.
    ASSERT_EQ(video->GetPlayer()->Stop(), S_OK);
    doc.SetCurrentFrame(22);
    doc.UpdateAllViews(&other);
    EXPECT_EQ(video->GetPlayer()->GetState(), PlayerStopped);
    EXPECT_EQ(ShownFrame(video->GetPlayer()), 22);

    // Its own updates come back to it and are ignored.
    ASSERT_EQ(video->GetPlayer()->Pause(), S_OK);
    doc.SetCurrentFrame(40);
    doc.UpdateAllViews(video);
    EXPECT_EQ(ShownFrame(video->GetPlayer()), 22);

    // Running natively: seeks and runs on from there.
    video->SetPlayRate(1.0);
    ASSERT_TRUE(SUCCEEDED(video->StartPlayback()));
    doc.SetCurrentFrame(30);
    doc.UpdateAllViews(&other);
    EXPECT_EQ(video->GetPlayer()->GetState(), PlayerRunning);
    ASSERT_TRUE(QTest::qWaitFor([&] { return doc.GetCurrentFrame() > 30; }, 10000));
    video->PausePlayback();
}

TEST(MediaPlayView, CaptureHandsTheShownFrameOn)
{
    struct Capture {
        QImage image;
        std::int64_t frame = -1;
        int calls = 0;
    } got;
    SetCapturedFrameHandler([&](QWidget*, const QImage& image, std::int64_t frame) {
        got.image = image;
        got.frame = frame;
        ++got.calls;
    });
    {
        platform::MessageBoxInterceptor boxes;
        PlaybackTestFrame empty;
        empty.video->OnViewOriginalImage();
        ASSERT_EQ(boxes.Count(), 1);
        EXPECT_EQ(boxes.Last().text, QString::fromUtf8("재생중인 컨텐츠가 없습니다."));
        EXPECT_EQ(boxes.Last().icon, platform::MessageIcon::Information);
        EXPECT_EQ(got.calls, 0);
    }
    OneRecording r(30);
    CMediaPlayView* video = r.frame.video;
    video->SetPlayRate(1.0);
    ASSERT_TRUE(SUCCEEDED(video->StartPlayback()));
    ASSERT_EQ(video->GetPlayer()->SeekToFrame(7), S_OK);
    ASSERT_EQ(ShownFrame(video->GetPlayer()), 7);
    QTest::mouseDClick(video, Qt::LeftButton, {}, QPoint(50, 50));
    ASSERT_EQ(got.calls, 1);
    EXPECT_EQ(got.frame, 7);
    EXPECT_EQ(quorvel_test::ReadFrameIndex(got.image), 7);
    EXPECT_EQ(video->GetPlayState(), PlayViewPaused);
    SetCapturedFrameHandler(nullptr);
}

TEST(MediaPlayView, MenuAtTheCursorWithTheViewAsOwner)
{
    PlaybackTestFrame frame;
    platform::PopupMenuInterceptor menus;
    platform::MessageBoxInterceptor boxes;
    const struct {
        UINT id;
        const char* command; // the frame command it runs, or none
    } cases[] = { { ID_MEDIA_SAVE_IMAGE, "OnSaveImage" }, { ID_MEDIA_SINGLE_VIEW, "OnSingleView" },
        { ID_MEDIA_MULTI_VIEW_4, "OnMultiView4" }, { ID_MEDIA_MULTI_VIEW_9, "OnMultiView9" },
        { ID_MEDIA_MULTI_VIEW_16, "OnMultiView16" }, { ID_MEDIA_MULTI_VIEW_25, "OnMultiView25" },
        { ID_VIEW_ORIGINAL_IMAGE, nullptr } };
    for (const auto& c : cases) {
        frame.commands.clear();
        menus.Clear();
        QTest::mousePress(frame.video, Qt::RightButton, {}, QPoint(30, 40));
        ASSERT_EQ(menus.Count(), 1);
        EXPECT_EQ(menus.Last().title, QStringLiteral("MEDIA MENU"));
        EXPECT_EQ(menus.Last().owner, frame.video);
        EXPECT_EQ(menus.Last().pos, frame.video->mapToGlobal(QPoint(30, 40)));
        const QMenu* shown = menus.Last().menu;
        ASSERT_NE(shown, nullptr);
        // The item is answered through the view's own commands, as a choice in the menu is.
        ASSERT_NE(platform::FindCommand(shown, c.id), nullptr) << c.id;
        EXPECT_TRUE(frame.video->OnCmdMsg(c.id, nullptr));
        if (c.command) {
            EXPECT_EQ(frame.commands, std::vector<std::string> { c.command });
        } else {
            ASSERT_EQ(boxes.Count(), 1);
            EXPECT_EQ(boxes.Last().text, QString::fromUtf8("재생중인 컨텐츠가 없습니다."));
        }
    }
    // The items in order, with the separator and the grid sub-menu.
    std::unique_ptr<QMenu> menu(CMediaPlayView::CreateMediaMenu(nullptr));
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[0]->text(), QString::fromUtf8("원본 이미지 보기"));
    EXPECT_EQ(items[1]->text(), QString::fromUtf8("이미지 저장"));
    EXPECT_TRUE(items[2]->isSeparator());
    EXPECT_EQ(items[3]->text(), QString::fromUtf8("단일 화면 보기"));
    ASSERT_NE(items[4]->menu(), nullptr);
    EXPECT_EQ(items[4]->text(), QString::fromUtf8("다중 화면 보기"));
    QStringList grid;
    for (QAction* a : items[4]->menu()->actions())
        grid << a->text();
    EXPECT_EQ(grid, (QStringList { "4x", "9x", "16x", "25x" }));
}

TEST(MediaPlayView, KeysGoToTheGraphOrTheControlBar)
{
    PlaybackTestFrame frame;
    const struct {
        UINT vk;
        bool toGraph;
    } cases[] = { { VK_SPACE, true }, { VK_END, true }, { VK_HOME, true }, { VK_LEFT, true },
        { VK_RIGHT, true }, { VK_UP, false }, { VK_DOWN, false }, { VK_DELETE, false }, { 'A', false } };
    for (const auto& c : cases) {
        frame.graph.keys.clear();
        frame.video->OnKeyDown(c.vk, 3, 0x4000);
        if (c.toGraph) {
            ASSERT_EQ(frame.graph.keys.size(), 1u) << c.vk;
            EXPECT_EQ(frame.graph.keys[0], std::make_tuple(c.vk, 3u, 0x4000u));
        } else {
            EXPECT_TRUE(frame.graph.keys.empty()) << c.vk;
        }
    }
    // Up, Down and Delete reached the bar: the slider moved up then down, and the sound went off.
    CBitmapSlider* slider = frame.bar->GetVolumeSlider();
    EXPECT_EQ(slider->GetPos(), 15);
    EXPECT_EQ(frame.bar->IsSoundOn(), 0);
    frame.video->OnKeyDown(VK_UP, 1, 0);
    EXPECT_EQ(slider->GetPos(), 15); // a muted slider ignores keys
    frame.video->OnKeyDown(VK_DELETE, 1, 0);
    frame.video->OnKeyDown(VK_UP, 1, 0);
    EXPECT_EQ(slider->GetPos(), 14);
}

TEST(MediaPlayView, GraphEvents)
{
    const struct {
        long code;
        PlayViewState state;
        LONGLONG frame;
    } cases[] = {
        { platform::media::EC_COMPLETE, PlayViewPaused, 30 }, // parks at the end (no continuous play)
        { platform::media::EC_USERABORT, PlayViewStopped, 0 },
        { platform::media::EC_OLE_EVENT, PlayViewPlaying, 12 }, // only repaints
        { 0x53, PlayViewPlaying, 12 }, // ignored
    };
    for (const auto& c : cases) {
        OneRecording r(30);
        CMediaPlayView* video = r.frame.video;
        video->SetPlayRate(1.0);
        ASSERT_TRUE(SUCCEEDED(video->StartPlayback()));
        ASSERT_TRUE(SUCCEEDED(video->GetPlayer()->Pause()));
        r.frame.doc.SetCurrentFrame(12);
        video->OnFilterGraphEvent(c.code, 0, 0);
        EXPECT_EQ(video->GetPlayState(), c.state) << c.code;
        EXPECT_EQ(r.frame.doc.GetCurrentFrame(), c.frame) << c.code;
        EXPECT_EQ(video->IsTimerActive(ID_TIMER_FRAME), c.state == PlayViewPlaying) << c.code;
    }
}

TEST(MediaPlayView, SingleLayoutAndPanes)
{
    OneRecording r(30);
    CMediaPlayView* video = r.frame.video;
    EXPECT_FALSE(video->IsMultiView());
    EXPECT_EQ(video->GetPaneCount(), 1);
    EXPECT_THROW(video->GetPane(0), platform::Exception);
    EXPECT_THROW(video->GetPane(-1), platform::Exception);
    // The single layout chosen again goes to frame 0 and pauses there.
    ASSERT_TRUE(SUCCEEDED(video->SeekChecked(20)));
    r.frame.doc.SetCurrentFrame(20);
    video->SetPlayRate(1.0);
    ASSERT_TRUE(SUCCEEDED(video->StartPlayback()));
    video->SetLayout(FALSE, 1, TRUE);
    EXPECT_EQ(video->GetPlayState(), PlayViewPaused);
    EXPECT_FALSE(video->IsTimerActive(ID_TIMER_FRAME));
    EXPECT_EQ(r.frame.doc.GetCurrentFrame(), 0);
    EXPECT_EQ(ShownFrame(video->GetPlayer()), 0);
    // The rate is stored for the next play, and the pane count member on its own.
    video->SetRateValue(-2.0);
    EXPECT_EQ(video->GetPlayRate(), -2.0);
    video->SetPaneCount(9);
    EXPECT_EQ(video->GetPaneCount(), 9);
    EXPECT_FALSE(video->IsMultiView());
}

TEST(MediaPlayView, NoFramesMeansBothEndsAtOnce)
{
    // A recording whose frame count reads as 0 reaches its end on the first step, whatever the
    // direction, without dividing by anything.
    for (const double rate : { 2.0, -2.0, 0.5 }) {
        OneRecording r(10);
        r.frame.doc.SetFrameCount(0);
        r.frame.video->SetPlayRate(rate);
        EXPECT_TRUE(SUCCEEDED(r.frame.video->StepFrames())) << rate;
        EXPECT_EQ(r.frame.doc.GetCurrentFrame(), 0) << rate;
        EXPECT_EQ(r.frame.video->GetPlayState(), PlayViewPaused) << rate;
        r.frame.video->PausePlayback();
    }
}

namespace
{

// The player's graph stops following seeks once `frozen` is set, and never reports that it has
// settled: a capture that waited for the player would take its picture where stepping began.
class FrozenGraph : public platform::media::FilterGraph
{
public:
    explicit FrozenGraph(std::shared_ptr<bool> frozen)
        : m_frozen(std::move(frozen))
    {
    }
    HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override
    {
        return *m_frozen ? S_OK : FilterGraph::SetPositions(current, currentFlags, stop, stopFlags);
    }
    HRESULT GetState(DWORD timeoutMs, platform::media::FilterState* state) override
    {
        const HRESULT hr = FilterGraph::GetState(timeoutMs, state);
        return *m_frozen && SUCCEEDED(hr) ? platform::media::VFW_S_STATE_INTERMEDIATE : hr;
    }

private:
    std::shared_ptr<bool> m_frozen;
};

} // namespace

TEST(MediaPlayView, CaptureWhileSteppingTakesTheSteppedFrameAtItsOwnSize)
{
    auto frozen = std::make_shared<bool>(false);
    auto& registry = platform::media::ClassRegistry::Instance();
    registry.Register(
        platform::media::CLSID_FilterGraph, [frozen] { return std::make_shared<FrozenGraph>(frozen); });
    struct Restore {
        ~Restore()
        {
            platform::media::ClassRegistry::Instance().Register(
                platform::media::CLSID_FilterGraph, [] { return platform::media::FilterGraph::Create(); });
        }
    } restore;

    // Frames larger than the view: the view steps with smaller ones.
    quorvel_test::VideoSpec spec = SmallVideo(60, "mp4");
    spec.width = 320;
    spec.height = 240;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    PlaybackTestFrame frame;
    frame.video->resize(160, 100);
    frame.LoadFolder(MakeCard(dir, { { QStringLiteral("a.mp4"), TestVideo(spec) } }));
    frame.OpenRow(0);
    CMediaPlayView* video = frame.video;
    CQuorvelDoc& doc = frame.doc;
    ASSERT_EQ(video->SeekChecked(40), S_OK);
    ASSERT_EQ(ShownFrame(video->GetPlayer()), 40);
    doc.SetCurrentFrame(40);
    video->SetPlayRate(-4.0);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(StepShown(video), S_OK);
    ASSERT_EQ(doc.GetCurrentFrame(), 28);
    QImage shown;
    ASSERT_EQ(video->GetCurrentImage(IMediaPlayView::kSingleView, &shown), S_OK);
    ASSERT_LT(shown.width(), 320);
    ASSERT_EQ(quorvel_test::ReadFrameIndex(shown), 28);

    // From here the player stands at frame 40 for good.
    *frozen = true;
    std::int64_t captured = -1;
    QImage capturedImage;
    SetCapturedFrameHandler([&](QWidget*, const QImage& image, std::int64_t f) {
        captured = f;
        capturedImage = image;
    });
    QElapsedTimer took;
    took.start();
    video->OnViewOriginalImage();
    SetCapturedFrameHandler(nullptr);
    EXPECT_LT(took.elapsed(), CMediaPlayView::kSettleWaitMs);
    EXPECT_EQ(captured, 28);
    EXPECT_EQ(capturedImage.size(), QSize(320, 240));
    EXPECT_EQ(quorvel_test::ReadFrameIndex(capturedImage), 28);
    // What the frame's image save and the report read is the same picture.
    QImage read;
    EXPECT_EQ(video->GetCurrentImage(IMediaPlayView::kSingleView, &read), S_OK);
    EXPECT_EQ(read.size(), QSize(320, 240));
    EXPECT_EQ(quorvel_test::ReadFrameIndex(read), 28);
    *frozen = false;
    video->PausePlayback();
}

TEST(MediaPlayView, SteppingFromTheStartAgainAfterACaptureWhileStepping)
{
    // H.264 at 1080p with a keyframe every 30 frames: the player's seek takes a while.
    quorvel_test::VideoSpec spec = SmallVideo(120, "mp4");
    spec.width = 1920;
    spec.height = 1080;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    PlaybackTestFrame frame;
    frame.LoadFolder(MakeCard(dir, { { QStringLiteral("a.mp4"), TestVideo(spec) } }));
    frame.OpenRow(0);
    CMediaPlayView* video = frame.video;
    CQuorvelDoc& doc = frame.doc;
    std::int64_t captured = -1;
    SetCapturedFrameHandler([&](QWidget*, const QImage&, std::int64_t f) { captured = f; });
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Stepping at 4x from the start on the view's own timer, as play does where the graph
        // cannot play the rate itself.
        video->PausePlayback();
        doc.SetSteppingFlag(0);
        ASSERT_EQ(video->SeekChecked(0), S_OK);
        video->GetPlayer()->WaitUntilSettled(10000);
        doc.SetCurrentFrame(0);
        video->SetPlayRate(4.0);
        video->StepFrames();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return doc.GetCurrentFrame() >= 40 || video->GetPlayState() != PlayViewPlaying; }, 30000));
        ASSERT_EQ(video->GetPlayState(), PlayViewPlaying) << "gave up at " << doc.GetCurrentFrame();
        EXPECT_TRUE(video->IsTimerRunning());
        captured = -1;
        video->OnViewOriginalImage();
        EXPECT_EQ(captured, doc.GetCurrentFrame());
    }
    SetCapturedFrameHandler(nullptr);
}

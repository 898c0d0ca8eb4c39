// The filter-graph layer against real files made by tools/videogen: streams as pins, rendering
// into existing renderers, frame-accurate seeking read back by barcode, events, rate and volume.

#include "platform/media/FilterGraph.h"
#include "platform/Message.h"
#include "platform/media/AudioRenderer.h"
#include "platform/media/ClassRegistry.h"
#include "platform/media/MediaSettings.h"
#include "platform/media/RendererConfig.h"
#include "platform/media/VideoRenderer.h"
#include "platform/media/tests/TestGraphs.h"
#include "platform/media/tests/TestVideos.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace platform::media;
using quorvel_test::BuildFor;
using quorvel_test::Built;
using quorvel_test::ReadFrameIndex;
using quorvel_test::TestVideo;
using quorvel_test::VideoSpec;

namespace
{

// Before reading the picture, waits up to 10 s for the graph's state so that a pending preroll or
// seek has settled. It returns -2 when the renderer hands back no image at all.
int ShownFrame(Built& b)
{
    FilterState state;
    EXPECT_EQ(b.graph->GetState(10000, &state), S_OK);
    QImage image;
    if (b.video->GetCurrentImage(&image) != S_OK)
        return -2;
    return ReadFrameIndex(image);
}

// Seeks to an absolute time and leaves the stop position unchanged. Times are in 100 ns units, so
// at 25 frames a second `12 * 400000 + 200000` is the middle of frame 12.
HRESULT SeekTo(Built& b, LONGLONG time)
{
    return b.graph->SetPositions(&time, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
}

// Stands in for the notify window. It counts every `MessageEvent` posted to it and keeps the
// message and lParam of the latest one, so tests can check both the code and the value given to
// `SetNotifyWindow`.
class NotifyCounter : public QObject
{
public:
    int count = 0;
    UINT message = 0;
    LPARAM lParam = 0;

protected:
    // Returning true marks the message as handled. Every other event type goes on to `QObject`
    // unchanged.
    bool event(QEvent* e) override
    {
        if (e->type() == platform::MessageEvent::EventType()) {
            ++count;
            message = static_cast<platform::MessageEvent*>(e)->Message();
            lParam = static_cast<platform::MessageEvent*>(e)->LParam();
            return true;
        }
        return QObject::event(e);
    }
};

// Spins the Qt event loop until `pred` holds or `ms` runs out (10 s by default). Posted
// `MessageEvent`s are delivered only while it spins, so `NotifyCounter` sees nothing without it.
template <typename Pred> bool WaitFor(Pred pred, int ms = 10000)
{
    return QTest::qWaitFor(pred, ms);
}

} // namespace

// Three outcomes from the registry: an unregistered id gives `REGDB_E_CLASSNOTREG` and leaves the
// pointer null. Each listed id creates a filter whose `ClassId` matches. The graph's id asked for
// as a `Filter` gives `E_NOINTERFACE`.
TEST(ClassRegistry, UnregisteredIdFailsAndKnownIdsCreate)
{
    std::shared_ptr<Filter> filter;
    EXPECT_EQ(ClassRegistry::Instance().Create(CLSID_FfdshowVideoDecoder, &filter), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(filter, nullptr);
    for (const Clsid& id :
        { CLSID_VideoMixingRenderer, CLSID_Colour, CLSID_AviSplitter, CLSID_DSoundRender }) {
        EXPECT_EQ(ClassRegistry::Instance().Create(id, &filter), S_OK);
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(filter->ClassId(), id);
    }
    // A graph is no filter.
    EXPECT_EQ(ClassRegistry::Instance().Create(CLSID_FilterGraph, &filter), E_NOINTERFACE);
}

TEST(MediaSettings, ElementDescriptions)
{
    // Each case is a description, whether it splits, and the factory and number of key=value
    // properties expected. Empty text, a `!` pipeline, a property without `=` and a property
    // without a factory all fail, while surrounding and repeated spaces are allowed.
    struct Case {
        const char* text;
        bool ok;
        const char* factory;
        int props;
    } cases[] = {
        { "autoaudiosink", true, "autoaudiosink", 0 },
        { "fakesink sync=true", true, "fakesink", 1 },
        { "  alsasink   device=hw:0  sync=false ", true, "alsasink", 2 },
        { "", false, "", 0 },
        { "fakesink ! filesink location=/tmp/x", false, "", 0 },
        { "fakesink sync", false, "", 0 },
        { "sync=true", false, "", 0 },
    };
    for (const auto& c : cases) {
        QString factory;
        QStringList props;
        EXPECT_EQ(MediaSettings::SplitElementDescription(QString::fromUtf8(c.text), &factory, &props), c.ok)
            << c.text;
        if (c.ok) {
            EXPECT_EQ(factory, QString::fromUtf8(c.factory));
            EXPECT_EQ(props.size(), c.props);
        }
    }
}

TEST(MediaSettings, AutomaticAudioSinkFallsBackToSilenceWithoutSoundOutput)
{
    // `PULSE_SERVER` is cleared so that only the two directories decide. It is restored at the
    // end, and `isNull` there tells an unset variable from an empty one.
    const QByteArray savedServer = qgetenv("PULSE_SERVER");
    qunsetenv("PULSE_SERVER");
    QTemporaryDir devices;
    QTemporaryDir runtime;
    ASSERT_TRUE(devices.isValid() && runtime.isValid());
    const auto touch = [](const QString& path) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        return file.open(QIODevice::WriteOnly);
    };
    // Nothing: no server, no playback device (a capture device plays nothing).
    ASSERT_TRUE(touch(devices.path() + "/pcmC0D0c"));
    ASSERT_TRUE(touch(devices.path() + "/controlC0"));
    EXPECT_FALSE(MediaSettings::HasSoundOutput(devices.path(), runtime.path()));
    // With no sound output, only the automatic sink is swapped for a `fakesink` that still syncs
    // to the clock, so playback keeps its pace in silence.
    EXPECT_EQ(MediaSettings::EffectiveAudioSink(QStringLiteral("autoaudiosink"), false),
        QStringLiteral("fakesink sync=true"));
    // A configured sink is the user's choice and stays.
    EXPECT_EQ(MediaSettings::EffectiveAudioSink(QStringLiteral("alsasink device=hw:1"), false),
        QStringLiteral("alsasink device=hw:1"));
    EXPECT_EQ(MediaSettings::EffectiveAudioSink(QStringLiteral("autoaudiosink"), true),
        QStringLiteral("autoaudiosink"));

    // Any one way to play sound is enough.
    QTemporaryDir withDevice;
    ASSERT_TRUE(touch(withDevice.path() + "/pcmC1D3p"));
    EXPECT_TRUE(MediaSettings::HasSoundOutput(withDevice.path(), runtime.path()));
    for (const char* socket : { "pulse/native", "pipewire-0" }) {
        QTemporaryDir session;
        ASSERT_TRUE(touch(session.path() + "/" + socket));
        EXPECT_TRUE(MediaSettings::HasSoundOutput(devices.path(), session.path())) << socket;
    }
    // A `PULSE_SERVER` value alone counts as sound output, even with both directories empty of
    // playback devices and sockets.
    qputenv("PULSE_SERVER", "tcp:127.0.0.1:4713");
    EXPECT_TRUE(MediaSettings::HasSoundOutput(devices.path(), runtime.path()));
    if (savedServer.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", savedServer);
}

TEST(MediaSettings, ReadFromSettingsWithDefaults)
{
    // The environment overrides win; without them the settings count, then the defaults.
    const QByteArray savedSink = qgetenv("QUORVEL_AUDIO_SINK");
    const QByteArray savedLimit = qgetenv("QUORVEL_MEDIA_TIMEOUT_MS");
    qunsetenv("QUORVEL_AUDIO_SINK");
    qunsetenv("QUORVEL_MEDIA_TIMEOUT_MS");
    // Writes into the same settings store `MediaSettings` reads, under the organisation and
    // application name "Quorvel". The store is cleared first so the defaults can show, and cleared
    // again at the end.
    QSettings settings(QStringLiteral("Quorvel"), QStringLiteral("Quorvel"));
    settings.clear();
    settings.sync();
    EXPECT_EQ(MediaSettings::AudioSink(), QStringLiteral("autoaudiosink"));
    EXPECT_EQ(MediaSettings::WaitLimitMs(), 10000);

    settings.setValue(QStringLiteral("Media/AudioSink"), QStringLiteral(" fakesink sync=true "));
    settings.setValue(QStringLiteral("Media/WaitLimitMs"), 2500);
    settings.sync();
    // The stored sink comes back with its surrounding spaces trimmed.
    EXPECT_EQ(MediaSettings::AudioSink(), QStringLiteral("fakesink sync=true"));
    EXPECT_EQ(MediaSettings::WaitLimitMs(), 2500);

    // Zero, a negative number and a non-number are each rejected and give the 10000 ms default
    // back.
    for (const char* bad : { "0", "-5", "soon" }) {
        settings.setValue(QStringLiteral("Media/WaitLimitMs"), QString::fromLatin1(bad));
        settings.sync();
        EXPECT_EQ(MediaSettings::WaitLimitMs(), 10000) << bad;
    }

    // At this point the stored limit is the unusable "soon", so this shows the environment value
    // being taken in its place.
    qputenv("QUORVEL_MEDIA_TIMEOUT_MS", "1234");
    EXPECT_EQ(MediaSettings::WaitLimitMs(), 1234);
    settings.clear();
    settings.sync();
    // Restoring with `isEmpty` leaves a variable that was set but empty unset afterwards.
    if (savedSink.isEmpty())
        qunsetenv("QUORVEL_AUDIO_SINK");
    else
        qputenv("QUORVEL_AUDIO_SINK", savedSink);
    if (savedLimit.isEmpty())
        qunsetenv("QUORVEL_MEDIA_TIMEOUT_MS");
    else
        qputenv("QUORVEL_MEDIA_TIMEOUT_MS", savedLimit);
}

TEST(FilterGraph, SourcePinsAreTheFileStreams)
{
    // Each case gives the number of video and audio streams the generated file holds. The default
    // spec is an AVI with both streams.
    struct Case {
        VideoSpec spec;
        int video;
        int audio;
    } cases[] = {
        { VideoSpec {}, 1, 1 },
        { [] {
             VideoSpec s;
             s.container = "mp4";
             return s;
         }(),
            1, 1 },
        { [] {
             VideoSpec s;
             s.audio = false;
             return s;
         }(),
            1, 0 },
        { [] {
             VideoSpec s;
             s.video = false;
             s.container = "mp4";
             return s;
         }(),
            0, 1 },
    };
    for (const auto& c : cases) {
        const QString path = TestVideo(c.spec);
        ASSERT_FALSE(path.isEmpty());
        Built b = BuildFor(path, nullptr);
        ASSERT_EQ(b.hr, S_OK) << path.toStdString();
        int video = 0;
        int audio = 0;
        // The source offers one output pin per stream. Every pin must be rendered, and each
        // renderer's input is connected exactly when its kind of stream exists.
        for (const auto& pin : b.source->Pins()) {
            EXPECT_EQ(pin->Direction(), PinDirection::Output);
            video += pin->Kind() == MediaKind::Video;
            audio += pin->Kind() == MediaKind::Audio;
        }
        EXPECT_EQ(video, c.video);
        EXPECT_EQ(audio, c.audio);
        EXPECT_EQ(b.rendered, c.video + c.audio);
        EXPECT_EQ(b.video->InputPin()->IsConnected(), c.video == 1);
        EXPECT_EQ(b.audio->InputPin()->IsConnected(), c.audio == 1);
        EXPECT_TRUE(SUCCEEDED(b.graph->Pause()));
        FilterState state;
        EXPECT_EQ(b.graph->GetState(10000, &state), S_OK);
        EXPECT_EQ(state, FilterState::Paused);
    }
}

TEST(FilterGraph, StreamsRenderOnlyIntoRenderersInTheGraph)
{
    const QString path = TestVideo(VideoSpec {});
    // Without an audio renderer in the graph the sound pin has nowhere to render to and stays
    // unconnected.
    Built b = BuildFor(path, nullptr, /*withAudio=*/false);
    ASSERT_EQ(b.hr, S_OK);
    EXPECT_EQ(b.rendered, 1); // video only: the audio pin has no renderer to go to
    for (const auto& pin : b.source->Pins()) {
        if (pin->Kind() == MediaKind::Audio) {
            EXPECT_FALSE(pin->IsConnected());
        }
    }
    // The held-back audio stream must not keep the graph from prerolling.
    ASSERT_EQ(b.graph->Pause(), S_OK);
    EXPECT_EQ(ShownFrame(b), 0);
}

TEST(FilterGraph, UnusableAudioSinkLeavesTheFileSilent)
{
    const QByteArray saved = qgetenv("QUORVEL_AUDIO_SINK");
    // An element name no factory makes. The variable is put back right after the build, which is
    // where the sink is read.
    qputenv("QUORVEL_AUDIO_SINK", "nosuchsink-element");
    const QString path = TestVideo(VideoSpec {});
    Built b = BuildFor(path, nullptr);
    qputenv("QUORVEL_AUDIO_SINK", saved);
    ASSERT_EQ(b.hr, S_OK);
    EXPECT_EQ(b.rendered, 1);
    EXPECT_FALSE(b.audio->InputPin()->IsConnected());
    // With no audio connected, volume is refused with `E_NOTIMPL` while the picture still
    // prerolls.
    EXPECT_EQ(b.graph->SetVolume(-100), E_NOTIMPL);
    ASSERT_EQ(b.graph->Pause(), S_OK);
    EXPECT_EQ(ShownFrame(b), 0);
}

TEST(FilterGraph, FilesThatCannotOpen)
{
    VideoSpec random;
    // 200000 random bytes cannot be opened, and no source filter is handed back.
    random.randomBytes = 200000;
    const QString randomPath = TestVideo(random);
    ASSERT_FALSE(randomPath.isEmpty());
    Built b = BuildFor(randomPath, nullptr);
    EXPECT_TRUE(FAILED(b.hr));
    EXPECT_EQ(b.source, nullptr);

    Built missing = BuildFor(QStringLiteral(QUORVEL_BINARY_DIR "/test-media/does-not-exist.avi"), nullptr);
    EXPECT_EQ(missing.hr, E_FILE_NOT_FOUND);

    // A path that could be read as a pipeline description is only ever a file name.
    Built hostile = BuildFor(QStringLiteral("videotestsrc ! fakesink"), nullptr);
    EXPECT_EQ(hostile.hr, E_FILE_NOT_FOUND);
}

TEST(FilterGraph, FrameFormatOnlyWhereTheContainerCountsFrames)
{
    VideoSpec avi;
    Built a = BuildFor(TestVideo(avi), nullptr);
    ASSERT_EQ(a.hr, S_OK);
    // The AVI counts frames, so the duration comes back as 75. In media time it is 75 × 400000 =
    // 30000000 units (3 s), and the tolerance allows one frame's 400000.
    EXPECT_EQ(a.graph->SetTimeFormat(TimeFormat::Frame), S_OK);
    LONGLONG frames = 0;
    EXPECT_EQ(a.graph->GetDuration(&frames), S_OK);
    EXPECT_EQ(frames, 75);
    EXPECT_EQ(a.graph->SetTimeFormat(TimeFormat::MediaTime), S_OK);
    LONGLONG duration = 0;
    EXPECT_EQ(a.graph->GetDuration(&duration), S_OK);
    EXPECT_NEAR(static_cast<double>(duration), 30000000.0, 400000.0);

    VideoSpec mp4;
    mp4.container = "mp4";
    mp4.fps = "29.97";
    Built m = BuildFor(TestVideo(mp4), nullptr);
    ASSERT_EQ(m.hr, S_OK);
    // The MP4 offers no frame time format. Its frame time still comes out exactly 1001/30000 s for
    // 29.97 fps, and its size is the default 320x240.
    EXPECT_EQ(m.graph->SetTimeFormat(TimeFormat::Frame), VFW_E_NO_TIME_FORMAT);
    double seconds = 0;
    EXPECT_EQ(m.graph->GetAvgTimePerFrame(&seconds), S_OK);
    EXPECT_DOUBLE_EQ(seconds, 1001.0 / 30000.0);
    long w = 0;
    long h = 0;
    EXPECT_EQ(m.graph->GetVideoSize(&w, &h), S_OK);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
}

TEST(FilterGraph, SeeksShowTheFrameAtThePosition)
{
    for (const char* container : { "avi", "mp4" }) {
        VideoSpec spec;
        spec.container = container;
        spec.fps = "29.97";
        Built b = BuildFor(TestVideo(spec), nullptr);
        ASSERT_EQ(b.hr, S_OK);
        ASSERT_EQ(b.graph->Pause(), S_OK);
        EXPECT_EQ(ShownFrame(b), 0);
        // One frame lasts about 333666.7 units. For frame 37 the seek goes to 37.5 × 333666.7 ≈
        // 12512500, and dividing the position by the truncated 333666 gives 37 again.
        const double frameTime = 1001.0 / 30000.0 * 1e7;
        // The order jumps backwards as well as forwards and checks the frames either side of frame
        // 30.
        for (int frame : { 37, 5, 31, 30, 29, 74, 1 }) {
            // The middle of the frame is inside the frame whatever the rounding of its start.
            ASSERT_EQ(SeekTo(b, static_cast<LONGLONG>((frame + 0.5) * frameTime)), S_OK);
            EXPECT_EQ(ShownFrame(b), frame) << container;
            LONGLONG position = 0;
            EXPECT_EQ(b.graph->GetCurrentPosition(&position), S_OK);
            EXPECT_EQ(static_cast<int>(position / static_cast<LONGLONG>(frameTime)), frame) << container;
        }
        // Past the end: the last frame stays on show.
        ASSERT_EQ(SeekTo(b, 10'000'000'000LL), S_OK);
        EXPECT_EQ(ShownFrame(b), 74) << container;
    }
}

TEST(FilterGraph, EndOfStreamIsQueuedAndNotified)
{
    VideoSpec spec;
    spec.frames = 10;
    Built b = BuildFor(TestVideo(spec), nullptr);
    ASSERT_EQ(b.hr, S_OK);
    NotifyCounter owner;
    ASSERT_EQ(b.graph->SetNotifyWindow(&owner, WM_GRAPHNOTIFY, 77), S_OK);
    long code = 0;
    LONG_PTR p1 = 0;
    LONG_PTR p2 = 0;
    // Before `Run` the queue is empty, and a zero timeout returns `E_ABORT` at once.
    EXPECT_EQ(b.graph->GetEvent(&code, &p1, &p2, 0), E_ABORT);
    ASSERT_TRUE(SUCCEEDED(b.graph->Run()));
    // The notification carries `WM_GRAPHNOTIFY` and the 77 given to `SetNotifyWindow`.
    // `EC_COMPLETE` is then taken once, after which the queue is empty again.
    ASSERT_TRUE(WaitFor([&] { return owner.count > 0; }));
    EXPECT_EQ(owner.message, WM_GRAPHNOTIFY);
    EXPECT_EQ(owner.lParam, 77);
    ASSERT_EQ(b.graph->GetEvent(&code, &p1, &p2, 0), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    EXPECT_EQ(b.graph->FreeEventParams(code, p1, p2), S_OK);
    EXPECT_EQ(b.graph->GetEvent(&code, &p1, &p2, 0), E_ABORT);
    // The last frame stays.
    b.graph->Pause();
    EXPECT_EQ(ShownFrame(b), 9);
}

TEST(FilterGraph, ReversePlayShowsEarlierFrames)
{
    for (const char* container : { "avi", "mp4" }) {
        VideoSpec spec;
        spec.container = container;
        Built b = BuildFor(TestVideo(spec), nullptr);
        ASSERT_EQ(b.hr, S_OK);
        DWORD caps = 0;
        ASSERT_EQ(b.graph->GetCapabilities(&caps), S_OK);
        ASSERT_TRUE(caps & AM_SEEKING_CanPlayBackwards) << container;
        ASSERT_EQ(b.graph->Pause(), S_OK);
        // Starts mid-frame 40 at 25 fps, which is 1.62 s. At -2x the start is reached in about 0.8
        // s.
        ASSERT_EQ(SeekTo(b, 40 * 400000 + 200000), S_OK);
        EXPECT_EQ(ShownFrame(b), 40);
        ASSERT_EQ(b.graph->SetRate(-2.0), S_OK);
        double rate = 0;
        EXPECT_EQ(b.graph->GetRate(&rate), S_OK);
        EXPECT_EQ(rate, -2.0);
        NotifyCounter owner;
        b.graph->SetNotifyWindow(&owner, WM_GRAPHNOTIFY, 0);
        ASSERT_TRUE(SUCCEEDED(b.graph->Run()));
        ASSERT_TRUE(WaitFor([&] { return owner.count > 0; })) << container; // reaches the start
        b.graph->Pause();
        // The check allows a few frames' slack rather than demanding frame 0.
        EXPECT_LE(ShownFrame(b), 3) << container;
        long code = 0;
        LONG_PTR p1 = 0;
        LONG_PTR p2 = 0;
        ASSERT_EQ(b.graph->GetEvent(&code, &p1, &p2, 0), S_OK);
        EXPECT_EQ(code, EC_COMPLETE);
        // A rate of zero is refused even after reverse play.
        EXPECT_EQ(b.graph->SetRate(0.0), E_INVALIDARG);
    }
}

TEST(FilterGraph, AudioOnlyFileHasNoBackwardPlayAndTakesVolume)
{
    VideoSpec spec;
    spec.video = false;
    Built b = BuildFor(TestVideo(spec), nullptr);
    ASSERT_EQ(b.hr, S_OK);
    DWORD caps = 0;
    ASSERT_EQ(b.graph->GetCapabilities(&caps), S_OK);
    // Sound alone cannot play backwards but can still seek. With no video connected, the frame
    // time is `VFW_E_NOT_CONNECTED`.
    EXPECT_FALSE(caps & AM_SEEKING_CanPlayBackwards);
    EXPECT_TRUE(caps & AM_SEEKING_CanSeekAbsolute);
    double seconds = 0;
    EXPECT_EQ(b.graph->GetAvgTimePerFrame(&seconds), VFW_E_NOT_CONNECTED);
    EXPECT_EQ(b.graph->SetVolume(-2000), S_OK);
    long volume = 0;
    EXPECT_EQ(b.graph->GetVolume(&volume), S_OK);
    EXPECT_EQ(volume, -2000);
    // Volume runs from -10000 to 0 in hundredths of a decibel, and values outside that range are
    // refused.
    EXPECT_EQ(b.graph->SetVolume(1), E_INVALIDARG);
    EXPECT_EQ(b.graph->SetVolume(-10001), E_INVALIDARG);
    // -2000 is -20 dB, which is a factor of 0.1. The bottom of the range maps to exact silence
    // rather than 10^-5.
    EXPECT_DOUBLE_EQ(AudioRenderer::LinearVolume(-2000), 0.1);
    EXPECT_DOUBLE_EQ(AudioRenderer::LinearVolume(-10000), 0.0);
    EXPECT_DOUBLE_EQ(AudioRenderer::LinearVolume(0), 1.0);
}

TEST(FilterGraph, WindowlessRendererPaintsStretchedAndCopiesImages)
{
    QWidget window;
    window.resize(200, 150);
    VideoSpec spec;
    spec.audio = false;
    Built b = BuildFor(TestVideo(spec), &window);
    ASSERT_EQ(b.hr, S_OK);
    ASSERT_EQ(b.graph->Pause(), S_OK);
    ASSERT_EQ(SeekTo(b, 12 * 400000 + 200000), S_OK);
    ASSERT_EQ(ShownFrame(b), 12);

    // With no aspect ratio kept, the 320x240 frame is stretched into the 100x50 target at (10,
    // 20), which covers x 10–109 and y 20–69.
    b.video->SetAspectRatioMode(AspectRatioMode::None);
    const QRect target(10, 20, 100, 50);
    ASSERT_EQ(b.video->SetVideoPosition(nullptr, &target), S_OK);
    QImage canvas(200, 150, QImage::Format_RGB32);
    canvas.fill(Qt::magenta);
    {
        QPainter painter(&canvas);
        ASSERT_EQ(b.video->RepaintVideo(&window, &painter), S_OK);
    }
    // Both sample points, (5, 5) and (150, 100), lie outside the target, so they must keep the
    // magenta fill.
    EXPECT_EQ(canvas.pixel(5, 5), QColor(Qt::magenta).rgb()); // outside: untouched
    EXPECT_EQ(canvas.pixel(150, 100), QColor(Qt::magenta).rgb());
    EXPECT_EQ(ReadFrameIndex(canvas.copy(target)), 12); // inside: the whole frame, stretched

    QImage first;
    ASSERT_EQ(b.video->GetCurrentImage(&first), S_OK);
    // `GetCurrentImage` returns the frame at its own size, not at the painted size. It still reads
    // 12 after the seek to 50.
    EXPECT_EQ(first.size(), QSize(320, 240));
    ASSERT_EQ(SeekTo(b, 50 * 400000 + 200000), S_OK);
    ASSERT_EQ(ShownFrame(b), 50);
    EXPECT_EQ(ReadFrameIndex(first), 12); // a copy, not a view of the decoder's buffer
}

TEST(FilterGraph, WaitsOnThePipelineAreBounded)
{
    // With a limit far below what finding the streams takes, the source gives up instead of
    // waiting on: the same path a file that never reveals its streams takes.
    const QString path = TestVideo(VideoSpec {});
    const QByteArray saved = qgetenv("QUORVEL_MEDIA_TIMEOUT_MS");
    // A 1 ms wait limit is far too short to find the streams, so building must give up with
    // `VFW_E_TIMEOUT` well inside 5 s.
    qputenv("QUORVEL_MEDIA_TIMEOUT_MS", "1");
    QElapsedTimer timer;
    timer.start();
    Built b = BuildFor(path, nullptr);
    if (saved.isEmpty())
        qunsetenv("QUORVEL_MEDIA_TIMEOUT_MS");
    else
        qputenv("QUORVEL_MEDIA_TIMEOUT_MS", saved);
    EXPECT_EQ(b.hr, VFW_E_TIMEOUT);
    EXPECT_EQ(b.source, nullptr);
    EXPECT_LT(timer.elapsed(), 5000);
    // After the timeout no source filter stays in the graph, only the two renderers `BuildFor`
    // added.
    EXPECT_TRUE(b.graph->Filters().size() == 2u); // the renderers only
}

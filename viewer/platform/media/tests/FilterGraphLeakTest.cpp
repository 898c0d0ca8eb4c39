// Releasing a graph frees everything it took: GStreamer's leak tracer counts the pipelines,
// buses, elements and messages still alive after graphs were opened, played, sought and released
// many times. The tracer must be chosen before GStreamer starts, so the counting runs in a child
// copy of this test binary started with GST_TRACERS=leaks.

#include "platform/media/AudioRenderer.h"
#include "platform/media/ClassRegistry.h"
#include "platform/media/FilterGraph.h"
#include "platform/media/GstUtil.h"
#include "platform/media/RendererConfig.h"
#include "platform/media/VideoRenderer.h"
#include "platform/media/tests/TestVideos.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <cstring>

using namespace platform::media;
using quorvel_test::TestVideo;
using quorvel_test::VideoSpec;

namespace
{

constexpr const char* kChildVariable = "QUORVEL_LEAK_TRACER_CHILD";

struct LiveCounts {
    int pipelines = 0;
    int buses = 0;
    int elements = 0; // other than pipelines
    int messages = 0;
    QString Describe() const
    {
        return QStringLiteral("%1 pipelines, %2 buses, %3 elements, %4 messages")
            .arg(pipelines)
            .arg(buses)
            .arg(elements)
            .arg(messages);
    }
};

GstTracer* LeaksTracer()
{
    GstTracer* found = nullptr;
    GList* tracers = gst_tracing_get_active_tracers();
    for (GList* it = tracers; it; it = it->next)
        if (std::strcmp(G_OBJECT_TYPE_NAME(it->data), "GstLeaksTracer") == 0 && !found)
            found = GST_TRACER(gst_object_ref(it->data));
    g_list_free_full(tracers, gst_object_unref);
    return found;
}

// The tracer hands each live object over with one reference of the caller's (it is meant for
// the leaks found at exit); a reference is added back for each so that counting changes nothing.
LiveCounts CountLive(GstTracer* tracer)
{
    LiveCounts counts;
    GstStructure* info = nullptr;
    g_signal_emit_by_name(tracer, "get-live-objects", &info);
    if (!info)
        return counts;
    const GValue* list = gst_structure_get_value(info, "live-objects-list");
    const guint size = list ? gst_value_list_get_size(list) : 0;
    for (guint i = 0; i < size; ++i) {
        const GstStructure* entry = gst_value_get_structure(gst_value_list_get_value(list, i));
        const GValue* object = gst_structure_get_value(entry, "object");
        if (!object)
            continue;
        if (G_VALUE_HOLDS(object, G_TYPE_OBJECT) && g_value_get_object(object))
            g_object_ref(g_value_get_object(object));
        else if (G_VALUE_HOLDS(object, G_TYPE_BOXED) && g_value_get_boxed(object))
            gst_mini_object_ref(GST_MINI_OBJECT_CAST(g_value_get_boxed(object)));
        if (G_VALUE_HOLDS(object, GST_TYPE_PIPELINE))
            ++counts.pipelines;
        else if (G_VALUE_HOLDS(object, GST_TYPE_BUS))
            ++counts.buses;
        else if (G_VALUE_HOLDS(object, GST_TYPE_ELEMENT))
            ++counts.elements;
        else if (G_VALUE_HOLDS(object, GST_TYPE_MESSAGE))
            ++counts.messages;
    }
    gst_structure_free(info);
    return counts;
}

// One life of a graph as the player lives it: open, show the first frame, seek, play a little,
// pause and release.
void OpenPlaySeekRelease(const QString& path, bool expectOpen)
{
    std::shared_ptr<FilterGraph> graph;
    ASSERT_EQ(ClassRegistry::Instance().Create(CLSID_FilterGraph, &graph), S_OK);
    std::shared_ptr<VideoRenderer> video;
    std::shared_ptr<AudioRenderer> audio;
    ASSERT_EQ(ClassRegistry::Instance().Create(CLSID_VideoMixingRenderer, &video), S_OK);
    ASSERT_EQ(ClassRegistry::Instance().Create(CLSID_DSoundRender, &audio), S_OK);
    graph->AddFilter(video, QStringLiteral("VMR-7"));
    graph->AddFilter(audio, QStringLiteral("Audio Renderer"));
    video->SetRenderingMode(RenderingMode::Windowless);
    std::shared_ptr<Filter> source;
    const HRESULT hr = graph->AddSourceFilter(path, QString(), &source);
    if (!expectOpen) {
        EXPECT_TRUE(FAILED(hr)) << path.toStdString();
        return;
    }
    ASSERT_EQ(hr, S_OK) << path.toStdString();
    for (const auto& pin : source->Pins())
        graph->RenderEx(pin, AM_RENDEREX_RENDERTOEXISTINGRENDERERS, nullptr);
    ASSERT_EQ(graph->Pause(), S_OK);
    FilterState state;
    ASSERT_EQ(graph->GetState(10000, &state), S_OK);
    LONGLONG target = 20000000; // 2 s
    ASSERT_EQ(graph->SetPositions(&target, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
        S_OK);
    ASSERT_EQ(graph->GetState(10000, &state), S_OK);
    ASSERT_TRUE(SUCCEEDED(graph->Run()));
    const long long drawn = video->GetFramesDrawn();
    EXPECT_TRUE(QTest::qWaitFor([&] { return video->GetFramesDrawn() >= drawn + 3; }, 10000));
    ASSERT_TRUE(SUCCEEDED(graph->Pause()));
    long code = 0;
    LONG_PTR p1 = 0;
    LONG_PTR p2 = 0;
    while (SUCCEEDED(graph->GetEvent(&code, &p1, &p2, 0)))
        graph->FreeEventParams(code, p1, p2);
}

} // namespace

// Runs only inside the child that the next test starts (hence disabled in a normal run).
TEST(FilterGraphLeakChild, DISABLED_ReleasedGraphsLeaveNothingAlive)
{
    if (qEnvironmentVariableIsEmpty(kChildVariable))
        GTEST_SKIP() << "runs in the child started by FilterGraphLeaks.ReleasedGraphsLeaveNothingAlive";
    gstutil::EnsureInitialised();
    GstTracer* tracer = LeaksTracer();
    ASSERT_NE(tracer, nullptr) << "GST_TRACERS=leaks was not in effect";

    VideoSpec avi; // 320x240 MJPEG with sound
    VideoSpec mp4;
    mp4.container = QStringLiteral("mp4");
    mp4.width = 640;
    mp4.height = 360;
    const QString aviPath = TestVideo(avi);
    const QString mp4Path = TestVideo(mp4);
    ASSERT_FALSE(aviPath.isEmpty());
    ASSERT_FALSE(mp4Path.isEmpty());
    const QString missing = QStringLiteral(QUORVEL_BINARY_DIR "/test-media/no-such-recording.avi");

    // Nothing of a graph is alive before the first one, so every count must come back to zero.
    const LiveCounts before = CountLive(tracer);
    EXPECT_EQ(before.pipelines + before.buses + before.elements, 0) << before.Describe().toStdString();
    for (int cycle = 0; cycle < 4; ++cycle) {
        OpenPlaySeekRelease(aviPath, true);
        OpenPlaySeekRelease(mp4Path, true);
        OpenPlaySeekRelease(missing, false);
        if (HasFatalFailure())
            break;
    }
    // A release waits for the pipeline to stop; messages already on their way may still be
    // dropped by the streaming threads, so the count is awaited with a bound.
    LiveCounts after;
    const bool clean = QTest::qWaitFor(
        [&] {
            after = CountLive(tracer);
            return after.pipelines == 0 && after.buses == 0 && after.elements == 0
                && after.messages <= before.messages;
        },
        10000);
    EXPECT_TRUE(clean) << "alive after 12 released graphs: " << after.Describe().toStdString();
    gst_object_unref(tracer);
}

TEST(FilterGraphLeaks, ReleasedGraphsLeaveNothingAlive)
{
    // Fixtures first, made here so that the child's time goes to the graphs only.
    VideoSpec mp4;
    mp4.container = QStringLiteral("mp4");
    mp4.width = 640;
    mp4.height = 360;
    ASSERT_FALSE(TestVideo(VideoSpec {}).isEmpty());
    ASSERT_FALSE(TestVideo(mp4).isEmpty());

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    env.insert(
        QStringLiteral("GST_TRACERS"), QStringLiteral("leaks(filters=\"GstElement,GstBus,GstMessage\")"));
    env.remove(QStringLiteral("GST_DEBUG")); // the tracer logs its findings only at exit, quietly
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_also_run_disabled_tests"),
            QStringLiteral("--gtest_filter=FilterGraphLeakChild.DISABLED_ReleasedGraphsLeaveNothingAlive") });
    ASSERT_TRUE(child.waitForStarted(10000));
    const bool finished = child.waitForFinished(240000);
    const QByteArray output = child.readAll();
    if (!finished)
        child.kill();
    ASSERT_TRUE(finished) << output.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // The child must have counted, not skipped.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    EXPECT_FALSE(output.contains("[  SKIPPED ]")) << output.toStdString();
}

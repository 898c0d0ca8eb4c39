// CGraphPlayer's rules checked on graphs that misbehave on purpose: how the frame count and the
// frame time are derived from what the graph reports, a video stream that cannot be shown next
// to one that can be heard, missing graph pieces, and control calls that fail.

#include "platform/media/AudioRenderer.h"
#include "platform/media/ClassRegistry.h"
#include "platform/media/FilterGraph.h"
#include "platform/media/VideoRenderer.h"
#include "platform/media/tests/TestVideos.h"
#include "playback/GraphPlayer.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace platform::media;
using quorvel_test::ReadFrameIndex;
using quorvel_test::TestVideo;
using quorvel_test::VideoSpec;

namespace
{

QString SmallAvi()
{
    VideoSpec spec;
    spec.container = QStringLiteral("avi");
    spec.frames = 20;
    return TestVideo(spec);
}

// Puts a class's factory back the way the registry makes it once the test is done.
class RegistryOverride
{
public:
    RegistryOverride(const Clsid& id, ClassRegistry::Factory factory)
        : m_id(id)
    {
        ClassRegistry::Instance().Register(id, std::move(factory));
    }
    ~RegistryOverride()
    {
        auto& registry = ClassRegistry::Instance();
        if (m_id == CLSID_FilterGraph)
            registry.Register(m_id, [] { return FilterGraph::Create(); });
        else if (m_id == CLSID_DSoundRender)
            registry.Register(m_id, [] { return std::make_shared<AudioRenderer>(); });
        else if (m_id == CLSID_VideoMixingRenderer)
            registry.Register(m_id, [] { return std::make_shared<VideoRenderer>(); });
    }
    RegistryOverride(const RegistryOverride&) = delete;
    RegistryOverride& operator=(const RegistryOverride&) = delete;

private:
    Clsid m_id;
};

// What a graph tells the player about the file's length and frames.
struct FrameFacts {
    bool frameFormat; // the container counts frames
    LONGLONG duration; // 100-ns units
    LONGLONG frames; // the length in frames, when counted
    std::optional<double> secondsPerFrame; // none: the stream gives no frame rate
    std::optional<LONGLONG> videoDuration = std::nullopt; // the video's own length; none: unknown
};

class FactsGraph : public FilterGraph
{
public:
    explicit FactsGraph(const FrameFacts& facts)
        : m_facts(facts)
    {
    }
    HRESULT SetTimeFormat(TimeFormat format) override
    {
        if (format == TimeFormat::Frame && !m_facts.frameFormat)
            return VFW_E_NO_TIME_FORMAT;
        m_frames = format == TimeFormat::Frame;
        return S_OK;
    }
    HRESULT GetDuration(LONGLONG* duration) override
    {
        *duration = m_frames ? m_facts.frames : m_facts.duration;
        return S_OK;
    }
    HRESULT GetAvgTimePerFrame(double* seconds) override
    {
        if (!m_facts.secondsPerFrame)
            return E_FAIL;
        *seconds = *m_facts.secondsPerFrame;
        return S_OK;
    }
    HRESULT GetVideoDuration(LONGLONG* duration) override
    {
        if (!m_facts.videoDuration)
            return E_FAIL;
        *duration = *m_facts.videoDuration;
        return S_OK;
    }

private:
    FrameFacts m_facts;
    bool m_frames = false;
};

// A video renderer that no stream can reach.
class RefusingVideoRenderer : public VideoRenderer
{
public:
    HRESULT LinkStream(GstElement*, GstPad*) override { return VFW_E_CANNOT_RENDER; }
};

// A graph whose run, pause and stop can be made to fail.
class BalkingGraph : public FilterGraph
{
public:
    explicit BalkingGraph(std::shared_ptr<bool> balk)
        : m_balk(std::move(balk))
    {
    }
    HRESULT Run() override { return *m_balk ? E_FAIL : FilterGraph::Run(); }
    HRESULT Pause() override { return *m_balk ? E_FAIL : FilterGraph::Pause(); }
    HRESULT Stop() override { return *m_balk ? E_FAIL : FilterGraph::Stop(); }

private:
    std::shared_ptr<bool> m_balk;
};

// A graph whose event queue the test fills and whose freeing of event parameters can fail.
struct EventScript {
    std::vector<long> queue;
    int failFreeAt = -1; // index of the freeing that fails
    std::vector<std::string> log;
};

class ScriptedEventsGraph : public FilterGraph
{
public:
    explicit ScriptedEventsGraph(std::shared_ptr<EventScript> script)
        : m_script(std::move(script))
    {
    }
    HRESULT GetEvent(long* code, LONG_PTR* param1, LONG_PTR* param2, long timeoutMs) override
    {
        m_script->log.push_back("get timeout " + std::to_string(timeoutMs));
        if (m_script->queue.empty())
            return E_ABORT;
        *code = m_script->queue.front();
        *param1 = *code * 10;
        *param2 = *code * 100;
        m_script->queue.erase(m_script->queue.begin());
        return S_OK;
    }
    HRESULT FreeEventParams(long code, LONG_PTR param1, LONG_PTR param2) override
    {
        m_script->log.push_back(
            "free " + std::to_string(code) + " " + std::to_string(param1) + " " + std::to_string(param2));
        return m_frees++ == m_script->failFreeAt ? E_OUTOFMEMORY : S_OK;
    }

private:
    std::shared_ptr<EventScript> m_script;
    int m_frees = 0;
};

class LoggingCallback : public GraphEventCallback
{
public:
    explicit LoggingCallback(std::shared_ptr<EventScript> script)
        : m_script(std::move(script))
    {
    }
    void OnFilterGraphEvent(long code, LONG_PTR param1, LONG_PTR param2) override
    {
        m_script->log.push_back(
            "event " + std::to_string(code) + " " + std::to_string(param1) + " " + std::to_string(param2));
    }

private:
    std::shared_ptr<EventScript> m_script;
};

} // namespace

TEST(GraphPlayerRules, FrameCountAndFrameTimeFromWhatTheGraphReports)
{
    const QString path = SmallAvi();
    ASSERT_FALSE(path.isEmpty());
    struct Case {
        const char* name;
        FrameFacts facts;
        LONGLONG frameTime;
        LONGLONG frameCount;
        LONGLONG duration = -1; // the length reported; -1: the graph's duration
    } cases[] = {
        // The container counts the frames: frame time = duration / frame count, truncated.
        { "ten seconds of 300 frames", { true, 100000000, 300, std::nullopt }, 333333, 300 },
        { "frames counted, rate ignored", { true, 100000000, 250, 1.0 / 30 }, 400000, 250 },
        // No frame count: the stream's time per frame in whole 100-ns units, then
        // count = duration / frame time, truncated.
        { "25 fps stream", { false, 100000000, 0, 0.04 }, 400000, 250 },
        { "29.97 fps stream", { false, 100000000, 0, 1001.0 / 30000 }, 333666, 299 },
        { "no rate: one thirtieth", { false, 100000000, 0, std::nullopt }, 333333, 300 },
        { "no rate, odd length", { false, 99999899, 0, std::nullopt }, 333333, 299 },
        // Answers that would divide by zero fall back instead.
        { "zero rate", { false, 100000000, 0, 0.0 }, 333333, 300 },
        { "zero frames counted", { true, 100000000, 0, 0.04 }, 400000, 250 },
        { "more frames than time units", { true, 10, 300, 0.04 }, 400000, 0 },
        // The graph's duration is the longest stream's. Within a frame of the video's own length
        // it stands as the length; further off (a damaged sound index) the video's length counts.
        // The frames share the video's own length either way.
        { "sound a little longer", { true, 200156041, 500, 0.04, 200000000 }, 400000, 500 },
        { "sound a little shorter", { true, 199700000, 500, 0.04, 200000000 }, 400000, 500 },
        { "sound hours long, frames counted", { true, 223896113958, 500, 0.04, 200000000 }, 400000, 500,
            200000000 },
        { "sound hours long, by rate", { false, 223896113958, 0, 0.04, 200000000 }, 400000, 500, 200000000 },
        { "sound hours long, no rate", { false, 223896113958, 0, std::nullopt, 200000000 }, 333333, 600,
            200000000 },
        { "sound a frame and more longer", { true, 200400001, 500, 0.04, 200000000 }, 400000, 500,
            200000000 },
        { "video longer than the graph", { true, 100000000, 500, 0.04, 200000000 }, 400000, 500, 200000000 },
    };
    for (const auto& c : cases) {
        const FrameFacts facts = c.facts;
        RegistryOverride graph(CLSID_FilterGraph, [facts] { return std::make_shared<FactsGraph>(facts); });
        QWidget window;
        CGraphPlayer player(&window);
        ASSERT_EQ(player.OpenMedia(path), S_OK) << c.name;
        EXPECT_EQ(player.GetDuration(), c.duration >= 0 ? c.duration : c.facts.duration) << c.name;
        EXPECT_EQ(player.GetFrameTime(), c.frameTime) << c.name;
        EXPECT_EQ(player.GetFrameCount(), c.frameCount) << c.name;
        LONGLONG frame = -1;
        EXPECT_EQ(player.GetCurrentFrame(&frame), S_OK) << c.name;
    }
}

TEST(GraphPlayerRules, VideoThatCannotRenderLeavesTheSound)
{
    RegistryOverride refusing(
        CLSID_VideoMixingRenderer, [] { return std::make_shared<RefusingVideoRenderer>(); });
    QWidget window;
    CGraphPlayer player(&window);
    ASSERT_EQ(player.OpenMedia(SmallAvi()), S_OK); // the audio stream rendered
    EXPECT_EQ(player.GetState(), PlayerStopped);
    EXPECT_FALSE(player.HasWindowlessControl());
    EXPECT_EQ(player.GetWindowlessControl(), nullptr);
    EXPECT_TRUE(player.HasAudio());
    EXPECT_EQ(player.PlaceVideo(nullptr), E_ACCESSDENIED);
    EXPECT_EQ(player.SetVolume(-600), S_OK);
    EXPECT_TRUE(SUCCEEDED(player.Run()));
    EXPECT_EQ(player.GetState(), PlayerRunning);
    EXPECT_TRUE(SUCCEEDED(player.Stop()));
}

TEST(GraphPlayerRules, MissingGraphPiecesFailTheOpenAndCloseThePlayer)
{
    struct Case {
        const char* name;
        Clsid missing;
    } cases[] = {
        { "no filter graph", CLSID_FilterGraph },
        { "no video renderer", CLSID_VideoMixingRenderer },
    };
    const QString path = SmallAvi();
    for (const auto& c : cases) {
        QWidget window;
        CGraphPlayer player(&window);
        ASSERT_EQ(player.OpenMedia(path), S_OK) << c.name;
        ASSERT_EQ(player.Pause(), S_OK) << c.name;
        RegistryOverride missing(c.missing, nullptr);
        EXPECT_EQ(player.OpenMedia(path), REGDB_E_CLASSNOTREG) << c.name;
        EXPECT_EQ(player.GetState(), PlayerClosed) << c.name; // the old graph went first
        EXPECT_FALSE(player.HasWindowlessControl()) << c.name;
        EXPECT_EQ(player.Run(), VFW_E_WRONG_STATE) << c.name;
        EXPECT_EQ(player.DrainEvents(nullptr), E_POINTER) << c.name;
    }
}

TEST(GraphPlayerRules, FailedControlCallsKeepTheState)
{
    auto balk = std::make_shared<bool>(false);
    RegistryOverride graph(CLSID_FilterGraph, [balk] { return std::make_shared<BalkingGraph>(balk); });
    QWidget window;
    CGraphPlayer player(&window);
    ASSERT_EQ(player.OpenMedia(SmallAvi()), S_OK);

    // A frame before the start seeks nothing: the result is the pause's.
    ASSERT_EQ(player.GetState(), PlayerStopped);
    EXPECT_TRUE(SUCCEEDED(player.SeekToFrame(-1)));
    EXPECT_EQ(player.GetState(), PlayerPaused);
    EXPECT_EQ(player.SeekToFrame(-1), E_UNEXPECTED); // already paused: nothing was done
    ASSERT_TRUE(SUCCEEDED(player.Run()));

    *balk = true;
    EXPECT_EQ(player.Pause(), E_FAIL);
    EXPECT_EQ(player.GetState(), PlayerRunning);
    EXPECT_EQ(player.Stop(), E_FAIL);
    EXPECT_EQ(player.GetState(), PlayerRunning);
    EXPECT_EQ(player.SeekToFrame(-1), E_FAIL); // the failed pause's result
    EXPECT_EQ(player.GetState(), PlayerRunning);
    EXPECT_EQ(player.SeekToFrame(5), S_OK); // the seek goes ahead after a failed pause
    EXPECT_EQ(player.GetState(), PlayerRunning);

    *balk = false;
    ASSERT_TRUE(SUCCEEDED(player.Pause()));
    *balk = true;
    EXPECT_EQ(player.Run(), E_FAIL);
    EXPECT_EQ(player.GetState(), PlayerPaused);
    *balk = false;
    player.ReleaseGraph();
    EXPECT_EQ(player.GetState(), PlayerClosed);
}

TEST(GraphPlayerRules, DrainingHandsEachEventOverBeforeFreeingIt)
{
    using Log = std::vector<std::string>;
    struct Case {
        const char* name;
        std::vector<long> queue;
        int failFreeAt;
        HRESULT result;
        Log log;
    } cases[] = {
        { "empty queue", {}, -1, S_OK, { "get timeout 0" } },
        { "two events", { 1, 2 }, -1, S_OK,
            { "get timeout 0", "event 1 10 100", "free 1 10 100", "get timeout 0", "event 2 20 200",
                "free 2 20 200", "get timeout 0" } },
        // A failed freeing ends the loop and is the result; the rest waits for the next drain.
        { "freeing fails", { 1, 2, 3 }, 1, E_OUTOFMEMORY,
            { "get timeout 0", "event 1 10 100", "free 1 10 100", "get timeout 0", "event 2 20 200",
                "free 2 20 200" } },
    };
    const QString path = SmallAvi();
    for (const auto& c : cases) {
        auto script = std::make_shared<EventScript>();
        RegistryOverride graph(
            CLSID_FilterGraph, [script] { return std::make_shared<ScriptedEventsGraph>(script); });
        QWidget window;
        CGraphPlayer player(&window);
        ASSERT_EQ(player.OpenMedia(path), S_OK) << c.name;
        script->queue = c.queue;
        script->failFreeAt = c.failFreeAt;
        script->log.clear();
        LoggingCallback callback(script);
        EXPECT_EQ(player.DrainEvents(&callback), c.result) << c.name;
        EXPECT_EQ(script->log, c.log) << c.name;
    }
}

TEST(GraphPlayerRules, OpenAndReleaseFromEveryState)
{
    const QString good = SmallAvi();
    VideoSpec randomSpec;
    randomSpec.randomBytes = 50000;
    const QString random = TestVideo(randomSpec);
    ASSERT_FALSE(random.isEmpty());
    enum class Action { OpenGood, OpenBad, Release };
    struct Case {
        PlayerState from;
        Action action;
        PlayerState to;
    } cases[] = {
        { PlayerRunning, Action::OpenGood, PlayerStopped },
        { PlayerPaused, Action::OpenGood, PlayerStopped },
        { PlayerStopped, Action::OpenGood, PlayerStopped },
        { PlayerClosed, Action::OpenGood, PlayerStopped },
        { PlayerRunning, Action::OpenBad, PlayerClosed },
        { PlayerPaused, Action::OpenBad, PlayerClosed },
        { PlayerStopped, Action::OpenBad, PlayerClosed },
        { PlayerClosed, Action::OpenBad, PlayerClosed },
        { PlayerRunning, Action::Release, PlayerClosed },
        { PlayerPaused, Action::Release, PlayerClosed },
        { PlayerStopped, Action::Release, PlayerClosed },
        { PlayerClosed, Action::Release, PlayerClosed },
    };
    for (const auto& c : cases) {
        const std::string name
            = std::to_string(c.from) + " action " + std::to_string(static_cast<int>(c.action));
        QWidget window;
        CGraphPlayer player(&window);
        if (c.from != PlayerClosed) {
            ASSERT_EQ(player.OpenMedia(good), S_OK) << name;
            if (c.from == PlayerRunning) {
                ASSERT_TRUE(SUCCEEDED(player.Run())) << name;
            } else if (c.from == PlayerPaused) {
                ASSERT_TRUE(SUCCEEDED(player.Pause())) << name;
            }
        }
        ASSERT_EQ(player.GetState(), c.from) << name;
        switch (c.action) {
        case Action::OpenGood:
            EXPECT_EQ(player.OpenMedia(good), S_OK) << name;
            EXPECT_TRUE(player.HasWindowlessControl()) << name;
            // A fresh graph: stopped, so it runs at once and refuses a stop.
            EXPECT_EQ(player.Stop(), VFW_E_WRONG_STATE) << name;
            break;
        case Action::OpenBad:
            EXPECT_TRUE(FAILED(player.OpenMedia(random))) << name;
            EXPECT_FALSE(player.HasWindowlessControl()) << name;
            EXPECT_EQ(player.GetSeekingCaps(), 0u) << name;
            break;
        case Action::Release:
            player.ReleaseGraph();
            EXPECT_FALSE(player.HasWindowlessControl()) << name;
            EXPECT_FALSE(player.HasAudio()) << name;
            break;
        }
        EXPECT_EQ(player.GetState(), c.to) << name;
    }
}

namespace
{
// A graph that cannot tell the file's length: a broken file.
class LengthlessGraph : public FilterGraph
{
public:
    HRESULT GetDuration(LONGLONG*) override { return E_FAIL; }
};
} // namespace

TEST(GraphPlayerRules, FileWithoutALengthFailsTheOpen)
{
    const QString path = SmallAvi();
    QWidget window;
    CGraphPlayer player(&window);
    ASSERT_EQ(player.OpenMedia(path), S_OK);
    const LONGLONG frames = player.GetFrameCount();
    RegistryOverride graph(CLSID_FilterGraph, [] { return std::make_shared<LengthlessGraph>(); });
    EXPECT_EQ(player.OpenMedia(path), E_FAIL);
    EXPECT_EQ(player.GetState(), PlayerClosed);
    EXPECT_FALSE(player.HasWindowlessControl());
    EXPECT_EQ(player.GetFrameCount(), frames); // the previous open's facts stay
    LONGLONG position = -1;
    EXPECT_EQ(player.GetMediaTime(&position), E_UNEXPECTED); // the graph went with the failure
}

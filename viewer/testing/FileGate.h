#pragma once
// A gate in front of the file that the pipelines read, through the file-source builder's test
// seam: reads can be slowed down (a slow card, a machine under load) or held (a streaming thread
// caught in a broken file), and the building of a pipeline can be held before its file is opened.
// Only pipelines built while the gate reaches them are affected. Every hold is bounded: one that
// ends by its bound instead of by Open counts as timed out, which the tests check. It also counts
// the pipelines built for each file.

#include "platform/media/FileSourceBuilder.h"

#include <gst/gst.h>

#include <QTest>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

namespace quorvel_test
{

class FileGate
{
public:
    explicit FileGate(std::chrono::milliseconds bound = std::chrono::seconds(30))
        : m_state(std::make_shared<State>())
    {
        m_state->bound = bound;
        platform::media::FileSourceBuilder::SetSourceHook(
            [state = m_state](const QString& path, GstElement* source) { OnSource(state, path, source); });
    }
    ~FileGate()
    {
        platform::media::FileSourceBuilder::SetSourceHook(nullptr);
        std::lock_guard lock(m_state->mutex);
        m_state->reach = false;
        m_state->closed = false;
        m_state->holdBuilds = false;
        m_state->delay = {};
        m_state->changed.notify_all();
    }
    FileGate(const FileGate&) = delete;
    FileGate& operator=(const FileGate&) = delete;

    // Pipelines built from now on are reached by the gate (or not).
    void Reach(bool reach)
    {
        Set([&](State& s) { s.reach = reach; });
    }
    // Every read of a reached pipeline takes this long.
    void SetDelay(std::chrono::milliseconds delay)
    {
        Set([&](State& s) { s.delay = delay; });
    }
    // Reads of reached pipelines at byte `from` or beyond wait at the gate until it opens again.
    void Close(guint64 from = 0)
    {
        Set([&](State& s) {
            s.closed = true;
            s.closedFrom = from;
        });
    }
    void Open()
    {
        Set([](State& s) { s.closed = false; });
    }
    // The building of reached pipelines waits in the builder, before the file is opened, until
    // let through.
    void HoldBuilds()
    {
        Set([](State& s) { s.holdBuilds = true; });
    }
    void LetBuildsThrough(int count)
    {
        Set([&](State& s) { s.buildsLetThrough += count; });
    }

    // Pipelines built for path since the gate was made, whether the gate reached them or not.
    int BuildsOf(const QString& path) const
    {
        std::lock_guard lock(m_state->mutex);
        const auto it = m_state->built.find(path);
        return it == m_state->built.end() ? 0 : it->second;
    }

    int ReadsWaiting() const
    {
        return Get([](const State& s) { return s.readsWaiting; });
    }
    int BuildsWaiting() const
    {
        return Get([](const State& s) { return s.buildsWaiting; });
    }
    int TimedOut() const
    {
        return Get([](const State& s) { return s.timedOut; });
    }
    // Waits (bounded) until `count` reads, or builds, wait at the gate.
    bool WaitForReads(int count) const
    {
        return QTest::qWaitFor([&] { return ReadsWaiting() >= count; }, 30000);
    }
    bool WaitForBuilds(int count) const
    {
        return QTest::qWaitFor([&] { return BuildsWaiting() >= count; }, 30000);
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::chrono::milliseconds bound {};
        bool reach = false;
        bool closed = false;
        guint64 closedFrom = 0;
        bool holdBuilds = false;
        std::chrono::milliseconds delay {};
        int buildsLetThrough = 0;
        int readsWaiting = 0;
        int buildsWaiting = 0;
        int timedOut = 0;
        std::map<QString, int> built;
    };
    using StateRef = std::shared_ptr<State>;

    template <typename F> void Set(F change)
    {
        {
            std::lock_guard lock(m_state->mutex);
            change(*m_state);
        }
        m_state->changed.notify_all();
    }
    template <typename F> int Get(F read) const
    {
        std::lock_guard lock(m_state->mutex);
        return read(*m_state);
    }

    static void OnSource(const StateRef& state, const QString& path, GstElement* source)
    {
        std::unique_lock lock(state->mutex);
        ++state->built[path];
        if (!state->reach)
            return;
        if (state->holdBuilds) {
            ++state->buildsWaiting;
            if (!state->changed.wait_for(lock, state->bound, [&] { return state->buildsLetThrough > 0; }))
                ++state->timedOut;
            else
                --state->buildsLetThrough;
            --state->buildsWaiting;
        }
        GstPad* pad = gst_element_get_static_pad(source, "src");
        gst_pad_add_probe(pad,
            static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST), OnRead,
            new StateRef(state), [](gpointer data) { delete static_cast<StateRef*>(data); });
        gst_object_unref(pad);
    }

    static GstPadProbeReturn OnRead(GstPad*, GstPadProbeInfo* info, gpointer data)
    {
        State& state = **static_cast<StateRef*>(data);
        guint64 offset = 0;
        if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_PULL)
            offset = GST_PAD_PROBE_INFO_OFFSET(info);
        else if (GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info); buffer && GST_IS_BUFFER(buffer))
            offset = GST_BUFFER_OFFSET(buffer);
        std::unique_lock lock(state.mutex);
        if (state.delay.count() > 0) {
            // Slow, not stuck: the read comes after the delay (sooner only when the gate goes).
            const auto delay = state.delay;
            state.changed.wait_for(lock, delay, [&] { return state.delay != delay; });
        }
        if (state.closed && offset >= state.closedFrom) {
            ++state.readsWaiting;
            if (!state.changed.wait_for(lock, state.bound, [&] { return !state.closed; }))
                ++state.timedOut;
            --state.readsWaiting;
        }
        return GST_PAD_PROBE_OK;
    }

    StateRef m_state;
};

} // namespace quorvel_test

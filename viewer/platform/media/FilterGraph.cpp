#include "platform/media/FilterGraph.h"

#include "platform/HeapPolicy.h"
#include "platform/Message.h"
#include "platform/media/AudioRenderer.h"
#include "platform/media/FrameGrabber.h"
#include "platform/media/GraphShared.h"
#include "platform/media/GstUtil.h"
#include "platform/media/HeapTrimmer.h"
#include "platform/media/KeyFrameThinner.h"
#include "platform/media/KeyframeProbe.h"
#include "platform/media/MediaSettings.h"
#include "platform/media/SourceFilter.h"
#include "platform/media/VideoRenderer.h"
#include "platform/media/WorkerThreads.h"

#include <gst/video/gstvideodecoder.h>

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace platform::media
{

namespace
{

HRESULT ResultOfError(const GError* error)
{
    if (!error)
        return E_FAIL;
    if (error->domain == GST_STREAM_ERROR) {
        switch (error->code) {
        case GST_STREAM_ERROR_TYPE_NOT_FOUND:
        case GST_STREAM_ERROR_WRONG_TYPE:
            return VFW_E_UNKNOWN_FILE_TYPE;
        case GST_STREAM_ERROR_CODEC_NOT_FOUND:
            return VFW_E_UNSUPPORTED_STREAM;
        default:
            return E_FAIL;
        }
    }
    if (error->domain == GST_CORE_ERROR && error->code == GST_CORE_ERROR_MISSING_PLUGIN)
        return VFW_E_UNSUPPORTED_STREAM;
    if (error->domain == GST_RESOURCE_ERROR
        && (error->code == GST_RESOURCE_ERROR_NOT_FOUND || error->code == GST_RESOURCE_ERROR_OPEN_READ))
        return E_FILE_NOT_FOUND;
    return E_FAIL;
}

GstBusSyncReply OnBusMessage(GstBus*, GstMessage* message, gpointer data)
{
    auto& shared = **static_cast<std::shared_ptr<GraphShared>*>(data);
    // Any message (a state reached, a stream started, a tag read) shows the pipeline at work.
    shared.progress.fetch_add(1, std::memory_order_relaxed);
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
        shared.PushEvent({ EC_COMPLETE, S_OK, 0 });
        break;
    case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        const HRESULT hr = ResultOfError(error);
        if (error)
            g_error_free(error);
        {
            std::lock_guard lock(shared.mutex);
            if (SUCCEEDED(shared.error))
                shared.error = hr;
        }
        shared.wake.notify_all();
        shared.PushEvent({ EC_ERRORABORT, hr, 0 });
        break;
    }
    default:
        break;
    }
    // Dropping a message from a synchronous handler hands it to the handler: it is freed here.
    // Every message holds its source element, so one that stays keeps the whole pipeline alive.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void DeleteSharedRef(gpointer data)
{
    delete static_cast<std::shared_ptr<GraphShared>*>(data);
}

// Stops and frees a pipeline. A streaming thread caught in a broken file may not give up at
// once; the user-interface thread waits at most `wait` and leaves the rest to the teardown's
// thread, which the media layer's one owner of such threads joins. What the pipeline's threads
// freed goes back to the system then, not at some later allocation, or, for pipelines that go
// many at once, in one trim once things are quiet.
void TearDownPipeline(GstElement* pipeline, std::chrono::milliseconds wait, bool trimWhenQuiet)
{
    WorkerThreads::Instance().Run(
        [pipeline, trimWhenQuiet] {
            gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_object_unref(pipeline);
            if (trimWhenQuiet)
                HeapTrimmer::TrimWhenQuiet();
            else
                HeapPolicy::Trim();
        },
        wait);
}

// How often a wait that counts progress or can be interrupted looks again.
constexpr int kWaitSliceMs = 50;

} // namespace

void FilterGraph::SetWaitPolicy(WaitPolicy policy)
{
    m_waitPolicy = std::move(policy);
    // Only a wait that counts progress needs the count (set before the source is built).
    m_shared->countProgress = m_waitPolicy.fromLastProgress;
}

int FilterGraph::WaitLimitMs() const
{
    return m_waitPolicy.limitMs > 0 ? m_waitPolicy.limitMs : MediaSettings::WaitLimitMs();
}

template <typename Step> HRESULT FilterGraph::WaitOnPipeline(Step step)
{
    using Clock = std::chrono::steady_clock;
    const auto limit = std::chrono::milliseconds(WaitLimitMs());
    // Without progress to count or a stop to hear, one wait of the whole limit, as ever.
    const bool sliced = m_waitPolicy.fromLastProgress || m_waitPolicy.interrupted;
    auto from = Clock::now();
    std::uint64_t seen = m_shared->progress.load();
    for (;;) {
        if (m_waitPolicy.interrupted && m_waitPolicy.interrupted())
            return E_ABORT;
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(limit - (Clock::now() - from));
        if (left.count() <= 0)
            return VFW_E_TIMEOUT;
        const int wait = sliced ? std::min(static_cast<int>(left.count()), kWaitSliceMs)
                                : static_cast<int>(left.count());
        const HRESULT hr = step(wait);
        if (hr != VFW_E_TIMEOUT)
            return hr;
        if (m_waitPolicy.fromLastProgress) {
            const std::uint64_t now = m_shared->progress.load();
            if (now != seen) {
                seen = now;
                from = Clock::now();
            }
        }
    }
}

FilterGraph::FilterGraph()
    : m_shared(std::make_shared<GraphShared>())
{
    gstutil::EnsureInitialised();
    m_pipeline = gst_pipeline_new(nullptr);
    gst_object_ref_sink(m_pipeline);
    GstBus* bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(bus, OnBusMessage, new std::shared_ptr<GraphShared>(m_shared), DeleteSharedRef);
    gst_object_unref(bus);
}

FilterGraph::~FilterGraph()
{
    std::shared_ptr<NotifyChannel> channel;
    {
        std::lock_guard lock(m_shared->mutex);
        channel = std::move(m_shared->notify);
    }
    if (channel)
        channel->Close();
    for (const auto& filter : m_filters) {
        if (auto renderer = std::dynamic_pointer_cast<RendererFilter>(filter))
            renderer->ForgetElements();
        if (auto source = std::dynamic_pointer_cast<SourceFilter>(filter))
            source->ForgetElements();
        filter->Filter::LeaveGraph();
    }
    m_filters.clear();
    m_sources.clear();
    m_thinner.reset();
    TearDownPipeline(m_pipeline,
        m_waitForTeardown ? std::chrono::milliseconds(3000) : std::chrono::milliseconds(0), m_trimWhenQuiet);
    m_pipeline = nullptr;
}

void FilterGraph::SetCompact(bool compact)
{
    m_compact = compact;
    m_shared->decoderThreads = compact ? 1 : 0;
}

// ---- building ----

HRESULT FilterGraph::AddFilter(const std::shared_ptr<Filter>& filter, const QString& name)
{
    if (!filter)
        return E_POINTER;
    if (filter->Graph())
        return VFW_E_WRONG_STATE;
    filter->JoinGraph(this, name);
    m_filters.push_back(filter);
    return S_OK;
}

HRESULT FilterGraph::RemoveFilter(const std::shared_ptr<Filter>& filter)
{
    if (!filter)
        return E_POINTER;
    const auto it = std::find(m_filters.begin(), m_filters.end(), filter);
    if (it == m_filters.end())
        return VFW_E_NOT_IN_GRAPH;
    filter->LeaveGraph();
    m_filters.erase(it);
    m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), filter), m_sources.end());
    return S_OK;
}

HRESULT FilterGraph::AddSourceFilter(const QString& path, const QString& name, std::shared_ptr<Filter>* out)
{
    if (!out)
        return E_POINTER;
    out->reset();
    if (path.isEmpty())
        return E_INVALIDARG;
    if (!m_sources.empty() || m_committed)
        return VFW_E_WRONG_STATE; // one file per graph
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return E_FILE_NOT_FOUND;

    auto source = std::make_shared<SourceFilter>(path, m_pipeline, m_shared);
    HRESULT hr = source->Build();
    if (SUCCEEDED(hr))
        hr = AddFilter(source, name.isEmpty() ? path : name);
    if (SUCCEEDED(hr)) {
        // Going to PAUSED makes the decoding chain find the file's streams; they are held at the
        // source's pins until the graph is complete.
        gst_element_set_state(m_pipeline, GST_STATE_PAUSED);
        hr = WaitOnPipeline([&source](int ms) { return source->WaitForStreams(ms); });
    }
    if (FAILED(hr)) {
        if (source->Graph() == this)
            RemoveFilter(source);
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        std::lock_guard lock(m_shared->mutex);
        m_shared->error = S_OK;
        m_shared->events.clear();
        return hr;
    }
    m_sources.push_back(source);
    *out = source;
    return S_OK;
}

HRESULT FilterGraph::RenderEx(const std::shared_ptr<Pin>& pin, DWORD flags, void* context)
{
    (void)flags; // the graph never adds renderers of its own
    (void)context;
    if (!pin)
        return E_POINTER;
    if (pin->Direction() != PinDirection::Output)
        return E_INVALIDARG;
    if (pin->IsConnected())
        return VFW_E_ALREADY_CONNECTED;
    auto* source = dynamic_cast<SourceFilter*>(pin->Owner());
    if (!source || source->Graph() != this)
        return VFW_E_NOT_IN_GRAPH;
    if (m_committed)
        return VFW_E_WRONG_STATE;
    GstPad* pad = source->PadOf(pin.get());
    if (!pad)
        return VFW_E_NOT_FOUND;
    for (const auto& filter : m_filters) {
        auto renderer = std::dynamic_pointer_cast<RendererFilter>(filter);
        if (!renderer || renderer->Accepts() != pin->Kind() || renderer->InputPin()->IsConnected())
            continue;
        if (auto video = std::dynamic_pointer_cast<VideoRenderer>(renderer)) {
            video->SetConverterThreads(m_compact ? 1 : 0);
            // A compact graph is one of many small pictures: it keeps only what it shows.
            video->SetFitToDestination(m_compact);
            if (m_compact) {
                const QString path = source->Path();
                video->SetOriginalFrameSource([path, limit = m_waitPolicy.limitMs](long long time) {
                    FrameGrabOptions options;
                    options.size = QSize(); // the video's own size
                    options.timeoutMs = limit > 0 ? limit : MediaSettings::WaitLimitMs();
                    return GrabFrameAt(path, time, options);
                });
            }
        }
        if (SUCCEEDED(renderer->LinkStream(m_pipeline, pad))) {
            pin->SetPeer(renderer->InputPin());
            renderer->InputPin()->SetPeer(pin);
            return S_OK;
        }
    }
    return VFW_E_CANNOT_RENDER;
}

HRESULT FilterGraph::EnsureCommitted()
{
    if (m_committed)
        return m_commitResult;
    m_committed = true;
    if (m_sources.empty()) {
        m_commitResult = S_OK;
        return m_commitResult;
    }
    for (const auto& source : m_sources)
        source->ReleaseStreams();
    GstState current = GST_STATE_NULL;
    GstState pending = GST_STATE_NULL;
    GstStateChangeReturn ret = GST_STATE_CHANGE_ASYNC;
    const HRESULT waited = WaitOnPipeline([&](int ms) {
        ret = gst_element_get_state(
            m_pipeline, &current, &pending, static_cast<GstClockTime>(ms) * GST_MSECOND);
        if (ret != GST_STATE_CHANGE_ASYNC)
            return S_OK;
        // A pipeline that reported an error is not waited for any longer.
        std::lock_guard lock(m_shared->mutex);
        return FAILED(m_shared->error) ? S_OK : VFW_E_TIMEOUT;
    });
    HRESULT error = S_OK;
    {
        std::lock_guard lock(m_shared->mutex);
        error = m_shared->error;
    }
    if (waited == E_ABORT)
        m_commitResult = E_ABORT;
    else if (FAILED(error))
        m_commitResult = error;
    else if (ret == GST_STATE_CHANGE_FAILURE)
        m_commitResult = E_FAIL;
    else if (ret == GST_STATE_CHANGE_ASYNC)
        m_commitResult = VFW_E_TIMEOUT;
    else if (VideoEndedWithoutFrames())
        m_commitResult = VFW_E_INVALID_FILE_FORMAT;
    else
        m_commitResult = S_OK;
    return m_commitResult;
}

// A video stream that ends before its first frame (an index that lists frames the file does not
// hold) prerolls on its end alone: the file opens with nothing to show.
bool FilterGraph::VideoEndedWithoutFrames() const
{
    auto video = ConnectedVideoRenderer();
    if (!video || video->GetFramesDrawn() > 0 || !video->SourcePad())
        return false;
    GstEvent* end = gst_pad_get_sticky_event(video->SourcePad(), GST_EVENT_EOS, 0);
    if (!end)
        return false;
    gst_event_unref(end);
    return true;
}

template <typename Renderer> std::shared_ptr<Renderer> FilterGraph::ConnectedRenderer() const
{
    for (const auto& filter : m_filters)
        if (auto renderer = std::dynamic_pointer_cast<Renderer>(filter);
            renderer && renderer->InputPin()->IsConnected())
            return renderer;
    return nullptr;
}

std::shared_ptr<VideoRenderer> FilterGraph::ConnectedVideoRenderer() const
{
    return ConnectedRenderer<VideoRenderer>();
}

std::shared_ptr<AudioRenderer> FilterGraph::ConnectedAudioRenderer() const
{
    return ConnectedRenderer<AudioRenderer>();
}

// ---- control ----

HRESULT FilterGraph::SetPipelineState(int gstState)
{
    const HRESULT hr = EnsureCommitted();
    if (FAILED(hr))
        return hr;
    const GstStateChangeReturn ret = gst_element_set_state(m_pipeline, static_cast<GstState>(gstState));
    if (ret == GST_STATE_CHANGE_FAILURE)
        return E_FAIL;
    return ret == GST_STATE_CHANGE_ASYNC ? S_FALSE : S_OK;
}

HRESULT FilterGraph::Run()
{
    if (m_steppingBack) {
        // Back to the rate asked for, from the frame on show.
        LONGLONG position = 0;
        if (SUCCEEDED(MediaPosition(&position)))
            Seek(m_rate, position);
    }
    const HRESULT hr = SetPipelineState(GST_STATE_PLAYING);
    if (SUCCEEDED(hr))
        m_state = FilterState::Running;
    return hr;
}

HRESULT FilterGraph::Pause()
{
    const HRESULT hr = SetPipelineState(GST_STATE_PAUSED);
    if (SUCCEEDED(hr))
        m_state = FilterState::Paused;
    return hr;
}

// A stopped graph keeps its pipeline prerolled: the clock no longer runs, but the position and
// the picture stay, and the next run or pause starts from there without a new preroll.
HRESULT FilterGraph::Stop()
{
    const HRESULT hr = SetPipelineState(GST_STATE_PAUSED);
    if (SUCCEEDED(hr))
        m_state = FilterState::Stopped;
    return hr;
}

HRESULT FilterGraph::StopWhenReady()
{
    HRESULT hr = SetPipelineState(GST_STATE_PAUSED);
    if (FAILED(hr))
        return hr;
    m_state = FilterState::Stopped;
    const GstStateChangeReturn ret = gst_element_get_state(
        m_pipeline, nullptr, nullptr, static_cast<GstClockTime>(WaitLimitMs()) * GST_MSECOND);
    if (ret == GST_STATE_CHANGE_FAILURE)
        return E_FAIL;
    return ret == GST_STATE_CHANGE_ASYNC ? S_FALSE : S_OK;
}

HRESULT FilterGraph::GetState(DWORD timeoutMs, FilterState* state)
{
    if (!state)
        return E_POINTER;
    *state = m_state;
    if (!m_committed || m_sources.empty())
        return S_OK;
    if (FAILED(m_commitResult))
        return m_commitResult;
    const GstStateChangeReturn ret = gst_element_get_state(
        m_pipeline, nullptr, nullptr, static_cast<GstClockTime>(timeoutMs) * GST_MSECOND);
    if (ret == GST_STATE_CHANGE_FAILURE)
        return E_FAIL;
    return ret == GST_STATE_CHANGE_ASYNC ? VFW_S_STATE_INTERMEDIATE : S_OK;
}

// ---- events ----

HRESULT FilterGraph::GetEvent(long* code, LONG_PTR* param1, LONG_PTR* param2, long timeoutMs)
{
    if (!code || !param1 || !param2)
        return E_POINTER;
    std::unique_lock lock(m_shared->mutex);
    if (m_shared->events.empty() && timeoutMs != 0) {
        // An endless wait would hang the user interface: it is bounded like every other wait.
        const long limit = timeoutMs < 0 ? WaitLimitMs() : timeoutMs;
        m_shared->wake.wait_for(
            lock, std::chrono::milliseconds(limit), [&] { return !m_shared->events.empty(); });
    }
    if (m_shared->events.empty())
        return E_ABORT;
    const GraphEvent event = m_shared->events.front();
    m_shared->events.pop_front();
    *code = event.code;
    *param1 = event.param1;
    *param2 = event.param2;
    return S_OK;
}

HRESULT FilterGraph::FreeEventParams(long, LONG_PTR, LONG_PTR)
{
    return S_OK; // event parameters are plain numbers here
}

HRESULT FilterGraph::SetNotifyWindow(QObject* window, UINT message, LONG_PTR instance)
{
    m_notifyWindow = window;
    m_notifyMessage = message;
    m_notifyInstance = instance;
    std::shared_ptr<NotifyChannel> old;
    std::shared_ptr<NotifyChannel> channel;
    bool waiting = false;
    if (window)
        channel = std::make_shared<NotifyChannel>([this] { DeliverNotification(); });
    {
        std::lock_guard lock(m_shared->mutex);
        old = std::move(m_shared->notify);
        m_shared->notify = channel;
        waiting = !m_shared->events.empty();
    }
    if (old)
        old->Close();
    if (channel && waiting)
        channel->Post();
    return S_OK;
}

void FilterGraph::DeliverNotification()
{
    QObject* window = m_notifyWindow;
    if (!window)
        return;
    // The owner may release this graph while it handles the notification: nothing of the graph
    // is touched after the call.
    MessageEvent event(m_notifyMessage, 0, static_cast<LPARAM>(m_notifyInstance));
    QCoreApplication::sendEvent(window, &event);
}

// ---- seeking ----

HRESULT FilterGraph::GetCapabilities(DWORD* capabilities)
{
    if (!capabilities)
        return E_POINTER;
    *capabilities = 0;
    const HRESULT hr = EnsureCommitted();
    if (FAILED(hr))
        return hr;
    DWORD caps = AM_SEEKING_CanGetCurrentPos | AM_SEEKING_CanGetDuration;
    GstQuery* query = gst_query_new_seeking(GST_FORMAT_TIME);
    gboolean seekable = FALSE;
    if (gst_element_query(m_pipeline, query))
        gst_query_parse_seeking(query, nullptr, &seekable, nullptr, nullptr);
    gst_query_unref(query);
    if (seekable) {
        caps |= AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards | AM_SEEKING_CanSeekBackwards
            | AM_SEEKING_CanGetStopPos;
        // Backward play is offered only where it is known to work: a video stream from a
        // demuxer that supports reverse segments (the decoders then output each group of
        // pictures backwards).
        bool reverse = false;
        if (ConnectedVideoRenderer())
            for (const auto& source : m_sources)
                reverse = reverse || source->HasReverseCapableDemuxer();
        if (reverse)
            caps |= AM_SEEKING_CanPlayBackwards;
    }
    *capabilities = caps;
    return S_OK;
}

HRESULT FilterGraph::IsFormatSupported(TimeFormat format)
{
    if (format == TimeFormat::MediaTime)
        return S_OK;
    LONGLONG frames = 0;
    return SUCCEEDED(FrameCount(&frames)) ? S_OK : S_FALSE;
}

HRESULT FilterGraph::SetTimeFormat(TimeFormat format)
{
    if (format == TimeFormat::Frame) {
        LONGLONG frames = 0;
        const HRESULT hr = FrameCount(&frames);
        if (FAILED(hr))
            return hr;
    }
    m_format = format;
    return S_OK;
}

HRESULT FilterGraph::GetTimeFormat(TimeFormat* format)
{
    if (!format)
        return E_POINTER;
    *format = m_format;
    return S_OK;
}

HRESULT FilterGraph::FrameCount(LONGLONG* frames)
{
    if (m_frameCount) {
        *frames = *m_frameCount;
        return S_OK;
    }
    HRESULT hr = EnsureCommitted();
    if (FAILED(hr))
        return hr;
    auto video = ConnectedVideoRenderer();
    if (!video)
        return VFW_E_NO_TIME_FORMAT;
    // The video stream's own count: the pipeline would answer with whatever stream it asks
    // first (AVI with sound gives the audio's chunk count).
    gint64 count = -1;
    if (!gst_pad_query_duration(video->SourcePad(), GST_FORMAT_DEFAULT, &count) || count < 0)
        return VFW_E_NO_TIME_FORMAT;
    m_frameCount = count;
    *frames = count;
    return S_OK;
}

LONGLONG FilterGraph::FrameTime()
{
    double seconds = 0;
    if (SUCCEEDED(GetAvgTimePerFrame(&seconds)) && seconds > 0)
        return static_cast<LONGLONG>(std::llround(seconds * 1e7));
    return 0;
}

HRESULT FilterGraph::MediaDuration(LONGLONG* duration)
{
    const HRESULT hr = EnsureCommitted();
    if (FAILED(hr))
        return hr;
    gint64 value = -1;
    if (!gst_element_query_duration(m_pipeline, GST_FORMAT_TIME, &value) || value < 0)
        return E_FAIL;
    *duration = value / gstutil::kHundredNs;
    return S_OK;
}

HRESULT FilterGraph::GetDuration(LONGLONG* duration)
{
    if (!duration)
        return E_POINTER;
    if (m_format == TimeFormat::Frame)
        return FrameCount(duration);
    return MediaDuration(duration);
}

HRESULT FilterGraph::MediaPosition(LONGLONG* position)
{
    const HRESULT hr = EnsureCommitted();
    if (FAILED(hr))
        return hr;
    if (m_state != FilterState::Running) {
        // Still: the frame on show is the position (its start time), or, while a seek is still
        // on its way, the position asked for.
        auto video = ConnectedVideoRenderer();
        long long shown = 0;
        if (video && video->FreshFrameTime(&shown)) {
            *position = shown;
            return S_OK;
        }
        if (m_lastSeek) {
            *position = *m_lastSeek;
            return S_OK;
        }
    }
    gint64 value = -1;
    if (gst_element_query_position(m_pipeline, GST_FORMAT_TIME, &value) && value >= 0) {
        *position = value / gstutil::kHundredNs;
        return S_OK;
    }
    *position = m_lastSeek.value_or(0);
    return S_OK;
}

HRESULT FilterGraph::GetCurrentPosition(LONGLONG* position)
{
    if (!position)
        return E_POINTER;
    LONGLONG time = 0;
    const HRESULT hr = MediaPosition(&time);
    if (FAILED(hr))
        return hr;
    if (m_format == TimeFormat::Frame) {
        const LONGLONG frameTime = FrameTime();
        *position = frameTime > 0 ? time / frameTime : 0;
    } else {
        *position = time;
    }
    return S_OK;
}

GstPad* FilterGraph::VideoDecoderSinkPad() const
{
    GstPad* pad = nullptr;
    gstutil::ForEachElement(m_pipeline, true, [&](GstElement* element) {
        if (GST_IS_VIDEO_DECODER(element))
            pad = gst_element_get_static_pad(element, "sink");
        return pad == nullptr;
    });
    return pad;
}

SeekChoice FilterGraph::PrepareSeek(double rate)
{
    // The keyframe interval matters only above normal speed: it is measured then, once.
    if (std::fabs(rate) > 1.0 && !m_keyframeInterval && !m_sources.empty())
        m_keyframeInterval = KeyframeProbe::Measure(m_sources.front()->Path(), 1000);
    const LONGLONG tick = FrameTime();
    const SeekChoice choice = SeekChoice::ForRate(rate, tick, m_keyframeInterval.value_or(0));
    if (choice.mode == SeekChoice::Mode::KeyUnits) {
        if (!m_thinner)
            m_thinner = std::make_unique<KeyFrameThinner>();
        if (GstPad* pad = VideoDecoderSinkPad()) {
            m_thinner->Attach(pad);
            gst_object_unref(pad);
        }
    }
    if (m_thinner)
        m_thinner->SetInterval(choice.decodeInterval);
    return choice;
}

HRESULT FilterGraph::Seek(double rate, LONGLONG position)
{
    m_steppingBack = false;
    if (auto video = ConnectedVideoRenderer())
        video->PrepareForRate(rate);
    const SeekChoice choice = PrepareSeek(rate);
    // With key frames only, the thinner already keeps the decoder's work to what can be shown;
    // its quality of service would only throw away frames that arrive in time.
    SetDecoderQos(std::fabs(rate) > 1.0 && choice.mode == SeekChoice::Mode::Accurate);
    const gint64 at = position * gstutil::kHundredNs;
    const auto flags = static_cast<GstSeekFlags>(choice.SeekFlags());
    gboolean ok = FALSE;
    if (rate > 0)
        ok = gst_element_seek(m_pipeline, rate, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, at,
            GST_SEEK_TYPE_SET, static_cast<gint64>(GST_CLOCK_TIME_NONE));
    else
        ok = gst_element_seek(
            m_pipeline, rate, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, 0, GST_SEEK_TYPE_SET, at);
    if (!ok)
        return E_FAIL;
    m_seekChoice = choice;
    m_lastSeek = position;
    return S_OK;
}

void FilterGraph::SetDecoderQos(bool enabled)
{
    // Video decoders drop frames on the sink's quality messages. Backwards at normal speed each
    // group of pictures arrives in one burst, and a decoder reading that as lateness throws away
    // whole groups; up to normal speed every frame is decoded and shown.
    gstutil::ForEachElement(m_pipeline, true, [enabled](GstElement* element) {
        if (GST_IS_VIDEO_DECODER(element) && g_object_class_find_property(G_OBJECT_GET_CLASS(element), "qos"))
            g_object_set(element, "qos", enabled ? TRUE : FALSE, nullptr);
        return true;
    });
}

HRESULT FilterGraph::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags)
{
    (void)stop;
    const DWORD mode = currentFlags & 0x3;
    if (mode == AM_SEEKING_NoPositioning)
        return S_OK; // a stop position alone changes nothing the player uses
    if ((stopFlags & 0x3) != AM_SEEKING_NoPositioning)
        return E_NOTIMPL;
    if (!current)
        return E_POINTER;
    HRESULT hr = EnsureCommitted();
    if (FAILED(hr))
        return hr;
    LONGLONG target = *current;
    if (m_format == TimeFormat::Frame) {
        const LONGLONG frameTime = FrameTime();
        if (frameTime <= 0)
            return VFW_E_NO_TIME_FORMAT;
        target = target * frameTime + frameTime / 2; // the middle of the frame is inside it
    }
    if (mode == AM_SEEKING_RelativePositioning) {
        LONGLONG now = 0;
        hr = MediaPosition(&now);
        if (FAILED(hr))
            return hr;
        target += now;
    }
    if (target < 0)
        target = 0;
    // A seek to the end or beyond shows the last frame instead of an empty end of stream. The
    // video's own length counts: the sound may run on a little longer.
    LONGLONG duration = 0;
    gint64 videoDuration = -1;
    auto video = ConnectedVideoRenderer();
    if (video && gst_pad_query_duration(video->SourcePad(), GST_FORMAT_TIME, &videoDuration)
        && videoDuration > 0)
        duration = videoDuration / gstutil::kHundredNs;
    else if (FAILED(MediaDuration(&duration)))
        duration = 0;
    if (duration > 0 && target >= duration) {
        // Containers round the length (to milliseconds in MP4): aim at the middle of the last
        // frame rather than just before the rounded end.
        const LONGLONG frameTime = FrameTime();
        target = frameTime > 0 && duration > frameTime / 2 ? duration - frameTime / 2 : duration - 1;
    }
    // One frame back from a still picture: decoding backwards from here keeps the frames before
    // it at hand, so the next steps back need no new decoding. Not where the pictures are stored
    // out of their order without times of their own: decoded backwards, they are told apart by
    // guesswork, and the frame shown would be the one before the frame named.
    long long shown = 0;
    const LONGLONG frameTime = FrameTime();
    const bool reordered = std::any_of(
        m_sources.begin(), m_sources.end(), [](const auto& source) { return source->PicturesReordered(); });
    if (!m_compact && !reordered && m_rate > 0 && m_state != FilterState::Running && video && frameTime > 0
        && video->FreshFrameTime(&shown) && target / frameTime == shown / frameTime - 1)
        return StepBack(target);
    return Seek(m_rate, target);
}

HRESULT FilterGraph::StepBack(LONGLONG target)
{
    auto video = ConnectedVideoRenderer();
    if (!m_steppingBack || !video) {
        const HRESULT hr = Seek(-1.0, target);
        if (SUCCEEDED(hr))
            m_steppingBack = true;
        return hr;
    }
    // The next frame of the backward segment is the one before the frame on show.
    video->MarkStale();
    if (!video->StepOneFrame())
        return Seek(m_rate, target);
    m_lastSeek = target;
    return S_OK;
}

HRESULT FilterGraph::SetRate(double rate)
{
    if (!(rate != 0) || !std::isfinite(rate))
        return E_INVALIDARG;
    HRESULT hr = EnsureCommitted();
    if (FAILED(hr))
        return hr;
    if (rate == m_rate)
        return S_OK;
    LONGLONG position = 0;
    hr = MediaPosition(&position);
    if (FAILED(hr))
        return hr;
    hr = Seek(rate, position);
    if (SUCCEEDED(hr))
        m_rate = rate;
    return hr;
}

HRESULT FilterGraph::GetRate(double* rate)
{
    if (!rate)
        return E_POINTER;
    *rate = m_rate;
    return S_OK;
}

// ---- audio and video ----

HRESULT FilterGraph::SetVolume(long volume)
{
    auto audio = ConnectedAudioRenderer();
    if (!audio)
        return E_NOTIMPL;
    return audio->SetVolume(volume);
}

HRESULT FilterGraph::GetVolume(long* volume)
{
    if (!volume)
        return E_POINTER;
    auto audio = ConnectedAudioRenderer();
    if (!audio)
        return E_NOTIMPL;
    *volume = audio->Volume();
    return S_OK;
}

HRESULT FilterGraph::GetAvgTimePerFrame(double* seconds)
{
    if (!seconds)
        return E_POINTER;
    auto video = ConnectedVideoRenderer();
    if (!video)
        return VFW_E_NOT_CONNECTED;
    GstCaps* caps = gst_pad_get_current_caps(video->SourcePad());
    if (!caps)
        return E_FAIL;
    gint num = 0;
    gint den = 0;
    const bool ok = gstutil::FrameRateOfCaps(caps, &num, &den);
    gst_caps_unref(caps);
    if (!ok)
        return E_FAIL;
    *seconds = static_cast<double>(den) / num;
    return S_OK;
}

HRESULT FilterGraph::GetVideoDuration(LONGLONG* duration)
{
    if (!duration)
        return E_POINTER;
    HRESULT hr = EnsureCommitted();
    if (FAILED(hr))
        return hr;
    auto video = ConnectedVideoRenderer();
    if (!video)
        return VFW_E_NOT_CONNECTED;
    gint64 value = -1;
    if (!gst_pad_query_duration(video->SourcePad(), GST_FORMAT_TIME, &value) || value <= 0)
        return E_FAIL;
    *duration = value / gstutil::kHundredNs;
    return S_OK;
}

HRESULT FilterGraph::GetVideoSize(long* width, long* height)
{
    if (!width || !height)
        return E_POINTER;
    auto video = ConnectedVideoRenderer();
    if (!video)
        return VFW_E_NOT_CONNECTED;
    GstCaps* caps = gst_pad_get_current_caps(video->SourcePad());
    if (!caps)
        return E_FAIL;
    gint w = 0;
    gint h = 0;
    GstStructure* s = gst_caps_get_structure(caps, 0);
    const bool ok = gst_structure_get_int(s, "width", &w) && gst_structure_get_int(s, "height", &h);
    gst_caps_unref(caps);
    if (!ok)
        return E_FAIL;
    *width = w;
    *height = h;
    return S_OK;
}

} // namespace platform::media

/*
 * Shows one video stream by linking queue, videoconvert and an appsink asking for BGRx into the
 * pipeline, with videoscale and a capsfilter sized to the destination in front when the renderer
 * fits its pictures. On the streaming thread the appsink's callbacks wrap each decoded buffer,
 * without copying it, in a QImage held in the shared FrameStore with its stream time. Only the
 * first frame since the last repaint posts through the NotifyChannel; OnFrameArrived then clears
 * that mark and asks the window to repaint, and RepaintVideo paints the stored image. A flush-stop
 * or MarkStale clears the fresh mark that FreshFrameTime reports on.
 */
#include "platform/media/VideoRenderer.h"

#include "platform/media/GstUtil.h"
#include "platform/media/NotifyChannel.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <mutex>

namespace platform::media
{

// Shared between the renderer (user-interface thread) and the appsink's streaming thread; kept
// alive by both, so a late frame never meets a destroyed renderer.
struct FrameStore {
    std::mutex mutex;
    QImage frame;
    // -1 when the frame's time is not known: no segment, no valid PTS, or a time before the
    // stream's start.
    long long streamTime = -1;
    // Set by every stored frame and cleared by a flush-stop or MarkStale, so a frame from before a
    // seek is never taken for the new position.
    bool fresh = false;
    // True while a Post is outstanding, so a burst of frames leads to one repaint.
    bool repaintQueued = false;
    // Counts frames stored, prerolls included, not frames painted.
    long long framesDrawn = 0;
    // The streaming thread copies this under the mutex and posts outside it; the destructor resets
    // it under the mutex.
    std::shared_ptr<NotifyChannel> channel;
};

namespace
{

// Keeps the sample's reference and the buffer's mapping for as long as any QImage shares the
// pixels.
struct MappedFrame {
    GstSample* sample = nullptr;
    GstVideoFrame frame;
};

// The QImage cleanup function, run when the last image sharing the pixels goes. It unmaps before
// dropping the sample, because the mapping is of the buffer the sample holds.
void ReleaseMappedFrame(void* data)
{
    auto* mapped = static_cast<MappedFrame*>(data);
    gst_video_frame_unmap(&mapped->frame);
    gst_sample_unref(mapped->sample);
    delete mapped;
}

// Takes over the caller's sample reference: each path releases it, at once on failure or later
// through ReleaseMappedFrame.
void StoreSample(FrameStore& store, GstSample* sample)
{
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstVideoInfo info;
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps)) {
        gst_sample_unref(sample);
        return;
    }
    auto* mapped = new MappedFrame;
    mapped->sample = sample;
    if (!gst_video_frame_map(&mapped->frame, &info, buffer, GST_MAP_READ)) {
        gst_sample_unref(sample);
        delete mapped;
        return;
    }
    // The picture points into the decoder's buffer; it is handed out only as deep copies or
    // painted while held, and the buffer goes back when the last QImage sharing it does.
    QImage image(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&mapped->frame, 0)),
        GST_VIDEO_FRAME_WIDTH(&mapped->frame), GST_VIDEO_FRAME_HEIGHT(&mapped->frame),
        GST_VIDEO_FRAME_PLANE_STRIDE(&mapped->frame, 0), QImage::Format_RGB32, ReleaseMappedFrame, mapped);

    // The image wraps plane 0 as Format_RGB32, which on little-endian machines has the same bytes
    // as the BGRx the sink asks for.
    long long streamTime = -1;
    const GstSegment* segment = gst_sample_get_segment(sample);
    if (segment && GST_BUFFER_PTS_IS_VALID(buffer)) {
        // The frame on show after an accurate seek starts before the segment: its stream time
        // lies before the segment start, which the plain conversion refuses.
        guint64 t = 0;
        // Only a result of 1 (a time at or after zero) is kept; -1 (before zero) or 0 (failure)
        // leaves streamTime at -1.
        if (gst_segment_to_stream_time_full(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer), &t) > 0)
            streamTime = static_cast<long long>(t / gstutil::kHundredNs);
    }

    bool post = false;
    std::shared_ptr<NotifyChannel> channel;
    {
        std::lock_guard lock(store.mutex);
        store.frame = std::move(image);
        store.streamTime = streamTime;
        store.fresh = true;
        ++store.framesDrawn;
        // Only the first frame since OnFrameArrived posts.
        if (!store.repaintQueued) {
            store.repaintQueued = true;
            post = true;
        }
        channel = store.channel;
    }
    // The post is made outside the lock.
    if (post && channel)
        channel->Post();
}

GstFlowReturn OnNewSample(GstAppSink* sink, gpointer data)
{
    // The data is the heap shared_ptr given to the appsink in LinkStream.
    auto& store = **static_cast<std::shared_ptr<FrameStore>*>(data);
    if (GstSample* sample = gst_app_sink_pull_sample(sink))
        StoreSample(store, sample);
    // OK is returned even when no sample could be pulled, so a dropped frame never stops the
    // stream.
    return GST_FLOW_OK;
}

// The preroll sample is the frame a paused pipeline stops on, after a seek or a step as well, so
// it is shown without playing.
GstFlowReturn OnNewPreroll(GstAppSink* sink, gpointer data)
{
    auto& store = **static_cast<std::shared_ptr<FrameStore>*>(data);
    if (GstSample* sample = gst_app_sink_pull_preroll(sink))
        StoreSample(store, sample);
    return GST_FLOW_OK;
}

// Frees a heap shared_ptr when the appsink or the probe drops its user data, so the store lives as
// long as any of them.
void DeleteStoreRef(gpointer data)
{
    delete static_cast<std::shared_ptr<FrameStore>*>(data);
}

// Every seek that SeekChoice builds flushes, so a flush-stop marks the frame on show as coming
// from before the new position.
GstPadProbeReturn OnSinkEvent(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (event && GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP) {
        auto& store = **static_cast<std::shared_ptr<FrameStore>*>(data);
        std::lock_guard lock(store.mutex);
        store.fresh = false;
    }
    return GST_PAD_PROBE_OK;
}

} // namespace

VideoRenderer::VideoRenderer()
    : RendererFilter(CLSID_VideoMixingRenderer, MediaKind::Video, QStringLiteral("VMR Input0"))
    , m_store(std::make_shared<FrameStore>())
{
    // The callback uses this; the destructor closes the channel before the renderer's members go.
    m_channel = std::make_shared<NotifyChannel>([this] { OnFrameArrived(); });
    m_store->channel = m_channel;
}

VideoRenderer::~VideoRenderer()
{
    // After Close the store's reference to the channel is dropped under its mutex, so no later
    // frame takes it up.
    m_channel->Close();
    {
        std::lock_guard lock(m_store->mutex);
        m_store->channel.reset();
    }
    if (m_sourcePad)
        gst_object_unref(m_sourcePad);
}

HRESULT VideoRenderer::LinkStream(GstElement* pipeline, GstPad* source)
{
    // A renderer takes one stream; UnlinkStream clears m_bin before another.
    if (m_bin)
        return VFW_E_ALREADY_CONNECTED;
    GstElement* queue = gst_element_factory_make("queue", nullptr);
    GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    GstElement* scale = m_fit ? gst_element_factory_make("videoscale", nullptr) : nullptr;
    GstElement* fitCaps = m_fit ? gst_element_factory_make("capsfilter", nullptr) : nullptr;
    // On failure the elements made so far are unreffed, as none is in a bin yet.
    if (!queue || !convert || !sink || (m_fit && (!scale || !fitCaps))) {
        for (GstElement* e : { queue, convert, sink, scale, fitCaps })
            if (e)
                gst_object_unref(e);
        return VFW_E_CANNOT_RENDER;
    }
    g_object_set(convert, "n-threads", static_cast<guint>(m_converterThreads), nullptr);
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", nullptr);
    // sync plays frames at the clock's pace; max-buffers 2 bounds what waits in the sink, and the
    // store keeps its own frame, so the sink keeps no last sample.
    g_object_set(sink, "caps", caps, "sync", TRUE, "enable-last-sample", FALSE, "max-buffers", 2, nullptr);
    gst_caps_unref(caps);
    GstAppSinkCallbacks callbacks {};
    callbacks.new_sample = OnNewSample;
    callbacks.new_preroll = OnNewPreroll;
    // The callbacks and the probe each get a reference of their own, freed by DeleteStoreRef.
    gst_app_sink_set_callbacks(
        GST_APP_SINK(sink), &callbacks, new std::shared_ptr<FrameStore>(m_store), DeleteStoreRef);
    GstPad* sinkPad = gst_element_get_static_pad(sink, "sink");
    gst_pad_add_probe(sinkPad, GST_PAD_PROBE_TYPE_EVENT_FLUSH, OnSinkEvent,
        new std::shared_ptr<FrameStore>(m_store), DeleteStoreRef);
    gst_object_unref(sinkPad);

    GstElement* bin = nullptr;
    if (m_fit) {
        // Scaled first, in the decoder's thread, then converted: the queue and the sink hold only
        // pictures of the size they are shown at.
        g_object_set(scale, "add-borders", FALSE, nullptr);
        m_fitCaps = fitCaps;
        // Cleared so that ApplyFitSize always sets the caps once, even when the fit size is empty.
        m_fitSize = QSize();
        ApplyFitSize();
        bin = gstutil::MakeSinkBin("video-renderer", { scale, fitCaps, convert, queue, sink });
    } else {
        bin = gstutil::MakeSinkBin("video-renderer", { queue, convert, sink });
    }
    if (!bin || !gstutil::LinkIntoPipeline(pipeline, source, bin)) {
        // On failure m_queue, m_sink and m_bin stay null, so this renderer can link again.
        m_fitCaps = nullptr;
        return VFW_E_CANNOT_RENDER;
    }
    m_queue = queue;
    m_sink = sink;
    // PrepareForRate does nothing until m_queue and m_sink are set, so it comes after them.
    PrepareForRate(1.0);
    m_pipeline = pipeline;
    m_bin = bin;
    if (m_sourcePad)
        gst_object_unref(m_sourcePad);
    // The source pad is held for RemoveFromPipeline in UnlinkStream; a pad held from an earlier
    // link is released first.
    m_sourcePad = GST_PAD(gst_object_ref(source));
    return S_OK;
}

void VideoRenderer::UnlinkStream()
{
    if (m_bin && m_pipeline)
        gstutil::RemoveFromPipeline(m_pipeline, m_sourcePad, m_bin);
    ForgetElements();
}

void VideoRenderer::ForgetElements()
{
    // Only pointers are dropped, with no state change or unref, for a pipeline that is going away
    // on its own.
    m_fitCaps = nullptr;
    m_bin = nullptr;
    m_queue = nullptr;
    m_sink = nullptr;
    m_pipeline = nullptr;
}

HRESULT VideoRenderer::SetRenderingMode(RenderingMode mode)
{
    // The mode cannot change once a stream is linked.
    if (m_bin)
        return VFW_E_WRONG_STATE;
    m_mode = mode;
    return S_OK;
}

HRESULT VideoRenderer::GetRenderingMode(RenderingMode* mode)
{
    if (!mode)
        return E_POINTER;
    *mode = m_mode;
    return S_OK;
}

HRESULT VideoRenderer::SetVideoClippingWindow(QWidget* window)
{
    // A clipping window is taken only in windowless mode.
    if (m_mode != RenderingMode::Windowless)
        return VFW_E_WRONG_STATE;
    if (!window)
        return E_INVALIDARG;
    m_window = window;
    return S_OK;
}

HRESULT VideoRenderer::SetAspectRatioMode(AspectRatioMode mode)
{
    m_aspect = mode;
    return S_OK;
}

HRESULT VideoRenderer::GetAspectRatioMode(AspectRatioMode* mode)
{
    if (!mode)
        return E_POINTER;
    *mode = m_aspect;
    return S_OK;
}

HRESULT VideoRenderer::SetVideoPosition(const QRect* source, const QRect* destination)
{
    if (!source && !destination)
        return E_POINTER;
    if (source)
        m_source = *source;
    // Normalized so that a rectangle given with a negative width or height still has a size.
    if (destination)
        m_destination = destination->normalized();
    ApplyFitSize();
    if (m_window)
        m_window->update();
    return S_OK;
}

QSize VideoRenderer::FitSize() const
{
    // Without a destination the window's size is used; with neither the fit is empty.
    QSize size = m_destination.size();
    if (size.isEmpty() && m_window)
        size = m_window->size();
    if (size.isEmpty())
        return {};
    // Even sizes suit every converter; a picture is never scaled below a few pixels.
    return QSize(std::max(16, size.width() & ~1), std::max(16, size.height() & ~1));
}

void VideoRenderer::ApplyFitSize()
{
    if (!m_fitCaps)
        return;
    const QSize size = FitSize();
    // An unchanged size leaves the caps as they are, so repeated SetVideoPosition calls do not
    // renegotiate.
    if (size == m_fitSize)
        return;
    m_fitSize = size;
    // With an empty size the caps carry no width or height, and pictures pass at the decoder's
    // size.
    GstCaps* caps = size.isEmpty() ? gst_caps_new_empty_simple("video/x-raw")
                                   : gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, size.width(),
                                       "height", G_TYPE_INT, size.height(), nullptr);
    // The next frame comes in the new size; the one on show stays until then.
    g_object_set(m_fitCaps, "caps", caps, nullptr);
    gst_caps_unref(caps);
}

HRESULT VideoRenderer::GetVideoPosition(QRect* source, QRect* destination)
{
    if (!source && !destination)
        return E_POINTER;
    if (source)
        *source = m_source;
    if (destination)
        *destination = m_destination;
    return S_OK;
}

HRESULT VideoRenderer::GetNativeVideoSize(QSize* size)
{
    if (!size)
        return E_POINTER;
    std::lock_guard lock(m_store->mutex);
    if (m_store->frame.isNull())
        return E_FAIL;
    *size = m_store->frame.size();
    return S_OK;
}

HRESULT VideoRenderer::RepaintVideo(QWidget* window, QPainter* painter)
{
    if (!painter)
        return E_POINTER;
    // A null window, or no window set, is accepted.
    if (window && m_window && window != m_window)
        return E_INVALIDARG;
    QImage frame;
    {
        std::lock_guard lock(m_store->mutex);
        frame = m_store->frame; // shares the pixels; the decoder buffer stays held meanwhile
    }
    const QRect target = m_destination;
    // With no destination nothing is painted.
    if (target.isEmpty())
        return S_OK;
    if (frame.isNull()) {
        painter->fillRect(target, Qt::black);
        return S_OK;
    }
    // An empty m_source means the whole frame; a given one is clipped to the frame.
    const QRect source = m_source.isEmpty() ? frame.rect() : m_source.intersected(frame.rect());
    QRect drawn = target;
    // Letterboxing fits the source inside the target and centres it on black: 1920x1080 into
    // 800x600 draws 800x450 at y 75.
    if (m_aspect == AspectRatioMode::LetterBox && !source.isEmpty()) {
        QSize fitted = source.size().scaled(target.size(), Qt::KeepAspectRatio);
        drawn = QRect(QPoint(0, 0), fitted);
        drawn.moveCenter(target.center());
        painter->fillRect(target, Qt::black);
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->drawImage(drawn, frame, source);
    return S_OK;
}

HRESULT VideoRenderer::DisplayModeChanged()
{
    if (m_window)
        m_window->update();
    return S_OK;
}

HRESULT VideoRenderer::GetCurrentImage(QImage* image)
{
    if (!image)
        return E_POINTER;
    // The stream time is read under the lock, which is then released for the decode below.
    long long shown = -1;
    {
        std::lock_guard lock(m_store->mutex);
        if (m_store->frame.isNull())
            return E_FAIL;
        shown = m_store->streamTime;
    }
    // A fitted renderer keeps the picture at the size it is shown: the caller asks for the
    // frame itself, which is decoded again from the file at its own size.
    if (m_fit && m_original && shown >= 0) {
        QImage original = m_original(shown);
        if (!original.isNull()) {
            *image = std::move(original);
            return S_OK;
        }
    }
    // The lock is taken again because a new frame may have arrived during the decode.
    std::lock_guard lock(m_store->mutex);
    if (m_store->frame.isNull())
        return E_FAIL;
    *image = m_store->frame.copy();
    return S_OK;
}

bool VideoRenderer::FreshFrameTime(long long* time) const
{
    std::lock_guard lock(m_store->mutex);
    // False when no frame arrived since the last flush or MarkStale, or when its time is unknown.
    if (!m_store->fresh || m_store->streamTime < 0)
        return false;
    *time = m_store->streamTime;
    return true;
}

void VideoRenderer::PrepareForRate(double rate)
{
    if (!m_queue || !m_sink)
        return;
    // QoS is on only above normal speed, where the sink reports late frames upstream so they can
    // be dropped.
    g_object_set(m_sink, "qos", std::fabs(rate) > 1.0 ? TRUE : FALSE, nullptr);
    if (rate < 0) {
        // Backward play bounds the queue by bytes (192 MiB) and time (2 s) instead of a count of
        // buffers, so a burst of frames can enter.
        g_object_set(m_queue, "max-size-buffers", 0u, "max-size-bytes", 192u * 1024u * 1024u, "max-size-time",
            static_cast<guint64>(2 * GST_SECOND), nullptr);
    } else {
        // A compact renderer (one converting thread: one of many grid panes) keeps a single
        // decoded frame ahead instead of three; at 1080p that is 6 MB less per pane.
        const guint ahead = m_converterThreads == 1 ? 1u : 3u;
        g_object_set(m_queue, "max-size-buffers", ahead, "max-size-bytes", 0u, "max-size-time",
            static_cast<guint64>(0), nullptr);
    }
}

bool VideoRenderer::StepOneFrame()
{
    if (!m_sink)
        return false;
    // Not intermediate: the sink prerolls on the new frame, so waits on the graph's state
    // return once it is on show.
    return gst_element_send_event(m_sink, gst_event_new_step(GST_FORMAT_BUFFERS, 1, 1.0, TRUE, FALSE));
}

void VideoRenderer::MarkStale()
{
    std::lock_guard lock(m_store->mutex);
    m_store->fresh = false;
}

long long VideoRenderer::GetFramesDrawn() const
{
    std::lock_guard lock(m_store->mutex);
    return m_store->framesDrawn;
}

void VideoRenderer::OnFrameArrived()
{
    {
        std::lock_guard lock(m_store->mutex);
        // The mark is cleared before the repaint is asked for, so a frame arriving meanwhile posts
        // again.
        m_store->repaintQueued = false;
    }
    if (!m_window)
        return;
    // Only the destination is repainted when one is set, otherwise the whole window.
    if (m_destination.isEmpty())
        m_window->update();
    else
        m_window->update(m_destination);
}

} // namespace platform::media

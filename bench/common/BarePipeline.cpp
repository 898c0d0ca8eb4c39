/*
 * Builds a filesrc, decodebin, videoconvert and appsink pipeline whose middle link is made only
 * once decodebin announces its pads: OnPadAdded links video into the converter and, with the audio
 * option, adds an audio branch ending in a synchronised fakesink. Frames reach the instance
 * through appsink callbacks on streaming threads, which count every preroll and sample in an
 * atomic counter and, with keepLast, swap in the newest sample under a mutex. Callers construct,
 * then Open or OpenToFirstFrame to reach PAUSED, then seek, wait or play. The destructor takes the
 * pipeline to NULL before releasing it and the kept sample.
 */
#include "common/BarePipeline.h"

#include <gst/app/gstappsink.h>

GstFlowReturn BarePipeline::OnSample(GstAppSink* sink, gpointer data)
{
    // The user data is the instance given with the callbacks in the constructor. This runs on a
    // streaming thread, hence the mutex in Keep and the atomic counter.
    auto* self = static_cast<BarePipeline*>(data);
    self->Keep(gst_app_sink_pull_sample(sink));
    ++self->m_frames;
    return GST_FLOW_OK;
}

GstFlowReturn BarePipeline::OnPreroll(GstAppSink* sink, gpointer data)
{
    auto* self = static_cast<BarePipeline*>(data);
    // Preroll frames are counted too, so a PAUSED pipeline that has shown its first frame reports
    // one frame, which OpenToFirstFrame relies on.
    self->Keep(gst_app_sink_pull_preroll(sink));
    ++self->m_frames;
    return GST_FLOW_OK;
}

void BarePipeline::Keep(GstSample* sample)
{
    if (!sample)
        return;
    // Without keepLast each pulled sample is released at once. With it, the newest replaces the
    // old one, whose reference is dropped, so at most one sample is held.
    if (!m_options.keepLast) {
        gst_sample_unref(sample);
        return;
    }
    std::lock_guard lock(m_lastMutex);
    if (m_last)
        gst_sample_unref(m_last);
    m_last = sample;
}

GstSample* BarePipeline::LastSample()
{
    std::lock_guard lock(m_lastMutex);
    // The caller gets a reference of its own, so Keep can replace the kept sample while the caller
    // still reads it.
    return m_last ? gst_sample_ref(m_last) : nullptr;
}

void BarePipeline::Play()
{
    gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
}

BarePipeline::BarePipeline(const std::string& path, const Options& options)
    : m_options(options)
{
    m_pipeline = gst_pipeline_new(nullptr);
    GstElement* src = gst_element_factory_make("filesrc", nullptr);
    GstElement* decode = gst_element_factory_make("decodebin", nullptr);
    m_convert = gst_element_factory_make("videoconvert", nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    g_object_set(src, "location", path.c_str(), nullptr);
    // The reference converts with as many threads as what it stands beside.
    g_object_set(m_convert, "n-threads", options.convertThreads, nullptr);
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", nullptr);
    // sync paces frames to the pipeline clock; max-buffers caps the frames waiting in the sink at
    // two.
    g_object_set(sink, "caps", caps, "sync", TRUE, "max-buffers", 2, nullptr);
    if (options.qos)
        g_object_set(sink, "qos", TRUE, nullptr);
    gst_caps_unref(caps);
    GstAppSinkCallbacks callbacks {};
    callbacks.new_sample = OnSample;
    callbacks.new_preroll = OnPreroll;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
    gst_bin_add_many(GST_BIN(m_pipeline), src, decode, m_convert, sink, nullptr);
    // decodebin has no source pads yet, so only these two links can be made now; the decoder is
    // joined to the converter in OnPadAdded.
    gst_element_link(src, decode);
    gst_element_link(m_convert, sink);
    g_signal_connect(decode, "pad-added", G_CALLBACK(OnPadAdded), this);
    // deep-element-added also fires for the decoders decodebin creates inside itself after
    // construction.
    if (options.singleDecoderThread)
        g_signal_connect(m_pipeline, "deep-element-added", G_CALLBACK(OnElementAdded), nullptr);
}

BarePipeline::~BarePipeline()
{
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    gst_object_unref(m_pipeline);
    if (m_last)
        gst_sample_unref(m_last);
}

void BarePipeline::OnElementAdded(GstBin*, GstBin*, GstElement* element, gpointer)
{
    // Only elements that have a max-threads property are changed; all others are left as they are.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "max-threads"))
        g_object_set(element, "max-threads", 1, nullptr);
}

void BarePipeline::OnPadAdded(GstElement*, GstPad* pad, gpointer data)
{
    auto* self = static_cast<BarePipeline*>(data);
    GstCaps* caps = gst_pad_get_current_caps(pad);
    // A pad without current caps gets an empty name, which matches neither prefix, so it stays
    // unlinked.
    const gchar* name = caps ? gst_structure_get_name(gst_caps_get_structure(caps, 0)) : "";
    if (g_str_has_prefix(name, "video/")) {
        GstPad* sink = gst_element_get_static_pad(self->m_convert, "sink");
        gst_pad_link(pad, sink);
        gst_object_unref(sink);
    } else if (self->m_options.audio && g_str_has_prefix(name, "audio/")) {
        GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
        GstElement* resample = gst_element_factory_make("audioresample", nullptr);
        GstElement* volume = gst_element_factory_make("volume", nullptr);
        GstElement* out = gst_element_factory_make("fakesink", nullptr);
        g_object_set(out, "sync", TRUE, nullptr);
        gst_bin_add_many(GST_BIN(self->m_pipeline), convert, resample, volume, out, nullptr);
        gst_element_link_many(convert, resample, volume, out, nullptr);
        // Elements added to a running pipeline start in NULL; syncing brings them to the
        // pipeline's state so that audio can flow.
        for (GstElement* e : { convert, resample, volume, out })
            gst_element_sync_state_with_parent(e);
        GstPad* sink = gst_element_get_static_pad(convert, "sink");
        gst_pad_link(pad, sink);
        gst_object_unref(sink);
    }
    if (caps)
        gst_caps_unref(caps);
}

bool BarePipeline::OpenToFirstFrame()
{
    // Success needs both the state change within 10 s and at least one frame counted, which
    // preroll supplies.
    return Open(10 * GST_SECOND) && m_frames.load() > 0;
}

bool BarePipeline::Open(GstClockTime timeout)
{
    gst_element_set_state(m_pipeline, GST_STATE_PAUSED);
    // A timeout gives ASYNC and an error gives FAILURE; both count as a failed open.
    return gst_element_get_state(m_pipeline, nullptr, nullptr, timeout) == GST_STATE_CHANGE_SUCCESS;
}

bool BarePipeline::StartSeek(gint64 ns, double rate)
{
    const auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    // Forward, the segment runs from ns to the end. Otherwise it runs from 0 to ns, so backward
    // playing starts at ns and moves towards 0.
    return rate > 0 ? gst_element_seek(m_pipeline, rate, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, ns,
               GST_SEEK_TYPE_SET, static_cast<gint64>(GST_CLOCK_TIME_NONE))
                    : gst_element_seek(m_pipeline, rate, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, 0,
                        GST_SEEK_TYPE_SET, ns);
}

bool BarePipeline::Wait(GstClockTime timeout)
{
    return gst_element_get_state(m_pipeline, nullptr, nullptr, timeout) == GST_STATE_CHANGE_SUCCESS;
}

bool BarePipeline::SeekAndWait(gint64 ns, double rate)
{
    return StartSeek(ns, rate) && Wait(10 * GST_SECOND);
}

bool BarePipeline::PlayUntilEnd(int timeoutMs)
{
    gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(m_pipeline);
    // Blocks up to timeoutMs for end-of-stream or an error; an error, or no message before the
    // timeout, gives false.
    GstMessage* msg = gst_bus_timed_pop_filtered(bus, static_cast<GstClockTime>(timeoutMs) * GST_MSECOND,
        static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool eos = msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS;
    if (msg)
        gst_message_unref(msg);
    gst_object_unref(bus);
    // Returns to PAUSED so that the pipeline can be seeked or played again afterwards.
    gst_element_set_state(m_pipeline, GST_STATE_PAUSED);
    return eos;
}

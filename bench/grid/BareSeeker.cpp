/*
 * Builds a filesrc, decodebin, videoconvert and appsink pipeline whose sink throws each decoded
 * frame away, so the timing covers reading, decoding and conversion. Decodebin's video pad is
 * linked to the converter once it appears, and any element added anywhere in the bin that has a
 * max-threads property is set to one thread. Open prerolls the pipeline in PAUSED. StartSeek
 * returns without blocking and Wait blocks for the seek's preroll, so a caller can start the seeks
 * of many seekers before waiting on each.
 */
#include "BareSeeker.h"

#include <gst/app/gstappsink.h>

namespace
{
// Pulling and releasing each sample at once keeps the appsink queue, limited to two buffers, from
// filling and holding back streaming.
GstFlowReturn DropSample(GstAppSink* sink, gpointer)
{
    if (GstSample* sample = gst_app_sink_pull_sample(sink))
        gst_sample_unref(sample);
    return GST_FLOW_OK;
}
GstFlowReturn DropPreroll(GstAppSink* sink, gpointer)
{
    if (GstSample* sample = gst_app_sink_pull_preroll(sink))
        gst_sample_unref(sample);
    return GST_FLOW_OK;
}
} // namespace

BareSeeker::BareSeeker(const std::string& path)
{
    m_pipeline = gst_pipeline_new(nullptr);
    GstElement* src = gst_element_factory_make("filesrc", nullptr);
    GstElement* decode = gst_element_factory_make("decodebin", nullptr);
    m_convert = gst_element_factory_make("videoconvert", nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    g_object_set(src, "location", path.c_str(), nullptr);
    g_object_set(m_convert, "n-threads", 1u, nullptr);
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", nullptr);
    g_object_set(sink, "caps", caps, "sync", TRUE, "max-buffers", 2, nullptr);
    gst_caps_unref(caps);
    GstAppSinkCallbacks callbacks {};
    callbacks.new_sample = DropSample;
    callbacks.new_preroll = DropPreroll;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, nullptr, nullptr);
    gst_bin_add_many(GST_BIN(m_pipeline), src, decode, m_convert, sink, nullptr);
    // Decodebin creates its source pads only once it knows the stream, so its link to the
    // converter is made later in OnPadAdded.
    gst_element_link(src, decode);
    gst_element_link(m_convert, sink);
    g_signal_connect(decode, "pad-added", G_CALLBACK(OnPadAdded), this);
    g_signal_connect(m_pipeline, "deep-element-added", G_CALLBACK(OnElementAdded), nullptr);
}

BareSeeker::~BareSeeker()
{
    // The pipeline is brought to NULL first, which stops its streaming threads before the last
    // reference is dropped.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    gst_object_unref(m_pipeline);
}

void BareSeeker::OnElementAdded(GstBin*, GstBin*, GstElement* element, gpointer)
{
    // One decoding thread, as a pane has.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "max-threads"))
        g_object_set(element, "max-threads", 1, nullptr);
}

void BareSeeker::OnPadAdded(GstElement*, GstPad* pad, gpointer data)
{
    auto* self = static_cast<BareSeeker*>(data);
    GstCaps* caps = gst_pad_get_current_caps(pad);
    // A pad without current caps gets an empty name here, so it is left unlinked like any pad that
    // is not video.
    const gchar* name = caps ? gst_structure_get_name(gst_caps_get_structure(caps, 0)) : "";
    if (g_str_has_prefix(name, "video/")) {
        GstPad* sink = gst_element_get_static_pad(self->m_convert, "sink");
        gst_pad_link(pad, sink);
        gst_object_unref(sink);
    }
    if (caps)
        gst_caps_unref(caps);
}

bool BareSeeker::Open()
{
    gst_element_set_state(m_pipeline, GST_STATE_PAUSED);
    // Only a completed change counts. A change still pending after 20 seconds, or a failed one,
    // returns false.
    return gst_element_get_state(m_pipeline, nullptr, nullptr, 20 * GST_SECOND) == GST_STATE_CHANGE_SUCCESS;
}

bool BareSeeker::StartSeek(gint64 ns)
{
    const auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    // A stop of type SET with GST_CLOCK_TIME_NONE leaves the segment open to the end of the file.
    return gst_element_seek(m_pipeline, 1.0, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, ns, GST_SEEK_TYPE_SET,
        static_cast<gint64>(GST_CLOCK_TIME_NONE));
}

bool BareSeeker::Wait()
{
    return gst_element_get_state(m_pipeline, nullptr, nullptr, 20 * GST_SECOND) == GST_STATE_CHANGE_SUCCESS;
}

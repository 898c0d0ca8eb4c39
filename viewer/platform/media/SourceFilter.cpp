#include "platform/media/SourceFilter.h"

#include "platform/media/GstUtil.h"

#include <QFileInfo>
#include <chrono>

namespace platform::media
{

struct PadRecord {
    GstPad* pad = nullptr;
    gulong probe = 0;
};

struct SourceShared {
    std::shared_ptr<GraphShared> graph;
    std::vector<PadRecord> pads;
    bool noMorePads = false;
    bool released = false;
};

namespace
{

GstPadProbeReturn HoldStream(GstPad*, GstPadProbeInfo*, gpointer)
{
    return GST_PAD_PROBE_OK; // a blocking probe: data waits here until the probe is removed
}

void OnPadAdded(GstElement*, GstPad* pad, gpointer data)
{
    auto& shared = **static_cast<std::shared_ptr<SourceShared>*>(data);
    std::lock_guard lock(shared.graph->mutex);
    if (shared.released || shared.noMorePads)
        return; // a late stream is left unlinked; the decoding chain ignores it
    PadRecord record;
    record.pad = GST_PAD(gst_object_ref(pad));
    record.probe = gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM, HoldStream, nullptr, nullptr);
    shared.pads.push_back(record);
}

void OnNoMorePads(GstElement*, gpointer data)
{
    auto& shared = **static_cast<std::shared_ptr<SourceShared>*>(data);
    {
        std::lock_guard lock(shared.graph->mutex);
        shared.noMorePads = true;
    }
    shared.graph->wake.notify_all();
}

void DeleteSharedRef(gpointer data, GClosure*)
{
    delete static_cast<std::shared_ptr<SourceShared>*>(data);
}

MediaKind KindOfPad(GstPad* pad)
{
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    MediaKind kind = MediaKind::Other;
    if (caps && gst_caps_get_size(caps) > 0) {
        const gchar* name = gst_structure_get_name(gst_caps_get_structure(caps, 0));
        if (g_str_has_prefix(name, "video/x-raw"))
            kind = MediaKind::Video;
        else if (g_str_has_prefix(name, "audio/x-raw"))
            kind = MediaKind::Audio;
    }
    if (caps)
        gst_caps_unref(caps);
    return kind;
}

} // namespace

SourceFilter::SourceFilter(const QString& path, GstElement* pipeline, std::shared_ptr<GraphShared> shared)
    : Filter(QUuid())
    , m_path(path)
    , m_pipeline(pipeline)
    , m_shared(std::move(shared))
    , m_sourceShared(std::make_shared<SourceShared>())
{
    m_sourceShared->graph = m_shared;
}

SourceFilter::~SourceFilter()
{
    std::lock_guard lock(m_shared->mutex);
    for (auto& record : m_sourceShared->pads)
        gst_object_unref(record.pad);
    m_sourceShared->pads.clear();
}

HRESULT SourceFilter::Build()
{
    m_filesrc = gst_element_factory_make("filesrc", nullptr);
    m_decodebin = gst_element_factory_make("decodebin", nullptr);
    if (!m_filesrc || !m_decodebin) {
        if (m_filesrc)
            gst_object_unref(m_filesrc);
        if (m_decodebin)
            gst_object_unref(m_decodebin);
        m_filesrc = m_decodebin = nullptr;
        return VFW_E_CANNOT_LOAD_SOURCE_FILTER;
    }
    const QByteArray location = QFile::encodeName(m_path);
    g_object_set(m_filesrc, "location", location.constData(), nullptr);
    gstutil::HoldReadsUntilPlugged(m_decodebin);
    g_signal_connect_data(m_decodebin, "pad-added", G_CALLBACK(OnPadAdded),
        new std::shared_ptr<SourceShared>(m_sourceShared), DeleteSharedRef, GConnectFlags(0));
    g_signal_connect_data(m_decodebin, "no-more-pads", G_CALLBACK(OnNoMorePads),
        new std::shared_ptr<SourceShared>(m_sourceShared), DeleteSharedRef, GConnectFlags(0));
    gst_bin_add_many(GST_BIN(m_pipeline), m_filesrc, m_decodebin, nullptr);
    if (!gst_element_link(m_filesrc, m_decodebin))
        return VFW_E_CANNOT_LOAD_SOURCE_FILTER;
    return S_OK;
}

HRESULT SourceFilter::WaitForStreams(int timeoutMs)
{
    std::vector<GstPad*> pads;
    {
        std::unique_lock lock(m_shared->mutex);
        const bool done = m_shared->wake.wait_for(lock, std::chrono::milliseconds(timeoutMs),
            [&] { return m_sourceShared->noMorePads || FAILED(m_shared->error); });
        if (FAILED(m_shared->error))
            return m_shared->error;
        if (!done)
            return VFW_E_TIMEOUT;
        for (const auto& record : m_sourceShared->pads)
            pads.push_back(record.pad);
    }
    int video = 0;
    int audio = 0;
    int other = 0;
    for (GstPad* pad : pads) {
        const MediaKind kind = KindOfPad(pad);
        QString name;
        switch (kind) {
        case MediaKind::Video:
            name = QStringLiteral("Video %1").arg(video++);
            break;
        case MediaKind::Audio:
            name = QStringLiteral("Audio %1").arg(audio++);
            break;
        case MediaKind::Other:
            name = QStringLiteral("Stream %1").arg(other++);
            break;
        }
        m_pinPads.emplace_back(AddPin(PinDirection::Output, name, kind), pad);
    }
    return S_OK;
}

GstPad* SourceFilter::PadOf(const Pin* pin) const
{
    for (const auto& [p, pad] : m_pinPads)
        if (p.get() == pin)
            return pad;
    return nullptr;
}

void SourceFilter::ReleaseStreams()
{
    std::vector<PadRecord> pads;
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_sourceShared->released)
            return;
        m_sourceShared->released = true;
        pads = m_sourceShared->pads;
    }
    for (const auto& record : pads) {
        if (!gst_pad_is_linked(record.pad)) {
            GstElement* discard = gst_element_factory_make("fakesink", nullptr);
            // Kept in step with the clock: a stream swallowed as fast as it comes drives the
            // demuxer ahead of the picture, and playing on after stepping back then shows no
            // new frames.
            g_object_set(discard, "sync", TRUE, "async", FALSE, nullptr);
            gst_bin_add(GST_BIN(m_pipeline), discard);
            GstPad* sink = gst_element_get_static_pad(discard, "sink");
            gst_pad_link(record.pad, sink);
            gst_object_unref(sink);
            gst_element_sync_state_with_parent(discard);
        }
        gst_pad_remove_probe(record.pad, record.probe);
    }
    m_released = true;
}

bool SourceFilter::HasReverseCapableDemuxer() const
{
    if (!m_decodebin)
        return false;
    bool found = false;
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(m_decodebin));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        GstElement* element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory* factory = gst_element_get_factory(element);
        const gchar* name = factory ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)) : nullptr;
        if (name
            && (g_str_equal(name, "qtdemux") || g_str_equal(name, "avidemux")
                || g_str_equal(name, "matroskademux")))
            found = true;
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return found;
}

void SourceFilter::LeaveGraph()
{
    if (m_filesrc && m_decodebin && m_pipeline) {
        gst_element_set_state(m_decodebin, GST_STATE_NULL);
        gst_element_set_state(m_filesrc, GST_STATE_NULL);
        gst_bin_remove_many(GST_BIN(m_pipeline), m_filesrc, m_decodebin, nullptr);
    }
    m_filesrc = m_decodebin = nullptr;
    m_pipeline = nullptr;
    Filter::LeaveGraph();
}

void SourceFilter::ForgetElements()
{
    m_filesrc = m_decodebin = nullptr;
    m_pipeline = nullptr;
}

} // namespace platform::media

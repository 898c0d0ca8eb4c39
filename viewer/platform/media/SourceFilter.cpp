#include "platform/media/SourceFilter.h"

#include "platform/media/FileSourceBuilder.h"
#include "platform/media/GstUtil.h"

#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <cstring>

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

MediaKind KindOfPad(GstPad* pad)
{
    if (gstutil::PadCapsStartWith(pad, "video/x-raw"))
        return MediaKind::Video;
    if (gstutil::PadCapsStartWith(pad, "audio/x-raw"))
        return MediaKind::Audio;
    return MediaKind::Other;
}

// Whether a demuxer in the decoding chain split a picture stream out of the file. Tag readers
// (ID3 and the like) count as demuxers too, but what they hand on is the whole file.
bool SplitsAPicture(GstElement* chain)
{
    bool found = false;
    gstutil::ForEachElement(chain, true, [&](GstElement* element) {
        const char* klass = gst_element_get_metadata(element, GST_ELEMENT_METADATA_KLASS);
        if (!klass || !strstr(klass, "Demux") || strstr(klass, "Metadata"))
            return true;
        GstIterator* it = gst_element_iterate_src_pads(element);
        GValue item = G_VALUE_INIT;
        for (GstIteratorResult next = GST_ITERATOR_OK;
             !found && next != GST_ITERATOR_DONE && next != GST_ITERATOR_ERROR;) {
            next = gst_iterator_next(it, &item);
            if (next == GST_ITERATOR_RESYNC) {
                gst_iterator_resync(it); // a pad came or went meanwhile: look at them all again
            } else if (next == GST_ITERATOR_OK) {
                auto* pad = GST_PAD(g_value_get_object(&item));
                found = gstutil::PadCapsStartWith(pad, "video/") || gstutil::PadCapsStartWith(pad, "image/");
                g_value_reset(&item);
            }
        }
        g_value_unset(&item);
        gst_iterator_free(it);
        return !found;
    });
    return found;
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
    FileSourceOptions options;
    options.decoderThreads = m_shared->decoderThreads.load();
    // The graph's waits while the file opens tell a slow file from a stuck one by this count.
    if (m_shared->countProgress)
        options.progress = std::shared_ptr<std::atomic<std::uint64_t>>(m_shared, &m_shared->progress);
    // Each stream is held at its pad until the graph is complete; a late one, after the streams
    // were counted or released, goes at the clock's pace to a sink of its own.
    options.onPad = [shared = m_sourceShared, pipeline = m_pipeline](GstPad* pad) {
        {
            std::lock_guard lock(shared->graph->mutex);
            if (!shared->released && !shared->noMorePads) {
                PadRecord record;
                record.pad = GST_PAD(gst_object_ref(pad));
                record.probe = gst_pad_add_probe(
                    pad, GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM, HoldStream, nullptr, nullptr);
                shared->pads.push_back(record);
                return true;
            }
        }
        gstutil::DrainPad(pipeline, pad, true);
        return true;
    };
    options.onNoMorePads = [shared = m_sourceShared] {
        {
            std::lock_guard lock(shared->graph->mutex);
            shared->noMorePads = true;
        }
        shared->graph->wake.notify_all();
    };
    m_decodebin = FileSourceBuilder::Build(m_pipeline, m_path, std::move(options), &m_filesrc, &m_facts);
    if (!m_decodebin) {
        m_filesrc = nullptr;
        return VFW_E_CANNOT_LOAD_SOURCE_FILTER;
    }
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
    std::vector<MediaKind> kinds;
    for (GstPad* pad : pads)
        kinds.push_back(KindOfPad(pad));
    // A picture stream of the file that never came out of the decoding chain (its index points
    // at chunks that are not there, or no decoder takes it) would leave the sound to play on its
    // own and the file to open with nothing to show, and with figures its picture never gave.
    if (std::find(kinds.begin(), kinds.end(), MediaKind::Video) == kinds.end() && SplitsAPicture(m_decodebin))
        return VFW_E_INVALID_FILE_FORMAT;
    int video = 0;
    int audio = 0;
    int other = 0;
    for (std::size_t i = 0; i < pads.size(); ++i) {
        GstPad* pad = pads[i];
        const MediaKind kind = kinds[i];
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
        // Kept in step with the clock: a stream swallowed as fast as it comes drives the demuxer
        // ahead of the picture, and playing on after stepping back then shows no new frames.
        if (!gst_pad_is_linked(record.pad))
            gstutil::DrainPad(m_pipeline, record.pad, true);
        gst_pad_remove_probe(record.pad, record.probe);
    }
    m_released = true;
}

bool SourceFilter::HasReverseCapableDemuxer() const
{
    bool found = false;
    gstutil::ForEachElement(m_decodebin, true, [&](GstElement* element) {
        const char* name = gstutil::FactoryName(element);
        found = g_str_equal(name, "qtdemux") || g_str_equal(name, "avidemux")
            || g_str_equal(name, "matroskademux");
        return !found;
    });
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

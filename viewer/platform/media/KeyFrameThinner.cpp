/*
 * Drops key frames entering a decoder during key-unit trick play when they lie closer than an
 * interval to the last one passed. A pad probe on the streaming thread shares the thinner's state
 * under its mutex. SetInterval writes the wanted interval, each segment event puts it in force,
 * and the probe counts the drops.
 */
#include "platform/media/KeyFrameThinner.h"

#include "platform/media/GstUtil.h"

#include <mutex>

namespace platform::media
{

struct ThinnerState {
    std::mutex mutex;
    GstClockTime interval = 0; // asked for
    // Zero in segments without the key-unit trick flag, which passes every frame.
    GstClockTime active = 0; // in force for the current segment
    // Stream time of the last frame passed; cleared by each segment and flush stop, so the first
    // key frame after a seek always passes.
    GstClockTime last = GST_CLOCK_TIME_NONE;
    long long dropped = 0;
};

namespace
{

GstPadProbeReturn OnData(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    auto& state = **static_cast<std::shared_ptr<ThinnerState>*>(data);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_BOTH) {
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        const GstEventType type = event ? GST_EVENT_TYPE(event) : GST_EVENT_UNKNOWN;
        if (type == GST_EVENT_SEGMENT || type == GST_EVENT_FLUSH_STOP) {
            std::lock_guard lock(state.mutex);
            state.last = GST_CLOCK_TIME_NONE;
            if (type == GST_EVENT_SEGMENT) {
                // Only a key-unit segment may lose frames: elsewhere a dropped frame would be a
                // reference the next ones need.
                const GstSegment* segment = nullptr;
                gst_event_parse_segment(event, &segment);
                const bool keyUnits = segment && (segment->flags & GST_SEGMENT_FLAG_TRICKMODE_KEY_UNITS);
                state.active = keyUnits ? state.interval : 0;
            }
        }
        return GST_PAD_PROBE_OK;
    }
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    // Delta frames are never dropped; only key frames are thinned.
    if (!buffer || GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT))
        return GST_PAD_PROBE_OK;
    const GstClockTime pts
        = GST_BUFFER_PTS_IS_VALID(buffer) ? GST_BUFFER_PTS(buffer) : GST_BUFFER_DTS(buffer);
    std::lock_guard lock(state.mutex);
    if (state.active == 0 || !GST_CLOCK_TIME_IS_VALID(pts))
        return GST_PAD_PROBE_OK;
    if (GST_CLOCK_TIME_IS_VALID(state.last)) {
        // Forward or backward: the distance either way.
        const GstClockTime distance = pts > state.last ? pts - state.last : state.last - pts;
        // Interval 10000000 (1 s, 1e9 ns), key frames at 0, 0.5 s and 1 s: 0 passes, 0.5 s is
        // dropped, and 1 s passes, since last stays at 0 while frames drop.
        if (distance < state.active) {
            ++state.dropped;
            return GST_PAD_PROBE_DROP;
        }
    }
    state.last = pts;
    return GST_PAD_PROBE_OK;
}

void DeleteStateRef(gpointer data)
{
    delete static_cast<std::shared_ptr<ThinnerState>*>(data);
}

} // namespace

KeyFrameThinner::KeyFrameThinner()
    : m_state(std::make_shared<ThinnerState>())
{
}

KeyFrameThinner::~KeyFrameThinner()
{
    Detach();
}

void KeyFrameThinner::Attach(GstPad* decoderSink)
{
    if (!decoderSink || decoderSink == m_pad)
        return;
    Detach();
    m_pad = GST_PAD(gst_object_ref(decoderSink));
    m_probe = gst_pad_add_probe(m_pad,
        static_cast<GstPadProbeType>(
            GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM | GST_PAD_PROBE_TYPE_EVENT_FLUSH),
        OnData, new std::shared_ptr<ThinnerState>(m_state), DeleteStateRef);
}

void KeyFrameThinner::Detach()
{
    if (!m_pad)
        return;
    if (m_probe)
        gst_pad_remove_probe(m_pad, m_probe);
    gst_object_unref(m_pad);
    m_pad = nullptr;
    m_probe = 0;
}

void KeyFrameThinner::SetInterval(LONGLONG interval)
{
    std::lock_guard lock(m_state->mutex);
    // 100-ns units become nanoseconds; zero or negative turns thinning off.
    m_state->interval = interval > 0 ? static_cast<GstClockTime>(interval) * gstutil::kHundredNs : 0;
}

long long KeyFrameThinner::Dropped() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->dropped;
}

} // namespace platform::media

#include "platform/media/KeyframeProbe.h"

#include "platform/media/FileSourceBuilder.h"
#include "platform/media/GstUtil.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace platform::media
{

namespace
{

// Frames read at most while looking for the second key frame: a group of pictures longer than
// this counts as unknown.
constexpr int kMaxFrames = 600;

struct ProbeState {
    std::mutex mutex;
    std::condition_variable done;
    GstClockTime first = GST_CLOCK_TIME_NONE;
    LONGLONG interval = 0;
    int frames = 0;
    bool finished = false;
    GstElement* pipeline = nullptr; // not owned
};

void Finish(ProbeState& state)
{
    state.finished = true;
    state.done.notify_all();
}

GstPadProbeReturn OnVideoBuffer(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    auto& state = **static_cast<std::shared_ptr<ProbeState>*>(data);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    std::lock_guard lock(state.mutex);
    if (state.finished)
        return GST_PAD_PROBE_DROP;
    ++state.frames;
    const GstClockTime pts
        = GST_BUFFER_PTS_IS_VALID(buffer) ? GST_BUFFER_PTS(buffer) : GST_BUFFER_DTS(buffer);
    if (!GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT) && GST_CLOCK_TIME_IS_VALID(pts)) {
        if (!GST_CLOCK_TIME_IS_VALID(state.first)) {
            state.first = pts;
        } else if (pts > state.first) {
            state.interval = static_cast<LONGLONG>((pts - state.first) / gstutil::kHundredNs);
            Finish(state);
        }
    }
    if (state.frames >= kMaxFrames)
        Finish(state);
    return GST_PAD_PROBE_DROP;
}

// The end of the file or an error ends the search with what was found.
GstBusSyncReply OnBusMessage(GstBus*, GstMessage* message, gpointer data)
{
    auto& state = **static_cast<std::shared_ptr<ProbeState>*>(data);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS || GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        std::lock_guard lock(state.mutex);
        Finish(state);
    }
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void DeleteStateRef(gpointer data)
{
    delete static_cast<std::shared_ptr<ProbeState>*>(data);
}

// Every stream is drained; the video stream is counted on the way.
bool WatchVideoPad(const std::shared_ptr<ProbeState>& state, GstPad* pad)
{
    // Parsed pictures: video/x-h264 and the like, or image/jpeg in an MJPEG stream.
    if (gstutil::PadCapsStartWith(pad, "video/") || gstutil::PadCapsStartWith(pad, "image/"))
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, OnVideoBuffer,
            new std::shared_ptr<ProbeState>(state), DeleteStateRef);
    return false;
}

} // namespace

LONGLONG KeyframeProbe::Measure(const QString& path, int timeoutMs)
{
    gstutil::EnsureInitialised();
    GstElement* pipeline = gst_pipeline_new(nullptr);
    if (!pipeline)
        return 0;
    auto state = std::make_shared<ProbeState>();
    state->pipeline = pipeline;
    GstBus* bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, OnBusMessage, new std::shared_ptr<ProbeState>(state), DeleteStateRef);
    gst_object_unref(bus);
    FileSourceOptions source;
    source.chain = FileSourceOptions::Chain::Parse; // read, not decoded
    source.onPad = [state](GstPad* pad) { return WatchVideoPad(state, pad); };
    LONGLONG interval = 0;
    if (FileSourceBuilder::Build(pipeline, path, std::move(source))
        && gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE) {
        std::unique_lock lock(state->mutex);
        state->done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return state->finished; });
        state->finished = true; // whatever still arrives is dropped
        interval = state->interval;
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return interval;
}

} // namespace platform::media

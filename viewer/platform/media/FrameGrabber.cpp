#include "platform/media/FrameGrabber.h"

#include "platform/media/FileSourceBuilder.h"
#include "platform/media/GstUtil.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace platform::media
{

namespace
{

// What the decoder's streaming threads and the calling thread share during one grab.
struct GrabState {
    GstElement* pipeline = nullptr;
    GstElement* videoChain = nullptr; // linked to the first video pad; other pads are drained
    std::atomic<bool> videoLinked { false };
};

bool TakeVideoPad(GrabState* state, GstPad* pad)
{
    bool expected = false;
    if (!gstutil::PadCapsStartWith(pad, "video/")
        || !state->videoLinked.compare_exchange_strong(expected, true))
        return false;
    gst_bin_add(GST_BIN(state->pipeline), state->videoChain);
    GstPad* sinkPad = gst_element_get_static_pad(state->videoChain, "sink");
    const bool linked = gst_pad_link(pad, sinkPad) == GST_PAD_LINK_OK;
    gst_object_unref(sinkPad);
    gst_element_sync_state_with_parent(state->videoChain);
    if (!linked)
        GST_ELEMENT_ERROR(state->pipeline, STREAM, FAILED, ("video pad does not link"), (nullptr));
    return true;
}

QImage CopyFrame(GstSample* sample)
{
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstVideoInfo info;
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps))
        return {};
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ))
        return {};
    const int width = GST_VIDEO_FRAME_WIDTH(&frame);
    const int height = GST_VIDEO_FRAME_HEIGHT(&frame);
    const auto* bits = static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    // Deep copy: the buffer goes back to the decoder when the sample is released.
    QImage image = QImage(bits, width, height, stride, QImage::Format_RGB888).copy();
    gst_video_frame_unmap(&frame);
    return image;
}

GstElement* MakeVideoChain(QSize size)
{
    GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
    GstElement* scale = gst_element_factory_make("videoscale", nullptr);
    GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
    GstElement* sink = gst_element_factory_make("appsink", "grab");
    if (!convert || !scale || !filter || !sink) {
        for (GstElement* e : { convert, scale, filter, sink }) {
            if (e)
                gst_object_unref(e);
        }
        return nullptr;
    }
    // Stretched to the exact size, as a thumbnail cell wants it, whatever the picture's aspect.
    g_object_set(scale, "add-borders", FALSE, nullptr);
    GstCaps* caps = size.isEmpty()
        ? gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGB", nullptr)
        : gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGB", "width", G_TYPE_INT,
            size.width(), "height", G_TYPE_INT, size.height(), nullptr);
    g_object_set(filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    g_object_set(sink, "sync", FALSE, "max-buffers", 1, "drop", TRUE, "enable-last-sample", FALSE, nullptr);
    return gstutil::MakeSinkBin(nullptr, { convert, scale, filter, sink });
}

// How long one wait of a grab that can be stopped lasts before it looks at its stop again.
constexpr std::chrono::milliseconds kStopStep { 50 };

bool Stopped(const FrameGrabOptions& options)
{
    return (options.stop && options.stop->load()) || (options.interrupted && options.interrupted());
}

// A wait of at most `left`, in steps when the grab can be stopped.
GstClockTime WaitStep(const FrameGrabOptions& options, std::chrono::nanoseconds left)
{
    if (options.stop || options.interrupted)
        left = std::min<std::chrono::nanoseconds>(left, kStopStep);
    return static_cast<GstClockTime>(left.count());
}

} // namespace

QImage GrabFirstFrame(const QString& path, const FrameGrabOptions& options, FrameGrabStatus* status)
{
    if (options.size.isEmpty()) {
        if (status)
            *status = FrameGrabStatus::NoPicture;
        return {};
    }
    return GrabFrameAt(path, -1, options, status);
}

QImage GrabFrameAt(
    const QString& path, long long time, const FrameGrabOptions& options, FrameGrabStatus* status)
{
    FrameGrabStatus ignored;
    if (!status)
        status = &ignored;
    *status = FrameGrabStatus::NoPicture;
    if (path.isEmpty() || !QFile::exists(path))
        return {};
    gstutil::EnsureInitialised();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.timeoutMs);

    GrabState state;
    state.pipeline = gst_pipeline_new(nullptr);
    state.videoChain = MakeVideoChain(options.size);
    if (!state.pipeline || !state.videoChain) {
        for (GstElement* e : { state.pipeline, state.videoChain }) {
            if (e)
                gst_object_unref(e);
        }
        return {};
    }
    gst_object_ref_sink(state.videoChain); // ours until the video pad takes it into the pipeline
    FileSourceOptions source;
    // Several grabs run side by side; a decoder that takes every core for a 32 x 32 picture
    // only makes them fight.
    source.decoderThreads = options.decoderThreads;
    source.onPad = [&state](GstPad* pad) { return TakeVideoPad(&state, pad); };
    if (!FileSourceBuilder::Build(state.pipeline, path, std::move(source))) {
        gst_object_unref(state.pipeline);
        gst_object_unref(state.videoChain);
        return {};
    }

    QImage image;
    bool timedOut = false;
    GstBus* bus = gst_element_get_bus(state.pipeline);
    if (gst_element_set_state(state.pipeline, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE) {
        // Paused means prerolled: the video sink holds the first frame.
        bool done = false;
        while (!done) {
            if (Stopped(options))
                break;
            const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                timedOut = true;
                break;
            }
            GstMessage* msg = gst_bus_timed_pop_filtered(bus, WaitStep(options, left),
                static_cast<GstMessageType>(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR));
            if (!msg)
                continue;
            if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ASYNC_DONE && state.videoLinked && time >= 0) {
                // Prerolled on the first frame: now the one asked for. A milliseconds past its
                // start is inside the frame whatever the rounding of its time stamp.
                const gint64 at = time * 100 + GST_MSECOND;
                time = -1;
                gst_message_unref(msg);
                if (!gst_element_seek_simple(state.pipeline, GST_FORMAT_TIME,
                        static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), at))
                    break;
                continue;
            }
            if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ASYNC_DONE && state.videoLinked) {
                GstElement* sink = gst_bin_get_by_name(GST_BIN(state.videoChain), "grab");
                // After a flushing seek the pipeline may tell it is done a moment before the
                // sink holds its new preroll frame: wait for it within what is left of the time.
                for (;;) {
                    const auto rest = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        deadline - std::chrono::steady_clock::now());
                    GstSample* sample = gst_app_sink_try_pull_preroll(
                        GST_APP_SINK(sink), rest.count() > 0 ? WaitStep(options, rest) : 0);
                    if (sample) {
                        image = CopyFrame(sample);
                        gst_sample_unref(sample);
                    }
                    if (sample || rest.count() <= 0 || Stopped(options))
                        break;
                }
                gst_object_unref(sink);
            }
            done = true;
            gst_message_unref(msg);
        }
    }
    gst_element_set_state(state.pipeline, GST_STATE_NULL);
    gst_object_unref(bus);
    gst_object_unref(state.pipeline);
    gst_object_unref(state.videoChain);
    if (!image.isNull() && !options.size.isEmpty() && image.size() != options.size)
        image = QImage();
    *status = !image.isNull() ? FrameGrabStatus::Ok
        : timedOut            ? FrameGrabStatus::TimedOut
                              : FrameGrabStatus::NoPicture;
    return image;
}

} // namespace platform::media

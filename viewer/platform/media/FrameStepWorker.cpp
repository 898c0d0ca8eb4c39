#include "platform/media/FrameStepWorker.h"

#include "platform/media/FileSourceBuilder.h"
#include "platform/media/GstUtil.h"
#include "platform/media/MediaTypes.h"
#include "platform/media/WorkerThreads.h"

#include <gst/app/gstappsink.h>
#include <gst/video/gstvideodecoder.h>
#include <gst/video/video.h>

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace platform::media
{

// One reference to a decoded sample; move-only.
class SampleRef
{
public:
    SampleRef() = default;
    explicit SampleRef(GstSample* sample)
        : m_sample(sample ? gst_sample_ref(sample) : nullptr)
    {
    }
    SampleRef(const SampleRef&) = delete;
    SampleRef& operator=(const SampleRef&) = delete;
    SampleRef(SampleRef&& other) noexcept
        : m_sample(std::exchange(other.m_sample, nullptr))
    {
    }
    SampleRef& operator=(SampleRef&& other) noexcept
    {
        std::swap(m_sample, other.m_sample);
        return *this;
    }
    ~SampleRef()
    {
        if (m_sample)
            gst_sample_unref(m_sample);
    }
    // Another reference to the same sample (an atomic count, no work of GStreamer's).
    SampleRef Share() const { return SampleRef(m_sample); }
    // A sample of our own holding the picture and caps of sample: the appsink reuses the sample
    // object it hands out, and must not find it shared.
    static SampleRef PictureOf(GstSample* sample)
    {
        SampleRef ref;
        ref.m_sample
            = gst_sample_new(gst_sample_get_buffer(sample), gst_sample_get_caps(sample), nullptr, nullptr);
        return ref;
    }
    GstSample* Get() const { return m_sample; }
    explicit operator bool() const { return m_sample != nullptr; }

private:
    GstSample* m_sample = nullptr;
};

// A decoded frame ready to show, and the decoder's picture it was made from where the frame was
// made smaller than the video: a capture of the frame on show converts that at its own size.
struct CachedFrame {
    QImage image;
    SampleRef original;
};

// What the user-interface side and the worker thread share. Every member is guarded by the mutex;
// neither side calls into GStreamer while it holds it (frames leaving the cache are let go after
// the lock, where the last reference to a decoder's picture may go back to the decoder).
struct StepWorkerShared {
    std::mutex mutex;
    std::condition_variable wake;

    // Set by the user-interface side.
    bool closing = false;
    LONGLONG target = -1;
    double rate = 0;
    unsigned long long planVersion = 0;
    QSize frameSize;
    // The test hook has a lock of its own, held while it runs: Close waits for a hook call under
    // way (only tests set one), never for the pipeline.
    std::mutex hookMutex;
    std::function<void(LONGLONG)> hook;

    // Set by the worker.
    FrameStepWorker::Options options;
    LONGLONG frameTime = 0;
    std::map<LONGLONG, CachedFrame> cache;
    // The frame last handed out by Take, kept after it left the cache: the frame on show.
    LONGLONG shownFrame = -1;
    CachedFrame shown;
    // Frames the stream went past without giving them (missing from the file, or undecodable).
    std::set<LONGLONG> unavailable;
    bool failed = false;
    HRESULT error = S_OK; // why it failed
    LONGLONG endFrame = -1; // the first frame past the end of the stream, once the end was reached
    std::set<LONGLONG> keyframes;
    int keyframeInterval = 0;
    qint64 frameBytes = 0;

    // The frames due from the plan, in the order they will be asked for (under the lock).
    std::vector<LONGLONG> Wanted() const;
    int SeekGap() const { return keyframeInterval > 0 ? keyframeInterval : kGuessedInterval; }
    void NoteKeyframe(LONGLONG frame);

    static constexpr int kGuessedInterval = 16;
};

std::vector<LONGLONG> StepWorkerShared::Wanted() const
{
    std::vector<LONGLONG> wanted;
    if (target < 0 || !(rate != 0) || !std::isfinite(rate))
        return wanted;
    int count = options.forwardAhead + 1;
    if (rate < 0) {
        // Backward: the group of pictures on show and the one before it.
        const int interval = SeekGap();
        const double step = std::max(1.0, std::floor(std::fabs(rate)));
        count = std::max(count, static_cast<int>(std::ceil(2.0 * interval / step)) + 1);
    }
    if (frameBytes > 0)
        count
            = static_cast<int>(std::min<qint64>(count, std::max<qint64>(2, options.cacheBytes / frameBytes)));
    LONGLONG f = target;
    for (int i = 0; i < count; ++i) {
        if (f < 0 || (endFrame >= 0 && f >= endFrame))
            break;
        wanted.push_back(f);
        // The next frame as the stepping rules count it: toward zero, and the start is a bound.
        const double x = static_cast<double>(f) + rate;
        if (x <= 0 || x >= 9.0e18)
            break;
        const LONGLONG next = static_cast<LONGLONG>(x);
        if (next <= 0 || next == f)
            break;
        f = next;
    }
    return wanted;
}

void StepWorkerShared::NoteKeyframe(LONGLONG frame)
{
    if (frame < 0 || !keyframes.insert(frame).second)
        return;
    // The most common distance between neighbouring keyframes seen so far.
    std::map<LONGLONG, int> gaps;
    LONGLONG previous = -1;
    for (LONGLONG k : keyframes) {
        if (previous >= 0)
            ++gaps[k - previous];
        previous = k;
    }
    int best = 0;
    LONGLONG interval = 0;
    for (const auto& [gap, n] : gaps) {
        if (n > best) {
            best = n;
            interval = gap;
        }
    }
    keyframeInterval = static_cast<int>(std::min<LONGLONG>(interval, 1 << 20));
}

namespace
{

constexpr LONGLONG kDefaultFrameTime = 333333;

LONGLONG FrameOfTime(LONGLONG time100ns, LONGLONG frameTime)
{
    if (time100ns < 0 || frameTime <= 0)
        return -1;
    return (time100ns + frameTime / 2) / frameTime;
}

// What the streaming threads of the pipeline tell the worker thread.
struct PipelineShared {
    std::shared_ptr<StepWorkerShared> worker;
    GstElement* pipeline = nullptr;
    GstElement* sink = nullptr;
    std::mutex mutex;
    bool videoLinked = false;
    bool noMorePads = false;
};

// Links the first decoded video stream to the worker's sink; any other stream is drained.
bool TakeVideoPad(PipelineShared* shared, GstPad* pad)
{
    if (!gstutil::PadCapsStartWith(pad, "video/x-raw"))
        return false;
    {
        std::lock_guard lock(shared->mutex);
        if (shared->videoLinked)
            return false;
        shared->videoLinked = true;
    }
    GstPad* sinkPad = gst_element_get_static_pad(shared->sink, "sink");
    if (gst_pad_link(pad, sinkPad) != GST_PAD_LINK_OK)
        GST_ELEMENT_ERROR(shared->pipeline, STREAM, FAILED, ("video does not link"), (nullptr));
    gst_object_unref(sinkPad);
    return true;
}

GstPadProbeReturn OnEncodedBuffer(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    auto* shared = static_cast<PipelineShared*>(data);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!buffer || GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT)
        || !GST_BUFFER_PTS_IS_VALID(buffer))
        return GST_PAD_PROBE_OK;
    StepWorkerShared& worker = *shared->worker;
    std::lock_guard lock(worker.mutex);
    if (worker.frameTime > 0)
        worker.NoteKeyframe(
            FrameOfTime(static_cast<LONGLONG>(GST_BUFFER_PTS(buffer) / 100), worker.frameTime));
    return GST_PAD_PROBE_OK;
}

// The keyframes the decoder is fed tell the distance between them.
void WatchKeyframes(PipelineShared* shared, GstElement* element)
{
    if (!GST_IS_VIDEO_DECODER(element))
        return;
    if (GstPad* pad = gst_element_get_static_pad(element, "sink")) {
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, OnEncodedBuffer, shared, nullptr);
        gst_object_unref(pad);
    }
}

// Converts decoded frames to 32-bit RGB at the size asked for.
class Converter
{
public:
    explicit Converter(guint threads = 1)
        : m_threads(threads)
    {
    }
    ~Converter() { Reset(); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // The size of the pictures last converted, before any scaling.
    QSize SourceSize() const { return m_source; }

    QImage Convert(GstSample* sample, QSize wanted)
    {
        GstCaps* caps = gst_sample_get_caps(sample);
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        GstVideoInfo in;
        if (!caps || !buffer || !gst_video_info_from_caps(&in, caps))
            return {};
        QSize size(GST_VIDEO_INFO_WIDTH(&in), GST_VIDEO_INFO_HEIGHT(&in));
        m_source = size;
        if (!wanted.isEmpty())
            size = size.boundedTo(wanted);
        if (!m_converter || !gst_video_info_is_equal(&in, &m_in) || size != m_size) {
            Reset();
            GstVideoInfo out;
            gst_video_info_set_format(&out, GST_VIDEO_FORMAT_BGRx, static_cast<guint>(size.width()),
                static_cast<guint>(size.height()));
            GST_VIDEO_INFO_FPS_N(&out) = GST_VIDEO_INFO_FPS_N(&in);
            GST_VIDEO_INFO_FPS_D(&out) = GST_VIDEO_INFO_FPS_D(&in);
            GST_VIDEO_INFO_PAR_N(&out) = GST_VIDEO_INFO_PAR_N(&in);
            GST_VIDEO_INFO_PAR_D(&out) = GST_VIDEO_INFO_PAR_D(&in);
            GstStructure* config = gst_structure_new("config", GST_VIDEO_CONVERTER_OPT_THREADS, G_TYPE_UINT,
                m_threads, GST_VIDEO_CONVERTER_OPT_RESAMPLER_METHOD, GST_TYPE_VIDEO_RESAMPLER_METHOD,
                GST_VIDEO_RESAMPLER_METHOD_LINEAR, GST_VIDEO_CONVERTER_OPT_DITHER_METHOD,
                GST_TYPE_VIDEO_DITHER_METHOD, GST_VIDEO_DITHER_NONE, nullptr);
            m_converter = gst_video_converter_new(&in, &out, config);
            if (!m_converter)
                return {};
            m_in = in;
            m_out = out;
            m_size = size;
        }
        QImage image(size, QImage::Format_RGB32);
        if (image.isNull()
            || image.bytesPerLine() != static_cast<qsizetype>(GST_VIDEO_INFO_PLANE_STRIDE(&m_out, 0)))
            return {};
        GstBuffer* target = gst_buffer_new_wrapped_full(GstMemoryFlags(0), image.bits(),
            static_cast<gsize>(image.sizeInBytes()), 0, static_cast<gsize>(image.sizeInBytes()), nullptr,
            nullptr);
        GstVideoFrame source;
        GstVideoFrame dest;
        bool ok = false;
        if (gst_video_frame_map(&source, &in, buffer, GST_MAP_READ)) {
            if (gst_video_frame_map(&dest, &m_out, target, GST_MAP_WRITE)) {
                gst_video_converter_frame(m_converter, &source, &dest);
                gst_video_frame_unmap(&dest);
                ok = true;
            }
            gst_video_frame_unmap(&source);
        }
        gst_buffer_unref(target);
        return ok ? image : QImage();
    }

private:
    void Reset()
    {
        if (m_converter)
            gst_video_converter_free(m_converter);
        m_converter = nullptr;
    }

    guint m_threads = 1;
    QSize m_source;
    GstVideoConverter* m_converter = nullptr;
    GstVideoInfo m_in {};
    GstVideoInfo m_out {};
    QSize m_size;
};

// The worker thread: builds the pipeline, then decodes what the plan wants until told to close.
class StepLoop
{
public:
    StepLoop(std::shared_ptr<StepWorkerShared> shared, QString path, const WorkerStop& stop)
        : m_worker(std::move(shared))
        , m_path(std::move(path))
        , m_stop(stop)
    {
        m_pipe.worker = m_worker;
    }

    void Run()
    {
        if (!Build()) {
            Fail(QFile::exists(m_path) ? E_FAIL : E_FILE_NOT_FOUND);
            TearDown();
            return;
        }
        if (gst_element_set_state(m_pipe.pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
            Fail(E_FAIL);
        else
            Loop();
        TearDown();
    }

private:
    bool Build()
    {
        if (m_path.isEmpty() || !QFile::exists(m_path))
            return false;
        gstutil::EnsureInitialised();
        m_pipe.pipeline = gst_pipeline_new(nullptr);
        m_pipe.sink = gst_element_factory_make("appsink", nullptr);
        if (!m_pipe.pipeline || !m_pipe.sink) {
            if (m_pipe.sink)
                gst_object_unref(m_pipe.sink);
            m_pipe.sink = nullptr;
            return false;
        }
        GstCaps* caps = gst_caps_new_empty_simple("video/x-raw");
        g_object_set(m_pipe.sink, "caps", caps, "sync", FALSE, "max-buffers", 2u, "drop", FALSE,
            "enable-last-sample", FALSE, "wait-on-eos", FALSE, nullptr);
        gst_caps_unref(caps);
        gst_bin_add(GST_BIN(m_pipe.pipeline), m_pipe.sink);
        FileSourceOptions source;
        // One decoding thread: the worker runs beside the player and the rest of the program.
        source.decoderThreads = 1;
        // Sound is never decoded: its stream is exposed as stored and thrown away.
        source.decodeSound = false;
        source.onPad = [pipe = &m_pipe](GstPad* pad) { return TakeVideoPad(pipe, pad); };
        source.onNoMorePads = [pipe = &m_pipe] {
            std::lock_guard lock(pipe->mutex);
            pipe->noMorePads = true;
        };
        source.onElement = [pipe = &m_pipe](GstElement* element) { WatchKeyframes(pipe, element); };
        if (!FileSourceBuilder::Build(m_pipe.pipeline, m_path, std::move(source)))
            return false;
        m_bus = gst_element_get_bus(m_pipe.pipeline);
        return true;
    }

    void DropRaw(const std::vector<LONGLONG>* keep)
    {
        for (auto it = m_raw.begin(); it != m_raw.end();) {
            if (keep && std::find(keep->begin(), keep->end(), it->first) != keep->end()) {
                ++it;
                continue;
            }
            gst_sample_unref(it->second);
            it = m_raw.erase(it);
        }
    }

    void TearDown()
    {
        DropRaw(nullptr);
        if (m_pipe.pipeline) {
            gst_element_set_state(m_pipe.pipeline, GST_STATE_NULL);
            gst_object_unref(m_pipe.pipeline);
            m_pipe.pipeline = nullptr;
        }
        if (m_bus)
            gst_object_unref(m_bus);
        m_bus = nullptr;
    }

    void Fail(HRESULT why)
    {
        std::map<LONGLONG, CachedFrame> dropped;
        {
            std::lock_guard lock(m_worker->mutex);
            m_worker->failed = true;
            m_worker->error = why;
            dropped.swap(m_worker->cache);
        }
        m_worker->wake.notify_all();
    }

    // An error on the bus (E_FAIL), or a file that turned out to hold no video
    // (VFW_E_CANNOT_RENDER); S_OK otherwise.
    HRESULT Broken()
    {
        // Every message is taken off the bus, so that none piles up while the worker runs.
        bool error = false;
        while (GstMessage* msg = gst_bus_pop(m_bus)) {
            error = error || GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR;
            gst_message_unref(msg);
        }
        if (error)
            return E_FAIL;
        std::lock_guard lock(m_pipe.mutex);
        return m_pipe.noMorePads && !m_pipe.videoLinked ? VFW_E_CANNOT_RENDER : S_OK;
    }

    bool Closing()
    {
        if (m_stop.Requested())
            return true;
        std::lock_guard lock(m_worker->mutex);
        return m_worker->closing;
    }

    void Seek(LONGLONG frame, LONGLONG frameTime)
    {
        const gint64 at = (frame * frameTime + frameTime / 2) * 100;
        const auto flags = static_cast<GstSeekFlags>(
            GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT | GST_SEEK_FLAG_SNAP_BEFORE);
        if (!gst_element_seek(m_pipe.pipeline, 1.0, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, at,
                GST_SEEK_TYPE_NONE, static_cast<gint64>(GST_CLOCK_TIME_NONE))) {
            Fail(E_FAIL);
            return;
        }
        m_seekedTo = frame;
        m_pos = -1;
        m_atEnd = false;
    }

    LONGLONG IndexOf(GstSample* sample, LONGLONG frameTime)
    {
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        if (!buffer || !GST_BUFFER_PTS_IS_VALID(buffer))
            return -1;
        guint64 t = GST_BUFFER_PTS(buffer);
        const GstSegment* segment = gst_sample_get_segment(sample);
        guint64 stream = 0;
        if (segment && gst_segment_to_stream_time_full(segment, GST_FORMAT_TIME, t, &stream) > 0)
            t = stream;
        return FrameOfTime(static_cast<LONGLONG>(t / 100), frameTime);
    }

    LONGLONG FrameTimeOf(GstSample* sample)
    {
        const LONGLONG frameTime = gstutil::FrameTimeOfCaps(gst_sample_get_caps(sample));
        return frameTime > 0 ? frameTime : kDefaultFrameTime;
    }

    void Loop()
    {
        const auto openDeadline
            = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_worker->options.openTimeoutMs);
        bool started = false;
        for (;;) {
            if (const HRESULT broken = Broken(); FAILED(broken)) {
                Fail(broken);
                return;
            }
            // What is missing: the first frame due that is not cached.
            LONGLONG missing = -1;
            LONGLONG frameTime = 0;
            int gap = 0;
            std::vector<LONGLONG> wanted;
            std::vector<CachedFrame> dropped;
            {
                std::unique_lock lock(m_worker->mutex);
                // The owner's stop (the program's end) is heard here too, within one wait.
                if (m_worker->closing || m_worker->failed || m_stop.Requested())
                    return;
                wanted = m_worker->Wanted();
                // Frames no longer due leave the cache here; they are freed after the lock.
                for (auto it = m_worker->cache.begin(); it != m_worker->cache.end();) {
                    if (std::find(wanted.begin(), wanted.end(), it->first) == wanted.end()) {
                        dropped.push_back(std::move(it->second));
                        it = m_worker->cache.erase(it);
                    } else {
                        ++it;
                    }
                }
                for (LONGLONG f : wanted) {
                    if (!m_worker->cache.count(f) && !m_worker->unavailable.count(f)) {
                        missing = f;
                        break;
                    }
                }
                frameTime = m_worker->frameTime;
                gap = m_worker->SeekGap();
                if (started && missing < 0) {
                    // Nothing to do until the plan moves (the pipeline waits at the full sink).
                    const auto version = m_worker->planVersion;
                    m_worker->wake.wait_for(lock, std::chrono::milliseconds(100),
                        [&] { return m_worker->closing || m_worker->planVersion != version; });
                    continue;
                }
            }
            if (!m_raw.empty()) {
                DropRaw(&wanted);
                if (const auto it = m_raw.find(missing); it != m_raw.end()) {
                    GstSample* raw = it->second;
                    m_raw.erase(it);
                    Store(raw, missing);
                    gst_sample_unref(raw);
                    continue;
                }
            }
            if (started && missing >= 0) {
                // Decoding on from here reaches the frame sooner than a seek to its keyframe? Up to
                // the frame the last seek aimed at, it is on its way whatever the distance: the seek
                // landed on the key frame before that frame (seeking again would only land there
                // again, while the groups of pictures are longer than the gap guessed so far).
                const LONGLONG from = m_pos >= 0 ? m_pos : m_seekedTo;
                const bool onTheWay = !m_atEnd && from >= 0 && missing >= from
                    && (missing - from <= gap || missing <= m_seekedTo);
                if (!onTheWay && missing == m_seekedTo && (m_atEnd || m_pos > missing)) {
                    // Sought for and gone past without it: it is not to be had.
                    {
                        std::lock_guard lock(m_worker->mutex);
                        m_worker->unavailable.insert(missing);
                    }
                    m_worker->wake.notify_all();
                    continue;
                }
                if (!onTheWay) {
                    Seek(missing, frameTime);
                    continue;
                }
            }
            GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(m_pipe.sink), 20 * GST_MSECOND);
            if (!sample) {
                if (gst_app_sink_is_eos(GST_APP_SINK(m_pipe.sink))) {
                    if (!started) {
                        // The video ended before its first frame: there is nothing to step.
                        Fail(E_FAIL);
                        return;
                    }
                    OnEnd();
                } else if (!started && std::chrono::steady_clock::now() > openDeadline) {
                    Fail(VFW_E_TIMEOUT);
                    return;
                }
                continue;
            }
            if (!started) {
                started = true;
                std::lock_guard lock(m_worker->mutex);
                if (m_worker->frameTime <= 0)
                    m_worker->frameTime = FrameTimeOf(sample);
                frameTime = m_worker->frameTime;
                m_seekedTo = 0;
            }
            Keep(sample, frameTime);
            gst_sample_unref(sample);
        }
    }

    void OnEnd()
    {
        if (m_atEnd)
            return;
        m_atEnd = true;
        {
            std::lock_guard lock(m_worker->mutex);
            // Every frame from the one after the last decoded is past the end.
            const LONGLONG end = m_pos >= 0 ? m_pos : m_seekedTo;
            if (end >= 0 && (m_worker->endFrame < 0 || end < m_worker->endFrame))
                m_worker->endFrame = end;
        }
        m_worker->wake.notify_all();
    }

    void Keep(GstSample* sample, LONGLONG frameTime)
    {
        const LONGLONG index = IndexOf(sample, frameTime);
        if (index < 0)
            return;
        m_pos = index + 1;
        bool defer = false;
        {
            std::lock_guard lock(m_worker->mutex);
            const auto wanted = m_worker->Wanted();
            if (std::find(wanted.begin(), wanted.end(), index) == wanted.end()
                || m_worker->cache.count(index))
                return;
            // Backward, the frames of a group arrive before the one due, which is the last: they
            // wait decoded, and are converted once it is shown, the nearest first.
            defer = m_worker->rate < 0 && index < m_seekedTo;
        }
        if (defer) {
            GstBuffer* copy = gst_buffer_copy_deep(gst_sample_get_buffer(sample));
            GstSample* raw
                = gst_sample_new(copy, gst_sample_get_caps(sample), gst_sample_get_segment(sample), nullptr);
            gst_buffer_unref(copy);
            if (const auto it = m_raw.find(index); it != m_raw.end())
                gst_sample_unref(it->second);
            m_raw[index] = raw;
            return;
        }
        Store(sample, index);
    }

    // Converts a wanted frame and puts it in the cache, with the decoder's picture when the frame
    // was made smaller.
    void Store(GstSample* sample, LONGLONG index)
    {
        QSize size;
        {
            std::lock_guard lock(m_worker->mutex);
            size = m_worker->frameSize;
        }
        CachedFrame frame;
        frame.image = m_converter.Convert(sample, size);
        if (frame.image.isNull())
            return;
        qint64 bytes = frame.image.sizeInBytes();
        if (frame.image.size() != m_converter.SourceSize()) {
            frame.original = SampleRef::PictureOf(sample);
            if (GstBuffer* buffer = gst_sample_get_buffer(sample))
                bytes += static_cast<qint64>(gst_buffer_get_size(buffer));
        }
        {
            std::lock_guard lock(m_worker->hookMutex);
            if (m_worker->hook)
                m_worker->hook(index);
        }
        {
            std::lock_guard lock(m_worker->mutex);
            m_worker->frameBytes = bytes;
            const auto wanted = m_worker->Wanted();
            if (std::find(wanted.begin(), wanted.end(), index) != wanted.end())
                std::swap(m_worker->cache[index], frame);
        }
        m_worker->wake.notify_all();
    }

    std::shared_ptr<StepWorkerShared> m_worker;
    QString m_path;
    const WorkerStop& m_stop;
    PipelineShared m_pipe;
    GstBus* m_bus = nullptr;
    Converter m_converter;
    std::map<LONGLONG, GstSample*> m_raw; // decoded frames of a backward group, not converted yet
    LONGLONG m_pos = -1; // the frame after the last one pulled; -1 right after a seek
    LONGLONG m_seekedTo = 0; // the frame the last seek aimed at (the stream starts at frame 0)
    bool m_atEnd = false;
};

} // namespace

FrameStepWorker::FrameStepWorker() = default;

FrameStepWorker::~FrameStepWorker()
{
    Close();
}

void FrameStepWorker::Open(const QString& path, LONGLONG frameTime, const Options& options)
{
    Close();
    m_path = path;
    m_shared = std::make_shared<StepWorkerShared>();
    m_shared->options = options;
    m_shared->frameSize = options.frameSize;
    m_shared->frameTime = frameTime > 0 ? frameTime : 0;
    const bool started = WorkerThreads::Instance().Start(
        [shared = m_shared, path](const WorkerStop& stop) { StepLoop(shared, path, stop).Run(); });
    if (!started) {
        // The program is ending: nothing will be decoded.
        std::lock_guard lock(m_shared->mutex);
        m_shared->failed = true;
        m_shared->error = E_ABORT;
    }
}

void FrameStepWorker::Close()
{
    if (m_shared) {
        {
            std::lock_guard lock(m_shared->mutex);
            m_shared->closing = true;
        }
        m_shared->wake.notify_all();
        // The worker winds its pipeline down on its own (the worker owner joins it); only a test
        // hook must not be called any more once Close has returned.
        std::lock_guard lock(m_shared->hookMutex);
        m_shared->hook = nullptr;
    }
    m_shared.reset();
    m_path.clear();
}

void FrameStepWorker::Aim(LONGLONG target, double rate)
{
    if (!m_shared)
        return;
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->target == target && m_shared->rate == rate)
            return;
        m_shared->target = target;
        m_shared->rate = rate;
        ++m_shared->planVersion;
        // The worker drops the frames no longer due: freeing them is no work for this thread.
    }
    m_shared->wake.notify_all();
}

FrameStepWorker::TakeStatus FrameStepWorker::Take(LONGLONG frame, QImage* image)
{
    if (!m_shared || frame < 0)
        return TakeStatus::Failed;
    CachedFrame previous; // let go after the lock
    std::lock_guard lock(m_shared->mutex);
    if (m_shared->failed || (m_shared->endFrame >= 0 && frame >= m_shared->endFrame)
        || m_shared->unavailable.count(frame))
        return TakeStatus::Failed;
    const auto it = m_shared->cache.find(frame);
    if (it == m_shared->cache.end())
        return TakeStatus::Pending;
    if (image)
        *image = it->second.image; // shares the pixels; nothing is copied under the lock
    if (m_shared->shownFrame != frame) {
        previous = std::move(m_shared->shown);
        m_shared->shown.image = it->second.image;
        m_shared->shown.original = it->second.original.Share();
        m_shared->shownFrame = frame;
    }
    return TakeStatus::Ready;
}

bool FrameStepWorker::TakeOriginal(LONGLONG frame, QImage* image)
{
    if (!m_shared || !image || frame < 0)
        return false;
    QImage shown;
    SampleRef original;
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->shownFrame != frame)
            return false;
        shown = m_shared->shown.image;
        original = m_shared->shown.original.Share();
    }
    if (!original) {
        // Handed out at the video's own size.
        *image = shown;
        return !shown.isNull();
    }
    // Once, at the video's size: a few threads make it quicker than the player's seek would be.
    Converter converter(4);
    QImage full = converter.Convert(original.Get(), QSize());
    if (full.isNull())
        return false;
    *image = std::move(full);
    return true;
}

HRESULT FrameStepWorker::Error() const
{
    if (!m_shared)
        return S_OK;
    std::lock_guard lock(m_shared->mutex);
    return m_shared->error;
}

int FrameStepWorker::KeyframeInterval() const
{
    if (!m_shared)
        return 0;
    std::lock_guard lock(m_shared->mutex);
    return m_shared->keyframeInterval;
}

void FrameStepWorker::SetFrameSize(QSize size)
{
    if (!m_shared)
        return;
    std::lock_guard lock(m_shared->mutex);
    m_shared->frameSize = size;
}

void FrameStepWorker::SetFrameHook(std::function<void(LONGLONG)> hook)
{
    if (!m_shared)
        return;
    std::lock_guard lock(m_shared->hookMutex);
    m_shared->hook = std::move(hook);
}

} // namespace platform::media

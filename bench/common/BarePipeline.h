#pragma once
// The reference the benchmarks measure the player against: the least a GStreamer program does to
// show a file's frames in an appsink (filesrc, decodebin, videoconvert to BGRx). The options set
// it up like what is measured: like the player (one converting thread per core, QoS, audio into a
// synchronised fakesink) or like a grid pane (one decoding and one converting thread, no sound).
// Seeks can be started on many pipelines first and waited for afterwards, so that they work in
// parallel.

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <atomic>
#include <mutex>
#include <string>

class BarePipeline
{
public:
    struct Options {
        // Threads of the converter; 0 is one per core.
        unsigned convertThreads = 0;
        bool qos = true;
        // Decoders limited to one thread.
        bool singleDecoderThread = false;
        // Audio decoded into a synchronised fakesink; without it the audio stream stays unlinked.
        bool audio = true;
        // The newest frame kept for LastSample (readers of the frame on show).
        bool keepLast = false;
    };
    static Options PlayerLike() { return {}; }
    static Options PaneLike() { return { 1u, false, true, false, false }; }

    explicit BarePipeline(const std::string& path, const Options& options = PlayerLike());
    ~BarePipeline();
    BarePipeline(const BarePipeline&) = delete;
    BarePipeline& operator=(const BarePipeline&) = delete;

    // To PAUSED and wait for the first frame.
    bool OpenToFirstFrame();
    // To PAUSED and wait up to timeout for the state change.
    bool Open(GstClockTime timeout = 20 * GST_SECOND);
    // Starts a flushing accurate seek to ns at rate (backward: ns is where playing starts).
    bool StartSeek(gint64 ns, double rate = 1.0);
    // Waits up to timeout until the frame of the last seek is prerolled.
    bool Wait(GstClockTime timeout = 20 * GST_SECOND);
    // Both of the above, with a wait of 10 s.
    bool SeekAndWait(gint64 ns, double rate = 1.0);
    bool PlayUntilEnd(int timeoutMs);
    long long FramesSeen() const { return m_frames.load(); }
    // The newest frame (BGRx) with keepLast, a reference of the caller's; null before the first.
    GstSample* LastSample();
    // Starts playing (to PLAYING) without waiting.
    void Play();

private:
    static void OnPadAdded(GstElement*, GstPad* pad, gpointer self);
    static void OnElementAdded(GstBin*, GstBin*, GstElement* element, gpointer);
    static GstFlowReturn OnSample(GstAppSink* sink, gpointer self);
    static GstFlowReturn OnPreroll(GstAppSink* sink, gpointer self);
    void Keep(GstSample* sample);
    Options m_options;
    GstElement* m_pipeline = nullptr;
    GstElement* m_convert = nullptr;
    std::atomic<long long> m_frames { 0 };
    std::mutex m_lastMutex;
    GstSample* m_last = nullptr;
};

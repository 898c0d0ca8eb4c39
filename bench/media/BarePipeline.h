#pragma once
// The reference: the least a GStreamer program does to show a file's frames in an appsink
// (filesrc, decodebin, videoconvert to BGRx on one thread per core as the player's, audio into a
// synchronised fakesink).

#include <gst/gst.h>

#include <atomic>
#include <string>

class BarePipeline
{
public:
    explicit BarePipeline(const std::string& path);
    ~BarePipeline();

    // To PAUSED and wait for the first frame.
    bool OpenToFirstFrame();
    // Flushing accurate seek to `ns` at `rate`, then wait until the frame is prerolled.
    bool SeekAndWait(gint64 ns, double rate = 1.0);
    bool PlayUntilEnd(int timeoutMs);
    long long FramesSeen() const { return m_frames.load(); }

private:
    static void OnPadAdded(GstElement*, GstPad* pad, gpointer self);
    GstElement* m_pipeline = nullptr;
    GstElement* m_convert = nullptr;
    std::atomic<long long> m_frames { 0 };
};

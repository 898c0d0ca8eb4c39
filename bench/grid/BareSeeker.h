#pragma once
// The reference for one grid step: the least a GStreamer program does to show one accurate frame
// of a file in an appsink, set up as lightly as a grid pane (one decoding thread, one converting
// thread, no sound). Seeks are started on every seeker first and waited for afterwards, so many
// seekers work in parallel.

#include <gst/gst.h>

#include <string>

class BareSeeker
{
public:
    explicit BareSeeker(const std::string& path);
    ~BareSeeker();
    BareSeeker(const BareSeeker&) = delete;
    BareSeeker& operator=(const BareSeeker&) = delete;

    // To PAUSED and wait for the first frame.
    bool Open();
    // Starts a flushing accurate seek to ns without waiting.
    bool StartSeek(gint64 ns);
    // Waits until the frame of the last seek is prerolled.
    bool Wait();

private:
    static void OnPadAdded(GstElement*, GstPad* pad, gpointer self);
    static void OnElementAdded(GstBin*, GstBin*, GstElement* element, gpointer);
    GstElement* m_pipeline = nullptr;
    GstElement* m_convert = nullptr;
};

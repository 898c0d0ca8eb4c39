#pragma once
// Takes one still picture out of a video file: the first frame of its default (first) video
// stream, scaled to a requested size. Used for the recordings list's thumbnails; safe to call
// from several worker threads at once (each call builds its own pipeline). Every wait is bounded,
// so a broken or endless file costs at most the time limit.

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>

namespace platform::media
{

struct FrameGrabOptions {
    QSize size { 32, 32 }; // the picture is stretched to exactly this size; empty: its own size
    int timeoutMs = 10000; // the whole grab, from opening the file to the picture
    int decoderThreads = 1; // per grab; callers run several grabs side by side
    // When set, the grab ends soon after it turns true, with no picture (its worker was asked to
    // stop: the program is ending).
    const std::atomic<bool>* stop = nullptr;
    // The same for a caller that no longer wants the picture (a list that shows other files now):
    // when set, asked as often as the stop is looked at, from the grabbing thread.
    std::function<bool()> interrupted;
};

enum class FrameGrabStatus {
    Ok,
    NoPicture, // the file cannot be opened or decoded, or has no video: trying again changes nothing
    TimedOut // nothing came within the time limit (a busy machine, a slow card): worth another try
};

// The first frame of path's default video stream as an RGB888 image of options.size, or a null
// image when the file cannot be opened, has no video, or nothing decodes within the time limit.
QImage GrabFirstFrame(
    const QString& path, const FrameGrabOptions& options = {}, FrameGrabStatus* status = nullptr);

// The frame of path's default video stream that is on show at stream time (100 ns), found by an
// accurate seek, otherwise as GrabFirstFrame. Used where a picture is kept smaller than the
// video (a grid pane) and its original is asked for.
QImage GrabFrameAt(const QString& path, long long time, const FrameGrabOptions& options = {},
    FrameGrabStatus* status = nullptr);

} // namespace platform::media

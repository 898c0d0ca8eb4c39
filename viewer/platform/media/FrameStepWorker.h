#pragma once
// Decodes the frames that a stepping view will show next, on a thread of its own, so that the
// user-interface thread never waits on a decoder.
//
// The worker owns a decoding pipeline of its own for one file (one decoding thread, frames taken
// from an appsink and converted to 32-bit RGB only when they are wanted). The view says where
// stepping stands and at which rate (Aim); the worker works out the frames due next and decodes
// them ahead:
//   - forward, sequentially, keeping every r-th frame in a small ring; where the next wanted
//     frame lies further than a keyframe interval ahead, it seeks to the keyframe before it;
//   - backward, a group of pictures at a time: from the keyframe before the frame wanted down to
//     that frame, keeping the wanted ones, then the group before it, while the view shows the
//     frames already cached.
// Take hands out a frame when it is there. Every call of the user-interface side only takes a
// short lock and returns; nothing there waits on the pipeline. The thread is one of the media
// layer's workers (WorkerThreads): Close (and the destructor) asks it to end and returns; the
// worker winds its pipeline down on its own, and that owner joins it.
//
// Frames are numbered like the player numbers them: frame n starts at n x frame time.

#include "platform/WinTypes.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

namespace platform::media
{

struct StepWorkerShared;

// How a stepping worker decodes.
struct FrameStepOptions {
    // Frames wider or taller than this are scaled down to it (the size they are shown at);
    // empty keeps the file's size.
    QSize frameSize;
    // How many wanted frames are decoded ahead of the one asked for, forward.
    int forwardAhead = 6;
    // The most the cached frames may take; backward the worker caches up to two groups of
    // pictures within it.
    qint64 cacheBytes = 160ll * 1024 * 1024;
    // The longest the pipeline may take to start before the file counts as broken.
    int openTimeoutMs = 10000;
};

class FrameStepWorker
{
public:
    enum class TakeStatus {
        Ready, // the image is the frame asked for
        Pending, // not decoded yet: ask again on a later tick
        Failed, // the frame cannot be had: the file is broken or gone, or the frame does not exist
    };

    using Options = FrameStepOptions;

    FrameStepWorker();
    ~FrameStepWorker();
    FrameStepWorker(const FrameStepWorker&) = delete;
    FrameStepWorker& operator=(const FrameStepWorker&) = delete;

    // Starts the thread for the file (any file open before is closed first). frameTime is the
    // duration of one frame in 100-ns units as the player has it; 0 takes the stream's frame rate.
    void Open(const QString& path, LONGLONG frameTime = 0, const Options& options = Options());
    // Stops the thread and joins it; the cache is dropped. Safe to call when nothing is open.
    void Close();
    bool IsOpen() const { return m_shared != nullptr; }
    QString Path() const { return m_path; }

    // Stepping stands at target and goes on at rate (the sign is the direction): the frames due
    // are target, then each previous one plus rate (toward zero, as the stepping rules count),
    // while they stay within 0 and the frame count. Frames no longer due are dropped.
    void Aim(LONGLONG target, double rate);
    // The frame when it is decoded; Failed once the file failed or the frame lies outside it.
    // The frame handed out stays at hand as the frame on show until another one is.
    TakeStatus Take(LONGLONG frame, QImage* image);
    // The frame on show (the one Take handed out last) at the video's own size, converted on the
    // calling thread from the decoder's picture the worker kept with it: a capture of what the
    // stepping view shows without a seek of its own. False when frame is not the one on show.
    bool TakeOriginal(LONGLONG frame, QImage* image);
    // S_OK while the worker works; once it failed, why: VFW_E_TIMEOUT when the file gave no frame
    // within the open time limit, otherwise the file's own failure (E_FILE_NOT_FOUND,
    // VFW_E_CANNOT_RENDER for a file without video, E_FAIL for an error while reading it or a
    // video that ends before its first frame).
    HRESULT Error() const;
    // The distance in frames between the keyframes seen so far (0 until two were seen).
    int KeyframeInterval() const;
    // The largest size of the frames handed out (applies to frames decoded from now on).
    void SetFrameSize(QSize size);

    // Test seam: called on the worker thread after each frame that it keeps was converted and
    // before it goes into the cache, with the frame number. The worker holds none of the locks
    // the other calls take meanwhile; Close waits for a call under way and no call follows it.
    void SetFrameHook(std::function<void(LONGLONG)> hook);

private:
    std::shared_ptr<StepWorkerShared> m_shared;
    QString m_path;
};

} // namespace platform::media

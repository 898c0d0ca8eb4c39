#pragma once
// CGraphPlayer: one filter graph for one recording file, drawn by the windowless video renderer
// into its owner's widget, with sound when the file's audio connects. Opens, reports duration,
// frame count and frame time, plays, pauses, stops, seeks by frame or media time (a seek by frame
// always leaves the graph paused), sets rate and volume, places and paints the video, and hands
// the graph's events to its owner through GraphEventCallback.
//
// Used from the user-interface thread only (a detached player, see DetachFromWindow, is opened by
// a worker that owns it until it hands it back); GStreamer's threads reach the owner only through
// the posted notification (platform::MessageEvent with the message id given to
// SetNotifyTarget). Times are in 100-ns units, positions are 64-bit frame indices.

#include "platform/media/BasicAudio.h"
#include "platform/media/BasicVideo.h"
#include "platform/media/Filter.h"
#include "platform/media/GraphBuilder.h"
#include "platform/media/MediaControl.h"
#include "platform/media/MediaEvent.h"
#include "platform/media/MediaSeeking.h"
#include "platform/media/WaitPolicy.h"
#include "platform/media/WindowlessControl.h"
#include "playback/GraphEventCallback.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

class QPainter;

// What the player last asked its graph for.
enum PlayerState : std::int32_t {
    PlayerRunning = 0,
    PlayerPaused = 1,
    PlayerStopped = 2, // a file is open, the graph is stopped
    PlayerClosed = 3, // no graph
};

class CGraphPlayer
{
public:
    // The frame time taken when the file gives none (one thirtieth of a second).
    static constexpr LONGLONG kDefaultFrameTime = 333333;

    explicit CGraphPlayer(QWidget* videoWindow);
    ~CGraphPlayer();
    CGraphPlayer(const CGraphPlayer&) = delete;
    CGraphPlayer& operator=(const CGraphPlayer&) = delete;

    // Where the next graph posts its event notifications (the views pass themselves and
    // WM_GRAPHNOTIFY). Returns 0.
    HRESULT SetNotifyTarget(QObject* window, UINT message);

    HRESULT OpenMedia(const QString& path);
    HRESULT BuildGraph();
    HRESULT ConnectSource(const std::shared_ptr<platform::media::Filter>& source);
    void ReleaseGraph();

    HRESULT Run();
    HRESULT Pause();
    HRESULT Stop();

    HRESULT SeekToFrame(LONGLONG frame);
    HRESULT SeekToTime(LONGLONG time);
    HRESULT GetCurrentFrame(LONGLONG* frame);
    HRESULT GetMediaTime(LONGLONG* time);
    HRESULT SetRate(double rate);

    HRESULT SetVolume(LONG volume);
    HRESULT ApplyVolume();

    // With a rectangle: shrinks it in place when the border inset is set and makes it the video
    // rectangle; without: the video window's area, shrunk the same way. E_ACCESSDENIED without
    // video.
    HRESULT PlaceVideo(QRect* rect);
    HRESULT PaintVideo(QPainter* painter);
    HRESULT NotifyDisplayChange();

    HRESULT DrainEvents(GraphEventCallback* callback);

    // Not a reference of the caller's: valid until the graph is released. Images are captured
    // with WindowlessControl::GetCurrentImage.
    platform::media::WindowlessControl* GetWindowlessControl() const { return m_windowless.get(); }
    BOOL HasWindowlessControl() const { return m_windowless ? TRUE : FALSE; }
    PlayerState GetState() const { return m_state; }
    DWORD GetSeekingCaps() const { return m_seekingCaps; }
    LONGLONG GetDuration() const { return m_duration; }
    LONGLONG GetFrameCount() const { return m_frameCount; }
    LONGLONG GetFrameTime() const { return m_frameTime; }
    void SetBorderInset(BOOL inset) { m_borderInset = inset; }

    // Beyond the graph player's classic surface:
    BOOL HasAudio() const { return m_hasAudio; }
    LONG GetVolume() const { return m_volume; }
    BOOL GetBorderInset() const { return m_borderInset; }
    // Waits at most timeoutMs until the graph has reached the state last asked for (after a
    // pause or a seek: until the frame is on show). S_OK, VFW_S_STATE_INTERMEDIATE, or a failure;
    // E_UNEXPECTED without a graph.
    HRESULT WaitUntilSettled(DWORD timeoutMs);
    // Compact decoding for the graphs opened from now on: one decoder and one converter thread,
    // no decoding ahead when stepping backwards, and no sound (the audio stream is left
    // unrendered). Grid panes set it so that many 1080p players stay small and silent.
    void SetCompactDecoding(bool compact) { m_compactDecoding = compact; }
    // Lets the graph go (no decoding threads, no sound, no frames held) while the owner shows
    // something else, keeping what the owner reads: the state, the frame facts and the position.
    // Operations that need the graph fail with VFW_E_WRONG_STATE meanwhile. Resume opens the same
    // file again and puts it back at the position and in the state it had. S_FALSE when there is
    // nothing to do; VFW_E_WRONG_STATE to suspend a closed player; a failed reopen leaves the
    // player closed and is returned.
    HRESULT Suspend();
    HRESULT Resume();
    BOOL IsSuspended() const { return m_suspended ? TRUE : FALSE; }
    // While suspended, the position kept (and reported) becomes frame; VFW_E_WRONG_STATE when
    // not suspended.
    HRESULT MoveSuspended(LONGLONG frame);

    // Graphs released from now on wind down on the teardown owner's thread without anyone
    // waiting for their pipelines, and the heap is trimmed once things are quiet (grid panes:
    // many go at once while the next layout comes up).
    void SetTearDownInBackground(bool background) { m_tearDownInBackground = background; }
    // How the graph waits on its pipeline while a file opens; applies to the graph open now and to
    // those opened later.
    void SetWaitPolicy(platform::media::WaitPolicy policy);
    // A player that opens on a worker (a grid pane's) must not touch a widget there, and what it
    // builds must go on the user-interface thread, where its renderer's and graph's notifications
    // run. Detached, it has no window and posts no notifications, places its video in `area`, and
    // keeps a graph it lets go (a failed open) instead of destroying it. AttachToWindow, on the
    // user-interface thread, gives it the window it draws into and the object it notifies, and
    // lets go there what it kept.
    void DetachFromWindow(QRect area);
    void AttachToWindow(QWidget* videoWindow, QObject* notifyWindow, UINT message);

private:
    QRect InsetRect(const QRect& rect) const;
    HRESULT ReadFrameFacts();
    // Remembers the position a seek asked for while the graph stands still.
    void HoldSeekTime(HRESULT seekResult, LONGLONG time);

    PlayerState m_state = PlayerClosed;
    QPointer<QWidget> m_videoWindow;
    QPointer<QObject> m_notifyWindow;
    UINT m_notifyMessage = 0;
    DWORD m_seekingCaps = 0;
    BOOL m_hasAudio = FALSE;
    LONG m_volume = 0;
    BOOL m_borderInset = FALSE;
    LONGLONG m_duration = 0;
    LONGLONG m_frameCount = 0;
    LONGLONG m_frameTime = 0;
    // The time the last seek asked for while the graph stands still; -1 once it runs (or none).
    LONGLONG m_heldTime = -1;
    bool m_compactDecoding = false;
    QString m_path; // of the last successful open
    bool m_suspended = false;
    LONGLONG m_suspendedTime = 0;
    bool m_tearDownInBackground = false;
    platform::media::WaitPolicy m_waitPolicy;
    bool m_detached = false;
    QRect m_detachedArea;
    std::vector<std::shared_ptr<void>> m_kept; // graphs let go while detached

    std::shared_ptr<platform::media::GraphBuilder> m_graphBuilder;
    std::shared_ptr<platform::media::MediaControl> m_mediaControl;
    std::shared_ptr<platform::media::MediaEvent> m_mediaEvent;
    std::shared_ptr<platform::media::MediaSeeking> m_mediaSeeking;
    std::shared_ptr<platform::media::BasicAudio> m_basicAudio;
    std::shared_ptr<platform::media::BasicVideo> m_basicVideo;
    std::shared_ptr<platform::media::WindowlessControl> m_windowless;
};

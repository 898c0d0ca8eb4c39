#pragma once
// The video view: shows the current recording with its own CGraphPlayer, plays it forward or in
// reverse at 1x to 32x (natively where the graph can, otherwise one still frame per tick of the
// frame timer), keeps the document's shared position up to date, follows that position when
// another view moves it, goes on with the next or previous recording when continuous play is on,
// captures the current frame, and shows a placeholder picture when nothing is open.
//
// It is also the container of the grid of panes (CMultiPlayView, which derives from this class and
// inherits its timer, graph notification, keys and menu).
//
// The rules behind it have no widget and no player: FrameStepper (which frame a step shows, when
// stepping gives up), GridPlan (where panes start and step) and RecordingEnd (what happens at the
// end of a recording). The view itself is spread over:
//   MediaPlayView.cpp          opening, transport, stepping, end of recording, position, events
//   MediaPlayViewGrid.cpp      layout changes and the loops over the grid's panes
//   MediaPlayViewCommands.cpp  capture, context menu, mouse and keys
//   MediaPlayViewPaint.cpp     painting, moves, resizes and screen changes
//   MediaPlayViewLinks.cpp     what other views read through IMediaPlayView

#include "links/QuorvelView.h"
#include "links/ViewLinks.h"
#include "platform/media/FrameStepWorker.h"
#include "playback/FrameStepper.h"
#include "playback/GraphEventCallback.h"
#include "playback/GraphPlayer.h"
#include "playback/PaneJobs.h"

#include <QImage>
#include <QPixmap>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CMultiPlayView;
class QMenu;

// The timer that steps the video view frame by frame.
constexpr platform::UINT_PTR ID_TIMER_FRAME = 102;

// Resource ids of the placeholder shown when nothing is open.
constexpr UINT IDB_TITLE_STRIP_BACK = 217; // 1 x 32, stretched over the width
constexpr UINT IDB_PRODUCT_LOGO = 218; // 339 x 53, centred
constexpr UINT IDB_TITLE_STRIP = 219; // 626 x 32, top left

class CMediaPlayView : public QuorvelView, public GraphEventCallback, public IMediaPlayView
{
    Q_OBJECT
public:
    explicit CMediaPlayView(platform::Document* document = nullptr, QWidget* parent = nullptr);
    ~CMediaPlayView() override;

    // Opens the document's current recording, publishes its frame count, duration and frame time
    // and pauses at frame 0. On failure the view is redrawn and the failure returned.
    HRESULT OpenCurrent() override;
    // Back to the single layout with nothing open.
    void CloseMedia(BOOL showProgress) override;
    // Plays at the current rate: natively for 0..1 (or any rate when the graph can play
    // backwards), otherwise by stepping on the frame timer.
    HRESULT StartPlayback() override;
    HRESULT PausePlayback() override;
    // The play and reverse-play commands: the rate turned to the direction (its speed kept),
    // then StartPlayback.
    void PlayInDirection(bool reverse);
    // Back to frame 0, paused, in the stopped state.
    HRESULT StopPlayback();
    HRESULT GoToStart();
    HRESULT GoToEnd();
    // Stores the rate (sign = direction) and copies it into every pane; applies at the next play.
    void SetPlayRate(double rate) override;
    // x from 0 (silent) to 1 (full volume).
    HRESULT SetVolumeLevel(double fraction);
    // The single layout (multi 0, count 1) or a grid of count panes. Back from a grid, the single
    // view's player opens again the way panes open (off the user-interface thread, at pane 0's
    // frame), the grid's last picture on show until it has its own.
    void SetLayout(BOOL multi, int paneCount, BOOL showProgress);
    // Repaints the video or every pane (the frame calls it after it moved or was resized).
    void RepaintAll();
    // One step of timer-driven playback. In the single layout the frames come from a stepping
    // worker that decodes them ahead on its own thread; kStepPending when the frame due is not
    // decoded yet (nothing changes this tick; a later tick asks again).
    HRESULT StepFrames();
    static constexpr HRESULT kStepPending = S_FALSE;
    // The longest the view waits for a paused player to show its frame (the frame that stepping
    // stopped on, or the one a pause of native play comes to rest on).
    static constexpr DWORD kSettleWaitMs = 10000;
    // What happens when playback reaches the start or the end of the recording.
    void AdvanceClip();
    // Seeks this view's player when 0 <= frame <= its frame count, else E_UNEXPECTED.
    HRESULT SeekChecked(LONGLONG frame);

    CGraphPlayer* GetPlayer() const { return m_player.get(); }
    PlayViewState GetPlayState() const override { return m_viewState; }
    int IsMultiView() const override { return m_multi; }
    int GetPaneCount() const override { return m_paneCount; }
    double GetPlayRate() const override { return m_rate; }
    // The single view's player (pane kSingleView) or a grid pane's, as other views read them.
    int IsPaneSelected(int pane) const override;
    HRESULT GetCurrentImage(int pane, QImage* image) override;
    HRESULT GetMediaTime(int pane, std::int64_t* time) override;
    HRESULT GetCurrentFrame(int pane, std::int64_t* frame) override;
    std::int64_t GetFrameCount(int pane) const override;
    // The pane at index; an index outside the grid raises platform::Exception.
    CMultiPlayView* GetPane(int index) const;
    // Store the member only (used on new panes).
    void SetRateValue(double rate) { m_rate = rate; }
    void SetPaneCount(int count) { m_paneCount = count; }

    // Grid panes still opening (the grid command returns before they have).
    int OpeningPaneCount() const { return m_openingPanes; }
    // The single view's player is opening again after a grid went (see SetLayout).
    bool SingleViewOpening() const { return m_singleJobs.IsOpening(); }
    // Decodes the full-size pictures the report wants of these panes off the user-interface
    // thread; ready runs on that thread once they are there (at once when nothing needs it).
    void PrepareImages(const std::vector<int>& panes, std::function<void()> ready) override;

    // The worker that decodes the single layout's steps (null until the first step).
    platform::media::FrameStepWorker* GetStepWorker() const { return m_stepWorker.get(); }

    // Period of the frame timer in milliseconds (from the frame time of the last open).
    int GetTimerPeriod() const { return m_timerPeriod; }
    BOOL IsTimerRunning() const { return m_timerRunning; }

    // The player volume (1/100 dB) for a slider fraction.
    static LONG VolumeFromFraction(double fraction);
    // The context menu ("MEDIA MENU"), owned by the caller.
    static QMenu* CreateMediaMenu(QWidget* parent);

    // Keys: playback keys go to the graph's key table, Up, Down and Delete to the control bar.
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    // Follows the shared position that another view moved.
    void OnUpdate(platform::View* sender, LPARAM hint, QObject* hintObject) override;
    void OnFilterGraphEvent(
        long eventCode, platform::media::LONG_PTR param1, platform::media::LONG_PTR param2) override;

    // Commands of the context menu (and the double click for the first).
    void OnViewOriginalImage();
    void OnSaveImage();
    void OnSingleView();
    void OnMultiView4();
    void OnMultiView9();
    void OnMultiView16();
    void OnMultiView25();

    void OnDisplayChange();

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The frame timer; panes inherit it.
    void OnTimer(platform::UINT_PTR id) override;
    void OnGraphNotify();
    void OnRButtonDown(QPoint globalPos);
    void OnLButtonDblClk();
    void OnSize();
    void OnMove();
    // Paints the video, or the placeholder when nothing (or no picture) is open.
    virtual void OnPaint(QPainter& painter);
    void PaintPlaceholder(QPainter& painter);
    // Invalidates, erases and repaints the whole view at once.
    void RedrawNow();

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

    // The grid's share of the operations above, defined in MediaPlayViewGrid.cpp:
    // one step of every pane (the last pane's result),
    HRESULT StepPanes();
    // pause, stop, and the start and end jumps of every pane (the last pane's result),
    HRESULT PausePanes();
    HRESULT StopPanes();
    HRESULT SeekPanesToStart();
    HRESULT SeekPanesToEnd();
    // SetLayout (the single view shown), and the same on the way to closing the recording or
    // opening another (the single view's player let go: not paused, moved or opened again),
    enum class SingleView { Show, LetGo };
    void ChangeLayout(BOOL multi, int paneCount, BOOL showProgress, SingleView single);
    // destroys the old panes and gives the position the new layout starts from,
    LONGLONG RemovePanes(BOOL multi, BOOL showProgress);
    // builds paneCount panes from position start (hadGrid: a grid was shown before),
    void CreatePanes(LONGLONG start, BOOL hadGrid, BOOL showProgress);
    // places and shows a pane that has opened (or failed to) and moves the progress popup on;
    // once the last pane is there, tells the user when some could not open,
    void OnPaneOpened(CMultiPlayView* pane, HRESULT hr);
    // moves every pane to its cell after a resize,
    void PlacePanes();
    // repaints every pane,
    void RepaintPanes();
    // pane 0's player, whose frame is the grid's position (null without panes),
    CGraphPlayer* PanePositionPlayer() const;
    // and the video view's rate copied into every pane.
    void CopyRateToPanes();

    // A step whose seek failed: pauses and stops the timer when the stepper gives up.
    HRESULT FailedStep(HRESULT hr);
    // The single layout's step between the bounds: the frame from the stepping worker.
    HRESULT StepFromWorker(CQuorvelDoc* doc, LONGLONG frame);
    // The stepping worker for the current recording, opened when missing (null without one).
    platform::media::FrameStepWorker* StepWorkerForCurrent(CQuorvelDoc* doc);
    // Closes the stepping worker and forgets the frames it showed.
    void CloseStepWorker();
    // The player goes to the stepped frame on show (one accurate seek), so that what comes next
    // (play, capture, the grid) starts from what the user sees.
    void SyncPlayerToSteppedFrame();
    // The player's picture is made current by other means: the stepped frame is no longer shown.
    void ForgetSteppedFrame();
    // Whether the picture on show is the stepping worker's rather than the player's; drops it
    // once the player shows the same frame.
    bool SteppedFrameOnShow();
    // The stepped frame on show at the video's own size, and its number, from the stepping
    // worker without waiting for the player; false when no stepped frame is on show.
    bool SteppedOriginal(QImage* image, LONGLONG* frame);

    // After a pause of native play: publishes the frame the paused player shows once it has
    // settled, when that is not the position already.
    void PublishPausedFrame();
    // The state a layout change leaves: paused, or nothing open.
    PlayViewState StillState() const;
    // A player for the single view, drawing into it.
    std::unique_ptr<CGraphPlayer> MakeSinglePlayer(QWidget* videoWindow) const;
    // The single view's player, resting behind the grid that went, opens its recording again on a
    // worker at frame start; until it is back, the grid's last picture stays on show.
    void ReopenSingleView(LONGLONG start, QPixmap gridPicture);
    // The single view takes over the player opened again (or that could not open).
    void OnSingleViewReopened(std::unique_ptr<CGraphPlayer> player, HRESULT hr);
    // The single view's open under way is no longer wanted (another layout, another recording,
    // closing): its result is let go when it comes, and the grid's picture goes.
    void AbandonSingleViewOpen();
    // Runs what waited for the single view's player to be back.
    void ReleaseSingleViewWaiters();
    void ArmFrameTimer();
    void KillFrameTimer();
    // Publishes the position and notifies the other views.
    void PublishFrame(LONGLONG frame);
    int IsContinuousPlay() const;
    int RecordingCount() const;
    void OpenContent(int row);

    int m_timerPeriod = 33;
    std::unique_ptr<CGraphPlayer> m_player;
    std::vector<CMultiPlayView*> m_panes;
    int m_openingPanes = 0;
    // Panes of this grid whose open failed: the user hears of them once every pane is there.
    int m_failedPanes = 0;
    // The layout change showed the progress popup and leaves it to the panes still opening.
    bool m_gridProgress = false;
    BOOL m_multi = FALSE;
    int m_paneCount = 1;
    double m_rate = 1.0;
    BOOL m_timerRunning = FALSE;
    PlayViewState m_viewState = PlayViewClosed;
    BOOL m_resyncGuard = TRUE;
    PlayerState m_savedPlayerState = PlayerClosed;
    FrameStepper m_stepper;
    // Stepping in the single layout: the worker, the file it was opened for (it is not opened
    // again for that file, so a worker that failed keeps failing), and the frame on show.
    std::unique_ptr<platform::media::FrameStepWorker> m_stepWorker;
    QString m_stepWorkerFile;
    QImage m_stepImage;
    LONGLONG m_stepFrame = -1;
    // The player still stands where stepping started: the stepped frame is what the user sees.
    bool m_playerBehind = false;
    // While the single view's player opens again after a grid: the grid's last picture, and those
    // waiting for the player's own picture (the report).
    QPixmap m_gridPicture;
    std::vector<std::function<void()>> m_singleViewWaiters;
    // The single view's open on a worker; last, so that it goes first and nothing comes back to a
    // view half destroyed.
    PaneJobs m_singleJobs;
};

#include "playback/GraphPlayer.h"

#include "platform/media/ClassRegistry.h"
#include "platform/media/FilterGraph.h"
#include "playback/GraphBuildHelpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace platform::media;

namespace
{

// Seconds per frame to whole 100-ns units. The product is truncated as the units are whole, but a
// value a hair below an integer (0.04 s x 1e7 may come out as 399999.99999) is that integer.
LONGLONG SecondsToUnits(double seconds)
{
    if (!(seconds > 0) || !std::isfinite(seconds))
        return 0;
    const double units = seconds * 1e7;
    if (units >= static_cast<double>(std::numeric_limits<LONGLONG>::max()))
        return 0;
    return static_cast<LONGLONG>(std::floor(units + 1e-6));
}

// frame x frame time, held at the largest time instead of overflowing.
LONGLONG FrameToTime(LONGLONG frame, LONGLONG frameTime)
{
    if (frameTime <= 0)
        return 0;
    if (frame > 0 && frame > std::numeric_limits<LONGLONG>::max() / frameTime)
        return std::numeric_limits<LONGLONG>::max() - frameTime;
    if (frame < 0 && frame < std::numeric_limits<LONGLONG>::min() / frameTime)
        return std::numeric_limits<LONGLONG>::min();
    return frame * frameTime;
}

} // namespace

CGraphPlayer::CGraphPlayer(QWidget* videoWindow)
    : m_videoWindow(videoWindow)
{
}

CGraphPlayer::~CGraphPlayer()
{
    ReleaseGraph();
}

HRESULT CGraphPlayer::SetNotifyTarget(QObject* window, UINT message)
{
    m_notifyWindow = window;
    m_notifyMessage = message;
    return S_OK;
}

HRESULT CGraphPlayer::OpenMedia(const QString& path)
{
    if (path.isEmpty())
        return E_UNEXPECTED;

    m_heldTime = -1;
    HRESULT hr = BuildGraph();
    if (FAILED(hr)) {
        ReleaseGraph();
        return hr;
    }
    std::shared_ptr<Filter> source;
    hr = m_graphBuilder->AddSourceFilter(path, QString(), &source);
    if (FAILED(hr)) {
        ReleaseGraph();
        return hr;
    }
    hr = ConnectSource(source);
    if (FAILED(hr)) {
        ReleaseGraph();
        return hr;
    }

    DWORD caps = 0;
    if (SUCCEEDED(m_mediaSeeking->GetCapabilities(&caps)))
        m_seekingCaps = caps;

    if (m_windowless) {
        try {
            const QRect area = m_videoWindow ? m_videoWindow->rect() : m_detachedArea;
            const QRect target = InsetRect(area);
            m_windowless->SetVideoPosition(nullptr, &target);
        } catch (...) {
            ReleaseGraph();
            return E_UNEXPECTED;
        }
    }

    // A file whose length cannot be read is broken: it fails here instead of opening with a
    // stale or zero length.
    hr = ReadFrameFacts();
    if (FAILED(hr)) {
        ReleaseGraph();
        return hr;
    }

    hr = m_mediaSeeking->SetTimeFormat(TimeFormat::MediaTime);
    if (SUCCEEDED(hr))
        hr = ApplyVolume();
    if (SUCCEEDED(hr)) {
        m_state = PlayerStopped; // the owner pauses it to show the first frame
        m_path = path;
    }
    return hr;
}

HRESULT CGraphPlayer::ReadFrameFacts()
{
    LONGLONG duration = 0;
    HRESULT hr = m_mediaSeeking->GetDuration(&duration);
    if (FAILED(hr))
        return hr;

    LONGLONG frames = 0;
    const bool counted = SUCCEEDED(m_mediaSeeking->SetTimeFormat(TimeFormat::Frame))
        && SUCCEEDED(m_mediaSeeking->GetDuration(&frames)) && frames > 0;
    double seconds = 0;
    LONGLONG rateTime = 0;
    if (m_basicVideo && SUCCEEDED(m_basicVideo->GetAvgTimePerFrame(&seconds)))
        rateTime = SecondsToUnits(seconds);

    // The graph's duration is its longest stream's: one damaged index entry of the sound (a chunk
    // that claims gigabytes) makes it hours long. Where it and the video's own length disagree by
    // more than a frame, the video's length is the recording's, and its frames are counted in it.
    LONGLONG videoDuration = 0;
    if (m_basicVideo && SUCCEEDED(m_basicVideo->GetVideoDuration(&videoDuration)) && videoDuration > 0) {
        LONGLONG oneFrame = counted ? videoDuration / frames : rateTime;
        if (oneFrame <= 0)
            oneFrame = kDefaultFrameTime;
        const LONGLONG apart = duration > videoDuration ? duration - videoDuration : videoDuration - duration;
        if (apart > oneFrame)
            duration = videoDuration;
    }
    m_duration = duration;

    if (counted && duration / frames > 0) {
        // The frames share the video's own length: a sound that runs on for part of a frame (as in
        // a recording cut short by a power loss) would make each frame a little longer than it is,
        // and a picture's start would then count as the frame before it.
        m_frameCount = frames;
        m_frameTime = (videoDuration / frames > 0 ? videoDuration : duration) / frames;
        return S_OK;
    }
    // No frame count from the container (or one that gives no usable frame time): the stream's
    // frame rate, else the default.
    const LONGLONG frameTime = rateTime > 0 ? rateTime : kDefaultFrameTime;
    m_frameTime = frameTime;
    m_frameCount = duration / frameTime;
    return S_OK;
}

HRESULT CGraphPlayer::BuildGraph()
{
    ReleaseGraph();
    std::shared_ptr<MediaObject> object;
    HRESULT hr = ClassRegistry::Instance().CreateObject(CLSID_FilterGraph, &object);
    if (FAILED(hr))
        return hr;
    if (auto graph = std::dynamic_pointer_cast<FilterGraph>(object)) {
        graph->SetCompact(m_compactDecoding);
        graph->SetWaitPolicy(m_waitPolicy);
        if (m_tearDownInBackground)
            graph->TearDownInBackground(true);
    }
    m_graphBuilder = std::dynamic_pointer_cast<GraphBuilder>(object);
    if (!m_graphBuilder)
        return E_NOINTERFACE;
    m_mediaControl = std::dynamic_pointer_cast<MediaControl>(object);
    if (!m_mediaControl)
        return E_NOINTERFACE;
    m_mediaEvent = std::dynamic_pointer_cast<MediaEvent>(object);
    if (!m_mediaEvent)
        return E_NOINTERFACE;
    m_mediaSeeking = std::dynamic_pointer_cast<MediaSeeking>(object);
    if (!m_mediaSeeking)
        return E_NOINTERFACE;
    m_basicAudio = std::dynamic_pointer_cast<BasicAudio>(object);
    if (!m_basicAudio)
        return E_NOINTERFACE;
    m_basicVideo = std::dynamic_pointer_cast<BasicVideo>(object);
    if (!m_basicVideo)
        return E_NOINTERFACE;
    return m_mediaEvent->SetNotifyWindow(m_notifyWindow, m_notifyMessage, 0);
}

HRESULT CGraphPlayer::ConnectSource(const std::shared_ptr<Filter>& source)
{
    if (!source || !m_graphBuilder)
        return E_POINTER;
    GraphBuilder* graph = m_graphBuilder.get();

    std::shared_ptr<Filter> videoRenderer;
    HRESULT hr
        = AddFilterFromClsid(graph, CLSID_VideoMixingRenderer, &videoRenderer, QStringLiteral("VMR-7"));
    if (FAILED(hr))
        return hr;

    // Optional helpers: one that is not available on this machine is simply absent.
    std::shared_ptr<Filter> optional;
    AddFilterFromClsid(graph, CLSID_Colour, &optional, QStringLiteral("Color Space Converter"));
    AddFilterFromClsid(graph, CLSID_FfdshowVideoDecoder, &optional, QStringLiteral("ffdshow Video Decoder"));
    AddFilterFromClsid(graph, CLSID_AviSplitter, &optional, QStringLiteral("AVI Splitter"));
    optional.reset();

    hr = SetUpWindowlessRenderer(videoRenderer, m_videoWindow, &m_windowless,
        m_detached ? std::optional<QRect>(InsetRect(m_detachedArea)) : std::nullopt);
    if (FAILED(hr))
        return hr;

    std::shared_ptr<Filter> audioRenderer;
    // A compact graph is one of many on the same recording (the grid's panes): it stays silent and
    // decodes no sound at all.
    if (!m_compactDecoding) {
        try {
            AddFilterFromClsid(graph, CLSID_DSoundRender, &audioRenderer, QStringLiteral("Audio Renderer"));
        } catch (...) {
            audioRenderer.reset(); // the file then plays without sound
        }
    }

    bool rendered = false;
    try {
        std::shared_ptr<PinEnumerator> pins;
        hr = source->EnumPins(&pins);
        if (SUCCEEDED(hr) && pins) {
            std::shared_ptr<Pin> pin;
            while (pins->Next(&pin) == S_OK) {
                try {
                    if (SUCCEEDED(
                            m_graphBuilder->RenderEx(pin, AM_RENDEREX_RENDERTOEXISTINGRENDERERS, nullptr)))
                        rendered = true;
                } catch (...) {
                    // a stream that throws is skipped like one that fails
                }
                pin.reset();
            }
        }
    } catch (...) {
        hr = E_UNEXPECTED;
    }

    if (SUCCEEDED(hr)) {
        BOOL removed = FALSE;
        DropUnconnectedRenderer(graph, videoRenderer, &removed);
        if (removed)
            m_windowless.reset();
    }
    if (SUCCEEDED(hr)) {
        m_hasAudio = FALSE;
        if (audioRenderer) {
            BOOL removed = FALSE;
            DropUnconnectedRenderer(graph, audioRenderer, &removed);
            m_hasAudio = removed ? FALSE : TRUE;
        }
    }
    if (SUCCEEDED(hr) && !rendered)
        hr = VFW_E_CANNOT_RENDER;
    return hr;
}

void CGraphPlayer::ReleaseGraph()
{
    if (m_mediaControl)
        m_mediaControl->Stop();
    if (m_mediaEvent)
        m_mediaEvent->SetNotifyWindow(nullptr, 0, 0);
    if (m_detached) {
        if (m_graphBuilder)
            m_kept.push_back(m_graphBuilder);
        if (m_windowless)
            m_kept.push_back(m_windowless);
    }
    m_graphBuilder.reset();
    m_mediaControl.reset();
    m_mediaEvent.reset();
    m_mediaSeeking.reset();
    m_basicAudio.reset();
    m_basicVideo.reset();
    m_windowless.reset();
    m_state = PlayerClosed;
    m_heldTime = -1;
    m_seekingCaps = 0;
    m_hasAudio = FALSE;
    m_suspended = false;
}

void CGraphPlayer::SetWaitPolicy(platform::media::WaitPolicy policy)
{
    m_waitPolicy = std::move(policy);
    if (auto graph = std::dynamic_pointer_cast<FilterGraph>(m_graphBuilder))
        graph->SetWaitPolicy(m_waitPolicy);
}

void CGraphPlayer::DetachFromWindow(QRect area)
{
    m_detached = true;
    m_detachedArea = area;
    m_videoWindow = nullptr;
    m_notifyWindow = nullptr;
    m_notifyMessage = 0;
}

void CGraphPlayer::AttachToWindow(QWidget* videoWindow, QObject* notifyWindow, UINT message)
{
    m_detached = false;
    m_kept.clear();
    m_videoWindow = videoWindow;
    m_notifyWindow = notifyWindow;
    m_notifyMessage = message;
    if (m_mediaEvent)
        m_mediaEvent->SetNotifyWindow(notifyWindow, message, 0);
    if (m_windowless && videoWindow)
        m_windowless->SetVideoClippingWindow(videoWindow);
}

HRESULT CGraphPlayer::Suspend()
{
    if (m_suspended)
        return S_FALSE;
    if (m_state == PlayerClosed || !m_mediaControl)
        return VFW_E_WRONG_STATE;
    LONGLONG time = 0;
    if (FAILED(GetMediaTime(&time)))
        time = 0;
    const PlayerState state = m_state;
    const DWORD caps = m_seekingCaps;
    const BOOL hasAudio = m_hasAudio;
    // Nobody waits for this graph's decoders to wind down: the grid opening in front of it
    // should not.
    if (auto graph = std::dynamic_pointer_cast<platform::media::FilterGraph>(m_graphBuilder))
        graph->TearDownInBackground();
    ReleaseGraph();
    m_state = state;
    m_seekingCaps = caps;
    m_hasAudio = hasAudio;
    m_suspendedTime = time;
    m_suspended = true;
    return S_OK;
}

HRESULT CGraphPlayer::Resume()
{
    if (!m_suspended)
        return S_FALSE;
    const PlayerState state = m_state;
    const LONGLONG time = m_suspendedTime;
    m_suspended = false;
    HRESULT hr = OpenMedia(m_path);
    if (FAILED(hr))
        return hr;
    // Open leaves the graph stopped; a stopped graph is cued at the position, a paused or
    // running one paused there first.
    if (state != PlayerStopped)
        hr = Pause();
    if (SUCCEEDED(hr))
        hr = SeekToTime(time);
    if (SUCCEEDED(hr) && state == PlayerRunning)
        hr = Run();
    return hr;
}

HRESULT CGraphPlayer::MoveSuspended(LONGLONG frame)
{
    if (!m_suspended)
        return VFW_E_WRONG_STATE;
    m_suspendedTime = FrameToTime(std::max<LONGLONG>(frame, 0), m_frameTime);
    return S_OK;
}

HRESULT CGraphPlayer::Run()
{
    if (m_state == PlayerRunning || m_state == PlayerClosed || !m_mediaControl)
        return VFW_E_WRONG_STATE;
    const HRESULT hr = m_mediaControl->Run();
    if (SUCCEEDED(hr)) {
        m_state = PlayerRunning;
        m_heldTime = -1; // the position moves on from here
    }
    return hr;
}

HRESULT CGraphPlayer::Pause()
{
    if (m_state == PlayerClosed || !m_mediaControl)
        return VFW_E_WRONG_STATE;
    const HRESULT hr = m_mediaControl->Pause();
    if (SUCCEEDED(hr))
        m_state = PlayerPaused;
    return hr;
}

HRESULT CGraphPlayer::Stop()
{
    if (m_state == PlayerStopped || m_state == PlayerClosed || !m_mediaControl)
        return VFW_E_WRONG_STATE;
    const HRESULT hr = m_mediaControl->Stop();
    if (SUCCEEDED(hr))
        m_state = PlayerStopped;
    return hr;
}

HRESULT CGraphPlayer::SeekToFrame(LONGLONG frame)
{
    if (m_state == PlayerClosed || !m_mediaSeeking)
        return VFW_E_WRONG_STATE;
    const bool wasPaused = m_state == PlayerPaused;
    HRESULT pauseResult = S_OK;
    if (!wasPaused)
        pauseResult = Pause();
    const LONGLONG target = FrameToTime(frame, m_frameTime);
    if (target < 0)
        return wasPaused ? E_UNEXPECTED : pauseResult;
    // Aim at the middle of the frame: the frame time is truncated, so n x frame time can fall
    // just before frame n starts.
    LONGLONG position = target + m_frameTime / 2;
    const HRESULT hr = m_mediaSeeking->SetPositions(
        &position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    HoldSeekTime(hr, target);
    return hr;
}

HRESULT CGraphPlayer::SeekToTime(LONGLONG time)
{
    if (!m_mediaControl || !m_mediaSeeking)
        return E_UNEXPECTED;
    // Aim at the middle of the frame that holds the time: the frame time is truncated, so a
    // frame's nominal start can fall just before the frame, and a time late in a frame must not
    // reach into the next one.
    LONGLONG position = time;
    if (time >= 0 && m_frameTime > 0) {
        const LONGLONG frameStart = time / m_frameTime * m_frameTime;
        if (frameStart <= std::numeric_limits<LONGLONG>::max() - m_frameTime / 2)
            position = frameStart + m_frameTime / 2;
    }
    HRESULT hr = m_mediaSeeking->SetPositions(
        &position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    if (SUCCEEDED(hr) && m_state == PlayerStopped)
        hr = m_mediaControl->StopWhenReady();
    if (time >= 0)
        HoldSeekTime(hr, time);
    return hr;
}

void CGraphPlayer::HoldSeekTime(HRESULT seekResult, LONGLONG time)
{
    // A still graph stands where it was asked to: its reported position is the time asked for,
    // not the middle of the frame that the seek aimed at to land on the right frame.
    if (SUCCEEDED(seekResult) && (m_state == PlayerPaused || m_state == PlayerStopped))
        m_heldTime = time;
    else
        m_heldTime = -1;
}

HRESULT CGraphPlayer::GetCurrentFrame(LONGLONG* frame)
{
    if (!m_mediaSeeking && !m_suspended)
        return E_UNEXPECTED;
    if (!frame)
        return E_POINTER;
    LONGLONG time = 0;
    const HRESULT hr = GetMediaTime(&time);
    if (FAILED(hr))
        return hr;
    *frame = m_frameTime > 0 ? time / m_frameTime : 0;
    return hr;
}

HRESULT CGraphPlayer::GetMediaTime(LONGLONG* time)
{
    if (m_suspended && time) {
        *time = m_suspendedTime;
        return S_OK;
    }
    if (!m_mediaSeeking)
        return E_UNEXPECTED;
    if (!time)
        return E_POINTER;
    if (m_heldTime >= 0) {
        *time = m_heldTime;
        return S_OK;
    }
    return m_mediaSeeking->GetCurrentPosition(time);
}

HRESULT CGraphPlayer::SetRate(double rate)
{
    if (!m_mediaSeeking)
        return E_UNEXPECTED;
    return m_mediaSeeking->SetRate(rate);
}

HRESULT CGraphPlayer::SetVolume(LONG volume)
{
    m_volume = volume;
    return ApplyVolume();
}

HRESULT CGraphPlayer::ApplyVolume()
{
    if (!m_hasAudio || !m_basicAudio)
        return S_OK;
    return m_basicAudio->SetVolume(m_volume);
}

QRect CGraphPlayer::InsetRect(const QRect& rect) const
{
    return m_borderInset ? rect.adjusted(2, 2, -2, -2) : rect;
}

HRESULT CGraphPlayer::PlaceVideo(QRect* rect)
{
    if (!m_windowless)
        return E_ACCESSDENIED;
    QRect target;
    if (rect) {
        *rect = InsetRect(*rect);
        target = *rect;
    } else {
        target = InsetRect(m_videoWindow ? m_videoWindow->rect() : QRect());
    }
    return m_windowless->SetVideoPosition(nullptr, &target);
}

HRESULT CGraphPlayer::PaintVideo(QPainter* painter)
{
    if (!m_windowless)
        return S_OK;
    return m_windowless->RepaintVideo(m_videoWindow, painter);
}

HRESULT CGraphPlayer::NotifyDisplayChange()
{
    if (!m_windowless)
        return S_OK;
    return m_windowless->DisplayModeChanged();
}

HRESULT CGraphPlayer::DrainEvents(GraphEventCallback* callback)
{
    if (!callback)
        return E_POINTER;
    if (!m_mediaEvent)
        return E_UNEXPECTED;
    // The owner may release or reopen the graph from inside the callback: the queue being
    // drained stays alive until the loop ends, and the loop ends once it is no longer ours.
    const std::shared_ptr<MediaEvent> events = m_mediaEvent;
    HRESULT hr = S_OK;
    long code = 0;
    LONG_PTR param1 = 0;
    LONG_PTR param2 = 0;
    while (SUCCEEDED(events->GetEvent(&code, &param1, &param2, 0))) {
        callback->OnFilterGraphEvent(code, param1, param2);
        hr = events->FreeEventParams(code, param1, param2);
        if (FAILED(hr) || m_mediaEvent != events)
            break;
    }
    return hr;
}

HRESULT CGraphPlayer::WaitUntilSettled(DWORD timeoutMs)
{
    if (!m_mediaControl)
        return E_UNEXPECTED;
    FilterState state = FilterState::Stopped;
    return m_mediaControl->GetState(timeoutMs, &state);
}

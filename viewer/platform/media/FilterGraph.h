#pragma once
// The filter graph: one GStreamer pipeline with the filters its owner adds, seen through the
// building, control, event, seeking, audio and video interfaces. Created through the class
// registry (CLSID_FilterGraph) and used from the user-interface thread; GStreamer's own threads
// only queue events and frames.

#include "platform/media/BasicAudio.h"
#include "platform/media/BasicVideo.h"
#include "platform/media/GraphBuilder.h"
#include "platform/media/MediaControl.h"
#include "platform/media/MediaEvent.h"
#include "platform/media/MediaObject.h"
#include "platform/media/MediaSeeking.h"
#include "platform/media/SeekChoice.h"
#include "platform/media/WaitPolicy.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;

namespace platform::media
{

struct GraphShared;
class SourceFilter;
class VideoRenderer;
class AudioRenderer;
class KeyFrameThinner;

class FilterGraph : public MediaObject,
                    public GraphBuilder,
                    public MediaControl,
                    public MediaEvent,
                    public MediaSeeking,
                    public BasicAudio,
                    public BasicVideo
{
public:
    FilterGraph();
    ~FilterGraph() override;
    FilterGraph(const FilterGraph&) = delete;
    FilterGraph& operator=(const FilterGraph&) = delete;

    static std::shared_ptr<FilterGraph> Create() { return std::make_shared<FilterGraph>(); }

    // Compact decoding for graphs shown many at once (grid panes): one decoder thread, one
    // converter thread, and no decoding ahead when stepping backwards. Takes effect for the
    // file added afterwards.
    void SetCompact(bool compact);

    // The graph's pipeline stops and is freed on a teardown thread without its owner waiting
    // for it when the graph goes: for a graph let go while the user waits on something else
    // (the single view's, while a grid opens its panes; a grid's panes, while the next layout
    // comes up). The heap is trimmed right after, or, with trimWhenQuiet, in one trim with the
    // others once things are quiet (for graphs that go many at once: see HeapTrimmer).
    void TearDownInBackground(bool trimWhenQuiet = false)
    {
        m_waitForTeardown = false;
        m_trimWhenQuiet = trimWhenQuiet;
    }

    // How the graph waits on its pipeline while the file opens (see WaitPolicy); the default is
    // the media setting's limit, counted from the start of each wait.
    void SetWaitPolicy(WaitPolicy policy);

    // GraphBuilder
    HRESULT AddFilter(const std::shared_ptr<Filter>& filter, const QString& name) override;
    HRESULT RemoveFilter(const std::shared_ptr<Filter>& filter) override;
    std::vector<std::shared_ptr<Filter>> Filters() const override { return m_filters; }
    HRESULT AddSourceFilter(const QString& path, const QString& name, std::shared_ptr<Filter>* out) override;
    HRESULT RenderEx(const std::shared_ptr<Pin>& pin, DWORD flags, void* context) override;

    // MediaControl
    HRESULT Run() override;
    HRESULT Pause() override;
    HRESULT Stop() override;
    HRESULT StopWhenReady() override;
    HRESULT GetState(DWORD timeoutMs, FilterState* state) override;

    // MediaEvent
    HRESULT GetEvent(long* code, LONG_PTR* param1, LONG_PTR* param2, long timeoutMs) override;
    HRESULT FreeEventParams(long code, LONG_PTR param1, LONG_PTR param2) override;
    HRESULT SetNotifyWindow(QObject* window, UINT message, LONG_PTR instance) override;

    // MediaSeeking
    HRESULT GetCapabilities(DWORD* capabilities) override;
    HRESULT IsFormatSupported(TimeFormat format) override;
    HRESULT SetTimeFormat(TimeFormat format) override;
    HRESULT GetTimeFormat(TimeFormat* format) override;
    HRESULT GetDuration(LONGLONG* duration) override;
    HRESULT GetCurrentPosition(LONGLONG* position) override;
    HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;
    HRESULT SetRate(double rate) override;
    HRESULT GetRate(double* rate) override;

    // BasicAudio
    HRESULT SetVolume(long volume) override;
    HRESULT GetVolume(long* volume) override;

    // BasicVideo
    HRESULT GetAvgTimePerFrame(double* seconds) override;
    HRESULT GetVideoSize(long* width, long* height) override;
    HRESULT GetVideoDuration(LONGLONG* duration) override;

    // The seek the graph chose for its current rate (accurate, or key units only).
    SeekChoice CurrentSeekChoice() const { return m_seekChoice; }
    // Stream time (100 ns) between the video's key frames, measured once at the first rate that
    // needs it; 0 when not measured or not known.
    LONGLONG KeyframeInterval() const { return m_keyframeInterval.value_or(0); }

private:
    bool m_waitForTeardown = true;
    bool m_trimWhenQuiet = false;
    WaitPolicy m_waitPolicy;
    int WaitLimitMs() const;
    // Waits on the pipeline by the wait policy: step waits at most the milliseconds it is given and
    // returns VFW_E_TIMEOUT while what it waits for has not come. The wait's result: step's, or
    // VFW_E_TIMEOUT once the limit ran out, or E_ABORT when interrupted.
    template <typename Step> HRESULT WaitOnPipeline(Step step);
    HRESULT EnsureCommitted();
    HRESULT SetPipelineState(int gstState);
    HRESULT MediaDuration(LONGLONG* duration);
    HRESULT MediaPosition(LONGLONG* position);
    HRESULT FrameCount(LONGLONG* frames);
    LONGLONG FrameTime();
    HRESULT Seek(double rate, LONGLONG position);
    HRESULT StepBack(LONGLONG target);
    void SetDecoderQos(bool enabled);
    // Chooses the seek for rate and readies the decoder's input for it.
    SeekChoice PrepareSeek(double rate);
    GstPad* VideoDecoderSinkPad() const;
    std::shared_ptr<VideoRenderer> ConnectedVideoRenderer() const;
    std::shared_ptr<AudioRenderer> ConnectedAudioRenderer() const;
    template <typename Renderer> std::shared_ptr<Renderer> ConnectedRenderer() const;
    bool VideoEndedWithoutFrames() const;
    void DeliverNotification();

    std::shared_ptr<GraphShared> m_shared;
    GstElement* m_pipeline = nullptr;
    std::vector<std::shared_ptr<Filter>> m_filters;
    std::vector<std::shared_ptr<SourceFilter>> m_sources;

    bool m_committed = false;
    HRESULT m_commitResult = S_OK;
    FilterState m_state = FilterState::Stopped;
    TimeFormat m_format = TimeFormat::MediaTime;
    double m_rate = 1.0;
    std::optional<LONGLONG> m_lastSeek; // media time asked for by the last seek
    std::optional<LONGLONG> m_frameCount;
    bool m_compact = false;
    std::optional<LONGLONG> m_keyframeInterval;
    SeekChoice m_seekChoice;
    std::unique_ptr<KeyFrameThinner> m_thinner;
    // Stepping backwards one frame at a time: the pipeline runs a backward segment, the decoder
    // hands out a whole group of pictures, and each further step takes the next frame from it.
    bool m_steppingBack = false;

    QPointer<QObject> m_notifyWindow;
    UINT m_notifyMessage = 0;
    LONG_PTR m_notifyInstance = 0;
};

} // namespace platform::media

#pragma once
// The windowless video renderer: an appsink receives 32-bit RGB frames on GStreamer's streaming
// thread, keeps the newest one and asks the owner widget to repaint; the owner's paint handler
// calls RepaintVideo, which stretches the frame into the video rectangle.

#include "platform/media/RendererConfig.h"
#include "platform/media/RendererFilter.h"
#include "platform/media/WindowlessControl.h"

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>

namespace platform::media
{

class NotifyChannel;
struct FrameStore;

class VideoRenderer : public RendererFilter, public WindowlessControl, public RendererConfig
{
public:
    VideoRenderer();
    ~VideoRenderer() override;

    // RendererFilter
    HRESULT LinkStream(GstElement* pipeline, GstPad* source) override;
    void UnlinkStream() override;
    void ForgetElements() override;

    // RendererConfig
    HRESULT SetRenderingMode(RenderingMode mode) override;
    HRESULT GetRenderingMode(RenderingMode* mode) override;

    // WindowlessControl
    HRESULT SetVideoClippingWindow(QWidget* window) override;
    HRESULT SetAspectRatioMode(AspectRatioMode mode) override;
    HRESULT GetAspectRatioMode(AspectRatioMode* mode) override;
    HRESULT SetVideoPosition(const QRect* source, const QRect* destination) override;
    HRESULT GetVideoPosition(QRect* source, QRect* destination) override;
    HRESULT GetNativeVideoSize(QSize* size) override;
    HRESULT RepaintVideo(QWidget* window, QPainter* painter) override;
    HRESULT DisplayModeChanged() override;
    HRESULT GetCurrentImage(QImage* image) override;

    // For the graph: the stream time (100 ns) of the newest frame when one arrived since the
    // last flush (seek); the source pad the stream comes from.
    bool FreshFrameTime(long long* time) const;
    // Prepares the renderer for playing at `rate`. Backwards, decoders hand out a whole group of
    // pictures at once: the frame queue lets the next group be decoded while this one is shown.
    // Frames are dropped to keep up (quality of service) only above normal speed: at 1x the
    // decoder keeps up, and the burst at each group would otherwise make the decoder throw
    // away whole groups.
    void PrepareForRate(double rate);
    // Converter threads: 0 lets the converter use every core, 1 keeps it small (grid panes).
    void SetConverterThreads(int threads) { m_converterThreads = threads; }
    // Frames scaled inside the pipeline to the size they are shown at (the video rectangle, or
    // the clipping window before one is set), so that what the renderer keeps is no bigger than
    // its place on the screen. Grid panes use it; set before the stream links.
    void SetFitToDestination(bool fit) { m_fit = fit; }
    // Where a fitted renderer finds the original of the frame on show for GetCurrentImage: a
    // function of the frame's stream time (100 ns) giving the full-size picture (null: none).
    void SetOriginalFrameSource(std::function<QImage(long long)> source) { m_original = std::move(source); }
    // Takes the next frame of the stream into the paused renderer (the previous frame in a
    // backward segment).
    bool StepOneFrame();
    // The frame on show no longer tells the position (a step is under way).
    void MarkStale();
    // Frames that reached the renderer since it was made (prerolled ones included).
    long long GetFramesDrawn() const;
    GstPad* SourcePad() const { return m_sourcePad; }

private:
    void OnFrameArrived();
    // The size frames are scaled to when fitting (empty: not known yet).
    QSize FitSize() const;
    void ApplyFitSize();

    RenderingMode m_mode = RenderingMode::Windowed;
    AspectRatioMode m_aspect = AspectRatioMode::LetterBox;
    QPointer<QWidget> m_window;
    QRect m_source; // empty: the whole picture
    QRect m_destination; // in the window
    std::shared_ptr<FrameStore> m_store;
    std::shared_ptr<NotifyChannel> m_channel;
    GstElement* m_pipeline = nullptr;
    GstElement* m_bin = nullptr;
    GstElement* m_queue = nullptr;
    GstElement* m_sink = nullptr;
    GstElement* m_fitCaps = nullptr; // the capsfilter that sets the scaled size
    QSize m_fitSize;
    bool m_fit = false;
    std::function<QImage(long long)> m_original;
    int m_converterThreads = 0;
    GstPad* m_sourcePad = nullptr;
};

} // namespace platform::media

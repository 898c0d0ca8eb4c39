#pragma once
// The windowless video renderer as its owner window sees it: the renderer draws only when the
// owner paints, into the video rectangle of the owner's widget.

#include "platform/media/MediaTypes.h"

class QWidget;
class QPainter;
class QImage;
class QRect;
class QSize;

namespace platform::media
{

class WindowlessControl
{
public:
    virtual ~WindowlessControl() = default;

    // The widget whose area the video fills and which is asked to repaint on each new frame.
    virtual HRESULT SetVideoClippingWindow(QWidget* window) = 0;
    virtual HRESULT SetAspectRatioMode(AspectRatioMode mode) = 0;
    virtual HRESULT GetAspectRatioMode(AspectRatioMode* mode) = 0;
    // source: part of the picture (null = all of it); destination: rectangle in the window
    // (null = keep).
    virtual HRESULT SetVideoPosition(const QRect* source, const QRect* destination) = 0;
    virtual HRESULT GetVideoPosition(QRect* source, QRect* destination) = 0;
    virtual HRESULT GetNativeVideoSize(QSize* size) = 0;
    // Paints the newest frame stretched into the video rectangle (black before the first frame).
    virtual HRESULT RepaintVideo(QWidget* window, QPainter* painter) = 0;
    virtual HRESULT DisplayModeChanged() = 0;
    // A deep copy of the newest frame (32-bit RGB); E_FAIL before the first frame.
    virtual HRESULT GetCurrentImage(QImage* image) = 0;
};

} // namespace platform::media

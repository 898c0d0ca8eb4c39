#include "playback/CapturedFrame.h"

#include "playback/ImageViewer.h"

#include <utility>

namespace
{
CapturedFrameHandler& Handler()
{
    static CapturedFrameHandler handler;
    return handler;
}
} // namespace

void SetCapturedFrameHandler(CapturedFrameHandler handler)
{
    Handler() = std::move(handler);
}

void ShowCapturedFrame(QWidget* owner, const QImage& image, std::int64_t frame)
{
    if (Handler()) {
        Handler()(owner, image, frame);
        return;
    }
    // The viewer shows the caller's picture without copying it; the picture lives until the
    // viewer has closed. Its parent is the view the frame came from, through which it finds the
    // main frame and the document when it saves.
    CImageViewer viewer(owner);
    viewer.SetImage(&image);
    viewer.SetFrameNumber(frame);
    viewer.DoModal();
}

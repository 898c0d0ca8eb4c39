#include "playback/CapturedFrame.h"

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
    // The captured-frame viewer is not part of the viewer yet: the picture is dropped.
    (void)owner;
    (void)image;
    (void)frame;
}

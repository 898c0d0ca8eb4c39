#include "playback/PlaybackBitmaps.h"

#include <QString>

static void InitPlaybackResources()
{
    // The resources of a static library are registered by hand, once.
    static const bool done = [] {
        Q_INIT_RESOURCE(playback);
        return true;
    }();
    (void)done;
}

QImage LoadPlaybackBitmap(UINT id)
{
    InitPlaybackResources();
    QImage image(QStringLiteral(":/res/bitmap/%1.png").arg(id));
    return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

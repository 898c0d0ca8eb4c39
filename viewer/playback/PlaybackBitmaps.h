#pragma once
// The pictures of the video view and the play-control bar, by resource id (the bar's buttons,
// volume slider and background, the video view's placeholder). They live in the playback
// library's own resources, made by the skin generator.

#include "platform/WinTypes.h"

#include <QImage>

// The picture of resource id, or a null image when there is none.
QImage LoadPlaybackBitmap(UINT id);

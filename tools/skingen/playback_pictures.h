#pragma once
// The video view's and the play-control bar's pictures, written into folder.

#include <QString>

bool WritePlaybackPictures(const QString& folder, const QString& font);

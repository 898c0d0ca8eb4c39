#pragma once
// Saving a captured video frame as a JPEG file: the folder prompt, the file name and the save.
// The captured-frame viewer and the frame's image-save command share them.

#include "platform/WinTypes.h"

#include <QString>

#include <cstdint>
#include <optional>

class QImage;
class QWidget;

// Asks for the folder to save images in, with a chooser owned by owner. When nothing usable is
// chosen (cancel included) the user has been told why and nothing is returned.
std::optional<QString> BrowseImageFolder(QWidget* owner);

// "<folder>/<media name>_<frame>.jpg", the media name being the recording's file name without its
// extension. Only the file name of mediaPath counts, so the result always lies directly inside
// folder whatever the recording's path holds.
QString MakeFrameImagePath(const QString& folder, const QString& mediaPath, std::int64_t frame);

// Writes image to path in the format its extension names (JPEG for .jpg) with the encoder's
// defaults. The file is written beside the target and renamed over it only when complete, so a
// failed save leaves no partial file and an older file of that name untouched. S_OK when
// written; the image itself is not changed.
HRESULT SaveFrameImage(const QImage& image, const QString& path);

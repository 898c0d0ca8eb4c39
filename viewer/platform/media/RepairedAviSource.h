#pragma once
// A source element that reads an AVI through its repaired view (AviIndex): the file's bytes with
// the header fields set right and the rebuilt idx1 after its last whole chunk. It stands in for
// filesrc where a file's own index cannot be trusted, with random access, so that the demuxer
// pulls from it as it pulls from a file. Which files need it is learned once per file (path,
// size, modification time) and kept in memory: a grid's panes and the thumbnails share the work.
// Internal to the media layer.

#include "platform/media/AviIndex.h"

#include <gst/gst.h>

#include <QString>

#include <memory>

namespace platform::media
{

class RepairedAviSource
{
public:
    // The repaired view of the file at path, or null when the file is read as it is (also when
    // it cannot be examined: the demuxer then meets the file and its errors as ever).
    static std::shared_ptr<const AviRepair> RepairFor(const QString& path);
    // A new source element (a floating reference) serving repair's view of the file at path.
    static GstElement* Make(const QString& path, std::shared_ptr<const AviRepair> repair);
};

} // namespace platform::media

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

// What was learned of one file.
struct AviStudy {
    // The repaired view, or null when the file is read as it is (also when it cannot be examined:
    // the demuxer then meets the file and its errors as ever).
    std::shared_ptr<const AviRepair> repair;
    // The video's pictures are stored in another order than they are shown (B-frames in an AVI).
    bool reordered = false;
};

class RepairedAviSource
{
public:
    // What is known of the file at path, learned on the first call for it.
    static AviStudy Study(const QString& path);
    // A new source element (a floating reference) serving repair's view of the file at path.
    static GstElement* Make(const QString& path, std::shared_ptr<const AviRepair> repair);
};

} // namespace platform::media

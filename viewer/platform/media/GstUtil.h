#pragma once
// Small helpers shared by the layer's GStreamer code. Internal to the media layer.

#include <gst/gst.h>

#include <QString>
#include <initializer_list>

namespace platform::media::gstutil
{

// Initialises GStreamer once per process.
void EnsureInitialised();

// A bin holding `chain` linked in order, with a ghost sink pad on the first element.
// Null (and the elements freed) when they do not link.
GstElement* MakeSinkBin(const char* name, std::initializer_list<GstElement*> chain);

// Creates an element from a "factory name=value ..." description without any pipeline parser.
GstElement* MakeElementFromDescription(const QString& description);

// Links `source` to the sink pad of `bin`, brings the bin to its parent's state.
bool LinkIntoPipeline(GstElement* pipeline, GstPad* source, GstElement* bin);
// Undoes LinkIntoPipeline.
void RemoveFromPipeline(GstElement* pipeline, GstPad* source, GstElement* bin);

constexpr long long kHundredNs = 100;

} // namespace platform::media::gstutil

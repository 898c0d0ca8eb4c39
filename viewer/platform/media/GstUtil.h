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

// Makes a decoding bin's first demuxer read its file only once the bin has finished plugging it.
// The bin tries each element it plugs with that element's errors filtered out, and lifts the
// filter only after the element runs. A demuxer that reads in pull mode starts its own thread as
// it is set running; on a file it cannot read, that thread fails within microseconds, and when it
// fails before the filter is lifted its error is thrown away: the pipeline then waits for streams
// that never come, and no error says why. Call before the bin leaves the null state.
void HoldReadsUntilPlugged(GstElement* decodebin);

// Links pad to a sink of its own that throws its data away: a pad nobody wants still has to go
// somewhere, or the demuxer stops for lack of a link.
void DrainPad(GstElement* pipeline, GstPad* pad);

constexpr long long kHundredNs = 100;

} // namespace platform::media::gstutil

#pragma once
// Small helpers shared by the layer's GStreamer code. Internal to the media layer.

#include <gst/gst.h>

#include "platform/WinTypes.h"

#include <QString>
#include <functional>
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

// Makes a decoding (or parsing) bin's first demuxer read its file only once the bin has finished
// plugging it.
// The bin tries each element it plugs with that element's errors filtered out, and lifts the
// filter only after the element runs. A demuxer that reads in pull mode starts its own thread as
// it is set running; on a file it cannot read, that thread fails within microseconds, and when it
// fails before the filter is lifted its error is thrown away: the pipeline then waits for streams
// that never come, and no error says why. Call before the bin leaves the null state.
void HoldReadsUntilPlugged(GstElement* decodebin);

// Links pad to a sink of its own that throws its data away: a pad nobody wants still has to go
// somewhere, or the demuxer stops for lack of a link. inStepWithClock: the data goes at the
// clock's pace, so that a stream swallowed as fast as it comes cannot drive the demuxer ahead of
// the others.
void DrainPad(GstElement* pipeline, GstPad* pad, bool inStepWithClock = false);

// The pad's caps (its current ones, else what it can give), a reference of the caller's; null
// when it has none.
GstCaps* CapsOfPad(GstPad* pad);
// Whether the pad's first caps structure is named with the prefix ("video/", "video/x-raw").
bool PadCapsStartWith(GstPad* pad, const char* prefix);
// The frame rate of video caps; false when they give none (or a rate of 0).
bool FrameRateOfCaps(const GstCaps* caps, gint* num, gint* den);
// The frame time (100 ns, rounded) of video caps from their frame rate; 0 when they give none.
LONGLONG FrameTimeOfCaps(const GstCaps* caps);

// Calls visit with each element of bin (recurse: and of the bins inside it) until it returns
// false.
void ForEachElement(GstElement* bin, bool recurse, const std::function<bool(GstElement*)>& visit);
// The name of the factory that made element ("" when none).
const char* FactoryName(GstElement* element);

constexpr long long kHundredNs = 100;

} // namespace platform::media::gstutil

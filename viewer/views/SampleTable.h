#pragma once
// The matching of video frames to G-sensor samples. Frame f covers the wall-clock window
// [T, T + F / 10000) with T = S + f * F / 10000 (milliseconds; S the sync time, F the frame time
// in 100 ns); the sample matched to it is the first sample in stored order whose time is not
// before T, provided that time lies inside the window (otherwise the frame has none).

#include "catalogue/AccelInfo.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace graph
{

// A sample's instant (ms) and its index in the record's sample vector. Samples whose time could
// not be converted are left out of the list and so never match.
struct SampleTime {
    std::int64_t ms = 0;
    int index = 0;
};

// The instants of samples in stored order. A sample whose time cannot be converted (a field out
// of range) is left out and counted in *failures. Conversions are shared between samples of the
// same minute, since a recording holds many samples per second.
std::vector<SampleTime> ConvertSampleTimes(const std::vector<tagACCELINFO>& samples, int* failures);

// Frame index -> sample index, for the frames that have a sample.
using FrameSampleTable = std::unordered_map<int, int>;

// The sample for one frame by a scan from the first sample: stops with -1 at the first sample at
// or after the end of the frame's window.
int ScanSampleForFrame(
    const std::vector<SampleTime>& samples, std::int64_t syncMs, std::int64_t frameTime, std::int64_t frame);

// The table for frames 0 to frameCount - 1 in one pass over frames and samples together: the
// first sample not before T only moves forward as T grows, whatever the order of the samples.
// Gives the same entries as ScanSampleForFrame for every frame.
FrameSampleTable BuildFrameSampleTable(const std::vector<SampleTime>& samples, std::int64_t syncMs,
    std::int64_t frameTime, std::int64_t frameCount);

} // namespace graph

#include "views/SampleTable.h"

#include "catalogue/TimeBase.h"
#include "platform/OleException.h"

#include <algorithm>
#include <limits>

namespace graph
{

namespace
{

// Table keys are 32-bit frame indices.
constexpr std::int64_t kMaxFrames = std::int64_t { std::numeric_limits<int>::max() } + 1;

} // namespace

std::vector<SampleTime> ConvertSampleTimes(const std::vector<tagACCELINFO>& samples, int* failures)
{
    std::vector<SampleTime> times;
    times.reserve(samples.size());
    int failed = 0;
    // The instant of the minute last converted: the calendar and daylight-saving rules change
    // only on whole minutes, so a second within it only adds to it.
    bool haveMinute = false;
    SYSTEMTIME minuteKey {};
    std::int64_t minuteMs = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const SYSTEMTIME& t = samples[i].time;
        try {
            if (t.wSecond > 59)
                throw platform::OleException(E_FAIL);
            if (!haveMinute || t.wYear != minuteKey.wYear || t.wMonth != minuteKey.wMonth
                || t.wDay != minuteKey.wDay || t.wHour != minuteKey.wHour || t.wMinute != minuteKey.wMinute) {
                SYSTEMTIME minute = t;
                minute.wSecond = 0;
                minute.wMilliseconds = 0;
                minuteMs = TimeBase::GetInstantMs(minute);
                minuteKey = minute;
                haveMinute = true;
            }
            times.push_back(
                { minuteMs + std::int64_t { t.wSecond } * 1000 + t.wMilliseconds, static_cast<int>(i) });
        } catch (const platform::OleException&) {
            ++failed;
        }
    }
    if (failures)
        *failures = failed;
    return times;
}

int ScanSampleForFrame(
    const std::vector<SampleTime>& samples, std::int64_t syncMs, std::int64_t frameTime, std::int64_t frame)
{
    const std::int64_t start = TimeBase::GetFrameWallClockMs(syncMs, frame, frameTime);
    const std::int64_t end = start + frameTime / 10000;
    for (const SampleTime& s : samples) {
        if (s.ms >= end)
            return -1;
        if (s.ms >= start)
            return s.index;
    }
    return -1;
}

FrameSampleTable BuildFrameSampleTable(const std::vector<SampleTime>& samples, std::int64_t syncMs,
    std::int64_t frameTime, std::int64_t frameCount)
{
    FrameSampleTable table;
    const std::int64_t window = frameTime / 10000;
    // A frame shorter than a millisecond has an empty window, and frames whose time does not
    // grow would all read the same sample: neither matches anything.
    if (window <= 0 || samples.empty())
        return table;
    const std::int64_t frames = std::min(frameCount, kMaxFrames);
    table.reserve(static_cast<std::size_t>(std::min<std::int64_t>(frames, std::int64_t(samples.size()))));
    std::size_t next = 0; // first sample not before the current frame's start
    for (std::int64_t f = 0; f < frames; ++f) {
        const std::int64_t start = TimeBase::GetFrameWallClockMs(syncMs, f, frameTime);
        while (next < samples.size() && samples[next].ms < start)
            ++next;
        if (next == samples.size())
            break;
        if (samples[next].ms < start + window)
            table.emplace(static_cast<int>(f), samples[next].index);
    }
    return table;
}

} // namespace graph

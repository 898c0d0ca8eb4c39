#include "views/FixTable.h"

#include "catalogue/TimeBase.h"
#include "platform/Exception.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <limits>
#include <optional>

namespace
{

std::optional<std::int64_t> SyncInstant(const tagDATAFILEINFO& info)
{
    try {
        return TimeBase::GetInstantMs(info.syncTime);
    } catch (const platform::Exception&) {
        return std::nullopt;
    }
}

// A fix whose time cannot exist gets the smallest instant.
std::int64_t FixInstant(const tagGPSINFO& fix)
{
    try {
        return TimeBase::GetInstantMs(fix.time);
    } catch (const platform::Exception&) {
        return std::numeric_limits<std::int64_t>::min();
    }
}

// The fixes' instants, converted as far as they are asked for: a video is matched against the
// fixes of its own minutes, however long the track of a (damaged) data file runs on.
class LazyInstants
{
public:
    explicit LazyInstants(const tagDATAFILEINFO& info)
        : m_fixes(info.fixes)
    {
    }
    std::size_t Size() const { return m_fixes.size(); }
    std::int64_t At(std::size_t i)
    {
        while (m_instants.size() <= i)
            m_instants.push_back(FixInstant(m_fixes[m_instants.size()]));
        return m_instants[i];
    }

private:
    const std::vector<tagGPSINFO>& m_fixes;
    std::vector<std::int64_t> m_instants;
};

} // namespace

std::vector<std::int64_t> CFixTable::FixInstants(const tagDATAFILEINFO& info)
{
    std::vector<std::int64_t> instants;
    instants.reserve(info.fixes.size());
    for (const tagGPSINFO& fix : info.fixes)
        instants.push_back(FixInstant(fix));
    return instants;
}

void CFixTable::Clear()
{
    m_frameToFix.clear();
    m_fixToFrame.clear();
    m_runs.clear();
}

void CFixTable::Build(const tagDATAFILEINFO& info, std::int64_t frameCount, std::int64_t frameTime)
{
    Clear();
    const std::optional<std::int64_t> sync = SyncInstant(info);
    if (!sync || info.fixes.empty() || frameCount < 0)
        return;
    LazyInstants t(info);
    const std::size_t n = t.Size();
    // Frame indices are 32-bit keys.
    const std::int64_t last = std::min<std::int64_t>(frameCount, INT_MAX);
    // Without wrap-around the frame clock never decreases, and once every fix lies behind it no
    // later frame can match.
    const bool growing = frameTime >= 0 && frameTime <= std::numeric_limits<std::int64_t>::max() / (last + 1);
    m_frameToFix.reserve(static_cast<qsizetype>(std::min<std::int64_t>(last + 1, 1 << 22)));

    std::size_t p = 0;
    std::int64_t previous = std::numeric_limits<std::int64_t>::min();
    for (std::int64_t f = 0; f <= last; ++f) {
        const std::int64_t frameMs = TimeBase::GetFrameWallClockMs(*sync, f, frameTime);
        if (frameMs < previous)
            p = 0; // the clock went back (negative frame time): start the cursor over
        previous = frameMs;
        while (p < n && t.At(p) < frameMs)
            ++p;
        if (p == n) {
            if (growing)
                break;
            continue;
        }
        if (t.At(p) - frameMs < 1000) {
            const int frame = static_cast<int>(f);
            const int fix = static_cast<int>(p);
            m_frameToFix.insert(frame, fix);
            m_fixToFrame.insert(fix, frame);
            if (m_runs.empty() || m_runs.back().fix != fix)
                m_runs.push_back({ frame, fix });
        }
    }
}

int CFixTable::FixPassedAt(int frame) const
{
    // The last run that starts at or before frame.
    const auto after = std::upper_bound(
        m_runs.begin(), m_runs.end(), frame, [](int f, const Run& run) { return f < run.frame; });
    return after == m_runs.begin() ? -1 : std::prev(after)->fix;
}

int CFixTable::FindFixForFrame(const tagDATAFILEINFO& info, int frame, std::int64_t frameTime)
{
    const std::optional<std::int64_t> sync = SyncInstant(info);
    if (!sync)
        return -1;
    const std::int64_t frameMs = TimeBase::GetFrameWallClockMs(*sync, frame, frameTime);
    for (std::size_t i = 0; i < info.fixes.size(); ++i) {
        const std::int64_t t = FixInstant(info.fixes[i]);
        if (t < frameMs)
            continue;
        return t - frameMs < 1000 ? static_cast<int>(i) : -1;
    }
    return -1;
}

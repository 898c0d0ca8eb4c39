#pragma once
// The two tables that tie the current recording's video frames to its GPS fixes:
//   frame-to-fix: frame index (0 to the frame count inclusive) -> the fix matched to that frame;
//   fix-to-frame: fix index -> the highest frame matched to that fix.
// A frame matches the first fix, in stored order, that is not earlier than the frame's wall
// clock, provided that fix lies less than one second after it; a fix a second or more later
// means the frame has no fix, even when a later fix out of time order would fit.
//
// The tables are built in one pass over frames and fixes: as the frame clock only grows, the
// first fix not earlier than it never moves backwards in the list, so one cursor serves every
// frame. FindFixForFrame is the same rule for a single frame, walking from the first fix.
//
// The map marks a fix for every position along the route, also where a frame has no fix of its
// own (a gap in the track, and the frames after the last fix up to the end position): there the
// marker stays on the last fix the route passed, never back on the first.

#include "catalogue/DataFileInfo.h"

#include <QHash>

#include <cstdint>
#include <vector>

class CFixTable
{
public:
    // Rebuilds both tables for info (empty when it has no fix or an impossible sync time).
    void Build(const tagDATAFILEINFO& info, std::int64_t frameCount, std::int64_t frameTime);
    void Clear();

    bool IsEmpty() const { return m_frameToFix.isEmpty(); }
    // -1 when the frame (or fix) has no entry.
    int FixForFrame(int frame) const { return m_frameToFix.value(frame, -1); }
    int FrameForFix(int fix) const { return m_fixToFrame.value(fix, -1); }
    // The fix the map marks for frame: the frame's own fix, otherwise that of the nearest
    // earlier frame that has one; -1 before the first frame that has a fix.
    int FixPassedAt(int frame) const;
    int FrameEntries() const { return static_cast<int>(m_frameToFix.size()); }
    int FixEntries() const { return static_cast<int>(m_fixToFrame.size()); }

    // The fix of one frame by the walk from the first fix; -1 when none.
    static int FindFixForFrame(const tagDATAFILEINFO& info, int frame, std::int64_t frameTime);

    // Instants (ms) of the fixes; a fix whose time cannot exist gets the smallest instant, so
    // that it is passed over like an earlier fix and never matched.
    static std::vector<std::int64_t> FixInstants(const tagDATAFILEINFO& info);

private:
    // One entry per run of consecutive matched frames that share a fix (frames without a fix in
    // between belong to the run before them): its first frame and the fix, in frame order.
    struct Run {
        int frame;
        int fix;
    };

    QHash<int, int> m_frameToFix;
    QHash<int, int> m_fixToFrame;
    std::vector<Run> m_runs;
};

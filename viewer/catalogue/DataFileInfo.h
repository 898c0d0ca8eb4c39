#pragma once
// Everything the viewer knows about one recording beyond its video: the parsed data file.
// A record whose `loaded` is 0 is always in the reset state and stands for a recording without a
// usable data file. Copies are deep (both vectors are copied).

#include "catalogue/AccelInfo.h"
#include "catalogue/GpsInfo.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <vector>

struct tagDATAFILEINFO {
    std::int32_t loaded = 0; // 1 when a valid sync line and at least one more line were read
    std::int32_t kind = -1; // recording kind code, -1 or 0..6 (RecordingKind.h)
    SYSTEMTIME syncTime; // wall clock of video frame 0; two-digit year
    std::vector<tagGPSINFO> fixes;
    std::vector<tagACCELINFO> samples;

    // Back to the state of a recording without a usable data file.
    void Reset()
    {
        loaded = 0;
        kind = -1;
        syncTime = SYSTEMTIME {};
        fixes.clear();
        samples.clear();
    }
};

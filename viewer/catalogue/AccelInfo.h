#pragma once
// One accelerometer sample of a data file, as read from its "$ACCELERATOR" sentence.

#include "platform/WinTypes.h"

struct tagACCELINFO {
    SYSTEMTIME time; // two-digit year
    float x = 0; // g
    float y = 0;
    float z = 0;
};

#pragma once
// What the program sets in its own process before anything else runs.

namespace platform
{

// A file-size limit (ulimit -f) must make a write fail, told like any failed write (EFBIG, "File
// too large"), with the older file kept: so SIGXFSZ, which would end the program in the middle
// of a copy, is ignored. Programs this one starts inherit that. Call it first thing in main.
void SetUpProcess();

} // namespace platform

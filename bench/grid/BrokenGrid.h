#pragma once
// The grid over a recording that cannot open any more, quiet and on a loaded machine (see
// BrokenGrid.cpp).

#include <QString>

namespace bench
{

// Runs the broken-recording figures on a copy of the 1080p recording at `path` (H.264 with its
// index at the end); `stacks` also prints what held the user-interface thread. Returns 0 when it
// ran, 1 when it could not.
int RunBrokenGrid(const QString& path, bool stacks);

} // namespace bench

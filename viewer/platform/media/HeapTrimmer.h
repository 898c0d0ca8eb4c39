#pragma once
// Hands what released pipelines freed back to the system without holding anyone up. A trim walks
// the whole heap under its locks: after a grid's 25 pipelines it takes about 200 ms, and trims
// while pipelines open or the window works stall every allocation of theirs meanwhile (one trim
// per pipeline of a grid let go kept the user-interface thread waiting for seconds). So the trims
// asked for by pipelines that wind down in the background are merged into one, which runs once the
// media layer's other threads have all finished and nothing was asked for a moment.

#include <chrono>

namespace platform::media
{

class HeapTrimmer
{
public:
    // How long nothing may be asked for before the trim runs.
    static constexpr std::chrono::milliseconds kQuiet { 500 };

    // Asks for a trim once things are quiet; returns at once.
    static void TrimWhenQuiet();
};

} // namespace platform::media

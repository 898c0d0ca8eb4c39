#pragma once
// How a graph waits on its pipeline while a file opens (its streams found, its first frame
// prerolled). On the user-interface thread every wait has a fixed limit, so that a broken file
// never holds the window. A graph opened on a worker waits differently: a slow machine is not a
// broken file, so there the limit counts from the pipeline's last sign of progress (a buffer read
// from the file or passed on by the decoding chain, an element plugged, a message of the
// pipeline), and the worker's owner can end the wait early.

#include <functional>

namespace platform::media
{

struct WaitPolicy {
    // The longest wait in milliseconds; 0 takes the media setting, read when the graph waits
    // (never on a worker: there the opener reads it beforehand).
    int limitMs = 0;
    // True: the limit counts from the last progress of the pipeline instead of from the start of
    // the wait.
    bool fromLastProgress = false;
    // When set and true, a wait ends at once as failed (E_ABORT): the worker was asked to stop.
    std::function<bool()> interrupted;
};

} // namespace platform::media

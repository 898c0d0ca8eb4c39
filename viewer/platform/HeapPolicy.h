#pragma once
// How the process keeps its heap small. GStreamer's streaming threads allocate and free large
// buffers; glibc gives every such thread an arena of its own (up to eight per core) and keeps
// what was freed there, so that each opened and released recording leaves megabytes behind.
// Capping the arenas and trimming once a pipeline has gone keeps resident memory where the work
// needs it, with nothing to set in the environment.

namespace platform
{

class HeapPolicy
{
public:
    // Caps glibc's arenas at two. Once per process, as early as possible (before the arenas
    // multiply): the application object and the media layer's start both call it.
    static void Apply();
    // Hands memory freed inside the heap back to the system (after a pipeline was released).
    static void Trim();
};

} // namespace platform

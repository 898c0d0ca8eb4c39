#pragma once
// Where a long operation reports how far it is. The processing popup implements it; operations
// that run without one report to nobody. Values are percent, 0 to 100.

namespace platform
{

class ProgressSink
{
public:
    virtual ~ProgressSink() = default;
    virtual void SetProgress(int percent) = 0;
};

// Reports `percent` when a sink is attached.
inline void ReportProgress(ProgressSink* sink, int percent)
{
    if (sink)
        sink->SetProgress(percent);
}

} // namespace platform

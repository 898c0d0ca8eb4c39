/*
 * Builds a renderer with its one input pin and unlinks its stream before it leaves a graph.
 */
#include "platform/media/RendererFilter.h"

namespace platform::media
{

RendererFilter::RendererFilter(const Clsid& clsid, MediaKind accepts, const QString& pinName)
    : Filter(clsid)
    , m_accepts(accepts)
{
    AddPin(PinDirection::Input, pinName, accepts);
}

void RendererFilter::LeaveGraph()
{
    UnlinkStream();
    Filter::LeaveGraph();
}

} // namespace platform::media

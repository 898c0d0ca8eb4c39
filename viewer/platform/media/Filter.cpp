/*
 * A filter's pins are kept in the order they were added. The graph sets the filter's graph and
 * name when it is added, and clears the links when it is removed.
 */
#include "platform/media/Filter.h"

namespace platform::media
{

Filter::~Filter() = default;

HRESULT Filter::EnumPins(std::shared_ptr<PinEnumerator>* out) const
{
    if (!out)
        return E_POINTER;
    *out = std::make_shared<PinEnumerator>(m_pins);
    return S_OK;
}

void Filter::JoinGraph(FilterGraph* graph, const QString& name)
{
    m_graph = graph;
    m_name = name;
}

void Filter::LeaveGraph()
{
    for (const auto& pin : m_pins) {
        std::shared_ptr<Pin> peer;
        // Both sides are cleared, so the peer does not keep pointing at this pin. The name stays
        // after leaving.
        if (SUCCEEDED(pin->ConnectedTo(&peer)))
            peer->ClearPeer();
        pin->ClearPeer();
    }
    m_graph = nullptr;
}

std::shared_ptr<Pin> Filter::AddPin(PinDirection direction, const QString& name, MediaKind kind)
{
    auto pin = std::make_shared<Pin>(this, direction, name, kind);
    m_pins.push_back(pin);
    return pin;
}

} // namespace platform::media

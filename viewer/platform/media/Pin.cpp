/*
 * Builds a pin and answers its peer and direction queries; each query returns E_POINTER for a null
 * out-pointer before writing anything.
 */
#include "platform/media/Pin.h"

namespace platform::media
{

Pin::Pin(Filter* owner, PinDirection direction, QString name, MediaKind kind)
    : m_owner(owner)
    , m_direction(direction)
    , m_name(std::move(name))
    , m_kind(kind)
{
}

HRESULT Pin::ConnectedTo(std::shared_ptr<Pin>* peer) const
{
    if (!peer)
        return E_POINTER;
    *peer = m_peer.lock();
    // The peer is held weakly, so a peer whose last owner released it reads as not connected.
    return *peer ? S_OK : VFW_E_NOT_CONNECTED;
}

HRESULT Pin::QueryDirection(PinDirection* direction) const
{
    if (!direction)
        return E_POINTER;
    *direction = m_direction;
    return S_OK;
}

} // namespace platform::media

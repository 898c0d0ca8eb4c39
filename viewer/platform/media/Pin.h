#pragma once
// A pin: one connection point of a filter, with a direction and, when connected, a peer.

#include "platform/media/MediaTypes.h"

#include <QString>
#include <memory>

namespace platform::media
{

class Filter;

class Pin : public std::enable_shared_from_this<Pin>
{
public:
    Pin(Filter* owner, PinDirection direction, QString name, MediaKind kind);
    virtual ~Pin() = default;

    // The connected peer with a reference of its own, or VFW_E_NOT_CONNECTED.
    virtual HRESULT ConnectedTo(std::shared_ptr<Pin>* peer) const;
    virtual HRESULT QueryDirection(PinDirection* direction) const;

    PinDirection Direction() const { return m_direction; }
    QString Name() const { return m_name; }
    MediaKind Kind() const { return m_kind; }
    // The filter the pin belongs to (null once the filter is gone).
    Filter* Owner() const { return m_owner; }

    // Used by the graph when it connects or disconnects two pins.
    void SetPeer(const std::shared_ptr<Pin>& peer) { m_peer = peer; }
    void ClearPeer() { m_peer.reset(); }
    bool IsConnected() const { return !m_peer.expired(); }

private:
    Filter* m_owner;
    PinDirection m_direction;
    QString m_name;
    MediaKind m_kind;
    std::weak_ptr<Pin> m_peer;
};

} // namespace platform::media

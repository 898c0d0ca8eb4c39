#pragma once
// Base of every filter: a class id, a name in its graph, and pins.

#include "platform/media/MediaObject.h"
#include "platform/media/PinEnumerator.h"

#include <QString>
#include <memory>
#include <vector>

namespace platform::media
{

class FilterGraph;

class Filter : public MediaObject, public std::enable_shared_from_this<Filter>
{
public:
    explicit Filter(const Clsid& clsid)
        : m_clsid(clsid)
    {
    }
    ~Filter() override;

    Clsid ClassId() const { return m_clsid; }
    QString Name() const { return m_name; }
    FilterGraph* Graph() const { return m_graph; }

    virtual HRESULT EnumPins(std::shared_ptr<PinEnumerator>* out) const;
    const std::vector<std::shared_ptr<Pin>>& Pins() const { return m_pins; }

    // Called by the graph when the filter is added or removed.
    virtual void JoinGraph(FilterGraph* graph, const QString& name);
    virtual void LeaveGraph();

protected:
    std::shared_ptr<Pin> AddPin(PinDirection direction, const QString& name, MediaKind kind);
    void AddExistingPin(std::shared_ptr<Pin> pin) { m_pins.push_back(std::move(pin)); }

private:
    Clsid m_clsid;
    QString m_name;
    FilterGraph* m_graph = nullptr;
    std::vector<std::shared_ptr<Pin>> m_pins;
};

} // namespace platform::media

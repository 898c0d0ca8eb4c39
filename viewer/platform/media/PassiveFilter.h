#pragma once
// A filter that takes its place in a graph but that no stream needs: format conversion and
// splitting happen inside the source's decoding chain, so these filters stay unconnected.

#include "platform/media/Filter.h"

namespace platform::media
{

class PassiveFilter : public Filter
{
public:
    explicit PassiveFilter(const Clsid& clsid)
        : Filter(clsid)
    {
        AddPin(PinDirection::Input, QStringLiteral("In"), MediaKind::Other);
        AddPin(PinDirection::Output, QStringLiteral("Out"), MediaKind::Other);
    }
};

} // namespace platform::media

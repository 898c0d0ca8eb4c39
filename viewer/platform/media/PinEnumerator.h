#pragma once
// Hands out the pins of a filter one at a time, as they were when the enumerator was made.

#include "platform/media/Pin.h"

#include <vector>

namespace platform::media
{

class PinEnumerator
{
public:
    explicit PinEnumerator(std::vector<std::shared_ptr<Pin>> pins)
        : m_pins(std::move(pins))
    {
    }

    // S_OK and the next pin, or S_FALSE (and null) after the last one.
    HRESULT Next(std::shared_ptr<Pin>* pin)
    {
        if (!pin)
            return E_POINTER;
        if (m_next >= m_pins.size()) {
            pin->reset();
            return S_FALSE;
        }
        *pin = m_pins[m_next++];
        return S_OK;
    }
    void Reset() { m_next = 0; }

private:
    std::vector<std::shared_ptr<Pin>> m_pins;
    std::size_t m_next = 0;
};

} // namespace platform::media

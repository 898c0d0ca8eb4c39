/*
 * Thin steps over the media graph, each returning an HRESULT; their shared_ptr out pointers are
 * cleared first and set only on success. Pin lookups enumerate a filter's pins and test each with
 * a PinMatchRule, which asks QueryPinConnected before QueryPinDirection; DropUnconnectedRenderer
 * relies on FindLinkedPin.
 */
#include "playback/GraphBuildHelpers.h"

#include "platform/media/ClassRegistry.h"
#include "platform/media/RendererConfig.h"

using namespace platform::media;

HRESULT AddFilterFromClsid(
    GraphBuilder* graph, const Clsid& clsid, std::shared_ptr<Filter>* filter, const QString& name)
{
    if (!graph || !filter)
        return E_POINTER;
    // Cleared first so that any failure leaves the caller holding no filter.
    filter->reset();
    std::shared_ptr<Filter> created;
    HRESULT hr = ClassRegistry::Instance().Create(clsid, &created);
    if (FAILED(hr))
        return hr;
    hr = graph->AddFilter(created, name);
    if (FAILED(hr))
        return hr;
    *filter = std::move(created);
    return hr;
}

HRESULT SetUpWindowlessRenderer(const std::shared_ptr<Filter>& renderer, QWidget* window,
    std::shared_ptr<WindowlessControl>* control, std::optional<QRect> withoutWindow)
{
    if (!renderer || !control)
        return E_POINTER;
    control->reset();
    // Renderers without RendererConfig skip the mode switch and are still used if they offer the
    // windowless control.
    if (auto config = std::dynamic_pointer_cast<RendererConfig>(renderer))
        config->SetRenderingMode(RenderingMode::Windowless);
    auto windowless = std::dynamic_pointer_cast<WindowlessControl>(renderer);
    if (!windowless)
        return E_NOINTERFACE;
    // A renderer that cannot take the window would draw nowhere: that failure counts too.
    HRESULT hr = withoutWindow ? S_OK : windowless->SetVideoClippingWindow(window);
    if (SUCCEEDED(hr))
        hr = windowless->SetAspectRatioMode(AspectRatioMode::None);
    // An empty area sets no position and still counts as success.
    if (SUCCEEDED(hr) && withoutWindow && !withoutWindow->isEmpty())
        hr = windowless->SetVideoPosition(nullptr, &*withoutWindow);
    if (SUCCEEDED(hr))
        *control = std::move(windowless);
    return hr;
}

HRESULT DropUnconnectedRenderer(GraphBuilder* graph, const std::shared_ptr<Filter>& renderer, BOOL* removed)
{
    if (!graph || !renderer || !removed)
        return E_POINTER;
    std::shared_ptr<Pin> pin;
    // Any failure to find a connected input pin, including a failed pin enumeration, counts as
    // unconnected.
    if (SUCCEEDED(FindLinkedPin(renderer, PinDirection::Input, &pin))) {
        *removed = FALSE;
        return S_OK;
    }
    *removed = TRUE;
    // removed is already TRUE, so it reads TRUE even when the removal itself fails.
    return graph->RemoveFilter(renderer);
}

HRESULT PinMatchRule::Test(const std::shared_ptr<Pin>& pin, BOOL* matches) const
{
    if (!matches)
        return E_POINTER;
    *matches = FALSE;
    BOOL connected = FALSE;
    HRESULT hr = QueryPinConnected(pin, &connected);
    if (FAILED(hr))
        return hr;
    // A pin in the wrong connection state fails the rule without its direction being asked.
    if ((connected != FALSE) != (wantConnected != FALSE))
        return S_OK;
    BOOL rightWay = FALSE;
    hr = QueryPinDirection(pin, direction, &rightWay);
    if (FAILED(hr))
        return hr;
    *matches = rightWay;
    return S_OK;
}

HRESULT FindPinByRule(
    const std::shared_ptr<Filter>& filter, const PinMatchRule& rule, std::shared_ptr<Pin>* pin)
{
    if (!filter || !pin)
        return E_POINTER;
    pin->reset();
    std::shared_ptr<PinEnumerator> pins;
    const HRESULT hr = filter->EnumPins(&pins);
    if (FAILED(hr))
        return hr;
    if (!pins)
        return E_UNEXPECTED;
    std::shared_ptr<Pin> candidate;
    // Any result other than S_OK from Next, such as the end of the list, ends the search.
    while (pins->Next(&candidate) == S_OK) {
        BOOL matches = FALSE;
        // A failing test ends the search with VFW_E_NOT_FOUND rather than the test's own error.
        if (FAILED(rule.Test(candidate, &matches)))
            break;
        if (matches) {
            *pin = std::move(candidate);
            return S_OK;
        }
    }
    return VFW_E_NOT_FOUND;
}

HRESULT FindLinkedPin(
    const std::shared_ptr<Filter>& filter, PinDirection direction, std::shared_ptr<Pin>* pin)
{
    return FindPinByRule(filter, PinMatchRule { TRUE, direction }, pin);
}

HRESULT QueryPinConnected(const std::shared_ptr<Pin>& pin, BOOL* connected)
{
    if (!pin || !connected)
        return E_POINTER;
    std::shared_ptr<Pin> peer;
    const HRESULT hr = pin->ConnectedTo(&peer);
    if (SUCCEEDED(hr)) {
        *connected = TRUE;
        return S_OK;
    }
    // Not being connected is a normal answer; every other failure of ConnectedTo is passed back.
    if (hr == VFW_E_NOT_CONNECTED) {
        *connected = FALSE;
        return S_OK;
    }
    return hr;
}

HRESULT QueryPinDirection(const std::shared_ptr<Pin>& pin, PinDirection direction, BOOL* matches)
{
    if (!pin || !matches)
        return E_POINTER;
    PinDirection actual = PinDirection::Input;
    const HRESULT hr = pin->QueryDirection(&actual);
    if (FAILED(hr))
        return hr;
    *matches = actual == direction ? TRUE : FALSE;
    return S_OK;
}

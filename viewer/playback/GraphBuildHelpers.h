#pragma once
// Free functions the player builds its graph with: adding a filter by class id, setting up the
// windowless renderer, dropping a renderer nothing reached, and finding pins by rule.

#include "platform/media/Filter.h"
#include "platform/media/GraphBuilder.h"
#include "platform/media/WindowlessControl.h"

#include <QRect>
#include <QString>
#include <memory>
#include <optional>

class QWidget;

// Creates the filter of `clsid` and adds it to `graph` under `name`; `filter` receives it.
// E_POINTER for a null graph or out pointer; the creation's or the addition's failure otherwise.
HRESULT AddFilterFromClsid(platform::media::GraphBuilder* graph, const platform::media::Clsid& clsid,
    std::shared_ptr<platform::media::Filter>* filter, const QString& name);

// Puts the video renderer into windowless mode drawing into `window`, stretching the picture to
// the video rectangle; `control` receives its windowless control on success. With
// `withoutWindow`, the renderer gets no window yet (a player opened on a worker is given it
// later) and is placed in that area at once: a renderer that fits its frames to their place
// takes its size from there when its stream links, so even the first frame is decoded to it.
HRESULT SetUpWindowlessRenderer(const std::shared_ptr<platform::media::Filter>& renderer, QWidget* window,
    std::shared_ptr<platform::media::WindowlessControl>* control,
    std::optional<QRect> withoutWindow = std::nullopt);

// Removes `renderer` from `graph` when none of its input pins is connected; `removed` tells.
HRESULT DropUnconnectedRenderer(platform::media::GraphBuilder* graph,
    const std::shared_ptr<platform::media::Filter>& renderer, BOOL* removed);

// A test for pins: connected or not as wanted, in the wanted direction.
struct PinMatchRule {
    BOOL wantConnected = FALSE;
    platform::media::PinDirection direction = platform::media::PinDirection::Input;

    // `matches` receives whether the pin passes; a failing query is returned.
    HRESULT Test(const std::shared_ptr<platform::media::Pin>& pin, BOOL* matches) const;
};

// The first pin of `filter` that passes `rule`, with a reference of its own in `pin`.
// VFW_E_NOT_FOUND when none passes or a test fails; a failure to enumerate is returned.
HRESULT FindPinByRule(const std::shared_ptr<platform::media::Filter>& filter, const PinMatchRule& rule,
    std::shared_ptr<platform::media::Pin>* pin);

// The first connected pin of `filter` in `direction`.
HRESULT FindLinkedPin(const std::shared_ptr<platform::media::Filter>& filter,
    platform::media::PinDirection direction, std::shared_ptr<platform::media::Pin>* pin);

// Whether `pin` is connected; "not connected" is a success with FALSE.
HRESULT QueryPinConnected(const std::shared_ptr<platform::media::Pin>& pin, BOOL* connected);

// Whether `pin` points in `direction`.
HRESULT QueryPinDirection(
    const std::shared_ptr<platform::media::Pin>& pin, platform::media::PinDirection direction, BOOL* matches);

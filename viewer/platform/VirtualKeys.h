#pragma once
// Translation of Qt key codes into the virtual key codes that the viewer's key handlers use.

#include "platform/WinTypes.h"

class QKeyEvent;

namespace platform
{

// The virtual key code of a Qt key (Qt::Key_*), or 0 when the key has none.
UINT VirtualKeyFromQtKey(int qtKey);

// The virtual key code of a key event.
UINT VirtualKeyFromEvent(const QKeyEvent& event);

// Bits of the flags a key handler gets: the key was down before (auto-repeat), Alt was held,
// the key was released.
constexpr UINT KF_ALTDOWN = 0x2000;
constexpr UINT KF_REPEAT = 0x4000;
constexpr UINT KF_UP = 0x8000;

// A key event as the key handlers take it: virtual key, repeat count, flags.
struct KeyStroke {
    UINT vk = 0;
    UINT repeat = 1;
    UINT flags = 0;
};
KeyStroke TranslateKey(const QKeyEvent& event);

} // namespace platform

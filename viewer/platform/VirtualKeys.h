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

} // namespace platform

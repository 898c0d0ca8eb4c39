/*
 * Maps a key-down message and its Shift, Ctrl and Alt state to an entry's command.
 */
#include "platform/Accelerators.h"

namespace platform
{

UINT AcceleratorTable::Translate(const Msg& msg) const
{
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)
        return 0;
    UINT modifiers = 0;
    if (msg.modifiers & Qt::ShiftModifier)
        modifiers |= FSHIFT;
    if (msg.modifiers & Qt::ControlModifier)
        modifiers |= FCONTROL;
    if (msg.modifiers & Qt::AltModifier)
        modifiers |= FALT;
    // The first entry matching both key and modifiers wins. Modifiers must match exactly, so
    // Ctrl+Shift+X misses a Ctrl+X entry.
    for (const Entry& e : m_entries) {
        if (e.vk == static_cast<UINT>(msg.wParam) && e.modifiers == modifiers)
            return e.id;
    }
    return 0;
}

} // namespace platform

#pragma once
// An accelerator table: key combinations that send commands. The frame looks a key-down
// message up here before the focused widget sees it.

#include "platform/WindowMessages.h"

#include <vector>

namespace platform
{

// Modifier flags of an entry.
constexpr UINT FSHIFT = 0x04;
constexpr UINT FCONTROL = 0x08;
constexpr UINT FALT = 0x10;

class AcceleratorTable
{
public:
    struct Entry {
        UINT vk;
        UINT modifiers; // FSHIFT | FCONTROL | FALT
        UINT id;
    };

    void Add(UINT vk, UINT modifiers, UINT id) { m_entries.push_back({ vk, modifiers, id }); }
    const std::vector<Entry>& Entries() const { return m_entries; }
    bool IsEmpty() const { return m_entries.empty(); }

    // The command of a key-down message (WM_KEYDOWN or WM_SYSKEYDOWN), 0 when none matches.
    UINT Translate(const Msg& msg) const;

private:
    std::vector<Entry> m_entries;
};

} // namespace platform

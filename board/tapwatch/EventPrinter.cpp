/*
 * Turns decoded input events into the monitor's text, with printTouch for the touch device and
 * printKeypad for the keypad. Both write to the same stream and advance one sync counter, so sync
 * numbering continues across the two devices. The first touch X position seen by a printer calls
 * the injected boot-script callback once; an empty callback is skipped.
 */
#include "EventPrinter.h"

#include <utility>

namespace
{

// These values match the Linux input event types EV_SYN, EV_KEY and EV_ABS.
constexpr uint16_t kTypeSync = 0;
constexpr uint16_t kTypeKey = 1;
constexpr uint16_t kTypeAbsolute = 3;

// These values match the Linux absolute-axis codes ABS_X, ABS_Y, ABS_Z and ABS_PRESSURE.
constexpr uint16_t kAbsX = 0;
constexpr uint16_t kAbsY = 1;
constexpr uint16_t kAbsJoystick = 2;
constexpr uint16_t kAbsPressure = 24;

} // namespace

EventPrinter::EventPrinter(std::FILE* out, std::function<void()> startBootScript)
    : m_out(out)
    , m_startBootScript(std::move(startBootScript))
{
}

// Only values 0 and 1 pick the released or pressed label; any other value prints the unknown form.
void EventPrinter::printButton(const InputEventRecord& e, const char* released, const char* pressed)
{
    std::fprintf(m_out, "Button code %d", e.code);
    if (e.value == 0)
        std::fprintf(m_out, "%s\n", released);
    else if (e.value == 1)
        std::fprintf(m_out, "%s\n", pressed);
    else
        std::fprintf(m_out, "Unknown: type %d, code %d, value %d", e.type, e.code, e.value);
}

void EventPrinter::printTouch(const InputEventRecord& e)
{
    switch (e.type) {
    case kTypeSync:
        // Post-increment, so the first sync of a run prints -0-.
        std::fprintf(m_out, "-%d-\n", m_syncCounter++);
        return;
    case kTypeKey:
        printButton(e, ": released", ": pressed");
        return;
    case kTypeAbsolute:
        switch (e.code) {
        case kAbsX:
            std::fprintf(m_out, "X position: %d\n", e.value);
            // The flag is cleared before the callback runs, so the script starts at most once per
            // printer even if the callback prints or fails.
            if (m_firstEnter) {
                m_firstEnter = false;
                if (m_startBootScript)
                    m_startBootScript();
            }
            // Printed after every X position, not only the first.
            for (int i = 0; i < 5; ++i)
                std::fputs("System We reboot 2.6.10 for blackbox mode!!!!\n", m_out);
            return;
        case kAbsY:
            std::fprintf(m_out, "Y position: %d\n", e.value);
            return;
        case kAbsJoystick:
            // Shows value bits 23-16, 15-8 and 7-0 in width-2 fields; for example, 0x010203 prints
            // J( 1, 2, 3).
            std::fprintf(
                m_out, "J(%2d,%2d,%2d)\n", (e.value >> 16) & 0xFF, (e.value >> 8) & 0xFF, e.value & 0xFF);
            return;
        case kAbsPressure:
            // Only a value of exactly 1 counts as pressure; 0, 2 or a negative value prints no.
            std::fprintf(m_out, "Pressure  : %s\n", e.value == 1 ? "yes" : "no");
            return;
        default:
            // Prints each field twice, signed decimal and 32-bit unsigned hex, so a negative value
            // shows its full bit pattern.
            std::fprintf(m_out, "Touch Unknown: type %d(0x%08x), code %d(0x%08x), value %d(0x%08x)\n", e.type,
                static_cast<unsigned>(e.type), e.code, static_cast<unsigned>(e.code), e.value,
                static_cast<unsigned>(e.value));
            return;
        }
    default:
        std::fprintf(m_out, "Unknown: type %d, code %d, value %d\n", e.type, e.code, e.value);
        return;
    }
}

void EventPrinter::printKeypad(const InputEventRecord& e)
{
    switch (e.type) {
    case kTypeSync:
        std::fprintf(m_out, "-------------%d--------------------------\n", m_syncCounter++);
        return;
    case kTypeKey:
        // The keypad labels end with a space, unlike the touch labels.
        printButton(e, ": released ", ": pressed ");
        return;
    case kTypeAbsolute:
        // The key number is the value's top byte, so 0x05000000 prints "Key#: 5 --". Other
        // absolute codes on the keypad print nothing.
        if (e.code == kAbsX)
            std::fprintf(m_out, "Key#:%2d --\n", e.value >> 24);
        return;
    default:
        std::fprintf(m_out, "Unknown: type %d, code %d, value %d\n", e.type, e.code, e.value);
        return;
    }
}

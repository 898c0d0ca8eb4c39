// Prints decoded input events in the monitor's text form and starts the
// boot-parameter script on the first touch X position of a run.
#pragma once

#include "InputEventRecord.h"

#include <cstdio>
#include <functional>

class EventPrinter
{
public:
    EventPrinter(std::FILE* out, std::function<void()> startBootScript);

    void printTouch(const InputEventRecord& event);
    void printKeypad(const InputEventRecord& event);

private:
    void printButton(const InputEventRecord& event, const char* released, const char* pressed);

    std::FILE* m_out;
    std::function<void()> m_startBootScript;
    bool m_firstEnter = true;
    int m_syncCounter = 0; // shared by both devices
};

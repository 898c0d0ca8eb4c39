// tapwatch: prints the touch panel's (and optionally the keypad's) input
// events and starts the boot-parameter script on the first touch X position.
//
//   tapwatch only_touch | touch | keypad_touch
//
// Runs until killed; ends with 1 on an argument, open or read failure.

#include "BootScript.h"
#include "EventPrinter.h"
#include "InputEventRecord.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/select.h>
#include <unistd.h>

namespace
{

constexpr std::size_t kReadBufferSize = 1024;

void printUsage()
{
    std::fputs("Usage: tapwatch only_touch\n"
               "or\n"
               "       tapwatch touch\n"
               "or\n"
               "       tapwatch keypad_touch\n",
        stdout);
}

// Reads one buffer's worth of records and prints every whole one.
bool readAndPrint(int fd, const char* path, EventPrinter& printer, bool keypad)
{
    unsigned char buffer[kReadBufferSize];
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < static_cast<ssize_t>(InputEventRecord::kSize)) {
        std::printf("%s: read error -- read_bytes=%d(%d)", path, static_cast<int>(got),
            static_cast<int>(InputEventRecord::kSize));
        return false;
    }
    const std::size_t records = static_cast<std::size_t>(got) / InputEventRecord::kSize;
    for (std::size_t i = 0; i < records; ++i) {
        InputEventRecord event = InputEventRecord::decode(buffer + i * InputEventRecord::kSize);
        if (keypad)
            printer.printKeypad(event);
        else
            printer.printTouch(event);
    }
    return true;
}

int openDevice(const char* path)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        std::printf("%s: open error", path);
    return fd;
}

} // namespace

int main(int argc, char** argv)
{
    // Each event line reaches a pipe or log as soon as it is printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    if (argc != 2) {
        printUsage();
        return 1;
    }

    const char* touchPath = nullptr;
    const char* keypadPath = nullptr;
    const char* mode = argv[1];
    if (std::strncmp(mode, "only_touch", 10) == 0) {
        touchPath = "/dev/input/event0";
    } else if (std::strncmp(mode, "touch", 5) == 0) {
        touchPath = "/dev/input/mouse0";
    } else if (std::strncmp(mode, "keypad_touch", 12) == 0) {
        touchPath = "/dev/input/event0";
        keypadPath = "/dev/input/event1";
    } else {
        std::puts("device argument error");
        return 1;
    }

    const int event_fd = openDevice(touchPath);
    if (event_fd < 0)
        return 1;
    std::printf("eventfd = %d\n", event_fd);

    int event_fd1 = -1;
    const bool open_touch_keypad = (keypadPath != nullptr);
    if (open_touch_keypad) {
        event_fd1 = openDevice(keypadPath);
        if (event_fd1 < 0)
            return 1;
        std::printf("eventfd1 = %d\n", event_fd1);
    }

    const int max_fd = open_touch_keypad && event_fd1 > event_fd ? event_fd1 : event_fd;
    std::printf("max_fd = %d\n", max_fd);
    std::puts("\n\n"); // a line of two line breaks: three in all

    EventPrinter printer(stdout, [] { BootScript::start(); });

    for (;;) {
        fd_set readSet;
        FD_ZERO(&readSet);
        FD_SET(event_fd, &readSet);
        if (open_touch_keypad)
            FD_SET(event_fd1, &readSet);
        timeval timeout { 1, 0 };

        const int ready = select(max_fd + 1, &readSet, nullptr, nullptr, &timeout);
        if (ready == 0)
            continue;
        if (ready < 0) {
            // A select that keeps failing must not turn into a busy loop:
            // wait as long as a time-out would have before trying again.
            if (errno != EINTR) {
                timespec pause { 1, 0 };
                nanosleep(&pause, nullptr);
            }
            continue;
        }

        if (FD_ISSET(event_fd, &readSet)) {
            std::puts("event.......touch");
            if (!readAndPrint(event_fd, touchPath, printer, false))
                return 1;
        }
        if (open_touch_keypad && FD_ISSET(event_fd1, &readSet)) {
            std::fputs("event.......keypad       ", stdout);
            if (!readAndPrint(event_fd1, keypadPath, printer, true))
                return 1;
        }
    }
}

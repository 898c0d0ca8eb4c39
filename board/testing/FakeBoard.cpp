// LD_PRELOAD shim that stands in for the board's hardware in tests:
//
//   /dev/i2c/0      emulated by FakeI2cBus, configured by FAKEBOARD_I2C (file)
//   /dev/input/X    opened as $FAKEBOARD_INPUT_DIR/X (fixture file or FIFO)
//   posix_spawn     recorded, not run
//   select          fails FAKEBOARD_SELECT_FAIL times first (ENOMEM)
//   nanosleep       recorded, returns at once
//
// Everything it sees is appended, one line each, to FAKEBOARD_LOG.

#include "FakeI2cBus.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/select.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

namespace
{

using OpenFn = int (*)(const char*, int, ...);
using OpenAtFn = int (*)(int, const char*, int, ...);
using CloseFn = int (*)(int);
using IoctlFn = int (*)(int, unsigned long, ...);
using SelectFn = int (*)(int, fd_set*, fd_set*, fd_set*, timeval*);

// RTLD_NEXT finds the next definition after this library, normally the C library's, so each
// interposed function can still reach the real one; a missing symbol gives a null pointer.
template <typename Fn> Fn real(const char* name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// Only these two requests are handled on fake bus descriptors; every other request there fails
// with EINVAL.
constexpr unsigned long kRequestSlave = 0x0703;
constexpr unsigned long kRequestSmbus = 0x0720;

// The SMBus request's argument is read through this layout, so the field order and types must
// match what the caller passes.
struct SmbusTransfer {
    uint8_t read_write;
    uint8_t command;
    uint32_t size;
    void* data;
};

// Guards bus() and busDescriptors(); a function-local static exists as soon as the first
// intercepted call needs it.
std::mutex& busMutex()
{
    static std::mutex m;
    return m;
}

// The log is reopened for every line with O_APPEND, so each line lands at the current end even
// when several processes share the log.
void logLine(const std::string& line)
{
    const char* path = std::getenv("FAKEBOARD_LOG");
    if (path == nullptr || *path == '\0')
        return;
    // The real open is used so the log path never goes through input-path mapping.
    static OpenFn realOpen = real<OpenFn>("open");
    int fd = realOpen(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    std::string text = line + "\n";
    ssize_t ignored = write(fd, text.data(), text.size());
    (void)ignored;
    // The real close is required: the interposed close takes busMutex, which callers of logLine
    // often already hold, so it would deadlock.
    real<CloseFn>("close")(fd);
}

// Emulated bus and the slave address chosen on each of its descriptors.
FakeI2cBus& bus()
{
    // Never deleted, so close and ioctl calls made while the program exits still find it.
    static FakeI2cBus* instance = new FakeI2cBus(logLine);
    return *instance;
}
// Maps each open fake bus descriptor to its selected slave address, -1 until a selection succeeds.
std::map<int, long>& busDescriptors()
{
    static auto* descriptors = new std::map<int, long>();
    return *descriptors;
}

bool isBusPath(const char* path)
{
    // Only this exact path is faked; any other bus name goes to the real open.
    return path != nullptr && std::strcmp(path, "/dev/i2c/0") == 0;
}

// Returns the fixture path for an input device, or nullptr to leave it alone.
const char* mapInputPath(const char* path, std::string& storage)
{
    static const char kPrefix[] = "/dev/input/";
    if (path == nullptr || std::strncmp(path, kPrefix, sizeof kPrefix - 1) != 0)
        return nullptr;
    const char* dir = std::getenv("FAKEBOARD_INPUT_DIR");
    if (dir == nullptr || *dir == '\0')
        return nullptr;
    storage = std::string(dir) + "/" + (path + sizeof kPrefix - 1);
    return storage.c_str();
}

// The configuration is reloaded on every open, so register values written through an earlier
// descriptor are lost.
int openBus(int flags)
{
    std::lock_guard<std::mutex> guard(busMutex());
    const char* config = std::getenv("FAKEBOARD_I2C");
    // An unset variable, an unreadable file and a fail-open line all give ENOENT.
    if (config == nullptr || !bus().load(config) || bus().failOpen()) {
        logLine("i2c open -> ENOENT");
        errno = ENOENT;
        return -1;
    }
    static OpenFn realOpen = real<OpenFn>("open");
    // A real descriptor on /dev/null gives a number the kernel keeps reserved until it is closed,
    // so no other open can get it.
    int fd = realOpen("/dev/null", O_RDWR | (flags & O_CLOEXEC));
    if (fd >= 0) {
        busDescriptors()[fd] = -1;
        logLine("i2c open");
    }
    return fd;
}

// Common path of every open variant. Returns true when it handled the call.
bool interceptOpen(const char* path, int flags, int& result)
{
    if (isBusPath(path)) {
        result = openBus(flags);
        return true;
    }
    return false;
}

// open passes a mode only with O_CREAT or O_TMPFILE; reading it otherwise would take an argument
// that was never passed. O_TMPFILE spans several flag bits, hence the full-mask comparison.
mode_t modeArgument(int flags, va_list args)
{
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE)
        return static_cast<mode_t>(va_arg(args, int));
    return 0;
}

// Starts at FAKEBOARD_SELECT_FAIL and is decremented on every call: with 2, the first two calls
// return 2 and 1 and fail, the third returns 0 and goes through.
int selectFailuresLeft()
{
    static int left = [] {
        const char* v = std::getenv("FAKEBOARD_SELECT_FAIL");
        return v ? std::atoi(v) : 0;
    }();
    return left--;
}

// What open and open64 share: fake devices first, then input paths mapped to fixtures.
int openThroughFake(OpenFn realOpen, const char* path, int flags, mode_t mode)
{
    int result = -1;
    if (interceptOpen(path, flags, result))
        return result;
    std::string storage;
    if (const char* mapped = mapInputPath(path, storage))
        path = mapped;
    return realOpen(path, flags, mode);
}

} // namespace

extern "C" {

// open and open64 share the fake handling but each forwards to its own real symbol.
__attribute__((visibility("default"))) int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    mode_t mode = modeArgument(flags, args);
    va_end(args);
    static OpenFn realOpen = real<OpenFn>("open");
    return openThroughFake(realOpen, path, flags, mode);
}

__attribute__((visibility("default"))) int open64(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    mode_t mode = modeArgument(flags, args);
    va_end(args);
    static OpenFn realOpen64 = real<OpenFn>("open64");
    return openThroughFake(realOpen64, path, flags, mode);
}

__attribute__((visibility("default"))) int openat(int dirfd, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    mode_t mode = modeArgument(flags, args);
    va_end(args);
    int result = -1;
    // The bus path is compared as given, whatever dirfd is.
    if (interceptOpen(path, flags, result))
        return result;
    std::string storage;
    if (const char* mapped = mapInputPath(path, storage))
        path = mapped;
    static OpenAtFn realOpenAt = real<OpenAtFn>("openat");
    return realOpenAt(dirfd, path, flags, mode);
}

__attribute__((visibility("default"))) int close(int fd)
{
    {
        std::lock_guard<std::mutex> guard(busMutex());
        // The entry is removed before the real close, so a later open that reuses the number is
        // not taken for the bus.
        if (busDescriptors().erase(fd) != 0)
            logLine("i2c close");
    }
    static CloseFn realClose = real<CloseFn>("close");
    return realClose(fd);
}

__attribute__((visibility("default"))) int ioctl(int fd, unsigned long request, ...)
{
    va_list args;
    va_start(args, request);
    // The third argument is always taken as a pointer; for the slave request it carries the
    // address itself as an integer.
    void* argument = va_arg(args, void*);
    va_end(args);

    bool onBus = false;
    int rc = 0;
    {
        std::lock_guard<std::mutex> guard(busMutex());
        auto it = busDescriptors().find(fd);
        if (it != busDescriptors().end()) {
            onBus = true;
            if (request == kRequestSlave) {
                long address = reinterpret_cast<long>(argument);
                rc = bus().selectSlave(address);
                // The address is recorded only after a successful selection; a failed one keeps
                // the previous slave.
                if (rc == 0)
                    it->second = address;
            } else if (request == kRequestSmbus) {
                auto* t = static_cast<SmbusTransfer*>(argument);
                // A transfer before any successful selection fails with EINVAL.
                rc = it->second < 0 ? -EINVAL
                                    : bus().smbus(static_cast<uint8_t>(it->second), t->read_write, t->command,
                                        t->size, t->data);
            } else {
                logLine("i2c ioctl " + std::to_string(request) + " -> EINVAL");
                rc = -EINVAL;
            }
        }
    }
    if (!onBus) {
        // Bus requests on ordinary descriptors are logged and still passed to the real ioctl.
        if (request == kRequestSlave || request == kRequestSmbus)
            logLine("i2c request on fd " + std::to_string(fd));
        static IoctlFn realIoctl = real<IoctlFn>("ioctl");
        return realIoctl(fd, request, argument);
    }
    if (rc < 0) {
        // The bus reports 0 or -errno; that is turned into the ioctl convention of -1 with errno
        // set.
        errno = -rc;
        return -1;
    }
    // Give other threads a chance to slip in between choosing the slave and
    // the transfer, as they could on the real driver without the caller's lock.
    if (request == kRequestSlave)
        sched_yield();
    return rc;
}

__attribute__((visibility("default"))) int select(
    int nfds, fd_set* readSet, fd_set* writeSet, fd_set* errorSet, timeval* timeout)
{
    if (selectFailuresLeft() > 0) {
        logLine("select -> ENOMEM");
        errno = ENOMEM;
        return -1;
    }
    static SelectFn realSelect = real<SelectFn>("select");
    return realSelect(nfds, readSet, writeSet, errorSet, timeout);
}

__attribute__((visibility("default"))) int nanosleep(const timespec* request, timespec* remaining)
{
    // For example, a request of 1 s and 500 ms logs "sleep 1.500000000"; no time passes.
    char text[64];
    std::snprintf(text, sizeof text, "sleep %ld.%09ld", static_cast<long>(request->tv_sec),
        static_cast<long>(request->tv_nsec));
    logLine(text);
    if (remaining != nullptr)
        *remaining = timespec { 0, 0 };
    return 0;
}

__attribute__((visibility("default"))) int posix_spawn(pid_t* pid, const char* path,
    const posix_spawn_file_actions_t*, const posix_spawnattr_t*, char* const argv[], char* const[])
{
    std::string line = std::string("spawn ") + path;
    // argv[0] is not logged, only the path and the following arguments; pid 0 is reported and
    // nothing runs.
    for (int i = 1; argv[i] != nullptr; ++i)
        line += std::string(" ") + argv[i];
    logLine(line);
    if (pid != nullptr)
        *pid = 0;
    return 0;
}

} // extern "C"

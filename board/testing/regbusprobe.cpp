// regbusprobe: a test host for libregbus. It exports its own lock functions,
// which trace every call and refuse handles that are not alive, and runs the
// library commands given on its command line:
//
//   open | close | cmd N | read S R | write S R V | rawread S R | rawwrite S R V
//   quiet                 stop tracing lock calls
//   hammer THREADS N      threads read slave 0x50+i register 0 concurrently and
//                         expect the slave address back
//   race N                N times: open, read in a second thread while closing
//
// Numbers are hexadecimal. PROBE_MAKESEM_FAIL=1 makes MakeSem fail,
// PROBE_DESTROY_RESULT=N sets what DestroySem returns.

#include "regbus.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Atomic because the hammer and race threads trace concurrently with main.
std::atomic<bool> g_trace { true };
std::mutex g_registryMutex;
// Handles from MakeSem that DestroySem has not yet taken back; the count numbers locks from 1 and
// never reuses a number.
std::set<void*> g_liveHandles;
int g_handleCount = 0;

// The lock behind each handle; the number identifies it in the trace output.
struct ProbeLock {
    std::mutex mutex;
    int number = 0;
};

// A null handle is traced as #0.
void trace(const char* what, SemHandle handle)
{
    if (!g_trace)
        return;
    int number = handle ? static_cast<ProbeLock*>(handle)->number : 0;
    std::printf("%s #%d\n", what, number);
    std::fflush(stdout);
}

// A handle not in the registry, never made or already destroyed, aborts the whole process with a
// message on standard error.
ProbeLock* checked(const char* what, SemHandle handle)
{
    std::lock_guard<std::mutex> guard(g_registryMutex);
    if (g_liveHandles.count(handle) == 0) {
        std::fprintf(stderr, "LOCK MISUSE: %s on a handle that is not alive\n", what);
        std::abort();
    }
    return static_cast<ProbeLock*>(handle);
}

unsigned long hex(const char* text)
{
    return std::strtoul(text, nullptr, 16);
}

// Thread t reads register 0 of slave 0x50+t; a nonzero return counts as a failure and any value
// other than the slave address as a mismatch.
void hammer(int threads, int iterations)
{
    std::atomic<int> mismatches { 0 };
    std::atomic<int> failures { 0 };
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t, iterations, &mismatches, &failures] {
            const auto slave = static_cast<uint8_t>(0x50 + t);
            for (int i = 0; i < iterations; ++i) {
                uint16_t value = 0;
                if (i2c_ioctl(I2C_CMD_READ, slave, 0, &value) != 0)
                    ++failures;
                else if (value != slave)
                    ++mismatches;
            }
        });
    }
    for (auto& w : workers)
        w.join();
    std::printf("hammer mismatches=%d failures=%d\n", mismatches.load(), failures.load());
}

// Stops early when open fails; the printed count is the number of rounds that ran.
void race(int rounds)
{
    int completed = 0;
    for (int round = 0; round < rounds; ++round) {
        if (i2c_ioctl(I2C_CMD_OPEN, 0, 0, nullptr) != 0)
            break;
        std::atomic<bool> started { false };
        // The reader loops until a read fails; started is set after its first attempt, so the
        // close below overlaps a running reader.
        std::thread reader([&started] {
            for (;;) {
                uint16_t value = 0;
                int r = i2c_ioctl(I2C_CMD_READ, 0x50, 0, &value);
                started = true;
                if (r != 0)
                    return; // closed under our feet: refused, not crashed
            }
        });
        while (!started)
            std::this_thread::yield();
        // The close runs while the reader may be inside a read; the round finishes only once that
        // read has failed and the reader has returned.
        i2c_ioctl(I2C_CMD_CLOSE, 0, 0, nullptr);
        reader.join();
        ++completed;
    }
    std::printf("race rounds=%d\n", completed);
}

} // namespace

extern "C" {

SemHandle MakeSem(void)
{
    // Only the exact value "1" makes it fail.
    if (const char* fail = std::getenv("PROBE_MAKESEM_FAIL"); fail && std::strcmp(fail, "1") == 0) {
        trace("MakeSem failed", nullptr);
        return nullptr;
    }
    auto* lock = new ProbeLock;
    {
        std::lock_guard<std::mutex> guard(g_registryMutex);
        // Numbering and registration happen under the registry lock, so concurrent calls get
        // distinct numbers.
        lock->number = ++g_handleCount;
        g_liveHandles.insert(lock);
    }
    trace("MakeSem", lock);
    return lock;
}

int SemWait(SemHandle handle)
{
    ProbeLock* lock = checked("SemWait", handle);
    // The trace comes after acquiring, so trace lines show the order in which the lock was
    // actually held.
    lock->mutex.lock();
    trace("SemWait", handle);
    return 0;
}

int SemRelease(SemHandle handle)
{
    ProbeLock* lock = checked("SemRelease", handle);
    // The trace comes before releasing, while the lock is still held.
    trace("SemRelease", handle);
    lock->mutex.unlock();
    return 0;
}

int DestroySem(SemHandle handle)
{
    ProbeLock* lock = checked("DestroySem", handle);
    trace("DestroySem", handle);
    // A lock held by any thread cannot be acquired here, so destroying a held lock aborts.
    if (!lock->mutex.try_lock()) {
        std::fprintf(stderr, "LOCK MISUSE: DestroySem on a held lock\n");
        std::abort();
    }
    lock->mutex.unlock();
    {
        // The handle leaves the registry before the memory is freed, so later calls with it abort
        // instead of touching freed memory.
        std::lock_guard<std::mutex> guard(g_registryMutex);
        g_liveHandles.erase(handle);
    }
    delete lock;
    const char* result = std::getenv("PROBE_DESTROY_RESULT");
    // Returns the value of PROBE_DESTROY_RESULT, or 0 when it is unset.
    return result ? std::atoi(result) : 0;
}

} // extern "C"

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string command = argv[i];
        // Once the arguments run out, "0" is returned, so missing numbers count as 0.
        auto next = [&](void) -> const char* { return i + 1 < argc ? argv[++i] : "0"; };
        if (command == "open") {
            int r = i2c_ioctl(I2C_CMD_OPEN, 0, 0, nullptr);
            std::printf("open -> %d\n", r);
        } else if (command == "close") {
            int r = i2c_ioctl(I2C_CMD_CLOSE, 0, 0, nullptr);
            std::printf("close -> %d\n", r);
        } else if (command == "cmd") {
            const char* n = next();
            uint16_t value = 0;
            // N is decimal and passed as the command, with slave 0x50 and register 0.
            int r = i2c_ioctl(static_cast<int>(std::strtol(n, nullptr, 10)), 0x50, 0, &value);
            std::printf("cmd %s -> %d\n", n, r);
        } else if (command == "read" || command == "rawread") {
            const char* s = next();
            const char* reg = next();
            uint16_t value = 0xA5A5; // shows which bytes the read wrote
            const auto slave = static_cast<uint8_t>(hex(s));
            const auto regNumber = static_cast<uint16_t>(hex(reg));
            // read goes through i2c_ioctl, rawread calls i2c_read_reg directly.
            int r = command == "read" ? i2c_ioctl(I2C_CMD_READ, slave, regNumber, &value)
                                      : i2c_read_reg(slave, regNumber, &value);
            std::printf("%s %s %s -> %d value=0x%04x\n", command.c_str(), s, reg, r, value);
        } else if (command == "write" || command == "rawwrite") {
            const char* s = next();
            const char* reg = next();
            const char* v = next();
            const auto slave = static_cast<uint8_t>(hex(s));
            const auto regNumber = static_cast<uint16_t>(hex(reg));
            auto value = static_cast<uint16_t>(hex(v));
            // write goes through i2c_ioctl with a pointer, rawwrite calls i2c_write_reg with the
            // value.
            int r = command == "write" ? i2c_ioctl(I2C_CMD_WRITE, slave, regNumber, &value)
                                       : i2c_write_reg(slave, regNumber, value);
            std::printf("%s %s %s %s -> %d\n", command.c_str(), s, reg, v, r);
        } else if (command == "quiet") {
            g_trace = false;
        } else if (command == "hammer") {
            int threads = std::atoi(next());
            int iterations = std::atoi(next());
            hammer(threads, iterations);
        } else if (command == "race") {
            race(std::atoi(next()));
        } else {
            std::fprintf(stderr, "unknown probe command %s\n", command.c_str());
            // An unknown command ends the run with status 2; the commands after it are not run.
            return 2;
        }
        // Output is flushed after each command so it is complete even if a later command aborts
        // the process.
        std::fflush(stdout);
    }
    return 0;
}

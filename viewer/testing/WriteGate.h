#pragma once
// A gate in front of the bytes platform::AtomicFileWriter writes, through the writer's test seam:
// writes can be paced (a slow card or stick that takes so many bytes a second) or held (a copy
// caught midway), for tests and benchmarks that look at a copy while it runs. One gate at a time.
// Every hold is bounded: one that ends by its bound instead of by Open counts as timed out.

#include "platform/AtomicFileWriter.h"

#include <QTest>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace quorvel_test
{

class WriteGate
{
public:
    explicit WriteGate(std::chrono::milliseconds bound = std::chrono::seconds(30))
    {
        State& s = TheState();
        std::lock_guard lock(s.mutex);
        s.Reset(bound);
        platform::AtomicFileWriter::SetWriteHook(&OnWrite);
    }
    ~WriteGate()
    {
        State& s = TheState();
        {
            std::lock_guard lock(s.mutex);
            s.closed = false;
            s.bytesPerSecond = 0;
        }
        s.changed.notify_all();
        // A write held or paced right now finishes its turn under the gate's state, which stays.
        platform::AtomicFileWriter::SetWriteHook(nullptr);
    }
    WriteGate(const WriteGate&) = delete;
    WriteGate& operator=(const WriteGate&) = delete;

    // Writes take as long as on a drive that takes this many bytes a second (0: no pace).
    void SetRate(double bytesPerSecond)
    {
        State& s = TheState();
        std::lock_guard lock(s.mutex);
        s.bytesPerSecond = bytesPerSecond;
        s.paceFrom = {};
    }
    // Writes wait at the gate until it opens again.
    void Close()
    {
        State& s = TheState();
        std::lock_guard lock(s.mutex);
        s.closed = true;
    }
    void Open()
    {
        State& s = TheState();
        {
            std::lock_guard lock(s.mutex);
            s.closed = false;
        }
        s.changed.notify_all();
    }
    // Writes waiting at the gate now.
    int Waiting() const
    {
        State& s = TheState();
        std::lock_guard lock(s.mutex);
        return s.waiting;
    }
    // Bytes let through so far.
    qint64 Passed() const
    {
        State& s = TheState();
        std::lock_guard lock(s.mutex);
        return s.passed;
    }
    // A hold ended by its bound rather than by Open.
    bool TimedOut() const
    {
        State& s = TheState();
        std::lock_guard lock(s.mutex);
        return s.timedOut;
    }
    // True once a write waits at the gate, within timeoutMs (events are delivered meanwhile).
    bool WaitUntilHeld(int timeoutMs = 30000) const
    {
        return QTest::qWaitFor([this] { return Waiting() > 0; }, timeoutMs);
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::chrono::milliseconds bound { 30000 };
        bool closed = false;
        bool timedOut = false;
        int waiting = 0;
        qint64 passed = 0;
        double bytesPerSecond = 0;
        std::chrono::steady_clock::time_point paceFrom {};

        void Reset(std::chrono::milliseconds newBound)
        {
            bound = newBound;
            closed = false;
            timedOut = false;
            passed = 0;
            bytesPerSecond = 0;
            paceFrom = {};
        }
    };
    static State& TheState()
    {
        static State state;
        return state;
    }

    static void OnWrite(qint64 bytes)
    {
        State& s = TheState();
        std::unique_lock lock(s.mutex);
        if (s.closed) {
            ++s.waiting;
            if (!s.changed.wait_for(lock, s.bound, [&s] { return !s.closed; }))
                s.timedOut = true;
            --s.waiting;
        }
        s.passed += bytes;
        if (s.bytesPerSecond <= 0)
            return;
        // The drive takes the bytes one write after another at its rate.
        const auto now = std::chrono::steady_clock::now();
        s.paceFrom = std::max(s.paceFrom, now)
            + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(static_cast<double>(bytes) / s.bytesPerSecond));
        const auto until = s.paceFrom;
        lock.unlock();
        std::this_thread::sleep_until(until);
    }
};

} // namespace quorvel_test

#pragma once
// What holds the user-interface thread: while it runs, a watcher thread looks every 5 ms at when
// the thread last turned its event loop (a 2 ms timer beats there); once it has not for longer
// than the threshold, the thread's stack is taken (a signal to it, its handler writes the return
// addresses into a slot) every 20 ms until it beats again. Print() shows the stacks taken, the
// most frequent first, with function names found by addr2line. For looking, not for figures: it
// runs only when the benchmark is asked for it.

#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <map>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

namespace bench
{

class BlockSampler
{
public:
    explicit BlockSampler(std::chrono::milliseconds threshold)
        : m_threshold(threshold)
    {
        void* warm[4];
        backtrace(warm, 4); // loads the unwinder now, not in the handler
        m_ui = pthread_self();
        struct sigaction action {
        };
        action.sa_handler = &BlockSampler::OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGURG, &action, &m_previous);
        Instance() = this;
        m_clock.start();
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_lastBeatNs = m_clock.nsecsElapsed(); });
        m_timer.start(2);
        m_watcher = std::thread([this] { Watch(); });
    }
    ~BlockSampler()
    {
        m_stop = true;
        m_watcher.join();
        m_timer.stop();
        sigaction(SIGURG, &m_previous, nullptr);
        Instance() = nullptr;
    }
    BlockSampler(const BlockSampler&) = delete;
    BlockSampler& operator=(const BlockSampler&) = delete;

    // Stacks are taken only while armed (around what is measured).
    void Arm(bool armed) { m_armed = armed; }

    // The stacks taken, by how often each was seen.
    void Print(int most = 60) const
    {
        std::map<std::vector<void*>, int> seen;
        const int taken = std::min(m_taken.load(), kSlots);
        for (int i = 0; i < taken; ++i) {
            const Slot& slot = m_slots[static_cast<size_t>(i)];
            seen[std::vector<void*>(slot.frames, slot.frames + slot.depth)]++;
        }
        std::vector<std::pair<int, std::vector<void*>>> order;
        for (const auto& [stack, count] : seen)
            order.emplace_back(count, stack);
        std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        std::printf(
            "  user-interface thread blocked: %d stack samples (every 20 ms of a block over %lld ms)\n",
            taken, static_cast<long long>(m_threshold.count()));
        for (int i = 0; i < static_cast<int>(order.size()) && i < most; ++i) {
            std::printf("  --- %d samples:\n", order[static_cast<size_t>(i)].first);
            // The first two frames are the handler's own.
            const auto& stack = order[static_cast<size_t>(i)].second;
            for (size_t f = 2; f < stack.size() && f < 40; ++f)
                std::printf("      %s\n", Describe(stack[f]).c_str());
        }
    }

private:
    static constexpr int kSlots = 4096;
    static constexpr int kDepth = 48;
    struct Slot {
        void* frames[kDepth];
        int depth = 0;
    };

    static BlockSampler*& Instance()
    {
        static BlockSampler* instance = nullptr;
        return instance;
    }
    static void OnSignal(int)
    {
        BlockSampler* self = Instance();
        if (!self)
            return;
        const int index = self->m_taken.fetch_add(1);
        if (index >= kSlots)
            return;
        Slot& slot = self->m_slots[static_cast<size_t>(index)];
        slot.depth = backtrace(slot.frames, kDepth);
        self->m_sampled = true;
    }
    void Watch()
    {
        long long lastSampleNs = 0;
        while (!m_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const long long now = m_clock.nsecsElapsed();
            const long long gap = now - m_lastBeatNs.load();
            if (m_armed && gap > std::chrono::nanoseconds(m_threshold).count()
                && now - lastSampleNs > 20000000LL) {
                lastSampleNs = now;
                pthread_kill(m_ui, SIGURG);
            }
        }
    }
    static std::string Describe(void* address)
    {
        Dl_info info {};
        if (!dladdr(address, &info) || !info.dli_fname)
            return "?";
        // The return address points after the call: one byte back is inside it.
        const auto offset = reinterpret_cast<std::uintptr_t>(address)
            - reinterpret_cast<std::uintptr_t>(info.dli_fbase) - 1;
        char command[1024];
        std::snprintf(command, sizeof command, "addr2line -f -C -i -e '%s' 0x%lx 2>/dev/null | head -2",
            info.dli_fname, static_cast<unsigned long>(offset));
        std::string text;
        if (FILE* pipe = popen(command, "r")) {
            char line[512];
            while (std::fgets(line, sizeof line, pipe)) {
                line[std::strcspn(line, "\n")] = 0;
                if (!text.empty())
                    text += "  ";
                text += line;
            }
            pclose(pipe);
        }
        if (text.empty() || text.rfind("??", 0) == 0)
            text = std::string(info.dli_sname ? info.dli_sname : "?") + " in " + info.dli_fname;
        return text;
    }

    std::chrono::milliseconds m_threshold;
    pthread_t m_ui;
    struct sigaction m_previous {
    };
    QElapsedTimer m_clock;
    QTimer m_timer;
    std::atomic<long long> m_lastBeatNs { 0 };
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_sampled { false };
    std::atomic<bool> m_armed { false };
    std::atomic<int> m_taken { 0 };
    std::vector<Slot> m_slots = std::vector<Slot>(kSlots);
    std::thread m_watcher;
};

} // namespace bench

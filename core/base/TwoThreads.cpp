// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/base/TwoThreads.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <system_error>
#include <vector>

namespace chip::detail {

namespace {

// A thread that runs the second parts of one depth of one thread's RunBoth calls, one part at a time.
class KeptThread {
public:
    // Throws std::system_error when the thread cannot be started.
    KeptThread() : thread_([this] { Serve(); }) {}
    KeptThread(const KeptThread&) = delete;
    KeptThread& operator=(const KeptThread&) = delete;
    ~KeptThread() {
        Set(Quit);
        thread_.join();
    }

    void Start(void (*fn)(void*), void* context) {
        fn_ = fn;
        context_ = context;
        Set(Posted);
    }
    void Wait() {
        // The parts are cut to take about as long as each other: the other one is mostly about to end.
        for (uint32_t s = state_.load(std::memory_order_acquire); s != Done;
             s = state_.load(std::memory_order_acquire))
            state_.wait(s, std::memory_order_acquire);
        state_.store(Idle, std::memory_order_relaxed);
    }

private:
    enum : uint32_t { Idle, Posted, Done, Quit };

    void Set(uint32_t s) {
        state_.store(s, std::memory_order_release);
        state_.notify_all();
    }
    void Serve() {
        for (;;) {
            uint32_t s = state_.load(std::memory_order_acquire);
            // Calls come in runs (a sort's passes, a search at each keystroke): a while after a part the
            // thread looks for the next one without sleeping, which a core woken from its rest would delay.
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
            for (int polls = 0; s != Posted && s != Quit; s = state_.load(std::memory_order_acquire)) {
                if (++polls % 64 == 0 && std::chrono::steady_clock::now() > until) {
                    state_.wait(s, std::memory_order_acquire);
                    continue;
                }
#if defined(__x86_64__) || defined(__i386__)
                __builtin_ia32_pause();
#endif
            }
            if (s == Quit) return;
            fn_(context_);
            Set(Done);
        }
    }

    std::atomic<uint32_t> state_{Idle};
    void (*fn_)(void*) = nullptr;
    void* context_ = nullptr;
    std::thread thread_; // last: it starts serving once the fields above are made
};

// The calling thread's kept threads by depth, and how many of them run a part now.
struct KeptThreads {
    std::vector<std::unique_ptr<KeptThread>> ByDepth;
    size_t Busy = 0;
};

KeptThreads& ThisThreadsKept() {
    thread_local KeptThreads kept;
    return kept;
}

} // namespace

bool StartSecond(void (*fn)(void*), void* context) {
    KeptThreads& kept = ThisThreadsKept();
    if (kept.Busy == kept.ByDepth.size()) {
        try {
            kept.ByDepth.push_back(std::make_unique<KeptThread>());
        } catch (const std::system_error&) {
            return false;
        }
    }
    kept.ByDepth[kept.Busy++]->Start(fn, context);
    return true;
}

void WaitSecond() {
    KeptThreads& kept = ThisThreadsKept();
    kept.ByDepth[--kept.Busy]->Wait();
}

} // namespace chip::detail

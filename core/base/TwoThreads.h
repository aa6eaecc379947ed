// SPDX-License-Identifier: GPL-3.0-or-later
// Work cut in two parts that run at once, the second on a thread kept for it: long searches and sorts
// use both cores of a machine that has two.
#pragma once

#include <cstddef>
#include <exception>
#include <thread>

namespace chip {

// Lists shorter than this are searched and sorted on the calling thread alone: handing a part to another
// thread would cost more than it saves.
constexpr size_t TwoThreadsFrom = size_t(1) << 16;

// Whether the machine runs two threads at once (asked once).
inline bool HasTwoCores() {
    static const bool two = std::thread::hardware_concurrency() >= 2;
    return two;
}

namespace detail {

// Starts fn(context) on a thread kept for the calling thread, one for each depth of nested calls, made
// at the first call of that depth and kept until the calling thread ends: a thread started anew for
// each call is put on its starter's core, where it mostly waits until the starter waits for it, so that
// the two parts ran one after the other. A kept thread woken for the work takes the other core. False,
// with nothing run, when no thread can be started. Each started part is waited for by WaitSecond, in
// the reverse order of the starts.
bool StartSecond(void (*fn)(void*), void* context);
// Returns once the part the last StartSecond of this thread started has ended.
void WaitSecond();

// Runs first here while second runs on a kept thread; returns when both are done. An exception of
// either is thrown here once both have ended (the first part's when both threw). When no thread can be
// started, both run here: second first when secondFirstAlone, else first first.
template <class First, class Second>
void RunWithThread(First& first, Second& second, bool secondFirstAlone) {
    std::exception_ptr secondFailed;
    auto runSecond = [&] {
        try {
            second();
        } catch (...) {
            secondFailed = std::current_exception();
        }
    };
    using RunSecond = decltype(runSecond);
    if (!StartSecond([](void* part) { (*static_cast<RunSecond*>(part))(); }, &runSecond)) {
        if (secondFirstAlone) {
            second();
            first();
        } else {
            first();
            second();
        }
        return;
    }
    try {
        first();
    } catch (...) {
        WaitSecond();
        throw;
    }
    WaitSecond();
    if (secondFailed) std::rethrow_exception(secondFailed);
}

} // namespace detail

// Runs first on the calling thread while second runs on another thread; returns when both are done.
// An exception of either is thrown here once both have ended (the first part's when both threw). When
// no thread can be started, both run here, first then second.
template <class First, class Second>
void RunBoth(First first, Second second) {
    detail::RunWithThread(first, second, false);
}

// The same for work whose consumer runs here and waits for what its producer, on the other thread,
// makes: when no thread can be started, the producer runs to its end here first, then the consumer.
template <class Consumer, class Producer>
void RunBeside(Consumer consumer, Producer producer) {
    detail::RunWithThread(consumer, producer, true);
}

} // namespace chip

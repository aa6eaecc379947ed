// Work cut in two parts that run at once, the second on a thread of its own: long searches and sorts
// use both cores of a machine that has two.
#pragma once

#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>

namespace chip {

// Lists shorter than this are searched and sorted on the calling thread alone: a thread's start would
// cost more than it saves.
constexpr size_t TwoThreadsFrom = size_t(1) << 16;

// Whether the machine runs two threads at once (asked once).
inline bool HasTwoCores() {
    static const bool two = std::thread::hardware_concurrency() >= 2;
    return two;
}

namespace detail {

// Runs first here while second runs on a thread of its own; returns when both are done. An exception of
// either is thrown here once both have ended (the first part's when both threw). When no thread can be
// started, both run here: second first when secondFirstAlone, else first first.
template <class First, class Second>
void RunWithThread(First& first, Second& second, bool secondFirstAlone) {
    std::exception_ptr secondFailed;
    std::thread other;
    try {
        other = std::thread([&] {
            try {
                second();
            } catch (...) {
                secondFailed = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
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
        other.join();
        throw;
    }
    other.join();
    if (secondFailed) std::rethrow_exception(secondFailed);
}

} // namespace detail

// Runs first on the calling thread while second runs on a thread of its own; returns when both are done.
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

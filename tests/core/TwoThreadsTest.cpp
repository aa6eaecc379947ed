// SPDX-License-Identifier: GPL-3.0-or-later
// Work cut in two parts: both run at once, the second always on the same kept thread of the caller, nested
// calls on threads of their own, and a failing part reaches the caller after both have ended.
#include "core/base/TwoThreads.h"
#include "core/base/ThreadPriority.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <stdexcept>
#include <thread>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace {

// Waits until flag is set, for at most 10 s; false when it never was.
bool AwaitSet(const std::atomic<bool>& flag) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!flag.load()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::yield();
    }
    return true;
}

} // namespace

TEST(TwoThreads, BothPartsRunAtOnceAndTheSecondOnTheSameKeptThread) {
    std::set<pid_t> seconds; // kernel thread ids: a thread id of the library may be given again
    for (int call = 0; call < 50; ++call) {
        // Each part waits for the other to have begun: parts run one after the other would never meet.
        std::atomic<bool> firstBegan{false}, secondBegan{false};
        bool firstMet = false, secondMet = false;
        chip::RunBoth(
            [&] {
                firstBegan = true;
                firstMet = AwaitSet(secondBegan);
            },
            [&] {
                secondBegan = true;
                secondMet = AwaitSet(firstBegan);
                seconds.insert(::gettid());
            });
        ASSERT_TRUE(firstMet && secondMet) << "call " << call;
    }
    EXPECT_EQ(seconds.size(), 1u);
    EXPECT_EQ(seconds.count(::gettid()), 0u);

    // A call inside either part cuts its own work in two as well, on a thread of its own.
    std::atomic<int> innerParts{0};
    pid_t outerSecond = 0, innerSecond = 0;
    chip::RunBoth(
        [&] {
            chip::RunBoth([&] { ++innerParts; },
                          [&] {
                              ++innerParts;
                              innerSecond = ::gettid();
                          });
        },
        [&] {
            outerSecond = ::gettid();
            chip::RunBoth([&] { ++innerParts; }, [&] { ++innerParts; });
        });
    EXPECT_EQ(innerParts.load(), 4);
    EXPECT_EQ(outerSecond, *seconds.begin());
    EXPECT_NE(innerSecond, outerSecond);
    EXPECT_NE(innerSecond, ::gettid());
}

TEST(TwoThreads, AFailingPartIsThrownHereOnceBothHaveEnded) {
    struct Case {
        bool firstThrows, secondThrows;
        const char* expected;
    };
    for (const Case& c :
         {Case{false, true, "second"}, Case{true, false, "first"}, Case{true, true, "first"}}) {
        std::atomic<bool> secondEnded{false};
        bool secondEndedBeforeThrow = false;
        try {
            chip::RunBoth(
                [&] {
                    if (c.firstThrows) throw std::runtime_error("first");
                },
                [&] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    secondEnded = true;
                    if (c.secondThrows) throw std::runtime_error("second");
                });
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::runtime_error& e) {
            secondEndedBeforeThrow = secondEnded.load();
            EXPECT_STREQ(e.what(), c.expected);
        }
        EXPECT_TRUE(secondEndedBeforeThrow) << c.expected;
    }
    // The kept thread serves the next call as before.
    int parts = 0;
    std::atomic<int> second{0};
    chip::RunBoth([&] { ++parts; }, [&] { ++second; });
    EXPECT_EQ(parts + second.load(), 2);
}

TEST(TwoThreads, AThreadOfTheIdleClassHandsItsPartsToThatClass) {
    // The sort ranks are made in the idle class on both cores: the kept thread of such a thread must not
    // take a core from the user's work.
    int policy = -1;
    std::thread([&] {
        chip::LowerThisThreadsPriority();
        chip::RunBoth([] {},
                      [&] {
                          sched_param param{};
                          pthread_getschedparam(pthread_self(), &policy, &param);
                      });
    }).join();
    EXPECT_EQ(policy, SCHED_IDLE);
}

#endif

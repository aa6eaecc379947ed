// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/base/ThreadPriority.h"

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace chip {

void LowerThisThreadsPriority() {
#if defined(__linux__)
    // A thread of the idle class runs only on a core that nothing else wants, and the scheduler counts
    // that core as free: a thread woken for the user's work (a search's second half) takes it at once
    // instead of sharing it. Where the class is refused, the lowest nice value, which on Linux belongs to
    // a thread, named by its thread id.
    const sched_param none{};
    if (::pthread_setschedparam(::pthread_self(), SCHED_IDLE, &none) != 0)
        ::setpriority(PRIO_PROCESS, id_t(::gettid()), 19);
#endif
}

} // namespace chip

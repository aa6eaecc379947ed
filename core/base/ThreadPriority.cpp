#include "core/base/ThreadPriority.h"

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace chip {

void LowerThisThreadsPriority() {
#if defined(__linux__)
    // On Linux a nice value belongs to a thread, named by its thread id.
    ::setpriority(PRIO_PROCESS, id_t(::gettid()), 19);
#endif
}

} // namespace chip

// SPDX-License-Identifier: GPL-3.0-or-later
// The lowest priority on Windows: background mode, which lowers the thread's processor, disk and memory
// priority; where it is refused, the idle priority.
#include "core/base/ThreadPriority.h"

#include <windows.h>

namespace chip {

void LowerThisThreadsPriority() {
    if (!::SetThreadPriority(::GetCurrentThread(), THREAD_MODE_BACKGROUND_BEGIN))
        ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_IDLE);
}

} // namespace chip

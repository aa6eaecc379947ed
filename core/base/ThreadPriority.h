// SPDX-License-Identifier: GPL-3.0-or-later
// The priority of work that only prepares for later: it should take no time from the thread that answers
// the user.
#pragma once

namespace chip {

// Gives the calling thread the lowest scheduling priority the system allows it (on Linux the idle class,
// else nice 19; on Windows background mode, else the idle priority). ThreadPriorityPosix.cpp and
// ThreadPriorityWindows.cpp hold the two systems' ways.
void LowerThisThreadsPriority();

} // namespace chip

// The priority of work that only prepares for later: it should take no time from the thread that answers
// the user.
#pragma once

namespace chip {

// Gives the calling thread the lowest scheduling priority, where the system allows it (nice 19 on Linux);
// elsewhere, or when refused, nothing changes.
void LowerThisThreadsPriority();

} // namespace chip

// SPDX-License-Identifier: GPL-3.0-or-later
// What the help viewer and chipbin reach in a help file: every topic's text, every picture (the picture
// files and those in topic text), contexts and keywords. The corpus test and fuzz_winhelp run it on
// damaged files, which must neither crash it nor make it read outside a buffer.
#pragma once

#include "core/winhelp/WinHelpFile.h"

#include <cstddef>

namespace testsupport {

// Reads everything; returns a number made from what it read, so that nothing is optimised away.
size_t ReadEverything(const chip::winhelp::WinHelpFile& f);

} // namespace testsupport

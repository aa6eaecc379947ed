// SPDX-License-Identifier: GPL-3.0-or-later
// The content of Device.hlp made from a catalogue: one topic per distinct non-zero device help context.
#pragma once

#include "core/catalogue/ChipBinThr.h"
#include "core/winhelp/WinHelpWriter.h"

namespace chip::winhelp {

// The context name of the popup topic on inserting devices, which each picture's pin 1 opens.
inline constexpr char InsertingContext[] = "IDH_INSERTING";

// Topics in ascending context number, each titled "<Manufacturer> <PartNumber>" after the first device
// that uses the number, listing every device that shares it with package, converter, adapter, board and
// type, with the picture of its first device's package in the socket at the right margin (one picture
// file per package); keywords: each part number and each manufacturer name. Last, the popup topic
// InsertingContext (no context number).
WinHelpWriter DeviceHelp(const Catalogue& catalogue);

} // namespace chip::winhelp

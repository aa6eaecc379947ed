// The content of Device.hlp made from a catalogue: one topic per distinct non-zero device help context.
#pragma once

#include "core/catalogue/ChipBinThr.h"
#include "core/winhelp/WinHelpWriter.h"

namespace chip::winhelp {

// Topics in ascending context number, each titled "<Manufacturer> <PartNumber>" after the first device
// that uses the number, listing every device that shares it with package, converter, adapter, board and
// type; keywords: each part number and each manufacturer name.
WinHelpWriter DeviceHelp(const Catalogue& catalogue);

} // namespace chip::winhelp

// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: any bytes through the help-file reader, and everything the viewer and chipbin reach
// in what opens: topics, pictures (the picture files and those in topic text), contexts and keywords.
// Inputs that fail or find faults belong in tests/corpus/winhelp.
#include "core/winhelp/WinHelpFile.h"
#include "support/HelpPath.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    const auto f = chip::winhelp::WinHelpFile::FromBytes(std::vector<uint8_t>(data, data + size), error);
    if (f) (void)testsupport::ReadEverything(*f);
    return 0;
}

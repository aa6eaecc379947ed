// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/catalogue/ChipFormat.h"

namespace chip {

// Every listed kind gets its own name except DeviceAlt, which reads as "device" like kind 0x01,
// the value RecordLength rewrites it to.
std::string_view KindName(uint8_t kind) {
    switch (kind) {
    case Kind::Manufacturer:
        return "manufacturer";
    case Kind::Device:
        return "device";
    case Kind::DeviceDriver:
        return "device-driver";
    case Kind::Type:
        return "type";
    case Kind::ArchDriver:
        return "arch-driver";
    case Kind::End:
        return "end";
    case Kind::Adapter:
        return "adapter";
    case Kind::Board:
        return "board";
    case Kind::Converter:
        return "converter";
    case Kind::Package:
        return "package";
    case Kind::DeviceAlt:
        return "device";
    // Any other value, such as 0x0A or 0xF0, gets the name "skipped".
    default:
        return "skipped";
    }
}

} // namespace chip

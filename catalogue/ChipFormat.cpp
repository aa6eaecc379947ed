/*
 * Gives each catalogue record kind its head length and display name, and measures one record in a
 * writable catalogue image. A record is a kind byte and head, then a NUL-terminated text. A device
 * head is 24 bytes plus two bytes per count held in bytes 22 and 23. RecordLength rewrites a
 * DeviceAlt kind byte to Device in the image itself, so later passes see a single device kind.
 */
#include "catalogue/ChipFormat.h"

namespace chip {

// End and any unlisted kind fall to the default and get 0, so their text starts at the kind byte.
int HeadLength(uint8_t kind) {
    switch (kind) {
    case Kind::Manufacturer:
        return 1;
    case Kind::DeviceDriver:
    case Kind::Type:
    case Kind::ArchDriver:
        return 3;
    case Kind::Adapter:
        return 4;
    case Kind::Board:
    case Kind::Package:
        return 5;
    case Kind::Converter:
        return 7;
    case Kind::Device:
    case Kind::DeviceAlt:
        return 22;
    default:
        return 0;
    }
}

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
    default:
        return "skipped";
    }
}

// Returns the record's full length including its NUL, or 0 with the kind when the head or text
// would run past size. r must not exceed size, or size - r wraps.
RecordInfo RecordLength(uint8_t* image, size_t size, size_t r) {
    const ByteSpan rec(image + r, size - r);
    uint8_t k = rec.U8(0);
    if (k == Kind::DeviceAlt) {
        image[r] = Kind::Device;
        k = Kind::Device;
    }
    size_t textAt;
    if (k == Kind::Device) {
        if (!rec.Has(0, 24)) return {0, k};
        // The counts are summed in size_t. For example, counts 3 and 2 put the text at 24 + 2 * 5
        // = 34.
        textAt = 24 + 2 * (size_t(rec.U8(22)) + rec.U8(23));
    } else {
        textAt = size_t(HeadLength(k));
    }
    // Kind End and unlisted kinds have no head: their kind byte is the first character of the text.
    auto nul = rec.FindNul(textAt);
    if (!nul) return {0, k};
    // For example, a 3-byte head with text "ab" puts the NUL at 5, so the length is 6.
    return {static_cast<uint32_t>(*nul + 1), k};
}

} // namespace chip

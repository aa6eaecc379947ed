// SPDX-License-Identifier: GPL-3.0-or-later
// Where each field of CHIP.BIN lies: the count header after the version text, and every field of every
// record kind, counted from the record's kind byte. The record views (and through them the loader and
// chipbin dump), ChipWriter (and through it chipgen) and chipgen's hand-made corpus records take their
// offsets from here, so each field has one place in the code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace chip {

// The kind byte of a record.
namespace Kind {
constexpr uint8_t Manufacturer = 0x00;
constexpr uint8_t Device = 0x01;
constexpr uint8_t DeviceDriver = 0x02;
constexpr uint8_t Type = 0x03;
constexpr uint8_t ArchDriver = 0x04;
constexpr uint8_t End = 0x05;
constexpr uint8_t Adapter = 0x06;
constexpr uint8_t Board = 0x07;
constexpr uint8_t Converter = 0x08;
constexpr uint8_t Package = 0x09;
constexpr uint8_t DeviceAlt = 0xF1; // a device record; rewritten to 0x01 when the stream is cut
} // namespace Kind

// The count header that follows the version text's NUL. Counts are u16, DeviceCount u32; the bytes after
// ArchDriverCount are not read.
namespace HeaderField {
constexpr size_t MfrCount = 0;
constexpr size_t TypeCount = 2;
constexpr size_t DeviceDriverCount = 4;
constexpr size_t DeviceCount = 6;
constexpr size_t ArchDriverCount = 10;
constexpr size_t Size = 20;
} // namespace HeaderField

// Every record starts with its kind byte; a Name field is where the record's NUL-terminated text starts.
// Bytes between the last field and Name are not read. Kind End and unlisted kinds have no head: their
// kind byte is the first character of their text.
constexpr size_t KindAt = 0;

namespace ManufacturerField {
constexpr size_t Name = 1;
} // namespace ManufacturerField

// DeviceDriverRecord, TypeRecord and ArchDriverRecord: a name alone.
namespace NamedField {
constexpr size_t Name = 3;
} // namespace NamedField

namespace AdapterField {
constexpr size_t AdapterId = 1; // u8
constexpr size_t Name = 4;
} // namespace AdapterField

namespace BoardField {
constexpr size_t AdapterId = 1; // u8
constexpr size_t BoardId = 2;   // u8
constexpr size_t Name = 5;
} // namespace BoardField

namespace ConverterField {
constexpr size_t ConverterId = 1; // u16
constexpr size_t Name = 7;
} // namespace ConverterField

namespace PackageField {
constexpr size_t PackageId = 1; // u16
constexpr size_t Name = 5;
} // namespace PackageField

// A device's head is fixed up to its id arrays: PackageCount u16 package ids, then ConverterCount u16
// converter ids, then the part number.
namespace DeviceField {
constexpr size_t Level = 3;           // u8
constexpr size_t AdapterId = 4;       // u8
constexpr size_t BoardId = 6;         // u8
constexpr size_t HelpContext = 12;    // u16
constexpr size_t TypeIndex = 20;      // u16
constexpr size_t PackageCount = 22;   // u8
constexpr size_t ConverterCount = 23; // u8
constexpr size_t PackageIds = 24;
constexpr size_t IdSize = 2;

constexpr size_t ConverterIds(size_t packageCount) {
    return PackageIds + IdSize * packageCount;
}
constexpr size_t PartNumber(size_t packageCount, size_t converterCount) {
    return ConverterIds(packageCount) + IdSize * converterCount;
}
} // namespace DeviceField

// Where the text of a record of a kind other than device starts: the bytes of its head, kind byte
// included. 0 for End and unlisted kinds. A device's text follows its id arrays (DeviceField::PartNumber).
constexpr size_t HeadLength(uint8_t kind) {
    switch (kind) {
    case Kind::Manufacturer:
        return ManufacturerField::Name;
    case Kind::DeviceDriver:
    case Kind::Type:
    case Kind::ArchDriver:
        return NamedField::Name;
    case Kind::Adapter:
        return AdapterField::Name;
    case Kind::Board:
        return BoardField::Name;
    case Kind::Converter:
        return ConverterField::Name;
    case Kind::Package:
        return PackageField::Name;
    default:
        return 0;
    }
}

} // namespace chip

// The CHIP.BIN record stream: record kinds, record lengths and typed views of single records.
#pragma once

#include "core/base/Bytes.h"

#include <cstdint>
#include <string_view>

namespace chip {

// Offset of a record's kind byte inside ChipImage. Tables hold these, never copies of records.
using RecordRef = uint32_t;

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

// Bytes before the fixed-place text of each kind (a device adds its id arrays to its 24).
constexpr int HeadLength(uint8_t kind) {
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
// Short English name of a kind value, "skipped" for unlisted values.
std::string_view KindName(uint8_t kind);

struct RecordInfo {
    uint32_t Length = 0; // 0: the record's head or text runs past the end of the stream
    uint8_t Kind = 0;
};

// Length and kind of the record at r. A kind byte 0xF1 is rewritten to 0x01 in the image.
// Precondition: r < size. Inline: the parser calls it once per record, a million times for a large file.
inline RecordInfo RecordLength(uint8_t* image, size_t size, size_t r) {
    const ByteSpan rec(image + r, size - r);
    uint8_t k = rec.U8(0);
    if (k == Kind::DeviceAlt) {
        image[r] = Kind::Device;
        k = Kind::Device;
    }
    size_t textAt;
    if (k == Kind::Device) {
        if (!rec.Has(0, 24)) return {0, k};
        textAt = 24 + 2 * (size_t(rec.U8(22)) + rec.U8(23));
    } else {
        textAt = size_t(HeadLength(k));
    }
    // Kind End and unlisted kinds have no head: their kind byte is the first character of the text.
    auto nul = rec.FindNul(textAt);
    if (!nul) return {0, k};
    return {static_cast<uint32_t>(*nul + 1), k};
}

// Read-only views of one record. A view holds the bytes from the record's kind byte to the end of the
// image; parsing admitted only records whose head and text lie inside, so every read stays in bounds
// (and would give 0 / empty rather than cross the end if that ever failed).
class RecordView {
public:
    RecordView() = default;
    explicit RecordView(ByteSpan rest) : b_(rest) {}
    uint8_t RecordKind() const { return b_.U8(0); }
    const ByteSpan& Bytes() const { return b_; }

protected:
    ByteSpan b_;
};

struct ManufacturerRecord : RecordView {
    using RecordView::RecordView;
    std::string_view Name() const { return b_.Text(1); }
};

// DeviceDriverRecord, TypeRecord and ArchDriverRecord share this layout.
struct NamedRecord : RecordView {
    using RecordView::RecordView;
    std::string_view Name() const { return b_.Text(3); }
};
using TypeRecord = NamedRecord;
using DeviceDriverRecord = NamedRecord;
using ArchDriverRecord = NamedRecord;

struct AdapterRecord : RecordView {
    using RecordView::RecordView;
    uint8_t AdapterId() const { return b_.U8(1); }
    std::string_view Name() const { return b_.Text(4); }
};

struct BoardRecord : RecordView {
    using RecordView::RecordView;
    uint8_t AdapterId() const { return b_.U8(1); }
    uint8_t BoardId() const { return b_.U8(2); }
    std::string_view Name() const { return b_.Text(5); }
};

struct ConverterRecord : RecordView {
    using RecordView::RecordView;
    uint16_t ConverterId() const { return b_.U16(1); }
    std::string_view Name() const { return b_.Text(7); }
};

struct PackageRecord : RecordView {
    using RecordView::RecordView;
    uint16_t PackageId() const { return b_.U16(1); }
    std::string_view Name() const { return b_.Text(5); }
};

struct DeviceRecord : RecordView {
    using RecordView::RecordView;
    uint8_t Level() const { return b_.U8(3); }
    uint8_t AdapterId() const { return b_.U8(4); }
    uint8_t BoardId() const { return b_.U8(6); }
    uint16_t HelpContext() const { return b_.U16(12); }
    uint16_t TypeIndex() const { return b_.U16(20); }
    uint8_t PackageCount() const { return b_.U8(22); }
    uint8_t ConverterCount() const { return b_.U8(23); }
    uint16_t PackageId(int i) const { return b_.U16(24 + 2 * size_t(i)); }
    uint16_t ConverterId(int i) const { return b_.U16(24 + 2 * (size_t(PackageCount()) + size_t(i))); }
    // The u16 at offset 24, read whatever PackageCount holds (the package assign command uses it).
    uint16_t FirstPackageField() const { return b_.U16(24); }
    size_t PartNumberOffset() const { return 24 + 2 * (size_t(PackageCount()) + ConverterCount()); }
    std::string_view PartNumber() const { return b_.Text(PartNumberOffset()); }
};

} // namespace chip

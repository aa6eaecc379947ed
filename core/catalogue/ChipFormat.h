// SPDX-License-Identifier: GPL-3.0-or-later
// The CHIP.BIN record stream: record lengths and typed views of single records. Kinds and the places of
// their fields are in ChipLayout.h.
#pragma once

#include "core/base/Bytes.h"
#include "core/catalogue/ChipLayout.h"

#include <cstdint>
#include <string_view>

namespace chip {

// Offset of a record's kind byte inside ChipImage. Tables hold these, never copies of records.
using RecordRef = uint32_t;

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
    uint8_t k = rec.U8(KindAt);
    if (k == Kind::DeviceAlt) {
        image[r + KindAt] = Kind::Device;
        k = Kind::Device;
    }
    size_t textAt;
    if (k == Kind::Device) {
        if (!rec.Has(0, DeviceField::PackageIds)) return {0, k};
        textAt =
            DeviceField::PartNumber(rec.U8(DeviceField::PackageCount), rec.U8(DeviceField::ConverterCount));
    } else {
        textAt = HeadLength(k);
    }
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
    uint8_t RecordKind() const { return b_.U8(KindAt); }
    const ByteSpan& Bytes() const { return b_; }

protected:
    ByteSpan b_;
};

struct ManufacturerRecord : RecordView {
    using RecordView::RecordView;
    std::string_view Name() const { return b_.Text(ManufacturerField::Name); }
};

// DeviceDriverRecord, TypeRecord and ArchDriverRecord share this layout.
struct NamedRecord : RecordView {
    using RecordView::RecordView;
    std::string_view Name() const { return b_.Text(NamedField::Name); }
};
using TypeRecord = NamedRecord;
using DeviceDriverRecord = NamedRecord;
using ArchDriverRecord = NamedRecord;

struct AdapterRecord : RecordView {
    using RecordView::RecordView;
    uint8_t AdapterId() const { return b_.U8(AdapterField::AdapterId); }
    std::string_view Name() const { return b_.Text(AdapterField::Name); }
};

struct BoardRecord : RecordView {
    using RecordView::RecordView;
    uint8_t AdapterId() const { return b_.U8(BoardField::AdapterId); }
    uint8_t BoardId() const { return b_.U8(BoardField::BoardId); }
    std::string_view Name() const { return b_.Text(BoardField::Name); }
};

struct ConverterRecord : RecordView {
    using RecordView::RecordView;
    uint16_t ConverterId() const { return b_.U16(ConverterField::ConverterId); }
    std::string_view Name() const { return b_.Text(ConverterField::Name); }
};

struct PackageRecord : RecordView {
    using RecordView::RecordView;
    uint16_t PackageId() const { return b_.U16(PackageField::PackageId); }
    std::string_view Name() const { return b_.Text(PackageField::Name); }
};

struct DeviceRecord : RecordView {
    using RecordView::RecordView;
    uint8_t Level() const { return b_.U8(DeviceField::Level); }
    uint8_t AdapterId() const { return b_.U8(DeviceField::AdapterId); }
    uint8_t BoardId() const { return b_.U8(DeviceField::BoardId); }
    uint16_t HelpContext() const { return b_.U16(DeviceField::HelpContext); }
    uint16_t TypeIndex() const { return b_.U16(DeviceField::TypeIndex); }
    uint8_t PackageCount() const { return b_.U8(DeviceField::PackageCount); }
    uint8_t ConverterCount() const { return b_.U8(DeviceField::ConverterCount); }
    uint16_t PackageId(int i) const {
        return b_.U16(DeviceField::PackageIds + DeviceField::IdSize * size_t(i));
    }
    uint16_t ConverterId(int i) const {
        return b_.U16(DeviceField::ConverterIds(PackageCount()) + DeviceField::IdSize * size_t(i));
    }
    // The first package id's place, read whatever PackageCount holds (the package assign command uses it).
    uint16_t FirstPackageField() const { return b_.U16(DeviceField::PackageIds); }
    size_t PartNumberOffset() const { return DeviceField::PartNumber(PackageCount(), ConverterCount()); }
    std::string_view PartNumber() const { return b_.Text(PartNumberOffset()); }
};

} // namespace chip

// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/catalogue/ChipWriter.h"

#include "core/base/FileName.h"

#include "core/base/Bytes.h"
#include "core/catalogue/ChipLayout.h"

#include <fstream>

namespace chip {

namespace {
// A record's head: its kind byte, then zeros up to where its text starts; the caller sets its fields.
std::string Head(uint8_t kind, size_t length) {
    // All bytes but the kind are zero, so unset fields and the unread bytes before the text are
    // written as 0.
    std::string head(length, '\0');
    head[KindAt] = char(kind);
    return head;
}
std::string Head(uint8_t kind) {
    // Only for kinds with a fixed head; a device's head length depends on its id counts, so Device
    // builds its own.
    return Head(kind, HeadLength(kind));
}
} // namespace

ChipWriter& ChipWriter::Version(std::string text) {
    version_ = std::move(text);
    return *this;
}

ChipWriter& ChipWriter::Lead(uint8_t byte) {
    lead_ = byte;
    return *this;
}

// The text must hold no NUL: the reader ends a record's text at the first NUL after its head.
void ChipWriter::Add(const std::string& head, const std::string& text) {
    stream_ += head;
    stream_ += text;
    stream_ += '\0';
}

ChipWriter& ChipWriter::Mfr(const std::string& name) {
    if (!ended_) {
        // For Mfr A, Mfr B, Device, Mfr C the count ends at 2: A is taken back when B arrives with
        // no device between, while the last manufacturer stays counted since nothing follows it.
        if (mfrs_ > 0 && devicesSinceMfr_ == 0) --mfrs_; // the previous one had no device
        ++mfrs_;
        devicesSinceMfr_ = 0;
    }
    Add(Head(Kind::Manufacturer), name);
    return *this;
}

ChipWriter& ChipWriter::Device(const DeviceSpec& d) {
    if (!ended_) {
        ++devices_;
        ++devicesSinceMfr_;
    }
    // The head stops at PackageIds (24 bytes) and the ids are appended after it, so with 2
    // packages and 1 converter the part number starts at 24 + 4 + 2 = 30, where
    // DeviceField::PartNumber puts it.
    std::string head = Head(d.AltKind ? Kind::DeviceAlt : Kind::Device, DeviceField::PackageIds);
    head[DeviceField::Level] = char(d.Level);
    head[DeviceField::AdapterId] = char(d.AdapterId);
    head[DeviceField::BoardId] = char(d.BoardId);
    SetU16(head, DeviceField::HelpContext, d.HelpContext);
    SetU16(head, DeviceField::TypeIndex, d.TypeIndex);
    // Each count takes one byte, the low 8 bits of the list's size.
    head[DeviceField::PackageCount] = char(d.Packages.size());
    head[DeviceField::ConverterCount] = char(d.Converters.size());
    for (uint16_t p : d.Packages)
        PutU16(head, p);
    for (uint16_t c : d.Converters)
        PutU16(head, c);
    Add(head, d.Part);
    return *this;
}

ChipWriter& ChipWriter::Adapter(uint8_t id, const std::string& name) {
    std::string head = Head(Kind::Adapter);
    head[AdapterField::AdapterId] = char(id);
    Add(head, name);
    return *this;
}

ChipWriter& ChipWriter::Board(uint8_t adapterId, uint8_t boardId, const std::string& name) {
    std::string head = Head(Kind::Board);
    head[BoardField::AdapterId] = char(adapterId);
    head[BoardField::BoardId] = char(boardId);
    Add(head, name);
    return *this;
}

ChipWriter& ChipWriter::Converter(uint16_t id, const std::string& name) {
    std::string head = Head(Kind::Converter);
    SetU16(head, ConverterField::ConverterId, id);
    Add(head, name);
    return *this;
}

ChipWriter& ChipWriter::Package(uint16_t id, const std::string& name) {
    std::string head = Head(Kind::Package);
    SetU16(head, PackageField::PackageId, id);
    Add(head, name);
    return *this;
}

ChipWriter& ChipWriter::Type(const std::string& name) {
    if (!ended_) ++types_;
    Add(Head(Kind::Type), name);
    return *this;
}

ChipWriter& ChipWriter::DeviceDriver(const std::string& name) {
    if (!ended_) ++deviceDrivers_;
    Add(Head(Kind::DeviceDriver), name);
    return *this;
}

ChipWriter& ChipWriter::ArchDriver(const std::string& name) {
    if (!ended_) ++archDrivers_;
    Add(Head(Kind::ArchDriver), name);
    return *this;
}

ChipWriter& ChipWriter::End() {
    ended_ = true;
    // The record is the two bytes 0x05, 0x00; after it the counting calls still write their
    // records but leave the header counts alone.
    Add("", std::string(1, char(Kind::End))); // no head: the kind byte is the text's first character
    return *this;
}

// Raw bytes get no NUL and move no count, so a record left unterminated here runs on into whatever
// follows.
ChipWriter& ChipWriter::Raw(const std::string& bytes) {
    stream_ += bytes;
    return *this;
}

// With the defaults the prefix is 1 + 8 + 1 + 20 = 30 bytes; each count is its override if set,
// else the counter, and header bytes 12 to 19 stay zero.
std::string ChipWriter::Prefix() const {
    std::string out;
    out += char(lead_);
    out += version_;
    out += '\0';
    std::string header(HeaderField::Size, '\0');
    SetU16(header, HeaderField::MfrCount, mfrCount_.value_or(uint16_t(mfrs_)));
    SetU16(header, HeaderField::TypeCount, typeCount_.value_or(types_));
    SetU16(header, HeaderField::DeviceDriverCount, deviceDriverCount_.value_or(deviceDrivers_));
    SetU32(header, HeaderField::DeviceCount, deviceCount_.value_or(devices_));
    SetU16(header, HeaderField::ArchDriverCount, archDriverCount_.value_or(archDrivers_));
    return out + header;
}

std::string ChipWriter::Bytes() const {
    return Prefix() + stream_;
}

bool ChipWriter::WriteFile(const std::string& path) const {
    // Written in two parts: a generated catalogue's stream can be tens of megabytes.
    std::ofstream f(PathFromName(path), std::ios::binary | std::ios::trunc);
    // If the file could not be opened the stream is already failed, so both writes do nothing and
    // flush turns false.
    const std::string prefix = Prefix();
    f.write(prefix.data(), std::streamsize(prefix.size()));
    f.write(stream_.data(), std::streamsize(stream_.size()));
    return bool(f.flush());
}

} // namespace chip

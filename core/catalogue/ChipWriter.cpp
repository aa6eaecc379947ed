#include "core/catalogue/ChipWriter.h"

#include "core/base/Bytes.h"

#include <fstream>

namespace chip {

namespace {} // namespace

ChipWriter& ChipWriter::Version(std::string text) {
    version_ = std::move(text);
    return *this;
}

ChipWriter& ChipWriter::Lead(uint8_t byte) {
    lead_ = byte;
    return *this;
}

void ChipWriter::Named(uint8_t kind, std::string head, const std::string& name) {
    stream_ += char(kind);
    stream_ += head;
    stream_ += name;
    stream_ += '\0';
}

ChipWriter& ChipWriter::Mfr(const std::string& name) {
    if (!ended_) {
        if (mfrs_ > 0 && devicesSinceMfr_ == 0) --mfrs_; // the previous one had no device
        ++mfrs_;
        devicesSinceMfr_ = 0;
    }
    Named(0x00, "", name);
    return *this;
}

ChipWriter& ChipWriter::Device(const DeviceSpec& d) {
    if (!ended_) {
        ++devices_;
        ++devicesSinceMfr_;
    }
    std::string head(23, '\0');
    head[2] = char(d.Level);
    head[3] = char(d.AdapterId);
    head[5] = char(d.BoardId);
    head[11] = char(d.HelpContext & 0xFF);
    head[12] = char(d.HelpContext >> 8);
    head[19] = char(d.TypeIndex & 0xFF);
    head[20] = char(d.TypeIndex >> 8);
    head[21] = char(d.Packages.size());
    head[22] = char(d.Converters.size());
    for (uint16_t p : d.Packages)
        PutU16(head, p);
    for (uint16_t c : d.Converters)
        PutU16(head, c);
    Named(d.AltKind ? 0xF1 : 0x01, head, d.Part);
    return *this;
}

ChipWriter& ChipWriter::Adapter(uint8_t id, const std::string& name) {
    Named(0x06, std::string{char(id), 0, 0}, name);
    return *this;
}

ChipWriter& ChipWriter::Board(uint8_t adapterId, uint8_t boardId, const std::string& name) {
    Named(0x07, std::string{char(adapterId), char(boardId), 0, 0}, name);
    return *this;
}

ChipWriter& ChipWriter::Converter(uint16_t id, const std::string& name) {
    std::string head;
    PutU16(head, id);
    head.append(4, '\0');
    Named(0x08, head, name);
    return *this;
}

ChipWriter& ChipWriter::Package(uint16_t id, const std::string& name) {
    std::string head;
    PutU16(head, id);
    head.append(2, '\0');
    Named(0x09, head, name);
    return *this;
}

ChipWriter& ChipWriter::Type(const std::string& name) {
    if (!ended_) ++types_;
    Named(0x03, std::string(2, '\0'), name);
    return *this;
}

ChipWriter& ChipWriter::DeviceDriver(const std::string& name) {
    if (!ended_) ++deviceDrivers_;
    Named(0x02, std::string(2, '\0'), name);
    return *this;
}

ChipWriter& ChipWriter::ArchDriver(const std::string& name) {
    if (!ended_) ++archDrivers_;
    Named(0x04, std::string(2, '\0'), name);
    return *this;
}

ChipWriter& ChipWriter::End() {
    ended_ = true;
    stream_ += '\x05';
    stream_ += '\0';
    return *this;
}

ChipWriter& ChipWriter::Raw(const std::string& bytes) {
    stream_ += bytes;
    return *this;
}

std::string ChipWriter::Prefix() const {
    std::string out;
    out += char(lead_);
    out += version_;
    out += '\0';
    const uint16_t mfrs = mfrCount_.value_or(uint16_t(mfrs_));
    PutU16(out, mfrs);
    PutU16(out, typeCount_.value_or(types_));
    PutU16(out, deviceDriverCount_.value_or(deviceDrivers_));
    PutU32(out, deviceCount_.value_or(devices_));
    PutU16(out, archDriverCount_.value_or(archDrivers_));
    out.append(8, '\0');
    return out;
}

std::string ChipWriter::Bytes() const {
    return Prefix() + stream_;
}

bool ChipWriter::WriteFile(const std::string& path) const {
    // Written in two parts: a generated catalogue's stream can be tens of megabytes.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    const std::string prefix = Prefix();
    f.write(prefix.data(), std::streamsize(prefix.size()));
    f.write(stream_.data(), std::streamsize(stream_.size()));
    return bool(f.flush());
}

} // namespace chip

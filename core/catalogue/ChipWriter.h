// SPDX-License-Identifier: GPL-3.0-or-later
// Builds CHIP.BIN bytes from readable calls: the fixtures of the tests and the generator's output.
// Header counts follow what was written (the empty-manufacturer rule applied, nothing after an End
// record counted) unless a test sets them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace chip {

struct DeviceSpec {
    std::string Part{};
    uint8_t AdapterId = 0;
    uint8_t BoardId = 0;
    std::vector<uint16_t> Packages{};
    std::vector<uint16_t> Converters{};
    uint16_t TypeIndex = 0;
    uint8_t Level = 0;
    uint16_t HelpContext = 0;
    bool AltKind = false; // stored with kind 0xF1
};

class ChipWriter {
public:
    ChipWriter& Version(std::string text);
    ChipWriter& Lead(uint8_t byte);
    ChipWriter& Mfr(const std::string& name);
    ChipWriter& Device(const DeviceSpec& d);
    ChipWriter& Adapter(uint8_t id, const std::string& name);
    ChipWriter& Board(uint8_t adapterId, uint8_t boardId, const std::string& name);
    ChipWriter& Converter(uint16_t id, const std::string& name);
    ChipWriter& Package(uint16_t id, const std::string& name);
    ChipWriter& Type(const std::string& name);
    ChipWriter& DeviceDriver(const std::string& name);
    ChipWriter& ArchDriver(const std::string& name);
    ChipWriter& End();
    ChipWriter& Raw(const std::string& bytes); // appended to the stream as they are

    // Header counts that differ from what was written.
    ChipWriter& MfrCount(uint16_t n) {
        mfrCount_ = n;
        return *this;
    }
    ChipWriter& DeviceCount(uint32_t n) {
        deviceCount_ = n;
        return *this;
    }
    ChipWriter& TypeCount(uint16_t n) {
        typeCount_ = n;
        return *this;
    }
    ChipWriter& DeviceDriverCount(uint16_t n) {
        deviceDriverCount_ = n;
        return *this;
    }
    ChipWriter& ArchDriverCount(uint16_t n) {
        archDriverCount_ = n;
        return *this;
    }

    size_t StreamSize() const { return stream_.size(); }
    std::string Bytes() const;
    // Writes Bytes() to path; false when the file cannot be written.
    bool WriteFile(const std::string& path) const;

private:
    void Add(const std::string& head, const std::string& text); // a record: its head, text and NUL
    std::string Prefix() const;                                 // lead byte, version text and count header

    std::string version_ = "TEST 1.0";
    uint8_t lead_ = 0x51;
    std::string stream_;
    bool ended_ = false;
    uint32_t mfrs_ = 0, devices_ = 0, devicesSinceMfr_ = 0;
    uint16_t types_ = 0, deviceDrivers_ = 0, archDrivers_ = 0;
    std::optional<uint16_t> mfrCount_, typeCount_, deviceDriverCount_, archDriverCount_;
    std::optional<uint32_t> deviceCount_;
};

} // namespace chip

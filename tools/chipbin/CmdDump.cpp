// SPDX-License-Identifier: GPL-3.0-or-later
// chipbin dump: one line per record of the stream, as the loader cuts it.
#include "Commands.h"
#include "Common.h"

#include <cstdio>
#include <iostream>
#include <sstream>

namespace chipbin {

namespace {
// Appends " label=" and then ids 0 to count-1, comma separated. The flag chooses package or
// converter ids. A count of 0 leaves just " label=".
void PrintIds(std::ostream& out, const char* label, const chip::DeviceRecord& d, int count, bool packages) {
    out << ' ' << label << '=';
    for (int i = 0; i < count; ++i)
        out << (i ? "," : "") << (packages ? d.PackageId(i) : d.ConverterId(i));
}

// One line per record: the offset as 8 hex digits, the kind name padded to 13 characters, the
// length, and then that kind's fields, decoded from the image starting at r.
void PrintRecord(std::ostream& out, const chip::Catalogue& cat, chip::RecordRef r, uint8_t storedKind,
                 const chip::RecordInfo& info) {
    // snprintf cuts the header at 63 characters rather than overrun the buffer.
    char head[64];
    std::snprintf(head, sizeof head, "%08X %-13s len=%u", unsigned(r),
                  std::string(chip::KindName(info.Kind)).c_str(), unsigned(info.Length));
    out << head;
    const chip::ByteSpan rest = cat.Image().Sub(r);
    switch (info.Kind) {
    case chip::Kind::Manufacturer:
        out << " name=";
        WriteQuoted(out, chip::ManufacturerRecord(rest).Name());
        break;
    case chip::Kind::Device: {
        const chip::DeviceRecord d(rest);
        // Records stored as DeviceAlt arrive with info.Kind set to Device. They are decoded the
        // same way and marked only by their stored byte.
        if (storedKind == chip::Kind::DeviceAlt) out << " stored=0xF1";
        out << " level=" << int(d.Level()) << " adapter=" << int(d.AdapterId())
            << " board=" << int(d.BoardId()) << " help=" << d.HelpContext() << " type=" << d.TypeIndex();
        PrintIds(out, "packages", d, d.PackageCount(), true);
        PrintIds(out, "converters", d, d.ConverterCount(), false);
        out << " part=";
        WriteQuoted(out, d.PartNumber());
        break;
    }
    case chip::Kind::DeviceDriver:
    case chip::Kind::Type:
    case chip::Kind::ArchDriver:
        out << " name=";
        WriteQuoted(out, chip::NamedRecord(rest).Name());
        break;
    case chip::Kind::Adapter: {
        const chip::AdapterRecord a(rest);
        out << " id=" << int(a.AdapterId()) << " name=";
        WriteQuoted(out, a.Name());
        break;
    }
    case chip::Kind::Board: {
        const chip::BoardRecord b(rest);
        out << " adapter=" << int(b.AdapterId()) << " board=" << int(b.BoardId()) << " name=";
        WriteQuoted(out, b.Name());
        break;
    }
    case chip::Kind::Converter: {
        const chip::ConverterRecord c(rest);
        out << " id=" << c.ConverterId() << " name=";
        WriteQuoted(out, c.Name());
        break;
    }
    case chip::Kind::Package: {
        const chip::PackageRecord p(rest);
        out << " id=" << p.PackageId() << " name=";
        WriteQuoted(out, p.Name());
        break;
    }
    // The end record has no fields to print.
    case chip::Kind::End:
        break;
    // Kinds with no decoder show their raw stored byte, in two hex digits.
    default: {
        char kind[16];
        std::snprintf(kind, sizeof kind, " kind=0x%02X", storedKind);
        out << kind;
        break;
    }
    }
    out << '\n';
}

// Lines are collected in a string while loading, so the stream header line, which is known only
// after loading, can be printed before them.
int RunDump(const std::string& path) {
    chip::Catalogue cat;
    chip::LoadChipBin loader(cat, "", nullptr);
    std::ostringstream out;
    loader.OnRecord = [&](chip::RecordRef r, uint8_t storedKind, const chip::RecordInfo& info) {
        // A zero length marks a record that runs past the data. The unread count is DataLength
        // minus the record's offset: 0x100 bytes of data and a record at 0xF0 leave 16.
        if (info.Length == 0) {
            char line[128];
            std::snprintf(line, sizeof line, "%08X %-13s runs past the end of the file: %u bytes not read\n",
                          unsigned(r), std::string(chip::KindName(info.Kind)).c_str(),
                          unsigned(loader.DataLength - int32_t(r)));
            out << line;
            return;
        }
        PrintRecord(out, cat, r, storedKind, info);
    };
    LoadCatalogue(cat, loader, path);
    // A negative StreamOffset means no stream position is known, so the header line is left out.
    if (loader.StreamOffset >= 0)
        std::cout << "# record stream at file offset " << loader.StreamOffset << ", " << loader.DataLength
                  << " bytes; record offsets count from its start\n";
    std::cout << out.str();
    // Trailing bytes are reported only when parsing stopped at an end record.
    if (loader.ParseEnd == chip::LoadChipBin::End::EndRecord)
        std::cout << "after end record: " << (loader.DataLength - loader.ParsePos) << " bytes not read\n";
    return ExitOk;
}
} // namespace

void RegisterDump(CLI::App& app, Action& action) {
    auto* cmd =
        app.add_subcommand("dump", "One line per record: stream offset (hex), kind, length and the decoded "
                                   "fields; unlisted kinds show as skipped; then what was left unread.");
    auto path = std::make_shared<std::string>();
    cmd->add_option("CATALOGUE", *path, "the catalogue file (CHIP.BIN)")->required()->type_name("");
    cmd->footer(R"(
Output: a comment line with the record stream's place in the file, then per record its offset from the
stream's start (8 hex digits), its kind, its length and its fields (texts quoted, bytes below 32 as \xNN).

Examples:
  chipbin dump CHIP.BIN | head -n 20
  chipbin dump CHIP.BIN | grep -c " device ")");
    cmd->callback([&action, path] { action = [path] { return RunDump(*path); }; });
}

} // namespace chipbin

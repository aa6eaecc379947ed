// SPDX-License-Identifier: GPL-3.0-or-later
#include "Corpus.h"

#include "Generator.h"

#include "core/catalogue/ChipLayout.h"

namespace chipgen {

namespace {

using chip::ChipWriter;

std::string Noise(uint64_t seed, size_t n) {
    // The same seed always yields the same bytes, so each noise file is reproducible.
    Rng rng(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = char(rng.Below(256));
    return s;
}

// A device record's bytes with the given counts and text, written by hand so the counts may lie.
std::string RawDevice(uint8_t kind, uint8_t packages, uint8_t converters, const std::string& tail) {
    // The record is zeroed up to the package ids and the tail is appended after it. Because the
    // counts are set independently of the tail, they can claim more ids than the tail holds.
    std::string s(chip::DeviceField::PackageIds, '\0');
    s[chip::KindAt] = char(kind);
    s[chip::DeviceField::PackageCount] = char(packages);
    s[chip::DeviceField::ConverterCount] = char(converters);
    return s + tail;
}

// The file bytes of w up to the start of its record stream plus keep bytes of the stream.
std::string CutStream(const ChipWriter& w, size_t keep) {
    const std::string all = w.Bytes();
    // The file size minus the stream size is where the record stream starts. Example: a 1200-byte
    // file with a 1000-byte stream and keep 300 yields its first 500 bytes.
    return all.substr(0, all.size() - w.StreamSize() + keep);
}

// A fixed seed keeps the valid catalogue, and every file derived from it, the same on each run.
ChipWriter Small() {
    Options o;
    o.Devices = 24;
    o.Manufacturers = 5;
    o.Seed = 7;
    return Generate(o);
}

} // namespace

std::vector<CorpusFile> CorpusCatalogues() {
    std::vector<CorpusFile> files;
    auto add = [&](std::string name, std::string bytes) {
        files.push_back({std::move(name), std::move(bytes)});
    };

    const std::string valid = Small().Bytes();
    add("valid-small.bin", valid);
    add("empty.bin", "");
    add("lead-byte-only.bin", "Q");
    add("version-without-nul.bin", "Q5.91 (2026-11-02)");
    // The length 6 is given explicitly because a plain string literal would stop at its NUL.
    const std::string withNul("Q5.91\0", 6); // lead byte and version text with its NUL
    // The version and its NUL are followed by only five header bytes.
    add("truncated-header.bin", withNul + std::string("\x03\x00\x0C\x00\x02", 5));
    add("header-without-stream.bin", withNul + std::string(chip::HeaderField::Size, '\x01'));
    add("long-version.bin",
        ChipWriter().Version(std::string(80, 'V')).Mfr("ACME").Device({.Part = "27C256"}).End().Bytes());

    {
        ChipWriter w;
        w.Mfr("ACME").Device({.Part = "27C256"}).Raw(std::string("\x00OPEN NAME", 10));
        add("name-runs-past-end.bin", w.Bytes());
    }
    {
        ChipWriter w;
        // The device record is cut to its first 15 bytes, so the stream ends inside the record's
        // head.
        w.Mfr("ACME").Device({.Part = "27C256"}).Raw(RawDevice(chip::Kind::Device, 1, 0, "").substr(0, 15));
        add("device-head-runs-past-end.bin", w.Bytes());
    }
    {
        ChipWriter w;
        w.Mfr("ACME").Raw(
            RawDevice(chip::Kind::Device, 1, 1, std::string("\x05\x00\x07\x00PART WITHOUT NUL", 20)));
        add("part-number-runs-past-end.bin", w.Bytes());
    }
    {
        ChipWriter w;
        w.Package(5, "DIP8").Mfr("ACME").Raw(
            RawDevice(chip::Kind::Device, 200, 0, std::string("\x05\x00PN\x00", 5)));
        add("package-count-past-end.bin", w.Bytes());
    }
    {
        ChipWriter w;
        w.Converter(7, "CNV").Mfr("ACME").Raw(
            RawDevice(chip::Kind::Device, 1, 255, std::string("\x05\x00\x07\x00PN\x00", 7)));
        add("converter-count-past-end.bin", w.Bytes());
    }
    {
        ChipWriter w;
        w.Mfr("ACME").Device({.Part = "27C256"}).Raw("\xF1");
        add("kind-f1-last-byte.bin", w.Bytes());
    }
    {
        ChipWriter w;
        w.Mfr("ACME")
            .Device({.Part = "27C256"})
            .Raw(RawDevice(chip::Kind::DeviceAlt, 0, 0, "").substr(0, 20));
        add("kind-f1-head-at-end.bin", w.Bytes());
    }
    add("only-kind-f1.bin", ChipWriter().Raw(std::string(300, '\xF1')).Bytes());
    {
        ChipWriter w;
        w.Mfr("ACME").Device({.Part = "27C256"}).End();
        // These counts are set after the records are written, so the header claims near-maximal
        // counts that the one device cannot match.
        w.MfrCount(0xFFFF)
            .DeviceCount(0xFFFFFFFF)
            .TypeCount(0xFFFF)
            .DeviceDriverCount(0xFFFF)
            .ArchDriverCount(0xFFFF);
        add("huge-header-counts.bin", w.Bytes());
    }
    {
        // Counts near their maximum in every field a lookup reads.
        ChipWriter w;
        w.Type("EPROM").Adapter(255, "A255").Board(10, 0, "B10/0").Package(0xFFFF, "PFFFF");
        w.Mfr("ACME").Raw(RawDevice(chip::Kind::Device, 255, 255,
                                    std::string(1020, '\xFF') + "BIG\0" + std::string(1, '\0')));
        w.Device({.Part = "T",
                  .AdapterId = 255,
                  .BoardId = 255,
                  .TypeIndex = 0xFFFF,
                  .Level = 0xFF,
                  .HelpContext = 0xFFFF});
        w.Device({.Part = "U", .AdapterId = 10, .BoardId = 0, .Packages = {0xFFFF}});
        add("extreme-fields.bin", w.Bytes());
    }
    {
        ChipWriter w;
        // Only type 0 exists, so index 9 lies beyond the type table.
        w.Type("EPROM").Mfr("ACME").Device({.Part = "TYPE 9", .TypeIndex = 9});
        add("type-index-beyond-table.bin", w.Bytes());
    }
    {
        ChipWriter w;
        w.Device({.Part = "ORPHAN"}).Mfr("ACME").Device({.Part = "27C256"});
        add("device-before-manufacturer.bin", w.Bytes());
    }
    add("garbage.bin", Noise(1, 4096));
    // The header is all zero, and noise with a different seed from garbage.bin follows it.
    add("garbage-after-header.bin", withNul + std::string(chip::HeaderField::Size, '\0') + Noise(2, 2048));
    add("all-nul-stream.bin", withNul + std::string(chip::HeaderField::Size, '\0') + std::string(1024, '\0'));
    {
        std::string unlisted;
        // Kinds 0x0A, 0x11, and so on up to 0xFF, 36 in all, each followed by "x" and a NUL.
        for (int k = 0x0A; k < 0x100; k += 7)
            unlisted += std::string(1, char(k)) + std::string("x\0", 2);
        add("unlisted-kinds.bin", ChipWriter().Raw(unlisted + "\x0B" + "no nul").Bytes());
    }
    add("end-record-without-nul.bin", ChipWriter()
                                          .Mfr("ACME")
                                          .Device({.Part = "X"})
                                          .Raw("\x05"
                                               "abc")
                                          .Bytes());
    add("junk-after-end.bin", valid + Noise(3, 700));
    {
        // The valid catalogue with its end record cut off: the stream ends at the end of the file.
        add("no-end-record.bin", valid.substr(0, valid.size() - 2));
        // The file is cut at three quarters of its bytes. For example, a 2000-byte file keeps
        // 1500.
        add("cut-mid-stream.bin", valid.substr(0, valid.size() * 3 / 4));
    }
    {
        ChipWriter w = Small();
        // Only the first 300 bytes of the record stream remain.
        add("stream-cut-after-hardware.bin", CutStream(w, 300));
    }

    // Catalogues that load cleanly and pass the load check but are hard on what runs after loading:
    // texts that agree for thousands of bytes, full lists, identical rows.
    {
        ChipWriter w;
        // The two package names agree for their first 3000 bytes and differ only in the final "Q".
        w.Package(1, std::string(3000, 'P')).Package(2, std::string(3000, 'P') + "Q").Type("EPROM");
        w.Mfr("ACME");
        for (uint16_t id : {1, 1, 2, 1})
            w.Device({.Part = "27C256", .Packages = std::vector<uint16_t>(255, id)});
        add("package-of-3000-bytes-listed-255-times.bin", w.Bytes());
    }
    {
        ChipWriter w;
        w.Converter(4, std::string(700, 'C')).Converter(5, "").Type("EPROM");
        w.Mfr("ACME");
        w.Device({.Part = std::string(1200, 'X'), .Converters = std::vector<uint16_t>(255, 4)});
        w.Device({.Part = std::string(1200, 'X'), .Converters = std::vector<uint16_t>(255, 4)});
        // The third part number differs from the first two only at byte 1201. Its converter list
        // is short and includes the empty-named converter.
        w.Device({.Part = std::string(1200, 'X') + "Y", .Converters = {5, 4, 5}});
        add("identical-long-part-numbers-and-converters.bin", w.Bytes());
    }
    {
        ChipWriter w;
        w.Adapter(1, "ADP").Board(1, 1, "SB").Package(1, "DIP8").Type("EPROM");
        // Two manufacturers share a name and each gets 60 identical devices, giving 120 rows that
        // no column separates.
        for (const char* mfr : {"Same Name", "Same Name"}) {
            w.Mfr(mfr);
            for (int i = 0; i < 60; ++i)
                w.Device({.Part = "AT28C256", .AdapterId = 1, .BoardId = 1, .Packages = {1}});
        }
        add("identical-rows.bin", w.Bytes());
    }
    return files;
}

} // namespace chipgen

// SPDX-License-Identifier: GPL-3.0-or-later
// chipbin list: the device list as the program shows it, through the same filter, search, row and sort
// rules, as the export text, CSV or JSON; or its manufacturer list or status text.
#include "Commands.h"
#include "Common.h"

#include "core/browser/Columns.h"
#include "core/browser/DeviceBrowser.h"
#include "core/output/ExportText.h"

#include <iostream>
#include <map>

namespace chipbin {

namespace {

// Filled by the list subcommand's options. An unset Adapter, Board or Package means the box stays
// on All, and an unset SortColumn keeps the search order.
struct ListOptions {
    std::string Path;
    std::optional<int> Adapter, Board, Package;
    std::string Search;
    bool OrMode = false;
    bool Closest = false;
    std::optional<int> SortColumn;
    bool Descending = false;
    std::string Format = "text";
    bool MfrList = false;
    bool Status = false;
    std::string Output;
};

// A filter box position: "All" (the table's count) unless given; beyond "All" is an error.
int BoxPosition(const std::optional<int>& given, size_t count, const char* option) {
    // Example: an adapter table of 4 entries accepts 0 to 4, where 4 is All. A value of 5 or -1
    // throws, and main reports it with exit 2.
    if (!given) return int(count);
    if (*given < 0 || size_t(*given) > count)
        throw UsageError{std::string("--") + option + " " + std::to_string(*given) +
                         ": the box holds positions 0 to " + std::to_string(count) + " (" +
                         std::to_string(count) + " is All)"};
    return *given;
}

// Writes the chosen form of the list to f; false when a write fails.
bool WriteList(std::FILE* f, const ListOptions& o, const chip::DeviceBrowser& b) {
    // The status and manufacturer-list forms skip the format choice and the type-index warning.
    // The CLI excludes one flag when the other is given, but both branches are still written
    // independently.
    if (o.Status || o.MfrList) {
        BlockWriter out(f);
        if (o.Status) out.Add(b.Status() + "\n");
        if (o.MfrList)
            for (std::string_view m : b.Found.MfrList) {
                out.Add(m);
                out.Add("\n");
            }
        // Flush returns false if any block write failed, including ones made earlier by Add.
        return out.Flush();
    }
    // A type index beyond the type table is warned of once, for the first such row, whether or not the
    // format shows the Type column.
    TypeIndexWarning(b.Cat()).Check(b.Found.FoundList);
    // The CLI already restricts Format to text, csv or json, so any value other than csv or json
    // here is text.
    const chip::ListFormat format = o.Format == "csv"    ? chip::ListFormat::Csv
                                    : o.Format == "json" ? chip::ListFormat::Json
                                                         : chip::ListFormat::Text;
    return chip::WriteList(f, b.Cat(), b.Found.FoundList, format);
}

int RunList(const ListOptions& o) {
    chip::Catalogue cat;
    chip::LoadChipBin loader(cat, "", nullptr);
    // Only an unreadable file stops the command. Failed count comparisons become warnings, and the
    // list is still produced from whatever was parsed.
    LoadCatalogueWarning(cat, loader, o.Path);

    // All three positions are checked against their table sizes before the cascade runs, so an
    // out-of-range board is rejected even when an adapter is derived from it.
    chip::FilterPositions pos{BoxPosition(o.Adapter, cat.AdapterTable.size(), "adapter"),
                              BoxPosition(o.Board, cat.BoardTable.size(), "board"),
                              BoxPosition(o.Package, cat.PackageTable.size(), "package")};
    // A board chosen alone brings its adapter into the Adapter box, as in the program (none when that
    // adapter is not in the table); the package stays as given. Both given: both filter.
    if (!o.Adapter) pos.Adapter = chip::Cascade(cat, chip::TagDB, pos).Adapter;
    chip::DeviceBrowser b(cat);
    // The candidates come from the hardware filters and must exist before either search runs on
    // them.
    b.BuildCandidates(pos);
    // The UTF-8 search text is converted to the catalogue's code page. Per the help text, a
    // character that code page cannot hold then matches nothing.
    const std::string search = chip::SearchTextFromUtf8(o.Search);
    // The closest search goes back to the candidates; otherwise they are used once.
    if (!o.Closest) {
        b.RunLastNameSearch(search, o.OrMode);
    } else {
        b.RunNameSearch(search, o.OrMode);
        // When Closest yields a result, each replaced word is reported on standard error and its
        // found list replaces the plain search's. Otherwise the plain result stays.
        if (std::optional<chip::ClosestSearch> closest = b.Closest(search, o.OrMode)) {
            for (const chip::WordPiece& r : closest->Replaced) {
                std::cerr << "closest: ";
                // Quoting shows control bytes as \xNN, so a stray byte in a word or piece stays
                // visible on the terminal.
                WriteQuoted(std::cerr, chip::SearchTextToUtf8(r.Word));
                std::cerr << " -> ";
                WriteQuoted(std::cerr, chip::SearchTextToUtf8(r.Piece));
                std::cerr << '\n';
            }
            b.Found = std::move(closest->Found);
        }
    }
    if (o.SortColumn) {
        const chip::FilterPositions all = chip::AllPositions(cat);
        // ColumnSorts is told whether the Adapter and DB boxes are on All. When it refuses, for
        // instance a sort by adapter with an adapter chosen, no error is raised and the rows keep
        // their search order.
        if (chip::ColumnSorts(*o.SortColumn, pos.Adapter == all.Adapter, pos.DB == all.DB))
            chip::SortRows(cat, b.Found.FoundList, *o.SortColumn, o.Descending ? -1 : 1);
    }

    if (o.Output.empty()) {
        // fflush catches a write error still held in stdout's buffer that WriteList's own fwrite
        // calls did not report.
        if (!WriteList(stdout, o, b) || std::fflush(stdout) != 0) throw UsageError{"cannot write the list"};
        return ExitOk;
    }
    // The catalogue's path is passed so that writing over the catalogue being read is refused. The
    // list is produced by the same WriteList as for standard output.
    const chip::WriteResult result = chip::WriteFileAtomically(
        o.Output, [&](std::FILE* f) { return WriteList(f, o, b); }, {chip::CatalogueBeingRead(o.Path)});
    if (!result.Ok) throw UsageError{result.Error};
    return ExitOk;
}

} // namespace

void RegisterList(CLI::App& app, Action& action) {
    auto* cmd = app.add_subcommand(
        "list",
        "The device list as the program shows it: hardware filters, name search, sort; as the export text "
        "(default), CSV or JSON, or only its manufacturer list or status text.");
    auto o = std::make_shared<ListOptions>();
    cmd->add_option("CATALOGUE", o->Path, "the catalogue file (CHIP.BIN)")->required()->type_name("");
    cmd->add_option("--adapter", o->Adapter,
                    "adapter box position, from 0 in table order; the adapter count is All "
                    "(default)")
        ->type_name("N");
    cmd->add_option("--board", o->Board,
                    "daughter/socket board box position; the board count is All (default). Without "
                    "--adapter, the board's adapter is chosen with it, as the program's boxes do (no "
                    "adapter filter when that adapter is not in the table)")
        ->type_name("N");
    cmd->add_option("--package", o->Package, "package box position; the package count is All (default)")
        ->type_name("N");
    cmd->add_option("--search", o->Search,
                    "the search text: words matching manufacturer names at word starts, "
                    "other words anywhere in part numbers")
        ->type_name("TEXT");
    cmd->add_flag("--or", o->OrMode, "Or mode: a device needs one of the part words (And mode needs all)");
    cmd->add_flag("--closest", o->Closest,
                  "when the search finds no device, search instead with each part word that no device "
                  "of the filters holds cut to its longest leading piece (3 characters or more) that one "
                  "holds, e.g. a chip marking AT28C256-15PU to AT28C256; the replaced words go to "
                  "standard error");
    // A column by its name or its number; the check's message lists the map.
    std::map<std::string, int> columns;
    std::string names;
    for (const chip::ColumnInfo& column : chip::ColumnTable) {
        // Each column is reachable under two keys, its sort name and its number as text, so
        // "--sort part" and a numeric form resolve to the same Id.
        columns.emplace(column.SortName, column.Id);
        columns.emplace(std::to_string(column.Id), column.Id);
        // Separator before each name: none for Id 0, " or " for the last Id, ", " otherwise. With
        // columns 0, 1, 2 named a, b, c this builds "a, b or c". This assumes ColumnTable lists
        // Ids in order from 0.
        names += column.Id == 0 ? "" : column.Id + 1 == chip::ColumnCount ? " or " : ", ";
        names += column.SortName;
    }
    cmd->add_option("--sort", o->SortColumn,
                    "sort ascending by " + names + " (or 0 to " + std::to_string(chip::ColumnCount - 1) +
                        "); adapter and board sort only while their box is on All")
        ->transform(CLI::CheckedTransformer(columns, CLI::ignore_case).description(""))
        ->type_name("COLUMN");
    cmd->add_flag("--desc", o->Descending, "sort descending");
    cmd->add_option("--format", o->Format, "text (the export file, byte for byte), csv or json (UTF-8)")
        ->check(CLI::IsMember({"text", "csv", "json"}).description(""))
        ->type_name("FORMAT");
    auto* mfr =
        cmd->add_flag("--mfr-list", o->MfrList, "print the manufacturer list instead, one entry per line");
    cmd->add_flag("--status", o->Status, "print only the status text, e.g. \"12 Mfr., 340 Parts Found.\"")
        ->excludes(mfr);
    cmd->add_option("--output", o->Output,
                    "write to this file instead of standard output: replaced only when complete, a "
                    "symbolic link followed to its file; a read-only file and the catalogue being read "
                    "are refused (exit 2); a device, pipe or socket, also as /dev/stdout or /dev/fd/N, is "
                    "written directly (a file the shell opened there is never truncated or replaced)")
        ->type_name("FILE");
    cmd->footer(R"(
The text format is the program's export file: a header line, then one line per device in fixed columns
(")" + chip::ExportFormat() +
                R"(": manufacturer, part number, package, socket/daughter board,
converter, adapter, level), each line ended by CR LF, texts as the catalogue's bytes. Box positions count
the entries of the program's Adapter, DB/SB and Package boxes from 0; the entry after the last is All. A
board chosen without --adapter brings its adapter, as in the program. The search text is UTF-8; a character
that the catalogue's code page (Windows-1252) cannot hold matches nothing.

Examples:
  chipbin list CHIP.BIN --search "24C 08" --sort part --output List.txt
  chipbin list CHIP.BIN --search "16F 18F" --or --format json
  chipbin list CHIP.BIN --search AT28C256-15PU --closest
  chipbin list CHIP.BIN --adapter 0 --format csv
  chipbin list CHIP.BIN --mfr-list)");
    // The shared options object is copied into the action, so every option parsed into it is still
    // present when main runs the command.
    cmd->callback([&action, o] { action = [o] { return RunList(*o); }; });
}

} // namespace chipbin

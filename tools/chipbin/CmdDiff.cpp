// SPDX-License-Identifier: GPL-3.0-or-later
// chipbin diff: what changed between two versions of a catalogue (chip::DiffCatalogues), as text lines or
// JSON; the exit status says whether anything did, like diff(1).
#include "Commands.h"
#include "Common.h"

#include "core/base/Win1252.h"
#include "core/output/CatalogueDiff.h"
#include "core/output/ExportText.h"

#include <iostream>
#include <utility>

namespace chipbin {

namespace {

// Exit status when the catalogues differ.
constexpr int ExitDiffers = 1;

// Filled by the command line and read only by RunDiff. Format is checked against "text" and "json"
// at parse time. An empty Output means standard output.
struct DiffOptions {
    std::string OldPath, NewPath;
    std::string Format = "text";
    std::string Output;
};

// Writes one diff in either format. It holds references to both catalogues, so they must outlive
// it. It also keeps one TypeIndexWarning per side, each made with that side's file path.
class DiffWriter {
public:
    DiffWriter(const chip::Catalogue& older, const chip::Catalogue& newer, const DiffOptions& o)
        : older_(older), newer_(newer), oldWarning_(older, o.OldPath), newWarning_(newer, o.NewPath) {}

    // Checks every row that is about to be printed, old rows against the older catalogue and new
    // rows against the newer one, before choosing the format. Returns false when a write fails.
    bool Write(std::FILE* f, const chip::CatalogueDiff& diff, bool json) {
        // Warnings of type indexes beyond the table, in the order the rows are written.
        oldWarning_.Check(diff.Removed);
        newWarning_.Check(diff.Added);
        for (const chip::ChangedRow& change : diff.Changed) {
            oldWarning_.Check(change.Old);
            newWarning_.Check(change.New);
        }
        return json ? WriteJson(f, diff) : WriteText(f, diff);
    }

private:
    // "- ", "+ " or "~ ", the manufacturer and the part number; for "~" each differing column as
    // "; Column: old -> new". A last line counts the three kinds. Lines are made as the export's are, in
    // blocks on two threads.
    bool WriteText(std::FILE* f, const chip::CatalogueDiff& diff) const {
        // One line per ref, looked up in cat. Each ref indexes its own catalogue, so removed rows
        // must be read from older_ and added rows from newer_.
        auto rows = [&](const chip::Catalogue& cat, const chip::DeviceRefList& refs, const char* mark,
                        std::string_view footer) {
            return chip::WriteLines(f, refs.size(), {}, footer, [&](size_t i, std::string& out) {
                out += mark;
                AppendNameAndPart(cat, refs[i], out);
                out += '\n';
            });
        };
        // Passed as the footer of the changed block, the last one written, so the count line
        // follows every row. For example, 2 removed, 0 added and 1 changed give "2 removed, 0
        // added, 1 changed".
        const std::string counts = std::to_string(diff.Removed.size()) + " removed, " +
                                   std::to_string(diff.Added.size()) + " added, " +
                                   std::to_string(diff.Changed.size()) + " changed\n";
        // The && chain stops at the first failed block, so nothing more is written after a write
        // error.
        return rows(older_, diff.Removed, "- ", {}) && rows(newer_, diff.Added, "+ ", {}) &&
               chip::WriteLines(f, diff.Changed.size(), {}, counts, [&](size_t i, std::string& out) {
                   const chip::ChangedRow& change = diff.Changed[i];
                   // Scratch strings handed to ListText, one per side, reused for every column of
                   // this row.
                   std::string before, after;
                   out += "~ ";
                   // Partners have the same manufacturer and part bytes, so naming the row from
                   // the newer side gives the same text as the older side would.
                   AppendNameAndPart(newer_, change.New, out);
                   for (chip::Column c : change.Columns) {
                       out += "; ";
                       out += chip::ColumnTable[c].Caption;
                       out += ": ";
                       // ListText yields catalogue text in Windows-1252; it is converted so the
                       // whole output is UTF-8.
                       out += chip::Win1252ToUtf8(chip::ListText(older_, change.Old, c, before));
                       out += " -> ";
                       out += chip::Win1252ToUtf8(chip::ListText(newer_, change.New, c, after));
                   }
                   out += '\n';
               });
    }

    // The row's manufacturer and part number, a blank between, as UTF-8.
    static void AppendNameAndPart(const chip::Catalogue& cat, const chip::DeviceRef& ref, std::string& out) {
        out += chip::Win1252ToUtf8(cat.Manufacturer(ref.Mfr).Name());
        out += ' ';
        out += chip::Win1252ToUtf8(cat.Device(ref.Device).PartNumber());
    }

    // {"removed":[ROW...],"added":[ROW...],"changed":[{"Manufacturer":...,"Part Number":...,
    // "changes":{"Column":[OLD,NEW],...}}...]}, one row to a line; ROW is list --format json's object.
    bool WriteJson(std::FILE* f, const chip::CatalogueDiff& diff) const {
        using chip::ListFormat;
        // Picks the closing text. A list with rows ends its last row's line first, while an empty
        // list closes at once. So no removed rows give {"removed":[] and some give the rows
        // followed by "\n]".
        auto close = [](const auto& list, const char* empty, const char* full) {
            return list.empty() ? empty : full;
        };
        // The three blocks make one object: the removed block opens it with "{", the added and
        // changed blocks join with a leading comma, and the changed block's closer ends it with
        // "}".
        return chip::WriteRows(f, older_, diff.Removed, ListFormat::Json, "{\"removed\":[",
                               close(diff.Removed, "]", "\n]")) &&
               chip::WriteRows(f, newer_, diff.Added, ListFormat::Json, ",\"added\":[",
                               close(diff.Added, "]", "\n]")) &&
               chip::WriteLines(f, diff.Changed.size(), ",\"changed\":[",
                                close(diff.Changed, "]}\n", "\n]}\n"),
                                [&](size_t i, std::string& out) { ChangedJson(diff.Changed[i], i, out); });
    }

    // A changed row's object, after "\n" (the first) or ",\n".
    void ChangedJson(const chip::ChangedRow& change, size_t i, std::string& out) const {
        std::string before, after;
        out += i ? ",\n{" : "\n{";
        const char* separator = "\"";
        for (const chip::ColumnInfo& column : chip::ColumnTable) {
            // Only the columns PairsRows accepts head the object (Manufacturer and Part Number, by
            // the format above), and they are taken from the newer row.
            if (!chip::PairsRows(column.Id)) continue;
            // std::exchange yields the bare quote for the first key and leaves ",\"" for every
            // later one, so commas fall only between keys.
            out += std::exchange(separator, ",\"");
            out += column.Caption;
            out += "\":";
            chip::AppendJsonValue(out, column.Id, chip::ListText(newer_, change.New, column.Id, after));
        }
        out += ",\"changes\":{";
        // Reset so that the first key inside "changes" has no leading comma.
        separator = "\"";
        for (chip::Column c : change.Columns) {
            out += std::exchange(separator, ",\"");
            out += chip::ColumnTable[c].Caption;
            out += "\":[";
            // Each change is a pair [old, new], with each value written as list --format json
            // writes that column.
            chip::AppendJsonValue(out, c, chip::ListText(older_, change.Old, c, before));
            out += ',';
            chip::AppendJsonValue(out, c, chip::ListText(newer_, change.New, c, after));
            out += ']';
        }
        out += "}}";
    }

    // References, not copies; RunDiff keeps both catalogues alive for as long as the writer
    // exists.
    const chip::Catalogue &older_, &newer_;
    TypeIndexWarning oldWarning_, newWarning_;
};

// Loads both files, diffs them, writes the result to standard output or the --output file, and
// turns the outcome into an exit status. Write failures throw UsageError.
int RunDiff(const DiffOptions& o) {
    chip::Catalogue older, newer;
    chip::LoadChipBin oldLoader(older, "", nullptr), newLoader(newer, "", nullptr);
    LoadCatalogueWarning(older, oldLoader, o.OldPath, o.OldPath);
    LoadCatalogueWarning(newer, newLoader, o.NewPath, o.NewPath);
    const chip::CatalogueDiff diff = chip::DiffCatalogues(older, newer);

    DiffWriter writer(older, newer, o);
    const bool json = o.Format == "json";
    // Standard output is flushed and checked, so an error that only shows at flush still fails the
    // command.
    if (o.Output.empty()) {
        if (!writer.Write(stdout, diff, json) || std::fflush(stdout) != 0)
            throw UsageError{"cannot write the differences"};
    } else {
        // The file is replaced only once the whole diff has been written. Both catalogues are
        // listed as being read, which keeps --output from replacing either one, as the option's
        // help promises.
        const chip::WriteResult result = chip::WriteFileAtomically(
            o.Output, [&](std::FILE* f) { return writer.Write(f, diff, json); },
            {chip::CatalogueBeingRead(o.OldPath), chip::CatalogueBeingRead(o.NewPath)});
        if (!result.Ok) throw UsageError{result.Error};
    }
    // ExitOk when the diff is empty, otherwise ExitDiffers (1), as diff(1) does.
    return diff.Empty() ? ExitOk : ExitDiffers;
}

} // namespace

// The options live in a shared DiffOptions, so they outlive parsing for as long as the stored
// action holds them.
void RegisterDiff(CLI::App& app, Action& action) {
    auto* cmd = app.add_subcommand(
        "diff", "What changed between two catalogues: devices removed, added and changed. Exit 0 when "
                "nothing differs, 1 when something does, 2 when a file cannot be read or written.");
    auto o = std::make_shared<DiffOptions>();
    cmd->add_option("OLD", o->OldPath, "the older catalogue file")->required()->type_name("");
    cmd->add_option("NEW", o->NewPath, "the newer catalogue file")->required()->type_name("");
    cmd->add_option("--format", o->Format, "text (default) or json, both UTF-8")
        ->check(CLI::IsMember({"text", "json"}).description(""))
        ->type_name("FORMAT");
    cmd->add_option("--output", o->Output,
                    "write to this file instead of standard output, as list --output does (replaced only "
                    "when complete; neither catalogue is ever replaced)")
        ->type_name("FILE");
    cmd->footer(R"(
The rows are those of the unfiltered list of each catalogue (chipbin list). A row of OLD and a row of NEW
are the same device when their manufacturer names and part numbers are the same bytes; rows repeated
within a catalogue pair up in catalogue order, the first with the first. A device is removed when OLD has
a row without a partner in NEW (in OLD's order), added when NEW has one (in NEW's order), and changed when
partners differ in Package, DB/SB, Converter, Adapter, Level or Type (in NEW's order).

Text: one line per device, "- " removed, "+ " added or "~ " changed, then the manufacturer and the part
number; a changed one goes on with "; Column: old -> new" for each column that differs. The last line
counts them: "N removed, N added, N changed".
JSON: {"removed":[ROW,...], "added":[ROW,...], "changed":[{"Manufacturer":..., "Part Number":...,
"changes":{"Adapter":[OLD,NEW], ...}}, ...]}, where ROW is the object of list --format json and the values
are written as there (Level a number).

Examples:
  chipbin diff old/CHIP.BIN new/CHIP.BIN
  chipbin diff old/CHIP.BIN new/CHIP.BIN --format json --output changes.json
  chipbin diff old/CHIP.BIN new/CHIP.BIN | grep AT28C256)");
    // The callback only stores the action, and RunDiff runs when the caller invokes it. The action
    // is captured by reference, so it must outlive the app.
    cmd->callback([&action, o] { action = [o] { return RunDiff(*o); }; });
}

} // namespace chipbin

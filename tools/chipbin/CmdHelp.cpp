// SPDX-License-Identifier: GPL-3.0-or-later
// chipbin help: the topics, numeric contexts, keywords and pictures of a WinHelp file, read through the
// same reader as the program's help viewer.
#include "Commands.h"
#include "Common.h"

#include "core/base/FileReplace.h"
#include "core/base/Png.h"
#include "core/winhelp/Picture.h"
#include "core/winhelp/WinHelpFile.h"

#include <iostream>
#include <optional>

namespace chipbin {

namespace {
// When no option is set, RunHelp prints the summary. The other options are independent and are
// printed in the order RunHelp tests them.
struct HelpOptions {
    std::string Path;
    std::optional<uint32_t> Context;
    bool Topics = false;
    bool Keywords = false;
    std::string Pictures;
};

// Title of the topic that holds the offset; a negative TopicAt result gives "(no topic)".
std::string TitleOf(const chip::winhelp::WinHelpFile& help, uint32_t offset) {
    const int topic = help.TopicAt(offset);
    return topic < 0 ? std::string("(no topic)") : help.Topics()[size_t(topic)].Title;
}

// Writes the first picture of each picture file as DIR/bm<n>.png; returns false when one could not be
// decoded or written (the others are written all the same).
bool WritePictures(const chip::winhelp::WinHelpFile& help, const std::string& dir) {
    bool ok = true;
    for (int number : help.PictureNumbers()) {
        const std::string name = "bm" + std::to_string(number);
        const std::string path = dir + "/" + name + ".png";
        std::vector<uint8_t> png;
        try {
            // Looks up only inline picture files, by number. A number with no bytes is skipped
            // without counting as an error.
            const auto bytes = help.PictureBytes({chip::winhelp::PicturePlace::Inline, number});
            if (!bytes) continue;
            // Read(0) takes the file's first picture. Decode failures throw WinHelpError and are
            // reported under bm<n> while the loop goes on.
            const chip::winhelp::Picture picture = chip::winhelp::PictureFile(*bytes).Read(0);
            png = chip::EncodePng(picture.Pixels.Width, picture.Pixels.Height, picture.Pixels.Rgba);
        } catch (const chip::winhelp::WinHelpError& e) {
            std::cerr << "chipbin: " << name << ": " << e.what() << '\n';
            ok = false;
            continue;
        }
        // The write counts as done only if fwrite wrote every PNG byte; otherwise the existing
        // file is left as it was.
        const chip::WriteResult written = chip::WriteFileAtomically(
            path, [&](std::FILE* f) { return std::fwrite(png.data(), 1, png.size(), f) == png.size(); });
        if (!written.Ok) {
            std::cerr << "chipbin: " << written.Error << '\n';
            ok = false;
        }
    }
    return ok;
}

// If the file cannot be opened, UsageError is thrown with the reader's message. Otherwise the
// sections follow in a fixed order: summary, context text, topics, keywords, pictures.
int RunHelp(const HelpOptions& o) {
    std::string error;
    const auto help = chip::winhelp::WinHelpFile::Open(o.Path, error);
    if (!help) throw UsageError{o.Path + ": " + error};
    std::ostream& out = std::cout;
    // The summary appears only when none of the four options was given.
    if (!o.Context && !o.Topics && !o.Keywords && o.Pictures.empty()) {
        out << "Title: " << help->Title() << '\n';
        out << "Version: WinHelp " << help->VersionName() << (help->Lz77Topics() ? ", LZ77" : ", not packed")
            << '\n';
        out << "Topics: " << help->Topics().size() << ", numeric contexts " << help->ContextMap().size()
            << ", context names " << help->ContextCount() << ", keywords " << help->Keywords().size()
            << ", picture files " << help->PictureNumbers().size() << '\n';
    }
    if (o.Context) {
        // A negative topic means the context number maps to nothing, which is an error rather than
        // empty output.
        const int topic = help->TopicForNumber(*o.Context);
        if (topic < 0)
            throw UsageError{o.Path + ": no topic for context number " + std::to_string(*o.Context)};
        const chip::winhelp::TopicText text = help->Text(size_t(topic));
        out << text.Title << "\n\n" << text.PlainText() << '\n';
    }
    if (o.Topics) {
        for (const chip::winhelp::Topic& t : help->Topics()) {
            char offset[16];
            // The topic offset is printed as 8 hex digits, ahead of the title.
            std::snprintf(offset, sizeof offset, "%08X ", unsigned(t.Offset));
            out << offset << t.Title << '\n';
        }
    }
    if (o.Keywords) {
        for (const chip::winhelp::Keyword& k : help->Keywords()) {
            out << k.Text << '\n';
            // Each keyword's offsets are resolved to topic titles and indented four spaces under
            // it.
            for (uint32_t offset : k.Offsets)
                out << "    " << TitleOf(*help, offset) << '\n';
        }
    }
    // A picture failure returns ExitError only after every other requested section has been
    // printed.
    if (!o.Pictures.empty() && !WritePictures(*help, o.Pictures)) return ExitError;
    return ExitOk;
}
} // namespace

void RegisterHelp(CLI::App& app, Action& action) {
    auto* cmd =
        app.add_subcommand("help", "Reads a WinHelp file (.hlp): with no option its title, version and "
                                   "counts; exit 2 when it cannot be read, has no such topic or a picture "
                                   "cannot be written.");
    auto o = std::make_shared<HelpOptions>();
    cmd->add_option("HELPFILE", o->Path, "the help file (Device.hlp)")->required()->type_name("");
    cmd->add_option(
           "--context", o->Context,
           "print the title and text of the topic of this context number; each picture stands at "
           "its place as [picture bm<n>] ([picture] when the topic holds it itself), each button or embedded "
           "window as [button LABEL] ([button bm<n>] when it shows a picture)")
        ->type_name("N");
    cmd->add_flag("--topics", o->Topics, "list the topic titles (with their topic offsets)");
    cmd->add_flag("--keywords", o->Keywords, "list the keywords, each with the titles of its topics");
    cmd->add_option("--pictures", o->Pictures,
                    "write the first picture of each picture file bm<n> of the help file as DIR/bm<n>.png, "
                    "at its own width and height (the folder must exist; a picture that cannot be decoded "
                    "is named on standard error)")
        ->type_name("DIR")
        ->check(CLI::Validator(CLI::ExistingDirectory).description(""));
    cmd->footer(R"(
Device help contexts are the numbers "chipbin dump" shows as help= on each device record.

Examples:
  chipbin help /usr/share/devicelist/Device.hlp
  chipbin help Device.hlp --context 1001
  chipbin help Device.hlp --topics --keywords
  chipbin help Device.hlp --pictures /tmp/pictures)");
    // Stores RunHelp as the action; the shared options stay alive with it.
    cmd->callback([&action, o] { action = [o] { return RunHelp(*o); }; });
}

} // namespace chipbin

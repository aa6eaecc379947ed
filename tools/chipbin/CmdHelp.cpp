// chipbin help: the topics, numeric contexts and keywords of a WinHelp file, read through the same
// reader as the program's help viewer.
#include "Commands.h"
#include "Common.h"

#include "core/winhelp/WinHelpFile.h"

#include <iostream>
#include <optional>

namespace chipbin {

namespace {
struct HelpOptions {
    std::string Path;
    std::optional<uint32_t> Context;
    bool Topics = false;
    bool Keywords = false;
};

std::string TitleOf(const chip::winhelp::WinHelpFile& help, uint32_t offset) {
    const int topic = help.TopicAt(offset);
    return topic < 0 ? std::string("(no topic)") : help.Topics()[size_t(topic)].Title;
}

int RunHelp(const HelpOptions& o) {
    std::string error;
    const auto help = chip::winhelp::WinHelpFile::Open(o.Path, error);
    if (!help) throw UsageError{o.Path + ": " + error};
    std::ostream& out = std::cout;
    if (!o.Context && !o.Topics && !o.Keywords) {
        out << "Title: " << help->Title() << '\n';
        out << "Version: WinHelp " << help->VersionName() << (help->Lz77Topics() ? ", LZ77" : ", not packed")
            << '\n';
        out << "Topics: " << help->Topics().size() << ", numeric contexts " << help->ContextMap().size()
            << ", context names " << help->ContextCount() << ", keywords " << help->Keywords().size() << '\n';
    }
    if (o.Context) {
        const int topic = help->TopicForNumber(*o.Context);
        if (topic < 0)
            throw UsageError{o.Path + ": no topic for context number " + std::to_string(*o.Context)};
        const chip::winhelp::TopicText text = help->Text(size_t(topic));
        out << text.Title << "\n\n" << text.PlainText() << '\n';
    }
    if (o.Topics) {
        for (const chip::winhelp::Topic& t : help->Topics()) {
            char offset[16];
            std::snprintf(offset, sizeof offset, "%08X ", unsigned(t.Offset));
            out << offset << t.Title << '\n';
        }
    }
    if (o.Keywords) {
        for (const chip::winhelp::Keyword& k : help->Keywords()) {
            out << k.Text << '\n';
            for (uint32_t offset : k.Offsets)
                out << "    " << TitleOf(*help, offset) << '\n';
        }
    }
    return ExitOk;
}
} // namespace

void RegisterHelp(CLI::App& app, Action& action) {
    auto* cmd =
        app.add_subcommand("help", "Reads a WinHelp file (.hlp): with no option its title, version and "
                                   "counts; exit 2 when it cannot be read or has no such topic.");
    auto o = std::make_shared<HelpOptions>();
    cmd->add_option("HELPFILE", o->Path, "the help file (Device.hlp)")->required()->type_name("");
    cmd->add_option("--context", o->Context, "print the title and text of the topic of this context number")
        ->type_name("N");
    cmd->add_flag("--topics", o->Topics, "list the topic titles (with their topic offsets)");
    cmd->add_flag("--keywords", o->Keywords, "list the keywords, each with the titles of its topics");
    cmd->footer(R"(
Device help contexts are the numbers "chipbin dump" shows as help= on each device record.

Examples:
  chipbin help /usr/share/devicelist/Device.hlp
  chipbin help Device.hlp --context 1001
  chipbin help Device.hlp --topics --keywords)");
    cmd->callback([&action, o] { action = [o] { return RunHelp(*o); }; });
}

} // namespace chipbin

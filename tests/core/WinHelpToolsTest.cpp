// SPDX-License-Identifier: GPL-3.0-or-later
// The help file made from a catalogue (chiphelp's content) and `chipbin help` on a written file.
#include "core/catalogue/ChipWriter.h"
#include "core/output/DeviceHelp.h"
#include "core/output/DevicePicture.h"
#include "core/winhelp/WinHelpFile.h"
#include "core/winhelp/WinHelpWriter.h"
#include "support/CatalogueFixture.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

using namespace chip::winhelp;
using chip::ChipWriter;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testsupport::LoadedCatalogue;
using testsupport::TempDir;

namespace {

// Builds a catalogue where X24C01 and X24C02 share help context 300, B1 has 12 and NOHELP has
// none. Each Mfr call applies to the devices after it, so X24C02 belongs to BETA. Only devices
// with a context get a topic. The expectations put those topics in ascending context order,
// followed by the fixed inserting topic.
TEST(DeviceHelp, OneTopicPerHelpContextNamedAfterItsFirstDevice) {
    ChipWriter w;
    w.Adapter(1, "ADAPTER-1")
        .Board(1, 2, "BOARD-2")
        .Package(5, "DIP8")
        .Package(6, "SOIC8")
        .Type("EEPROM")
        .Mfr("ACME")
        .Device({.Part = "X24C01", .AdapterId = 1, .BoardId = 2, .Packages = {5, 6}, .HelpContext = 300})
        .Device({.Part = "NOHELP", .AdapterId = 1})
        .Mfr("BETA")
        .Device({.Part = "B1", .AdapterId = 9, .TypeIndex = 4, .HelpContext = 12})
        .Device({.Part = "X24C02", .AdapterId = 1, .Packages = {6}, .HelpContext = 300});
    LoadedCatalogue loaded(w);
    std::string error;
    const auto f = WinHelpFile::FromBytes(DeviceHelp(loaded.Cat).Bytes(), error);
    ASSERT_TRUE(f) << error;
    ASSERT_EQ(f->Topics().size(), 3u);
    EXPECT_EQ(f->Topics()[0].Title, "BETA B1");
    EXPECT_EQ(f->Topics()[1].Title, "ACME X24C01");
    EXPECT_EQ(f->Topics()[2].Title, "Inserting a device");
    // The inserting topic can be reached by its named context and, further down, by the hash
    // stored in pin 1's hotspot.
    EXPECT_EQ(f->ContextOffset(InsertingContext), f->Topics()[2].Offset);
    EXPECT_EQ(f->TopicForNumber(12), 0);
    EXPECT_EQ(f->TopicForNumber(300), 1);
    // Number 0 maps to no topic, so TopicForNumber answers -1.
    EXPECT_EQ(f->TopicForNumber(0), -1);

    // The shared topic holds one tab-separated block per device, and a missing converter prints as
    // (none).
    const std::string shared = f->Text(1).PlainText();
    EXPECT_THAT(shared,
                HasSubstr("ACME X24C01\nPackage:\tDIP8, SOIC8\nConverter:\t(none)\nAdapter:\tADAPTER-1\n"
                          "Board:\tBOARD-2\nType:\tEEPROM"));
    EXPECT_THAT(shared, HasSubstr("BETA X24C02\nPackage:\tSOIC8"));
    // B1 names adapter 9, which the catalogue lacks. It also has no board and a type index beyond
    // the single type, so each of these fields falls back to a placeholder text.
    EXPECT_THAT(f->Text(0).PlainText(), HasSubstr("Adapter:\t(none)\nBoard:\tnone\nType:\t(type 4 not in"));
    EXPECT_TRUE(f->Text(1).Paragraphs[1].Runs[0].Bold) << "each device's name is bold";

    // Each topic shows its first device's package at the right margin: one picture file per package,
    // whose pin 1 opens the popup on inserting devices.
    EXPECT_EQ(f->PictureNumbers(), (std::vector<int>{0, 1}));
    // Picture number equals topic index here only because topic 0's first device has no package
    // and topic 1's is a DIP8. Each picture sits right-aligned in its topic's first run.
    for (size_t topic : {0, 1}) {
        const TopicText text = f->Text(topic);
        const TextRun& first = text.Paragraphs[0].Runs[0];
        ASSERT_TRUE(first.Picture) << topic;
        EXPECT_EQ(first.Picture->Align, PicturePlace::Right);
        EXPECT_EQ(first.Picture->Number, int(topic)) << "BETA B1 has no package, ACME X24C01 is a DIP8";
    }
    const Picture dip = PictureFile(*f->PictureBytes({PicturePlace::Inline, 1})).Read(0);
    EXPECT_EQ(dip.Pixels.Width, DevicePictureWidth);
    ASSERT_EQ(dip.Hotspots.size(), 1u);
    EXPECT_EQ(dip.Hotspots[0].Kind, HotspotKind::Popup);
    // The hotspot stores a context hash rather than an offset, and resolving that hash must land
    // on the inserting topic.
    EXPECT_EQ(f->ContextOffsetByHash(int32_t(dip.Hotspots[0].Hash)), f->Topics()[2].Offset);
    // The red mark of pin 1 lies in the hotspot.
    const Hotspot& pin1 = dip.Hotspots[0];
    // Samples the pixel at the hotspot's centre, which must carry the pin-1 mark colour.
    EXPECT_EQ(dip.Pixels.Pixel(pin1.X + pin1.Width / 2, pin1.Y + pin1.Height / 2), 0xD00000FFu);
    EXPECT_TRUE(PictureFile(*f->PictureBytes({PicturePlace::Inline, 0})).Read(0).Hotspots.empty())
        << "no package, no pin 1";

    std::vector<std::string> keywords;
    for (const Keyword& k : f->Keywords())
        keywords.push_back(k.Text + " " + std::to_string(k.Offsets.size()));
    // Keywords come sorted, with one offset per topic that uses them. BETA counts 2 because B1 and
    // X24C02 sit in different topics, and NOHELP adds nothing since it has no topic.
    EXPECT_THAT(keywords, ElementsAre("ACME 1", "B1 1", "BETA 2", "X24C01 1", "X24C02 1"));
}

// Runs the built chipbin executable through the shell, with its path quoted so spaces survive.
testsupport::CommandResult Chipbin(const std::string& args) {
    return testsupport::RunCommand(testsupport::ShellQuote(CHIPBIN_EXE) + " " + args);
}

TEST(ChipbinHelp, PrintsTopicsContextsAndKeywordsAndReportsErrors) {
    TempDir dir;
    const std::string file = dir.File("Test.hlp");
    // Each topic is a title, paragraphs of runs (text plus a bold flag), an empty list, its
    // context numbers and its keywords. RawNumber registers context 7 with no topic, which the
    // summary counts as a third numeric context.
    const chip::WriteResult written =
        WinHelpWriter()
            .Title("Test help")
            .Topic({"First topic",
                    {{{{"Hello"}, {" world", true}}}, {{{"second\tparagraph"}}}},
                    {},
                    {5},
                    {"greeting"}})
            .Topic({"Second topic", {{{{"Bye"}}}}, {}, {6}, {"greeting", "farewell"}})
            .RawNumber(7, NoTopic)
            .Save(file);
    ASSERT_TRUE(written.Ok) << written.Error;
    // These bytes are not a WinHelp file, so this file drives the format error checked below.
    std::ofstream(dir.File("Broken.hlp")) << "not a help file";

    struct Case {
        std::string args;
        int exit;
        std::string out;
        std::string err;
    };
    // Context 7 exists but points at no topic, while 8 does not exist at all. Both exit with 2 and
    // give the same message.
    const Case cases[] = {
        {"--context 5", 0, "First topic\n\nHello world\nsecond\tparagraph\n", ""},
        {"--context 6", 0, "Second topic\n\nBye\n", ""},
        {"--topics", 0, "00000000 First topic\n00000022 Second topic\n", ""},
        {"--keywords", 0, "farewell\n    Second topic\ngreeting\n    First topic\n    Second topic\n", ""},
        {"", 0,
         "Title: Test help\nVersion: WinHelp 3.1, LZ77\nTopics: 2, numeric contexts 3, context names 0, "
         "keywords 2, picture files 0\n",
         ""},
        {"--context 7", 2, "", "no topic for context number 7"},
        {"--context 8", 2, "", "no topic for context number 8"},
    };
    // Err is matched with HasSubstr, so an empty expected text accepts any error output.
    for (const Case& c : cases) {
        const auto r = Chipbin("help " + testsupport::ShellQuote(file) + " " + c.args);
        EXPECT_EQ(r.ExitCode, c.exit) << c.args;
        EXPECT_EQ(r.Out, c.out) << c.args;
        EXPECT_THAT(r.Err, HasSubstr(c.err)) << c.args;
    }
    // A missing file and an unreadable one also exit with 2, and the message names the file.
    const auto missing = Chipbin("help " + testsupport::ShellQuote(dir.File("Missing.hlp")) + " --topics");
    EXPECT_EQ(missing.ExitCode, 2);
    EXPECT_THAT(missing.Err, HasSubstr("Missing.hlp: cannot open it: No such file or directory"));
    const auto broken = Chipbin("help " + testsupport::ShellQuote(dir.File("Broken.hlp")));
    EXPECT_EQ(broken.ExitCode, 2);
    EXPECT_THAT(broken.Err, HasSubstr("Broken.hlp: not a WinHelp file"));
}

} // namespace

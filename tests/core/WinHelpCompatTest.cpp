// SPDX-License-Identifier: GPL-3.0-or-later
// The help-file reader on real files made by the help compilers (see the README beside them).
#include "core/winhelp/WinHelpFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

using namespace chip::winhelp;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Returns nullptr in two cases: when the sample is absent, so the caller skips, and when opening
// fails, where a failure with the reader's error has already been recorded.
std::unique_ptr<WinHelpFile> OpenSample(const char* name) {
    const std::string path = std::string(CHIP_SHARED_TESTDATA_DIR) + "/winhelp/" + name;
    if (!std::filesystem::exists(path)) return nullptr;
    std::string error;
    auto f = WinHelpFile::Open(path, error);
    EXPECT_TRUE(f) << path << ": " << error;
    return f;
}

// A context number reaches a topic index through TopicForNumber. A negative index, meaning no
// topic, is shown as "(none)" so the expected value reads as plain text.
std::string TitleForNumber(const WinHelpFile& f, uint32_t number) {
    const int topic = f.TopicForNumber(number);
    return topic < 0 ? "(none)" : f.Topics()[size_t(topic)].Title;
}

// The expected counts and titles come from the sample file. The test covers its context map,
// keywords, formatted contents text and the title of each topic.
TEST(WinHelpCompat, WinFileHelp31PackedWithPhrases) {
    const auto f = OpenSample("winfile.hlp");
    if (!f) GTEST_SKIP() << "sample help files not present";
    EXPECT_EQ(f->Title(), "File Manager Help");
    EXPECT_EQ(f->VersionName(), "3.1");
    EXPECT_TRUE(f->Lz77Topics());
    EXPECT_TRUE(f->Files().Find("|Phrases"));
    EXPECT_EQ(f->Topics().size(), 169u);
    EXPECT_EQ(f->Topics()[0].Title, "Contents for File Manager Help");

    ASSERT_EQ(f->ContextMap().size(), 78u);
    int withoutTopic = 0;
    // A boolean added to an int counts 1 for each map number that reaches no topic.
    for (const ContextMapEntry& e : f->ContextMap())
        withoutTopic += f->TopicForNumber(e.Number) < 0;
    // The map holds -1 for 5000 and 5204; every other number reaches a topic.
    EXPECT_EQ(withoutTopic, 2);
    EXPECT_EQ(TitleForNumber(*f, 5000), "(none)");
    EXPECT_EQ(TitleForNumber(*f, 7000), "Control Menu");
    EXPECT_EQ(TitleForNumber(*f, 5101), "Open");
    EXPECT_EQ(TitleForNumber(*f, 5201), "Copy Disk");
    EXPECT_EQ(TitleForNumber(*f, 6002), "Tile");
    // 6001 points into the middle of "Cascade" (the start of the block its text continues in).
    EXPECT_EQ(TitleForNumber(*f, 6001), "Cascade");
    // 1 is not in the map at all, which gives the same "(none)" as a number mapped to -1.
    EXPECT_EQ(TitleForNumber(*f, 1), "(none)");

    // The context count differs from the 78 numbered entries of the context map, so the two are
    // checked apart.
    EXPECT_EQ(f->ContextCount(), 167u);
    EXPECT_EQ(f->Keywords().size(), 113u);
    // Every keyword offset must fall inside some topic, or TopicAt gives a negative index.
    for (const Keyword& k : f->Keywords())
        for (uint32_t offset : k.Offsets)
            EXPECT_GE(f->TopicAt(offset), 0) << k.Text;

    // The contents topic: bold headings, and jumps whose text names the topic they reach.
    const TopicText contents = f->Text(0);
    EXPECT_THAT(contents.PlainText(), HasSubstr("Windows NT File Manager is a tool"));
    ASSERT_GE(contents.Paragraphs.size(), 6u);
    EXPECT_TRUE(contents.Paragraphs[0].Runs[0].Bold);
    // The sixth paragraph of the contents topic opens with a jump.
    const TextRun& jump = contents.Paragraphs[5].Runs[0];
    ASSERT_TRUE(jump.Link);
    EXPECT_EQ(jump.Text, "What Is File Manager?");
    // TopicAt turns the jump's offset back into a topic index. Its title matches the jump's text.
    EXPECT_EQ(f->Topics()[size_t(f->TopicAt(*jump.Link))].Title, "What Is File Manager?");

    const TopicText control = f->Text(size_t(f->TopicForNumber(7000)));
    EXPECT_THAT(control.PlainText(), HasSubstr("Restores the window to its former size"));
    // Text(i) must give the same title as the topic list, for every topic.
    for (size_t i = 0; i < f->Topics().size(); ++i)
        EXPECT_EQ(f->Text(i).Title, f->Topics()[i].Title);
}

// An unpacked 4.0 file with no context map: any number gives -1, and keywords point at topics by
// offset.
TEST(WinHelpCompat, StatListHelp40NotPacked) {
    const auto f = OpenSample("StatList.hlp");
    if (!f) GTEST_SKIP() << "sample help files not present";
    EXPECT_EQ(f->Title(), "PDH Counter Statistics Demo Application Help");
    EXPECT_EQ(f->VersionName(), "4.0");
    EXPECT_FALSE(f->Lz77Topics());
    EXPECT_EQ(f->Topics().size(), 6u);
    EXPECT_TRUE(f->ContextMap().empty());
    EXPECT_EQ(f->TopicForNumber(1), -1);
    EXPECT_EQ(f->Topics()[0].Title, "Overview");
    EXPECT_THAT(f->Text(0).PlainText(), StartsWith("statlist: A "));
    ASSERT_EQ(f->Keywords().size(), 5u);
    EXPECT_EQ(f->Keywords()[0].Text, "Menu Items: Configure");
    const Keyword& overview = f->Keywords()[4];
    EXPECT_EQ(overview.Text, "Overview");
    ASSERT_EQ(overview.Offsets.size(), 1u);
    EXPECT_EQ(f->TopicAt(overview.Offsets[0]), 0);
    // The overview ends with a tab-indented jump to each menu item's topic.
    std::vector<std::pair<std::string, int>> jumps;
    // Links are gathered in text order, each paired with the index of the topic it reaches.
    for (const Paragraph& p : f->Text(0).Paragraphs)
        for (const TextRun& r : p.Runs)
            if (r.Link) jumps.emplace_back(r.Text, f->TopicAt(*r.Link));
    EXPECT_EQ(jumps, (std::vector<std::pair<std::string, int>>{
                         {"File", 1}, {"Configure", 2}, {"Get Data!", 3}, {"Help", 4}}));
    // The tab-indented jumps show up in the plain text as tabs after newlines.
    EXPECT_THAT(f->Text(0).PlainText(), HasSubstr("Menu Items:\n\tFile\n\tConfigure"));
}

} // namespace

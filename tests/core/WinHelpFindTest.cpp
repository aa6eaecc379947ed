// SPDX-License-Identifier: GPL-3.0-or-later
// Find over a help file's topics: every word, in any order, letters in either case, in the title or the text.
#include "core/winhelp/TopicSearch.h"
#include "core/winhelp/WinHelpWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace chip::winhelp;

namespace {

TEST(WinHelpFind, TopicsHoldingEveryWordInAnyOrderAndCase) {
    testsupport::TempDir dir;
    const std::string path = dir.File("Find.hlp");
    WinHelpWriter w;
    w.Title("Find");
    w.Topic({"AT28C256", {{{{"Parallel EEPROM, 32K x 8. Socket: DIP28."}}}}, {"A"}});
    w.Topic({"24LC256", {{{{"Serial EEPROM on the I2C bus."}}}}, {"B"}});
    w.Topic({"\xC9lan E1", {{{{"A flash part of \xC9lan Micro."}}}}, {"C"}}); // Élan
    w.Topic({"PIC16F84", {{{{"Microcontroller with EEPROM data memory."}}}}, {"D"}});
    for (int i = 0; i < 300; ++i)
        w.Topic({"Filler " + std::to_string(i), {{{{"Nothing to see " + std::to_string(i) + "."}}}}, {}});
    w.Topic({"Last", {{{{"The very last eeprom of the file."}}}}, {"Z"}});
    ASSERT_TRUE(w.Save(path).Ok);
    std::string error;
    const auto file = WinHelpFile::Open(path, error);
    ASSERT_TRUE(file) << error;

    TopicSearch search(*file);
    auto find = [&](std::string_view text, size_t step) {
        search.Start(text);
        std::vector<int> found;
        while (search.Continue(step, found)) {
        }
        std::vector<std::string> titles;
        for (int t : found)
            titles.push_back(file->Topics()[size_t(t)].Title);
        return titles;
    };
    using Titles = std::vector<std::string>;
    const struct {
        std::string text;
        Titles titles;
    } cases[] = {
        {"eeprom", {"AT28C256", "24LC256", "PIC16F84", "Last"}},
        {"SOCKET eeprom", {"AT28C256"}},     // both words, either order, either case
        {"eeprom  bus serial", {"24LC256"}}, // blanks doubled
        {"c256", {"AT28C256", "24LC256"}},   // the title counts
        {"\xE9lan", {"\xC9lan E1"}},         // accented letters fold too
        {"eeprom zzz", {}},                  // every word must be there
        {"", {}},                            // no words, nothing found
        {"   ", {}},
        {"see 299", {"Filler 299"}},
        {std::string("eep\0rom", 7), {}}, // a character without a byte (NUL) is in no topic
    };
    for (size_t step : {size_t(1), size_t(7), size_t(1000)})
        for (const auto& c : cases)
            EXPECT_EQ(find(c.text, step), c.titles) << "\"" << c.text << "\" in steps of " << step;
    // A search in steps can be read as it goes: what it found so far, and how far it is.
    search.Start("filler");
    std::vector<int> found;
    EXPECT_TRUE(search.Continue(10, found));
    EXPECT_EQ(search.Searched(), 10u);
    EXPECT_EQ(found.size(), 6u);
    EXPECT_EQ(search.TopicCount(), file->Topics().size());
}

} // namespace

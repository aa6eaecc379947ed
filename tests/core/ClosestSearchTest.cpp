// SPDX-License-Identifier: GPL-3.0-or-later
// The closest search for a text that finds no part: which words are cut, to which pieces, and what the
// new text finds, with scans of the image and with each candidate's key tested.
#include "core/browser/DeviceBrowser.h"
#include "core/catalogue/ChipWriter.h"
#include "support/CatalogueFixture.h"

#include <gtest/gtest.h>

using chip::ChipWriter;
using testsupport::LoadedCatalogue;

namespace {

// Seven devices across three manufacturers. AT28C256 is the only device on ADP1 and three are on
// ADP2; PIC16F84A, W27C512 and XWIN7 set no adapter id.
ChipWriter MarkingFixture() {
    ChipWriter w;
    w.Adapter(1, "ADP1").Adapter(2, "ADP2");
    w.Mfr("Atmel")
        .Device({.Part = "AT28C256", .AdapterId = 1})
        .Device({.Part = "AT28C64B", .AdapterId = 2})
        .Device({.Part = "at89c51", .AdapterId = 2});
    w.Mfr("Microchip").Device({.Part = "24LC256", .AdapterId = 2}).Device({.Part = "PIC16F84A"});
    w.Mfr("Winbond").Device({.Part = "W27C512"}).Device({.Part = "XWIN7"});
    return w;
}

// what names the case in failures. text and orMode are the search. replaced pairs each cut word
// with its piece, once per distinct word, in typed order. parts is the count the new text finds.
struct Case {
    const char* what;
    std::string text;
    bool orMode;
    std::optional<std::string> closest; // none: nothing to offer
    std::vector<std::pair<std::string, std::string>> replaced = {};
    size_t parts = 0;
};

// For example, "AT28C256-15PU" is cut to its longest piece that some part holds, "AT28C256", which
// finds one part. "AT2Q" is cut to "AT2", which finds AT28C256 and AT28C64B. "ATQ-1" has no
// three-character piece that any part holds.
const std::vector<Case> AllCandidates = {
    {"a marking with its ordering suffix",
     "AT28C256-15PU",
     false,
     "AT28C256",
     {{"AT28C256-15PU", "AT28C256"}},
     1},
    {"the letters as typed", "at28c256-15pu", false, "at28c256", {{"at28c256-15pu", "at28c256"}}, 1},
    {"a text that finds parts", "AT28C256", false, std::nullopt},
    {"no piece of three characters", "ATQ-1", false, std::nullopt},
    {"a piece of exactly three characters", "AT2Q", false, "AT2", {{"AT2Q", "AT2"}}, 2},
    {"a word found nowhere at all", "QQZZ-15", false, std::nullopt},
    {"a manufacturer word stays",
     "  atmel   AT28C256-15PU ",
     false,
     "atmel AT28C256",
     {{"AT28C256-15PU", "AT28C256"}},
     1},
    {"a manufacturer word alone", "atmel micro", false, std::nullopt},
    {"two markings, And: the pieces meet in no part",
     "AT28C256-15PU W27C512-45",
     false,
     "AT28C256 W27C512",
     {{"AT28C256-15PU", "AT28C256"}, {"W27C512-45", "W27C512"}},
     0},
    {"two markings, Or",
     "AT28C256-15PU W27C512-45",
     true,
     "AT28C256 W27C512",
     {{"AT28C256-15PU", "AT28C256"}, {"W27C512-45", "W27C512"}},
     2},
    {"And: a word some part holds stays",
     "AT28C256-15PU 24LC",
     false,
     "AT28C256 24LC",
     {{"AT28C256-15PU", "AT28C256"}},
     0},
    {"Or: another word finds parts, so nothing is missing", "AT28C256-15PU 24LC", true, std::nullopt},
    {"Or: the manufacturer word excludes every part found",
     "microchip AT28C256-15PU AT89",
     true,
     "microchip AT28C256 AT89",
     {{"AT28C256-15PU", "AT28C256"}},
     0},
    {"a word longer than a key",
     "AT28C256" + std::string(30, 'X'),
     false,
     "AT28C256",
     {{"AT28C256" + std::string(30, 'X'), "AT28C256"}},
     1},
    {"the same word typed three times, twice in one case",
     "AT28C256-15PU at28c256-15pu AT28C256-15PU",
     false,
     "AT28C256 at28c256 AT28C256",
     {{"AT28C256-15PU", "AT28C256"}, {"at28c256-15pu", "at28c256"}},
     1},
    {"a piece that is a manufacturer word is searched as one", "WIN-9", false, "WIN", {{"WIN-9", "WIN"}}, 2},
    {"an empty text", "   ", false, std::nullopt},
};

// Every case runs twice, once with scans of the image and once without, and both must give the
// same answers. Candidates are built once per browser from positions, or from all positions when
// none are given.
void RunCases(const std::vector<Case>& cases, const chip::FilterPositions* positions = nullptr) {
    LoadedCatalogue l(MarkingFixture());
    for (bool scans : {true, false}) {
        chip::DeviceBrowser b(l.Cat, scans);
        b.BuildCandidates(positions ? *positions : chip::AllPositions(l.Cat));
        for (const Case& k : cases) {
            const std::string where = std::string(k.what) + (scans ? "" : " (no scans)");
            // The search of the same text runs first, and Closest is then asked about that text.
            b.RunNameSearch(k.text, k.orMode);
            const std::optional<chip::ClosestSearch> c = b.Closest(k.text, k.orMode);
            ASSERT_EQ(c.has_value(), k.closest.has_value()) << where;
            if (!c) continue;
            EXPECT_EQ(c->Text, *k.closest) << where;
            std::vector<std::pair<std::string, std::string>> replaced;
            for (const chip::WordPiece& r : c->Replaced)
                replaced.emplace_back(r.Word, r.Piece);
            EXPECT_EQ(replaced, k.replaced) << where;
            EXPECT_EQ(c->PartCount(), k.parts) << where;
            // The count is what the search of the new text finds, manufacturer list and all.
            b.RunNameSearch(c->Text, k.orMode);
            EXPECT_EQ(c->Found.FoundList, b.Found.FoundList) << where;
            EXPECT_EQ(c->Found.MfrList, b.Found.MfrList) << where;
        }
    }
}

TEST(ClosestSearch, AllCandidates) {
    RunCases(AllCandidates);
}

// The ADP2 candidates are AT28C64B, at89c51 and 24LC256. The longest piece of the marking that one
// of them holds is AT28C, from AT28C64B. PIC16 is held only by PIC16F84A, which is not a
// candidate.
TEST(ClosestSearch, OnlyCandidatesCount) {
    // Adapter ADP2: AT28C256 is no candidate, so its marking is cut to what the candidates hold.
    const std::vector<Case> cases = {
        {"cut to the candidates' pieces", "AT28C256-15PU", false, "AT28C", {{"AT28C256-15PU", "AT28C"}}, 1},
        {"a word only a filtered-out part holds is cut too",
         "AT28C256",
         false,
         "AT28C",
         {{"AT28C256", "AT28C"}},
         1},
        {"a piece only a filtered-out part holds is not offered", "PIC16-X", false, std::nullopt},
    };
    // Adapter position 1 selects ADP2.
    const chip::FilterPositions adp2{1, -1, -1};
    RunCases(cases, &adp2);
}

TEST(ClosestSearch, NothingWithoutCandidates) {
    // The only device comes before any manufacturer record, so no candidate exists, even though
    // its part holds the word's piece.
    LoadedCatalogue l(ChipWriter().Device({.Part = "AT28C256"})); // before every manufacturer
    chip::DeviceBrowser b(l.Cat);
    b.BuildCandidates(chip::AllPositions(l.Cat));
    b.RunNameSearch("AT28C256-15PU", false);
    EXPECT_FALSE(b.Closest("AT28C256-15PU", false));
}

TEST(ClosestSearch, FewCandidatesOfManyDevices) {
    // Fewer than an eighth of the devices as candidates: each candidate's key is tested instead of a
    // scan of the image; both ways give the same pieces.
    ChipWriter w;
    w.Adapter(1, "ADP1").Mfr("M");
    for (int i = 0; i < 40; ++i)
        w.Device({.Part = "AT28C" + std::to_string(100 + i), .AdapterId = uint8_t(i == 7 ? 1 : 0)});
    LoadedCatalogue l(w);
    chip::DeviceBrowser b(l.Cat);
    // Adapter position 0 is ADP1, which only the eighth device, AT28C107, uses: one candidate
    // among forty devices.
    b.BuildCandidates({0, -1, -1});
    ASSERT_EQ(b.CandidateList.size(), 1u);
    b.RunNameSearch("AT28C120-70", false);
    const auto c = b.Closest("AT28C120-70", false);
    ASSERT_TRUE(c);
    // AT28C107 holds AT28C1 but not AT28C12, so the piece stops at six characters.
    EXPECT_EQ(c->Text, "AT28C1") << "AT28C107 is the one candidate";
    EXPECT_EQ(c->PartCount(), 1u);
}

} // namespace

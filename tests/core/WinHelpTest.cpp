// SPDX-License-Identifier: GPL-3.0-or-later
// The help-file reader on files made by our writer: round trips, edge cases and damaged files.
#include "core/winhelp/Lz77.h"
#include "core/winhelp/Phrases.h"
#include "core/winhelp/WinHelpFile.h"
#include "core/winhelp/WinHelpWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

using namespace chip::winhelp;
using chip::ByteSpan;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Parses bytes that are expected to be a valid help file. On failure it records a test failure
// carrying the parser's error text and still returns the null pointer, so callers follow it with
// ASSERT_TRUE before dereferencing.
std::unique_ptr<WinHelpFile> Read(const std::vector<uint8_t>& bytes) {
    std::string error;
    auto f = WinHelpFile::FromBytes(bytes, error);
    EXPECT_TRUE(f) << error;
    return f;
}

// Takes the bytes by value so it can move them into FromBytes. It expects parsing to fail and
// returns the error text, which the damage test matches by substring.
std::string ReadError(std::vector<uint8_t> bytes) {
    std::string error;
    EXPECT_FALSE(WinHelpFile::FromBytes(std::move(bytes), error));
    return error;
}

// Collects topic titles in file order so a whole list can be matched with ElementsAre.
std::vector<std::string> Titles(const WinHelpFile& f) {
    std::vector<std::string> out;
    for (const Topic& t : f.Topics())
        out.push_back(t.Title);
    return out;
}

// Text that packs like prose: words from a small vocabulary in a reproducible order.
std::string Prose(std::mt19937& rng, size_t words) {
    // The modulus in the loop below must stay equal to the twelve entries here. Roughly one word
    // in seven gets a number below 1000 glued to its end, which breaks up repeats without losing
    // the small vocabulary that makes the text compress.
    static const char* const vocabulary[] = {"device",     "adapter", "socket", "package",
                                             "programmer", "the",     "of",     "voltage",
                                             "pins",       "board",   "erase",  "verify"};
    std::string s;
    for (size_t i = 0; i < words; ++i) {
        if (i) s += ' ';
        s += vocabulary[rng() % 12];
        if (rng() % 7 == 0) s += std::to_string(rng() % 1000);
    }
    return s;
}

// --- LZ77 --------------------------------------------------------------------------------------------

TEST(Lz77, PackedDataUnpacksToItself) {
    // A fixed seed makes the prose, and so the packed size checked below, the same on every run.
    std::mt19937 rng(5);
    std::string text = Prose(rng, 3000);
    text += std::string(300, 'a'); // long overlapping copies
    const ByteSpan in(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    std::vector<uint8_t> packed;
    // Lz77Pack returns how many input bytes it consumed. Without an output limit, that must be the
    // whole input.
    EXPECT_EQ(Lz77Pack(in, packed), text.size());
    // Prose from twelve words plus a 300-byte run must pack to under half its size.
    EXPECT_LT(packed.size(), text.size() / 2);
    std::vector<uint8_t> out;
    // SIZE_MAX as the output limit means unpacking is never capped, so it must return the full
    // original length.
    EXPECT_EQ(Lz77Unpack(ByteSpan(packed.data(), packed.size()), out, SIZE_MAX), text.size());
    EXPECT_EQ(std::string(out.begin(), out.end()), text);
}

TEST(Lz77, PackingStopsAtTheOutputLimitAndKeepsWhatItPacked) {
    std::mt19937 rng(9);
    const std::string text = Prose(rng, 4000);
    const ByteSpan in(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    std::vector<uint8_t> packed;
    // The third argument caps the packed output at 1000 bytes. The return value is how much of the
    // input fits under that cap.
    const size_t consumed = Lz77Pack(in, packed, 1000);
    EXPECT_LT(consumed, text.size());
    EXPECT_GE(packed.size(), 999u); // filled to the byte, or one short before a flag byte
    EXPECT_LE(packed.size(), 1000u);
    std::vector<uint8_t> out;
    // The truncated stream must unpack to exactly the first consumed bytes. Stopping at the cap
    // therefore never leaves half a reference or a flag byte without its items.
    Lz77Unpack(ByteSpan(packed.data(), packed.size()), out, SIZE_MAX);
    EXPECT_EQ(std::string(out.begin(), out.end()), text.substr(0, consumed));
}

TEST(Lz77, DamagedInputEndsUnpackingWithinLimits) {
    struct Case {
        const char* what;
        std::vector<uint8_t> in;
        size_t limit;
        std::string expect;
    };
    // Each case gives the input bytes, an output limit and the expected output. Unpacking must
    // stop inside both the input and the limit and keep whatever it produced before the damage.
    const Case cases[] = {
        {"reference before the start", {0x01, 0x05, 0x00}, 100, ""},
        {"reference after two literals reaching too far", {0x04, 'a', 'b', 0x02, 0x00}, 100, "ab"},
        {"reference cut short", {0x02, 'a', 0x00}, 100, "a"},
        {"overlapping copy", {0x02, 'x', 0x00, 0x20}, 100, "xxxxxx"},
        {"output capped", {0x02, 'x', 0x00, 0xF0}, 4, "xxxx"},
        {"flag byte alone", {0xFF}, 100, ""},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        // The return value is ignored here; only the bytes written to out are checked.
        Lz77Unpack(ByteSpan(c.in.data(), c.in.size()), out, c.limit);
        EXPECT_EQ(std::string(out.begin(), out.end()), c.expect) << c.what;
    }
}

// --- phrases -----------------------------------------------------------------------------------------

TEST(Phrases, OldStyleCodesExpandToPhrasesWithOptionalSpace) {
    // Two phrases, "the" and "device", not packed (3.0 layout).
    std::vector<uint8_t> table = {2, 0, 0x00, 0x01, 6, 0, 9, 0, 15, 0};
    for (char c : std::string("thedevice"))
        table.push_back(uint8_t(c));
    // The table holds a header followed by the text "thedevice", which the offsets in the header
    // split into the two phrases.
    PhraseTable phrases;
    phrases.LoadOld(ByteSpan(table.data(), table.size()), false);
    ASSERT_EQ(phrases.Count(), 2u);
    // 0x01 0x00: phrase 0; 0x01 0x03: phrase 1 and a space; 0x01 0x08: phrase 4, which is absent.
    const std::vector<uint8_t> text = {'A', 1, 0, ' ', 1, 3, 'x', 1, 8, 0};
    std::string out;
    phrases.Expand(ByteSpan(text.data(), text.size()), out, 100);
    // The length 14 is explicit because the expected text ends in a NUL, which a plain literal
    // would drop. The parts are "A" (1), "the" (3), the literal space (1), "device " (7), "x" (1),
    // nothing for the absent phrase, and the trailing NUL (1), giving 14.
    EXPECT_EQ(out, std::string("Athe device x\0", 14));
}

TEST(Phrases, HallCodesExpandToPhrasesCopiesSpacesAndNuls) {
    // Phrases "ab", "cde" with 4 length bits: length - 1 = 1 and 2, each as a clear stop bit and 4 bits.
    std::vector<uint8_t> index(28, 0);
    index[4] = 2;  // phrases
    index[12] = 5; // image size, equal to its stored size: not packed
    index[16] = 5;
    index[24] = 4; // length bits
    // Phrase 0 takes a clear stop bit at bit 0 and the value 1 in bits 1 to 4, giving length 2.
    // Phrase 1 takes a clear stop bit at bit 5 and the value 2 in bits 6 to 9, giving length 3.
    // The lengths 2 and 3 add up to the 5-byte image, so "abcde" splits into "ab" and "cde".
    const uint32_t bits = 0b0 | 0b1u << 1 | 0b0u << 5 | 0b0010u << 6;
    // The 32 bits are appended lowest byte first.
    for (int i = 0; i < 4; ++i)
        index.push_back(uint8_t(bits >> (8 * i)));
    const std::string image = "abcde";
    PhraseTable phrases;
    phrases.LoadHall(ByteSpan(index.data(), index.size()),
                     ByteSpan(reinterpret_cast<const uint8_t*>(image.data()), image.size()));
    ASSERT_EQ(phrases.Count(), 2u);
    EXPECT_EQ(phrases.Phrase(0), "ab");
    EXPECT_EQ(phrases.Phrase(1), "cde");
    // 0x02: phrase 1; 0x0B 'x' 'y': copy 2 bytes; 0x17: 2 spaces; 0x0F: one NUL; 0x00: phrase 0;
    // 0x01 0x00: phrase 128, absent.
    const std::vector<uint8_t> text = {0x02, 0x0B, 'x', 'y', 0x17, 0x0F, 0x00, 0x01, 0x00};
    std::string out;
    phrases.Expand(ByteSpan(text.data(), text.size()), out, 100);
    // The 10 bytes are "cde" (3), "xy" (2), two spaces (2), one NUL (1) and "ab" (2). The absent
    // phrase 128 adds nothing.
    EXPECT_EQ(out, std::string("cdexy  \0ab", 10));
    out.clear();
    // A limit of 4 cuts in the middle of the copied bytes, after "cde" and the "x".
    phrases.Expand(ByteSpan(text.data(), text.size()), out, 4);
    EXPECT_EQ(out, "cdex");
}

// --- round trips -------------------------------------------------------------------------------------

TopicSpec Formatted() {
    // The fields are, in order: title, paragraphs, context names, context numbers and keywords.
    TopicSpec t{"Formatted", {}, {"FORMATTED"}, {7}, {"Format", "bold"}};
    // Each run lists its text, then bold, italic and the context name of a jump target.
    t.Paragraphs.push_back({{{"Plain, "},
                             {"bold", true},
                             {", "},
                             {"italic", false, true},
                             {" and "},
                             {"a jump", false, false, "OTHER"}}});
    t.Paragraphs.push_back({{{"a\ttab\nand a line break"}}});
    // A paragraph with no runs but two cells. The reader returns each cell as its own paragraph,
    // with Column 0 and 1.
    t.Paragraphs.push_back({{}, {{{"left cell"}}, {{"right", true}}}});
    return t;
}

// minor is the file's minor version number; packed chooses LZ77 packing of the topic text. PrintTo
// makes gtest name the case by its label in failure output.
struct RoundTripCase {
    const char* what;
    uint16_t minor;
    bool packed;

    friend void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.what; }
};

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, TitleTopicsContextsKeywordsAndTextComeBack) {
    const RoundTripCase& c = GetParam();
    // RawNumber adds a context number that points to no topic, which TopicForNumber must report as
    // -1 just like a number that is absent from the map.
    const auto bytes = WinHelpWriter()
                           .Title("Round trip")
                           .Minor(c.minor)
                           .Packed(c.packed)
                           .Topic(Formatted())
                           .Topic({"Other", {{{{"The other topic."}}}}, {"OTHER"}, {8, 9}, {"Format"}})
                           .RawNumber(10, NoTopic)
                           .Bytes();
    const auto f = Read(bytes);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Title(), "Round trip");
    EXPECT_EQ(f->Minor(), c.minor);
    EXPECT_EQ(f->Lz77Topics(), c.packed);
    EXPECT_THAT(Titles(*f), ElementsAre("Formatted", "Other"));
    // TopicForNumber returns an index into Topics(), or -1.
    EXPECT_EQ(f->TopicForNumber(7), 0);
    EXPECT_EQ(f->TopicForNumber(8), 1);
    EXPECT_EQ(f->TopicForNumber(9), 1);
    EXPECT_EQ(f->TopicForNumber(10), -1) << "mapped to no topic";
    EXPECT_EQ(f->TopicForNumber(11), -1) << "not in the map";
    // A context name resolves to the same offset the topic list records for that topic.
    EXPECT_EQ(f->ContextOffset("OTHER"), f->Topics()[1].Offset);
    EXPECT_EQ(f->ContextOffset("other"), f->Topics()[1].Offset) << "context names ignore case";
    EXPECT_FALSE(f->ContextOffset("MISSING"));

    // Two distinct keywords come back. "bold" comes before "Format", which is not plain byte
    // order, where uppercase sorts first. "Format" lists both topics' offsets in topic order.
    ASSERT_EQ(f->Keywords().size(), 2u);
    EXPECT_EQ(f->Keywords()[0].Text, "bold");
    EXPECT_EQ(f->Keywords()[1].Text, "Format");
    EXPECT_EQ(f->Keywords()[1].Offsets,
              (std::vector<uint32_t>{f->Topics()[0].Offset, f->Topics()[1].Offset}));

    const TopicText text = f->Text(0);
    EXPECT_EQ(text.Title, "Formatted");
    // The three paragraphs in the spec become four, because the two-cell paragraph yields one
    // paragraph per cell.
    ASSERT_EQ(text.Paragraphs.size(), 4u);
    const uint32_t other = f->Topics()[1].Offset;
    // The writer numbers its fonts plain 0, bold 1, italic 2.
    EXPECT_EQ(text.Paragraphs[0].Runs, (std::vector<TextRun>{{"Plain, ", false, false, {}, 0},
                                                             {"bold", true, false, {}, 1},
                                                             {", ", false, false, {}, 0},
                                                             {"italic", false, true, {}, 2},
                                                             {" and ", false, false, {}, 0},
                                                             {"a jump", false, false, other, 0}}));
    EXPECT_EQ(text.Paragraphs[1].Runs,
              (std::vector<TextRun>{{"a\ttab\nand a line break", false, false, {}, 0}}));
    EXPECT_EQ(text.Paragraphs[2].Column, 0);
    EXPECT_EQ(text.Paragraphs[3].Column, 1);
    // PlainText joins the runs of a paragraph, puts a newline between paragraphs and a tab between
    // the cells of a row.
    EXPECT_EQ(text.PlainText(), "Plain, bold, italic and a jump\na\ttab\nand a line break\nleft cell\tright");
    EXPECT_EQ(f->Text(1).PlainText(), "The other topic.");
    // Asking for a topic past the end gives empty text rather than an error.
    EXPECT_TRUE(f->Text(2).Paragraphs.empty()) << "no such topic";
}

INSTANTIATE_TEST_SUITE_P(WinHelp, RoundTrip,
                         ::testing::Values(RoundTripCase{"3.1 packed", 21, true},
                                           RoundTripCase{"3.1 plain", 21, false},
                                           RoundTripCase{"4.0 plain", 33, false}),
                         [](const auto& info) {
                             // Any minor other than 21 is named "V40", so a new version added to
                             // the list needs its own branch here.
                             return std::string(info.param.minor == 21 ? "V31" : "V40") +
                                    (info.param.packed ? "Packed" : "Plain");
                         });

// --- storage variants ------------------------------------------------------------------------------

struct VariantCase {
    const char* name;
    uint16_t minor;
    bool packed;
    // Selects 2048-byte topic blocks in a file after 3.0, which otherwise uses 4096.
    bool smallBlocks;
    PhraseStyle phrases;
    const char* phraseFile; // the internal file that holds the phrases, or nullptr

    friend void PrintTo(const VariantCase& c, std::ostream* os) { *os << c.name; }
};

class StorageVariant : public ::testing::TestWithParam<VariantCase> {};

// Topics over several topic blocks in every layout the help compilers write: each topic's title, text,
// jump, popup, contexts, number and keywords come back, and the text reaches the last topic.
TEST_P(StorageVariant, EveryTopicReadsWhole) {
    const VariantCase& c = GetParam();
    std::mt19937 rng(3);
    // Forty topics of three 70-word paragraphs each, enough for the topic file to span at least
    // three blocks in every layout.
    constexpr uint32_t Count = 40;
    WinHelpWriter w;
    w.Title("Variants").Minor(c.minor).Packed(c.packed).SmallBlocks(c.smallBlocks).Phrases(c.phrases);
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < Count; ++i) {
        // The modulus wraps the last topic's jump back to topic 0.
        const std::string next = "TOPIC_" + std::to_string((i + 1) % Count);
        TopicSpec t{"Topic " + std::to_string(i),
                    {},
                    {"TOPIC_" + std::to_string(i)},
                    {100 + i},
                    {"Every", "Word " + std::to_string(i % 5)}};
        for (int p = 0; p < 3; ++p) {
            texts.push_back(Prose(rng, 70));
            t.Paragraphs.push_back({{{texts.back() + " "},
                                     {"bold", true},
                                     {" and "},
                                     {"next", false, false, next},
                                     {" or "},
                                     {"a popup", false, false, next, true}}});
        }
        w.Topic(std::move(t));
    }
    const auto bytes = w.Bytes();
    const auto f = Read(bytes);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Minor(), c.minor);
    EXPECT_EQ(f->Lz77Topics(), c.packed);
    // A phrase file must exist exactly when the case names one. The check below then confirms it
    // is the named kind.
    EXPECT_EQ(bool(f->Files().Find(FileName::Phrases) || f->Files().Find(FileName::PhraseIndex)),
              c.phraseFile != nullptr);
    if (c.phraseFile) {
        EXPECT_TRUE(f->Files().Find(c.phraseFile));
    }
    const auto topic = f->Files().Find(FileName::Topic);
    ASSERT_TRUE(topic);
    // 3.0 files use 2048-byte blocks here, whatever smallBlocks says.
    const size_t blockSize = c.minor > LastMinor30 && !c.smallBlocks ? 4096 : 2048;
    ASSERT_GE(topic->Size(), 3 * blockSize) << "the topics fill several blocks";
    if (c.minor > LastMinor30) {
        // After 3.0 every block counts PackedBlockSpan positions, packed or not.
        const uint32_t second = topic->U32(blockSize + TopicBlockField::FirstTopicLink);
        EXPECT_GE(second, TopicBlockField::Size + PackedBlockSpan);
        EXPECT_LT(second, TopicBlockField::Size + 2 * PackedBlockSpan);
    }

    ASSERT_EQ(f->Topics().size(), Count);
    EXPECT_EQ(f->Keywords().size(), 6u);
    for (uint32_t i = 0; i < Count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f->Topics()[i].Title, "Topic " + std::to_string(i));
        ASSERT_EQ(f->TopicForNumber(100 + i), int(i));
        // ContextOffset gives a topic offset, and TopicAt maps that offset back to a topic index.
        ASSERT_EQ(f->TopicAt(*f->ContextOffset("TOPIC_" + std::to_string(i))), int(i));
        const TopicText text = f->Text(i);
        ASSERT_EQ(text.Paragraphs.size(), 3u);
        for (int p = 0; p < 3; ++p) {
            // The runs of each paragraph are: text, bold, " and ", jump, " or ", popup.
            const auto& runs = text.Paragraphs[size_t(p)].Runs;
            ASSERT_EQ(runs.size(), 6u);
            EXPECT_EQ(runs[0].Text, texts[3 * i + size_t(p)] + " ");
            EXPECT_TRUE(runs[1].Bold);
            ASSERT_TRUE(runs[3].Link);
            EXPECT_EQ(f->TopicAt(*runs[3].Link), int((i + 1) % Count));
            EXPECT_FALSE(runs[3].Popup);
            ASSERT_TRUE(runs[5].Link);
            EXPECT_TRUE(runs[5].Popup);
        }
    }
    // Every offset stored under a keyword must land inside some topic.
    for (const Keyword& k : f->Keywords())
        for (uint32_t offset : k.Offsets)
            EXPECT_GE(f->TopicAt(offset), 0) << k.Text;
    // The first keyword must be the one listed on all 40 topics. This pins both its position and
    // its full set of offsets.
    EXPECT_EQ(f->Keywords()[0].Offsets.size(), Count) << f->Keywords()[0].Text;
}

INSTANTIATE_TEST_SUITE_P(
    WinHelp, StorageVariant,
    ::testing::Values(
        VariantCase{"V30", 15, false, false, PhraseStyle::None, nullptr},
        VariantCase{"V30OldPhrases", 15, false, false, PhraseStyle::Old, FileName::Phrases},
        VariantCase{"V31Packed", 21, true, false, PhraseStyle::None, nullptr},
        VariantCase{"V31PackedSmallBlocks", 21, true, true, PhraseStyle::None, nullptr},
        VariantCase{"V31Plain", 21, false, false, PhraseStyle::None, nullptr},
        VariantCase{"V31PackedOldPhrases", 21, true, false, PhraseStyle::Old, FileName::Phrases},
        VariantCase{"V31PlainOldPhrases", 21, false, false, PhraseStyle::Old, FileName::Phrases},
        VariantCase{"V40Plain", 33, false, false, PhraseStyle::None, nullptr},
        VariantCase{"V40Packed", 33, true, false, PhraseStyle::None, nullptr},
        VariantCase{"V40PackedOldPhrases", 33, true, false, PhraseStyle::Old, FileName::Phrases},
        VariantCase{"V40PlainHall", 33, false, false, PhraseStyle::Hall, FileName::PhraseIndex},
        VariantCase{"V40PackedSmallBlocksHall", 33, true, true, PhraseStyle::Hall, FileName::PhraseIndex}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WinHelpReader, PhraseCompressionShortensTheTopicText) {
    std::mt19937 rng(4);
    // The rng is shared, so each call writes different prose of the same kind. The text stays
    // unpacked so that LZ77 does not hide what the phrases save.
    auto size = [&](PhraseStyle style) {
        WinHelpWriter w;
        w.Minor(Minor40).Packed(false).Phrases(style);
        for (int i = 0; i < 10; ++i)
            w.Topic({"T" + std::to_string(i), {{{{Prose(rng, 200)}}}}});
        const auto f = Read(w.Bytes());
        // A failed read gives size 0, and Read has already recorded that failure.
        return f ? f->Files().Find(FileName::Topic)->Size() : 0;
    };
    const size_t plain = size(PhraseStyle::None);
    // Both phrase styles must shrink the topic text by more than a quarter.
    EXPECT_LT(size(PhraseStyle::Old), plain * 3 / 4);
    EXPECT_LT(size(PhraseStyle::Hall), plain * 3 / 4);
}

TEST(WinHelpReader, ManyTopicsAcrossBlocksAndMultiLevelTreesAllResolve) {
    // Enough text for many topic blocks, and enough contexts, titles and keywords for index pages.
    std::mt19937 rng(1);
    for (bool packed : {true, false}) {
        WinHelpWriter w;
        w.Packed(packed);
        // 1500 topics with keywords drawn from i modulo 400, so exactly 400 distinct keywords.
        // That is enough entries to need index trees with more than one level.
        constexpr uint32_t Count = 1500;
        for (uint32_t i = 0; i < Count; ++i) {
            TopicSpec t{"Topic number " + std::to_string(i),
                        {},
                        {"CTX_" + std::to_string(i)},
                        {1000 + i},
                        {"Keyword " + std::to_string(i % 400)}};
            for (int p = 0; p < 3; ++p)
                t.Paragraphs.push_back(
                    {{{Prose(rng, 20)}, {"next", false, false, "CTX_" + std::to_string((i + 1) % Count)}}});
            w.Topic(std::move(t));
        }
        const auto f = Read(w.Bytes());
        ASSERT_TRUE(f);
        ASSERT_EQ(f->Topics().size(), Count);
        EXPECT_EQ(f->Keywords().size(), 400u);
        EXPECT_EQ(f->ContextCount(), Count);
        // Shifting off the low 15 bits of the last topic's offset must leave more than 10.
        EXPECT_GT(f->Topics().back().Offset >> 15, 10u) << "spread over many blocks";
        for (uint32_t i = 0; i < Count; ++i) {
            ASSERT_EQ(f->TopicForNumber(1000 + i), int(i)) << i;
            const TopicText text = f->Text(i);
            ASSERT_EQ(text.Paragraphs.size(), 3u) << i;
            // The jump is the last run of the third paragraph, and it points to the next topic,
            // wrapping at the end.
            const auto& link = text.Paragraphs[2].Runs.back();
            ASSERT_TRUE(link.Link) << i;
            EXPECT_EQ(f->TopicAt(*link.Link), int((i + 1) % Count));
        }
    }
}

TEST(WinHelpReader, ATopicsTextStopsAtItsBudget) {
    TopicSpec big{"Big"};
    // About ten more paragraphs than the budget can hold. Each has 7990 bytes of one letter, and
    // the letter changes from paragraph to paragraph.
    const size_t paragraphs = WinHelpFile::MaxTopicText / 8000 + 10;
    for (size_t i = 0; i < paragraphs; ++i)
        big.Paragraphs.push_back({{{std::string(7990, 'a' + char(i % 26))}}});
    const auto f = Read(WinHelpWriter().Topic(big).Topic({"After", {{{{"small"}}}}}).Bytes());
    ASSERT_TRUE(f);
    const TopicText text = f->Text(0);
    size_t size = 0;
    for (const Paragraph& p : text.Paragraphs)
        for (const TextRun& r : p.Runs)
            size += r.Text.size();
    EXPECT_LE(size, WinHelpFile::MaxTopicText);
    // The reader stops within one paragraph's length of MaxTopicText: it neither goes over the
    // budget nor stops far short of it.
    EXPECT_GT(size, WinHelpFile::MaxTopicText - 8000);
    // Stopping early in one topic must not shift where the next topic's text is read from.
    EXPECT_EQ(f->Text(1).PlainText(), "small") << "the next topic is whole";
}

TEST(WinHelpReader, AFileWithoutTopicsOrMapsOpensEmpty) {
    // A writer with nothing added still produces a file that opens, and every lookup reports
    // nothing found.
    const auto f = Read(WinHelpWriter().Bytes());
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->Topics().empty());
    EXPECT_TRUE(f->Keywords().empty());
    EXPECT_EQ(f->TopicForNumber(1), -1);
    EXPECT_EQ(f->TopicAt(0), -1);
}

TEST(WinHelpReader, ContextHashFollowsTheCompilersTable) {
    EXPECT_EQ(WinHelpFile::ContextHash(""), 1);
    // Upper and lower case hash alike.
    EXPECT_EQ(WinHelpFile::ContextHash("A"), 0x11);
    EXPECT_EQ(WinHelpFile::ContextHash("a"), 0x11);
    EXPECT_EQ(WinHelpFile::ContextHash("1"), 1);
    // "A1" shows that each step multiplies the hash so far by 43 and adds the next character's
    // table value.
    EXPECT_EQ(WinHelpFile::ContextHash("A1"), 0x11 * 43 + 1);
    EXPECT_EQ(WinHelpFile::ContextHash("_."), 0x0D * 43 + 0x0C);
    EXPECT_EQ(WinHelpFile::ContextHash("\x01"), -47) << "table values above 0x7F count as negative";
}

// --- damage --------------------------------------------------------------------------------------------

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    // Writes v lowest byte first at b[at] to b[at+3]. The caller must make sure those four bytes
    // exist.
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

// Position of name in the directory (the last copy of it in the file).
size_t FindName(const std::vector<uint8_t>& b, const std::string& name) {
    // Searching for the name with its NUL from the end finds the directory entry rather than an
    // earlier mention of the name.
    const std::string s(b.begin(), b.end());
    const size_t at = s.rfind(name + '\0');
    EXPECT_NE(at, std::string::npos) << name;
    return at;
}

// Where the directory says the internal file starts.
size_t FileOffset(const std::vector<uint8_t>& b, const std::string& name) {
    // Reads the 32-bit value stored right after the name and its NUL terminator in the directory
    // entry.
    return ByteSpan(b.data(), b.size()).U32(FindName(b, name) + name.size() + 1);
}

TEST(WinHelpReader, DamagedFilesGiveClearErrors) {
    const auto good = WinHelpWriter().Topic(Formatted()).Bytes();
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* error;
    };
    // Each case damages a copy of a good file in one way and names a part of the error text it
    // must cause. Offset 4 of the header holds the directory position. Changing the second
    // character of a name hides that internal file from lookup. The expected error for the halved
    // file means its directory lies in the second half.
    const Case cases[] = {
        {"empty", [](auto& b) { b.clear(); }, "not a WinHelp file"},
        {"other magic", [](auto& b) { b[0] = 'M'; }, "not a WinHelp file"},
        {"directory beyond the end", [](auto& b) { Put32(b, 4, 0x7FFFFFF0); }, "directory lies outside"},
        {"directory not a B+ tree", [](auto& b) { Put32(b, 4, uint32_t(FileOffset(b, "|SYSTEM"))); },
         "directory index is damaged"},
        {"no |SYSTEM", [](auto& b) { b[FindName(b, "|SYSTEM") + 1] = 'X'; }, "no |SYSTEM"},
        {"no |TOPIC", [](auto& b) { b[FindName(b, "|TOPIC") + 1] = 'X'; }, "no |TOPIC"},
        {"|SYSTEM of another kind", [](auto& b) { b[FileOffset(b, "|SYSTEM") + 9] = 0; },
         "|SYSTEM part is damaged"},
        {"internal file past the end", [](auto& b) { Put32(b, FileOffset(b, "|TOPIC") + 4, 0x00FFFFFF); },
         "runs past the end"},
        {"cut in half", [](auto& b) { b.resize(b.size() / 2); }, "directory lies outside"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so damage never builds up across cases.
        auto bytes = good;
        c.damage(bytes);
        EXPECT_THAT(ReadError(bytes), HasSubstr(c.error)) << c.what;
    }
}

TEST(WinHelpReader, OpenNamesTheReasonForAMissingFile) {
    std::string error;
    // Open on a path that does not exist must fail and say why in the error text.
    EXPECT_FALSE(WinHelpFile::Open("/nonexistent/Device.hlp", error));
    EXPECT_THAT(error, HasSubstr("cannot open it"));
}

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
// A WinHelp (.hlp) file read into memory: its title, its topics with their titles and text, the numeric
// context map, the context-name index and the keyword index. Help files are outside input: every read
// is bounds-checked, sizes are capped, damage gives a WinHelpError at open or a shortened topic later.
// Macros are kept as text; what may run is decided by AllowedNavigation (Macros.h) alone.
#pragma once

#include "core/base/Bytes.h"
#include "core/winhelp/HelpFs.h"
#include "core/winhelp/Phrases.h"
#include "core/winhelp/Picture.h"
#include "core/winhelp/WinHelpFormat.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chip::winhelp {

// A font of |FONT: its face, size, attributes and colour.
struct FontSpec {
    std::string Face{};
    int HalfPoints = 20;
    uint8_t Family = FontFamily::Swiss;
    uint8_t Attributes = 0; // FontAttribute bits
    uint32_t Colour = 0;    // 0xRRGGBB

    bool Bold() const { return Attributes & FontAttribute::Bold; }
    bool Italic() const { return Attributes & FontAttribute::Italic; }
    bool operator==(const FontSpec&) const = default;
};

// Where a picture stands in topic text and which one it is: the picture file |bm<Number>, or a picture
// embedded in the topic (EmbeddedSize bytes of the file's unpacked topic data from EmbeddedAt on).
struct PicturePlace {
    enum Placement : uint8_t { Inline, Left, Right };
    Placement Align = Inline;
    int Number = -1; // -1: embedded
    size_t EmbeddedAt = 0;
    size_t EmbeddedSize = 0;

    bool operator==(const PicturePlace&) const = default;
};

// An embedded window or button of topic text ({ewc}, {button}, {mci}): shown as a button with its label,
// or with the picture file |bm<Picture> when the label names one. Macro is what a button runs (empty for
// a window, whose program is never started).
struct ButtonPlace {
    PicturePlace::Placement Align = PicturePlace::Inline;
    std::string Label{};
    std::string Macro{};
    int Picture = -1;

    bool operator==(const ButtonPlace&) const = default;
};

// A run of text with one formatting; Text is bytes of the file's code page (Windows-1252 for ours).
// Tabs are '\t', line breaks inside a paragraph '\n'. A run that holds a picture has no text.
struct TextRun {
    std::string Text;
    bool Bold = false;
    bool Italic = false;
    std::optional<uint32_t> Link{}; // topic offset of a jump within the file
    int Font = -1;                  // index into WinHelpFile::Fonts(); -1 before any font is named
    bool Popup = false;             // the link opens its topic in a popup window
    std::string External{};         // a jump into this other help file (Link is empty)
    uint32_t ExternalContext = 0;   // with External: the context hash of its topic there
    std::optional<PicturePlace> Picture{};
    std::string Macro{}; // a macro hotspot: the macro the text stands for (Link is empty)
    std::optional<ButtonPlace> Button{};

    bool operator==(const TextRun&) const = default;
};

struct TabStop {
    int Position = 0; // in the paragraph's unit (see ParagraphFormat)
    uint16_t Type = TabType::Left;

    bool operator==(const TabStop&) const = default;
};

// A paragraph's settings. Lengths are in the help compiler's unit: half points (1/144 inch).
struct ParagraphFormat {
    enum Alignment : uint8_t { Left, Right, Centre };
    int SpaceAbove = 0, SpaceBelow = 0;
    int LineSpacing = 0; // 0: single; negative: exactly; positive: at least
    int LeftIndent = 0, RightIndent = 0, FirstLineIndent = 0;
    Alignment Align = Left;
    uint8_t Border = 0; // BorderBits
    int BorderWidth = 0;
    std::vector<TabStop> Tabs{};

    bool operator==(const ParagraphFormat&) const = default;
};

struct Paragraph {
    std::vector<TextRun> Runs{};
    int Column = -1;       // table column of a table cell's paragraph; -1 outside tables
    bool CellStart = true; // in a table: the first paragraph of its cell
    ParagraphFormat Format{};
    int Table = -1;         // index into TopicText::Tables for a table cell's paragraph
    bool NonScroll = false; // in the topic's non-scrolling region (kept at the top of the window)

    bool operator==(const Paragraph&) const = default;
};

// A table's columns: the gap before each (the first one's is the left margin) and its width, in half
// points, or in 32767ths of the window's width when Relative.
struct TableFormat {
    struct Column {
        int Gap = 0;
        int Width = 0;
        bool operator==(const Column&) const = default;
    };
    std::vector<Column> Columns{};
    bool Relative = false;
    int MinWidth = 0;

    bool operator==(const TableFormat&) const = default;
};

struct TopicText {
    std::string Title;
    std::vector<Paragraph> Paragraphs;
    std::vector<TableFormat> Tables{};

    // Paragraphs joined by '\n', table cells of one row by '\t'; a picture stands as "[picture bm<n>]"
    // ("[picture]" when embedded), a button or window as "[button LABEL]" ("[button bm<n>]" for a picture).
    std::string PlainText() const;
};

struct Topic {
    // The topic offset of its start (what contexts and keywords point at); in 3.0 files its topic number.
    uint32_t Offset = 0;
    std::string Title;
    size_t FirstRecord = 0; // its text records: records_[FirstRecord, EndRecord)
    size_t EndRecord = 0;
    // Position of the first record of its scrolling region when it has a non-scrolling region above it.
    std::optional<uint32_t> ScrollStart{};
};

struct ContextMapEntry {
    uint32_t Number;
    uint32_t Offset; // NoTopic when the number has no topic
};

struct Keyword {
    std::string Text;
    std::vector<uint32_t> Offsets; // topic offsets, as stored
};

class WinHelpFile {
public:
    // Largest help file accepted, and largest unpacked topic data.
    static constexpr size_t MaxFileSize = 64u << 20;
    static constexpr size_t MaxTopicData = 64u << 20;
    // Text of one topic beyond this is left out (a damaged file could otherwise expand without end).
    static constexpr size_t MaxTopicText = 4u << 20;
    // Link data 2 of one record beyond this is taken as damage.
    static constexpr size_t MaxLinkData2 = 1u << 20;

    // Reads the file at path; on failure returns null and sets error to the reason (without the path).
    static std::unique_ptr<WinHelpFile> Open(const std::string& path, std::string& error);
    static std::unique_ptr<WinHelpFile> FromBytes(std::vector<uint8_t> bytes, std::string& error);

    const std::string& Title() const { return title_; }
    int Minor() const { return minor_; }
    bool Lz77Topics() const { return lz77_; }
    // "3.0", "3.1", "4.0" or "minor N".
    std::string VersionName() const;
    const InternalFiles& Files() const { return *files_; }

    const std::vector<Topic>& Topics() const { return topics_; }
    // The topic with the largest start offset not above offset; -1 when none.
    int TopicAt(uint32_t offset) const;
    TopicText Text(size_t topic) const;

    const std::vector<ContextMapEntry>& ContextMap() const { return contextMap_; }
    // The topic of a numeric context (|CTXOMAP); -1 when the number is absent or maps to no topic.
    int TopicForNumber(uint32_t number) const;
    // The topic offset of a context name (|CONTEXT), or nullopt.
    std::optional<uint32_t> ContextOffset(std::string_view name) const;
    std::optional<uint32_t> ContextOffsetByHash(int32_t hash) const;
    size_t ContextCount() const { return contexts_.size(); }
    static int32_t ContextHash(std::string_view name);

    const std::vector<Keyword>& Keywords() const { return keywords_; }
    // The A-keywords (|AWBTREE, |AWDATA) that ALink macros look up.
    const std::vector<Keyword>& AKeywords() const { return aKeywords_; }
    // The topics (ascending, each once) of the keywords or A-keywords named, compared ignoring case.
    std::vector<int> KeywordTopics(const std::vector<std::string>& names, bool aKeywords) const;
    // The contents topic (|SYSTEM), else the first; -1 when the file has no topics.
    int ContentsTopic() const;

    const std::vector<FontSpec>& Fonts() const { return fonts_; }

    // The numbers n of the picture files |bm<n> (bm<n> in 3.0), ascending.
    std::vector<int> PictureNumbers() const;
    // The bytes of the picture container at place; nullopt when the file has no such picture. Throws
    // WinHelpError when its picture file runs past the end of the help file.
    std::optional<ByteSpan> PictureBytes(const PicturePlace& place) const;

private:
    WinHelpFile() = default;
    void Load();
    void ReadSystem(ByteSpan system);
    void ReadPhrases();
    void ReadFonts();
    void UnpackTopicBlocks(ByteSpan topic);
    void WalkTopics();
    void ReadContexts();
    void ReadKeywords(const char* treeName, const char* dataName, std::vector<Keyword>& out);

    std::optional<size_t> PosToIndex(uint32_t pos) const;
    std::string LinkData2(size_t record) const;
    void AppendRecordText(size_t record, bool nonScroll, TopicText& text, size_t& budget) const;

    struct Record {
        size_t At;    // index of its header in topicData_
        uint32_t Pos; // its TOPICPOS
        uint8_t Type;
    };
    struct Block {
        size_t Start; // index in topicData_
        size_t Size;
    };

    std::vector<uint8_t> bytes_;
    std::unique_ptr<InternalFiles> files_;
    std::string title_;
    int minor_ = 0;
    bool lz77_ = false;
    size_t blockSize_ = TopicBlockSize;
    size_t positionSpan_ = PackedBlockSpan; // how far a topic position moves from one block to the next
    PhraseTable phrases_;
    std::vector<FontSpec> fonts_;
    std::vector<uint8_t> topicData_;
    std::vector<Block> blocks_;
    std::vector<Record> records_;
    std::vector<Topic> topics_;
    std::vector<ContextMapEntry> contextMap_;
    std::vector<std::pair<int32_t, uint32_t>> contexts_; // sorted by hash
    std::vector<Keyword> keywords_;
    std::vector<Keyword> aKeywords_;
    std::optional<uint32_t> contents_;
};

} // namespace chip::winhelp

// A WinHelp (.hlp) file read into memory: its title, its topics with their titles and text, the numeric
// context map, the context-name index and the keyword index. Help files are outside input: every read
// is bounds-checked, sizes are capped, damage gives a WinHelpError at open or a shortened topic later.
// Help macros are skipped, never run.
#pragma once

#include "core/base/Bytes.h"
#include "core/winhelp/HelpFs.h"
#include "core/winhelp/Phrases.h"
#include "core/winhelp/WinHelpFormat.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chip::winhelp {

// A run of text with one formatting; Text is bytes of the file's code page (Windows-1252 for ours).
// Tabs are '\t', line breaks inside a paragraph '\n'.
struct TextRun {
    std::string Text;
    bool Bold = false;
    bool Italic = false;
    std::optional<uint32_t> Link{}; // topic offset of a jump within the file

    bool operator==(const TextRun&) const = default;
};

struct Paragraph {
    std::vector<TextRun> Runs{};
    int Column = -1;       // table column of a table cell's paragraph; -1 outside tables
    bool CellStart = true; // in a table: the first paragraph of its cell

    bool operator==(const Paragraph&) const = default;
};

struct TopicText {
    std::string Title;
    std::vector<Paragraph> Paragraphs;

    // Paragraphs joined by '\n', table cells of one row by '\t'.
    std::string PlainText() const;
};

struct Topic {
    uint32_t Offset = 0; // the topic offset of its start (what contexts and keywords point at)
    std::string Title;
    size_t FirstRecord = 0; // its text records: records_[FirstRecord, EndRecord)
    size_t EndRecord = 0;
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

private:
    WinHelpFile() = default;
    void Load();
    void ReadSystem(ByteSpan system);
    void ReadPhrases();
    void ReadFonts();
    void UnpackTopicBlocks(ByteSpan topic);
    void WalkTopics();
    void ReadContexts();
    void ReadKeywords();

    std::optional<size_t> PosToIndex(uint32_t pos) const;
    std::string LinkData2(size_t record) const;
    void AppendRecordText(size_t record, TopicText& text, size_t& budget) const;

    struct Record {
        size_t At;    // index of its header in topicData_
        uint32_t Pos; // its TOPICPOS
        uint8_t Type;
    };
    struct Block {
        size_t Start; // index in topicData_
        size_t Size;
    };
    struct Font {
        bool Bold = false;
        bool Italic = false;
    };

    std::vector<uint8_t> bytes_;
    std::unique_ptr<InternalFiles> files_;
    std::string title_;
    int minor_ = 0;
    bool lz77_ = false;
    size_t blockSize_ = TopicBlockSize;
    size_t unpackedBlockSize_ = 0; // what a TOPICPOS divides by
    PhraseTable phrases_;
    std::vector<Font> fonts_;
    std::vector<uint8_t> topicData_;
    std::vector<Block> blocks_;
    std::vector<Record> records_;
    std::vector<Topic> topics_;
    std::vector<ContextMapEntry> contextMap_;
    std::vector<std::pair<int32_t, uint32_t>> contexts_; // sorted by hash
    std::vector<Keyword> keywords_;
};

} // namespace chip::winhelp

// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/winhelp/WinHelpWriter.h"

#include "core/base/Bytes.h"
#include "core/winhelp/CompressedInts.h"
#include "core/winhelp/HelpFs.h"
#include "core/winhelp/Lz77.h"
#include "core/winhelp/WinHelpFile.h"
#include "core/winhelp/WinHelpFormat.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <stdexcept>

namespace chip::winhelp {

namespace {
using Buffer = std::vector<uint8_t>;

// The text of one paragraph, at most. A topic offset counts the characters before it in its block in 15
// bits (below TopicOffsetBlockStep); paragraphs well below that keep the count in range.
constexpr size_t MaxParagraphText = 8192;

// The B+ trees as the help compilers lay them out: page size, flags, and the structure string.
struct TreeShape {
    uint16_t PageSize;
    uint16_t Flags;
    std::string_view Structure;
};
constexpr TreeShape DirectoryTree{1024, DirectoryTreeFlags, "z4"};
constexpr TreeShape ContextTree{2048, BTreeFlags, "L4"};
constexpr TreeShape TitleTree{2048, BTreeFlags, "Lz"};
constexpr TreeShape KeywordTree{2048, BTreeFlags, "i24"};

// Appends one byte; the 16- and 32-bit writers (PutU16, PutU32 and the Set forms) come from the
// included headers.
void Put8(Buffer& b, uint8_t v) {
    b.push_back(v);
}
// With nul false the string is written without its terminator, as the topic headers do for titles,
// whose length is known from the record.
void PutText(Buffer& b, std::string_view s, bool nul = true) {
    b.insert(b.end(), s.begin(), s.end());
    if (nul) b.push_back(0);
}
// --- B+ trees ----------------------------------------------------------------------------------------

struct TreeEntry {
    Buffer Key;  // what index pages repeat
    Buffer Rest; // the leaf entry is Key followed by Rest
};

// Data is the tree header followed by every page, each padded to the page size; Leaves feeds the
// keyword map of leaf pages.
struct Tree {
    Buffer Data;
    std::vector<std::pair<size_t, uint16_t>> Leaves; // (first entry number, page) of each leaf page
};

// Builds a B+ tree over entries in key order: leaf pages first, then the index levels, the root last.
Tree BuildTree(const std::vector<TreeEntry>& entries, const TreeShape& shape) {
    // A page's number is its index in pages, so leaves are numbered 0, 1, … and index pages follow
    // them.
    const uint16_t pageSize = shape.PageSize;
    std::vector<Buffer> pages;
    std::vector<Buffer> firstKeys;
    Tree tree;
    // A new page is zero-filled up to its header; entries are appended after it.
    auto newPage = [&](size_t headerSize) {
        pages.emplace_back();
        pages.back().resize(headerSize, 0);
    };
    // Pads the page to its full size; Unused is the free space measured before padding, so a
    // 2048-byte page holding 2000 bytes records 48.
    auto finish = [&](Buffer& page, uint16_t count) {
        const size_t used = page.size();
        page.resize(pageSize, 0);
        SetU16(page, BTreePageField::Unused, uint16_t(pageSize - used));
        SetU16(page, BTreePageField::Entries, count);
    };

    // Leaves, linked both ways.
    std::vector<size_t> leafPages;
    uint16_t count = 0;
    // Entries go into leaves greedily in the given order, so the caller must pass them sorted by
    // key; a new leaf opens whenever the next key and rest would push the page past its size.
    for (size_t i = 0; i < entries.size(); ++i) {
        const size_t size = entries[i].Key.size() + entries[i].Rest.size();
        if (pages.empty() || pages.back().size() + size > pageSize) {
            if (!pages.empty()) finish(pages.back(), count);
            newPage(BTreePageField::LeafHeaderSize);
            leafPages.push_back(pages.size() - 1);
            // Each leaf notes the number of its first entry and its page, and its first key goes
            // up to the index level.
            tree.Leaves.emplace_back(i, uint16_t(pages.size() - 1));
            firstKeys.push_back(entries[i].Key);
            count = 0;
        }
        Buffer& page = pages.back();
        page.insert(page.end(), entries[i].Key.begin(), entries[i].Key.end());
        page.insert(page.end(), entries[i].Rest.begin(), entries[i].Rest.end());
        ++count;
    }
    // With no entries a single empty leaf (page 0) is still written, so the header always has a
    // root and the keyword map one row.
    if (pages.empty()) {
        newPage(BTreePageField::LeafHeaderSize);
        leafPages.push_back(0);
        tree.Leaves.emplace_back(0, 0);
        firstKeys.emplace_back();
    }
    // Closes the last leaf, whose entries the loop counted but never finished.
    finish(pages.back(), count);
    // Since leaves are created first, leafPages[i] is i; the ends of the chain get NoPage.
    for (size_t i = 0; i < leafPages.size(); ++i) {
        Buffer& page = pages[leafPages[i]];
        SetU16(page, BTreePageField::PreviousPage, i == 0 ? NoPage : uint16_t(leafPages[i - 1]));
        SetU16(page, BTreePageField::NextPage,
               i + 1 == leafPages.size() ? NoPage : uint16_t(leafPages[i + 1]));
    }

    // Index levels until one page holds the level.
    std::vector<size_t> level = leafPages;
    // Counts the leaf level; each pass below adds one index level.
    int levels = 1;
    // Each pass packs the level's pages under new index pages and stops once one page covers the
    // level; that page is the root. Three leaves that fit one index page take one pass, giving
    // levels 2 and root page 3.
    while (level.size() > 1) {
        std::vector<size_t> upper;
        std::vector<Buffer> upperKeys;
        size_t i = 0;
        while (i < level.size()) {
            // An index page names its leftmost child without a key; each further child adds that
            // child's first key and its 16-bit page number.
            newPage(BTreePageField::IndexHeaderSize);
            upper.push_back(pages.size() - 1);
            // The new page's first key is its leftmost child's, carried up so the next level can
            // index it.
            upperKeys.push_back(firstKeys[i]);
            Buffer& page = pages.back();
            SetU16(page, BTreePageField::LeftmostChild, uint16_t(level[i]));
            uint16_t n = 0;
            // A child joins this page only while its key plus 2 bytes for the page number still
            // fit.
            for (++i; i < level.size() && page.size() + firstKeys[i].size() + 2 <= pageSize; ++i, ++n) {
                page.insert(page.end(), firstKeys[i].begin(), firstKeys[i].end());
                PutU16(page, uint16_t(level[i]));
            }
            // n counts keys, one less than the children on the page.
            finish(page, n);
        }
        level = upper;
        firstKeys = upperKeys;
        ++levels;
    }

    Buffer& d = tree.Data;
    // Fields not set below, MustBeZero and PageSplits included, stay zero from the assign.
    d.assign(BTreeField::Size, 0); // MustBeZero and PageSplits stay 0
    SetU16(d, BTreeField::Magic, BTreeMagic);
    SetU16(d, BTreeField::Flags, shape.Flags);
    SetU16(d, BTreeField::PageSize, pageSize);
    // The structure string is copied without a terminator; the rest of that field stays zero.
    std::copy(shape.Structure.begin(), shape.Structure.end(), d.begin() + BTreeField::Structure);
    // The last level has exactly one page; with a single leaf the root is page 0 and levels is 1.
    SetU16(d, BTreeField::RootPage, uint16_t(level.front()));
    SetU16(d, BTreeField::MustBeNegOne, 0xFFFF);
    SetU16(d, BTreeField::TotalPages, uint16_t(pages.size()));
    SetU16(d, BTreeField::Levels, uint16_t(levels));
    SetU32(d, BTreeField::TotalEntries, uint32_t(entries.size()));
    // Pages go out in index order, so page n sits at the header size plus n times the page size.
    for (const Buffer& p : pages)
        d.insert(d.end(), p.begin(), p.end());
    return tree;
}

Buffer U32Key(uint32_t v) {
    Buffer b;
    PutU32(b, v);
    return b;
}
// Text keys keep their NUL, which is how the directory, title and keyword entries store names.
Buffer TextKey(std::string_view s) {
    Buffer b;
    PutText(b, s);
    return b;
}

// --- |TOPIC --------------------------------------------------------------------------------------------

struct Record {
    // One of the RecordType values; it decides how RecordBytes fills the header's link fields.
    uint8_t Type;
    Buffer Data1; // for a topic header: its TopicHeaderField::Size bytes, positions filled in at layout
    Buffer Data2;
    // Index of the topic the record belongs to; SIZE_MAX marks the closing header, which gets no
    // topic offset.
    size_t Topic;
    size_t Offset = 0; // in the unpacked stream
    // Set on paragraphs of the non-scrolling region; the topic header's NonScroll and Scroll links
    // pick the first record of each kind.
    bool NonScroll = false;
    Buffer Stored2{}; // Data2 as stored: phrase-compressed when that is shorter
};

// How |TOPIC is laid out: the size of its blocks, whether they are LZ77-packed, and how positions count.
struct TopicShape {
    size_t BlockSize = TopicBlockSize;
    bool Packed = true;
    bool Version30 = false; // positions count |TOPIC's own bytes, next and previous links are relative

    // Bytes a block can carry after its own block header.
    size_t Room() const { return BlockSize - TopicBlockField::Size; }
    // What one block adds to a position: the block start k has position TopicBlockField::Size + k
    // * Span().
    size_t Span() const { return Version30 ? BlockSize : PackedBlockSpan; }
};

// The fonts the topics name: the four plain, bold, italic and bold italic 10 point Arial ones first
// (numbered by their FontAttribute bits), then each other one in the order of first use.
class FontTable {
public:
    // Registering the four standard fonts first gives them fixed numbers even when no run uses
    // them.
    FontTable() {
        for (uint8_t attributes = 0; attributes <= (FontAttribute::Bold | FontAttribute::Italic);
             ++attributes)
            Index(Standard(attributes));
    }
    static FontSpec Standard(uint8_t attributes) { return {"Arial", 20, FontFamily::Swiss, attributes, 0}; }
    // A linear search by equality, so equal specs share one number and a new one is appended at
    // the end.
    uint16_t Index(const FontSpec& f) {
        auto it = std::find(fonts_.begin(), fonts_.end(), f);
        if (it != fonts_.end()) return uint16_t(it - fonts_.begin());
        fonts_.push_back(f);
        return uint16_t(fonts_.size() - 1);
    }
    const std::vector<FontSpec>& Fonts() const { return fonts_; }

private:
    std::vector<FontSpec> fonts_;
};

// The formatting commands and strings of one paragraph (or table cell), in step: before each command
// comes the string shown before it.
class ParagraphEncoder {
public:
    // Holds references: data1 receives commands, data2 the text, and the encoder must not outlive
    // them.
    ParagraphEncoder(Buffer& data1, Buffer& data2, FontTable& fonts, const std::map<int, size_t>& hotspots)
        : d1_(data1), d2_(data2), fonts_(fonts), hotspots_(hotspots) {}

    // Every Emit first writes the text gathered so far with a NUL to Data2, so Data2 holds one
    // string, possibly empty, per command. A first run "Hi\tyou" gives Data2 "" (before the font),
    // "Hi" (before Tab), "you" (before ParagraphEnd), "" (before End).
    void Runs(const std::vector<RunSpec>& runs) {
        for (const RunSpec& r : runs) {
            // A run without its own font maps its Bold and Italic flags onto one of the standard
            // Arial fonts.
            const uint16_t font =
                fonts_.Index(r.Font ? *r.Font
                                    : FontTable::Standard(uint8_t((r.Bold ? FontAttribute::Bold : 0) |
                                                                  (r.Italic ? FontAttribute::Italic : 0))));
            // A font command is written only when the font changes; font_ starts at 0xFFFF, so the
            // first run always writes one.
            if (font != font_) {
                Buffer command{Command::Font};
                PutU16(command, font);
                Emit(command);
                font_ = font;
            }
            if (r.Picture) Emit(PictureCommand(*r.Picture));
            if (r.Button) Emit(ButtonCommand(*r.Button));
            // A macro wins over a jump when a run has both; EndOfLink still closes the run once.
            if (!r.Macro.empty()) {
                Buffer macro{Command::Macro};
                PutU16(macro,
                       uint16_t(r.Macro.size() + 4)); // the length counts itself, the command and the NUL
                PutText(macro, r.Macro);
                Emit(macro);
            } else if (!r.Jump.empty()) {
                Emit(JumpCommand(r));
            }
            // Tabs and line breaks become commands, splitting the text; other characters wait in
            // pending_.
            for (char c : r.Text) {
                if (c == '\t')
                    Emit({Command::Tab});
                else if (c == '\n')
                    Emit({Command::LineBreak});
                else
                    pending_.push_back(c);
            }
            if (!r.Jump.empty() || !r.Macro.empty()) Emit({Command::EndOfLink});
        }
        Emit({Command::ParagraphEnd});
        Emit({Command::End});
    }

private:
    // The context name goes in as its hash. An internal link is the command and hash; an external
    // one wraps a File-type block (hash, then the file name with NUL) behind its 16-bit length.
    static Buffer JumpCommand(const RunSpec& r) {
        const uint32_t hash = uint32_t(WinHelpFile::ContextHash(r.Jump));
        if (r.External.empty()) {
            Buffer jump{r.Popup ? Command::Popup : Command::Jump};
            PutU32(jump, hash);
            return jump;
        }
        Buffer where{ExternalJumpType::File};
        PutU32(where, hash);
        PutText(where, r.External);
        Buffer jump{r.Popup ? Command::ExternalPopup : Command::ExternalJump};
        PutU16(jump, uint16_t(where.size()));
        jump.insert(jump.end(), where.begin(), where.end());
        return jump;
    }

    // Any placement other than Left or Right is written inline.
    static uint8_t PlacementCommand(PicturePlace::Placement align) {
        return align == PicturePlace::Left    ? Command::PictureLeft
               : align == PicturePlace::Right ? Command::PictureRight
                                              : Command::PictureInline;
    }

    // The button text goes at ButtonTextAt after zero bytes, and the command carries the block's
    // length as a compressed long.
    static Buffer ButtonCommand(const ButtonSpec& b) {
        Buffer data(ButtonTextAt, 0);
        PutText(data, b.Text);
        Buffer command{PlacementCommand(b.Align), EmbeddedWindow};
        PutCompressedLong(command, int32_t(data.size()));
        command.insert(command.end(), data.begin(), data.end());
        return command;
    }

    // A non-negative number refers to a stored picture file (0, then the number, with hotspots
    // looked up by number); a negative one embeds the picture bytes after 1 and counts the
    // hotspots of its first picture.
    Buffer PictureCommand(const PictureUse& p) const {
        Buffer data;
        size_t hotspots = 0;
        if (p.Number >= 0) {
            PutU16(data, 0);
            PutU16(data, uint16_t(p.Number));
            if (auto it = hotspots_.find(p.Number); it != hotspots_.end()) hotspots = it->second;
        } else {
            PutU16(data, 1);
            const Buffer picture = PictureBytes(p.Embedded);
            data.insert(data.end(), picture.begin(), picture.end());
            if (!p.Embedded.Pictures.empty()) hotspots = p.Embedded.Pictures.front().Hotspots.size();
        }
        // With hotspots the kind changes and their count follows the length, before the data.
        Buffer command{PlacementCommand(p.Align), hotspots ? PictureWithHotspots : PictureKind};
        PutCompressedLong(command, int32_t(data.size()));
        if (hotspots) PutCompressedUShort(command, uint16_t(hotspots));
        command.insert(command.end(), data.begin(), data.end());
        return command;
    }

    void Emit(const Buffer& command) {
        PutText(d2_, pending_);
        pending_.clear();
        d1_.insert(d1_.end(), command.begin(), command.end());
    }
    Buffer& d1_;
    Buffer& d2_;
    FontTable& fonts_;
    const std::map<int, size_t>& hotspots_; // of the picture files, by number
    // Text since the last command, flushed into Data2 by the next Emit.
    std::string pending_;
    uint16_t font_ = 0xFFFF; // none yet: every record states its font
};

// Writes the bytes 0 and 0x80, a zero id, then a bit set. Each nonzero length sets its bit
// (FirstSpacing shifted by its index, SpaceAbove first) and is written compressed in that same
// order; zero lengths take no bytes. LeftIndent 720 alone sets FirstSpacing << 3 and writes 720.
void PutParagraphSettings(Buffer& d1, const ParagraphFormat& f) {
    Put8(d1, 0);
    Put8(d1, 0x80);
    PutU16(d1, 0); // id
    uint16_t bits = 0;
    const int lengths[] = {f.SpaceAbove, f.SpaceBelow,  f.LineSpacing,
                           f.LeftIndent, f.RightIndent, f.FirstLineIndent};
    for (size_t i = 0; i < 6; ++i)
        if (lengths[i] != 0) bits |= uint16_t(ParagraphBits::FirstSpacing << i);
    if (f.Border) bits |= ParagraphBits::Border;
    if (!f.Tabs.empty()) bits |= ParagraphBits::TabStops;
    if (f.Align == ParagraphFormat::Right) bits |= ParagraphBits::RightAligned;
    if (f.Align == ParagraphFormat::Centre) bits |= ParagraphBits::Centered;
    PutU16(d1, bits);
    for (int v : lengths)
        if (v != 0) PutCompressedShort(d1, v);
    // A border is its byte followed by a 16-bit width.
    if (f.Border) {
        Put8(d1, f.Border);
        PutU16(d1, uint16_t(f.BorderWidth));
    }
    if (!f.Tabs.empty()) {
        PutCompressedShort(d1, int(f.Tabs.size()));
        for (const TabStop& t : f.Tabs) {
            // Positions are masked to TabStopPosition; a left tab is the position alone, any other
            // sets TabStopHasType and adds its type.
            const uint16_t position = uint16_t(t.Position & TabStopPosition);
            if (t.Type == TabType::Left) {
                PutCompressedUShort(d1, position);
            } else {
                PutCompressedUShort(d1, position | TabStopHasType);
                PutCompressedUShort(d1, t.Type);
            }
        }
    }
}

Record TextRecord(const ParagraphSpec& p, size_t topic, FontTable& fonts, bool version30,
                  const std::map<int, size_t>& hotspots) {
    // A 3.0 file has only the Display30 record type, so table paragraphs are rejected up front.
    if (version30 && !p.Cells.empty()) throw std::invalid_argument("help writer: 3.0 files have no tables");
    Record r{version30         ? RecordType::Display30
             : p.Cells.empty() ? RecordType::Text
                               : RecordType::Table,
             {},
             {},
             topic};
    r.NonScroll = p.NonScroll;
    Buffer body;
    if (p.Cells.empty()) {
        PutParagraphSettings(body, p.Format);
        ParagraphEncoder(body, r.Data2, fonts, hotspots).Runs(p.Runs);
    } else {
        // The column count must fit a byte, so cells past 255 are dropped.
        const size_t columns = std::min<size_t>(p.Cells.size(), 255);
        Put8(body, uint8_t(columns));
        Put8(body, FixedWidthTable);
        for (size_t c = 0; c < columns; ++c) {
            // Columns without a format get a gap of 0 for the first and 14 for the rest, and a
            // width of 288.
            const TableFormat::Column column =
                c < p.Columns.size() ? p.Columns[c] : TableFormat::Column{c == 0 ? 0 : 14, 288};
            PutU16(body, uint16_t(column.Gap));
            PutU16(body, uint16_t(column.Width));
        }
        // Each cell writes its column number, two zero fields, the paragraph's one Format, then
        // its runs; the text of all cells shares the record's Data2.
        for (size_t c = 0; c < columns; ++c) {
            PutU16(body, uint16_t(c));
            PutU16(body, 0);
            Put8(body, 0);
            PutParagraphSettings(body, p.Format);
            ParagraphEncoder(body, r.Data2, fonts, hotspots).Runs(p.Cells[c]);
        }
        // Marks the end of the cell list.
        PutU16(body, NoMoreCells);
    }
    // The length is checked after encoding, so a paragraph is rejected as a whole once its text
    // and NULs pass MaxParagraphText.
    if (r.Data2.size() > MaxParagraphText)
        throw std::invalid_argument("help writer: a paragraph is too long");
    // Data1 starts with the text length; 4.0 records repeat it as a compressed ushort, 3.0 records
    // do not, then comes the body.
    PutCompressedULong(r.Data1, uint32_t(r.Data2.size()));
    if (!version30) PutCompressedUShort(r.Data1, uint16_t(r.Data2.size()));
    r.Data1.insert(r.Data1.end(), body.begin(), body.end());
    return r;
}

struct TopicFile {
    Buffer Data;
    std::vector<uint32_t> TopicOffsets;    // what contexts and keywords name each topic by
    std::vector<uint32_t> HeaderPositions; // of each topic's header
};

// Lays the records out as one unpacked stream, cuts it into blocks and writes |TOPIC. Positions
// depend on the block cuts, and each record's bytes hold other records' positions, so bytes can
// only be produced once the cuts are known.
class TopicLayout {
public:
    // Each record's offset is the sum of the sizes before it: sizes 50 and 30 give offsets 0 and
    // 50, and a stream size of 80; offsets_ is ascending for the binary searches.
    TopicLayout(std::vector<Record> records, TopicShape shape) : records_(std::move(records)), shape_(shape) {
        size_t at = 0;
        for (Record& r : records_) {
            r.Offset = at;
            offsets_.push_back(at);
            at += Size(r);
        }
        streamSize_ = at;
    }

    // Packed blocks are tried first; when that is off or fails, the stream is cut every Room()
    // bytes whatever the record boundaries, and shape_.Packed is cleared so Packed() and the
    // system flags report it.
    TopicFile Build() {
        std::vector<size_t> starts;
        std::vector<Buffer> bodies;
        if (!shape_.Packed || !PackBlocks(starts, bodies)) {
            shape_.Packed = false;
            starts.clear();
            bodies.clear();
            for (size_t at = 0; at < streamSize_; at += shape_.Room())
                starts.push_back(at);
            // The unpacked bodies need the positions for their own cuts, since a record's links
            // name other records.
            const std::vector<uint32_t> pos = Positions(starts);
            for (size_t k = 0; k < starts.size(); ++k)
                bodies.push_back(Range(pos, starts[k], End(starts, k)));
        }
        const std::vector<uint32_t> pos = Positions(starts);

        TopicFile out;
        // lastLink and lastHeader carry over from block to block: before the first block they are
        // NoTopic and 0.
        uint32_t lastLink = NoTopic, lastHeader = 0;
        size_t j = 0;
        for (size_t k = 0; k < starts.size(); ++k) {
            // Advances past every record that starts before block k, so lastLink is the last
            // record starting in an earlier block.
            for (; j < records_.size() && records_[j].Offset < starts[k]; ++j) {
                lastLink = pos[j];
                if (records_[j].Type == RecordType::TopicHeader) lastHeader = lastLink;
            }
            const size_t header = out.Data.size();
            out.Data.resize(header + TopicBlockField::Size);
            SetU32(out.Data, header + TopicBlockField::LastTopicLink, lastLink);
            SetU32(out.Data, header + TopicBlockField::FirstTopicLink,
                   j < records_.size() ? pos[j] : NoTopic);
            SetU32(out.Data, header + TopicBlockField::LastTopicHeader, lastHeader);
            out.Data.insert(out.Data.end(), bodies[k].begin(), bodies[k].end());
            // Every block but the last is padded to BlockSize so block k starts at k * BlockSize;
            // the last keeps its real length.
            if (k + 1 < starts.size()) out.Data.resize((k + 1) * shape_.BlockSize, 0);
        }
        // Topic offsets: the block of the header's start, and the text counted in it before the header.
        size_t block = SIZE_MAX;
        // Text bytes counted so far in the current block, reset whenever a record falls in a new
        // block.
        uint32_t characters = 0;
        for (size_t i = 0; i < records_.size(); ++i) {
            const Record& r = records_[i];
            // The block is read back from the position: one at TopicBlockField::Size + 2 * Span()
            // + 40 is in block 2.
            const size_t b = (pos[i] - TopicBlockField::Size) / shape_.Span();
            if (b != block) {
                block = b;
                characters = 0;
            }
            // In 4.0 the offset is block * TopicOffsetBlockStep plus the text counted before the
            // header in that block: two records of 100 and 60 text bytes in block 3 give 3 *
            // TopicOffsetBlockStep + 160. 3.0 numbers topics from FirstTopicNumber30. The closing
            // header gets neither.
            if (r.Type == RecordType::TopicHeader && r.Topic != SIZE_MAX) {
                out.HeaderPositions.push_back(pos[i]);
                out.TopicOffsets.push_back(shape_.Version30
                                               ? uint32_t(FirstTopicNumber30 + out.TopicOffsets.size())
                                               : uint32_t(block * TopicOffsetBlockStep + characters));
            } else if (r.Type != RecordType::TopicHeader)
                characters += uint32_t(r.Data2.size());
        }
        return out;
    }

    bool Packed() const { return shape_.Packed; }

private:
    // A record's stream size is its link header, its Data1 and its Data2 as stored.
    static size_t Size(const Record& r) { return LinkField::Size + r.Data1.size() + r.Stored2.size(); }
    // Block k runs to the next block's start, or to the end of the stream for the last one.
    size_t End(const std::vector<size_t>& starts, size_t k) const {
        return k + 1 < starts.size() ? starts[k + 1] : streamSize_;
    }

    // Finds for each record the last block starting at or before it (k only grows, as offsets do)
    // and adds its place in that block: starts {0, 900} put a record at 950 at
    // TopicBlockField::Size + Span() + 50.
    std::vector<uint32_t> Positions(const std::vector<size_t>& starts) const {
        std::vector<uint32_t> pos(records_.size());
        size_t k = 0;
        for (size_t i = 0; i < records_.size(); ++i) {
            while (k + 1 < starts.size() && starts[k + 1] <= records_[i].Offset)
                ++k;
            pos[i] = uint32_t(TopicBlockField::Size + k * shape_.Span() + (records_[i].Offset - starts[k]));
        }
        return pos;
    }

    // Packed blocks hold whole records while they fit (with a margin for positions still guessed); a
    // record too large for one block fills it to the byte and continues in the next, since unpacking a
    // partly filled block would add its zero padding inside the record. False when no layout fits.
    bool PackBlocks(std::vector<size_t>& starts, std::vector<Buffer>& bodies) const {
        // Each margin, 16, 128, then 1024, builds a whole layout and checks it; a wider margin
        // leaves room for guessed positions that later grow.
        const size_t Room = shape_.Room();
        for (size_t margin : {16u, 128u, 1024u}) {
            starts.clear();
            bodies.clear();
            std::vector<uint32_t> pos(records_.size());
            size_t first = 0;
            // Lz77Pack returns how many input bytes it consumed within the output limit, so end is
            // where this block's input stops.
            for (size_t s = 0; s < streamSize_;) {
                const size_t k = starts.size();
                starts.push_back(s);
                // first is the first record starting at or after s; records begun earlier already
                // have their final positions.
                while (first < records_.size() && records_[first].Offset < s)
                    ++first;
                // Exact for this block and the next one's first record; later ones are guesses.
                for (size_t i = first; i < records_.size(); ++i)
                    pos[i] = uint32_t(TopicBlockField::Size + k * PackedBlockSpan + (records_[i].Offset - s));
                const Buffer chunk = Range(pos, s, std::min(streamSize_, s + PackedBlockSpan));
                Buffer packed;
                size_t end = s + Lz77Pack(ByteSpan(chunk.data(), chunk.size()), packed, Room - margin);
                if (end < streamSize_) {
                    // r is the last record starting at or before end. If it starts inside this
                    // block, the block is cut back to that record; if not, one record covers the
                    // whole block, which is repacked to fill all of Room.
                    const size_t r =
                        size_t(std::upper_bound(offsets_.begin(), offsets_.end(), end) - offsets_.begin()) -
                        1;
                    if (offsets_[r] > s) {
                        end = offsets_[r];
                    } else {
                        packed.clear();
                        end = s + Lz77Pack(ByteSpan(chunk.data(), chunk.size()), packed, Room);
                    }
                }
                s = end;
            }
            // The exact positions can differ from the guesses once later cuts are known, changing
            // record bytes and packed sizes, so every block is packed again.
            const std::vector<uint32_t> exact = Positions(starts);
            bool fits = true;
            for (size_t k = 0; k < starts.size() && fits; ++k) {
                const Buffer chunk = Range(exact, starts[k], End(starts, k));
                Buffer body;
                // A block fits only when all of its input packs within Room.
                fits = Lz77Pack(ByteSpan(chunk.data(), chunk.size()), body, Room) == chunk.size();
                const bool endsInRecord =
                    !std::binary_search(offsets_.begin(), offsets_.end(), End(starts, k)) &&
                    End(starts, k) < streamSize_;
                // A block ending inside a record must be full: either it took a whole
                // PackedBlockSpan of input, or its output is within a byte of Room.
                if (endsInRecord && chunk.size() < PackedBlockSpan && body.size() + 1 < Room) fits = false;
                bodies.push_back(std::move(body));
            }
            if (fits) return true;
        }
        return false;
    }

    // Bytes [from, to) of the unpacked stream, with the records at positions pos.
    Buffer Range(const std::vector<uint32_t>& pos, size_t from, size_t to) const {
        Buffer out;
        // Starts at the record that holds from, the last whose offset is at or before it.
        size_t i = size_t(std::upper_bound(offsets_.begin(), offsets_.end(), from) - offsets_.begin()) - 1;
        for (; i < records_.size() && records_[i].Offset < to; ++i) {
            const Buffer bytes = RecordBytes(i, pos);
            // Clips each record to [from, to): a 40-byte record at 100 contributes its bytes 20 to
            // 40 to the range [120, 200).
            const size_t begin = std::max(from, records_[i].Offset) - records_[i].Offset;
            const size_t end = std::min(to, records_[i].Offset + bytes.size()) - records_[i].Offset;
            out.insert(out.end(), bytes.begin() + long(begin), bytes.begin() + long(end));
        }
        return out;
    }

    // Builds a record's bytes from the given positions: the link header, Data1 with the header's
    // layout fields set, and Stored2.
    Buffer RecordBytes(size_t i, const std::vector<uint32_t>& pos) const {
        const Record& r = records_[i];
        Buffer s(LinkField::Size, 0);
        s.reserve(Size(r));
        SetU32(s, LinkField::BlockSize, uint32_t(Size(r)));
        SetU32(s, LinkField::DataLength2, uint32_t(r.Data2.size()));
        if (shape_.Version30) {
            // 3.0 links are distances to the neighbour, 4.0 links its absolute position; the
            // chain's ends get NoTopic.
            SetU32(s, LinkField::Previous, i == 0 ? NoTopic : pos[i] - pos[i - 1]);
            SetU32(s, LinkField::Next, i + 1 == records_.size() ? NoTopic : pos[i + 1] - pos[i]);
        } else {
            SetU32(s, LinkField::Previous, i == 0 ? NoTopic : pos[i - 1]);
            SetU32(s, LinkField::Next, i + 1 == records_.size() ? NoTopic : pos[i + 1]);
        }
        // Data1's length counts the link header too.
        SetU32(s, LinkField::DataLength1, uint32_t(LinkField::Size + r.Data1.size()));
        s[LinkField::RecordType] = r.Type;
        const size_t data1 = s.size();
        s.insert(s.end(), r.Data1.begin(), r.Data1.end());
        if (r.Type == RecordType::TopicHeader && shape_.Version30) {
            uint32_t topicSize = uint32_t(Size(r));
            // A topic's size is its header plus each record up to the next header.
            for (size_t j = i + 1; j < records_.size() && records_[j].Type != RecordType::TopicHeader; ++j)
                topicSize += uint32_t(Size(records_[j]));
            SetU32(s, data1 + TopicHeaderField::BlockSize, topicSize);
        } else if (r.Type == RecordType::TopicHeader) {
            // Non-scrolling region: the topic's first records marked so; scrolling region: its first
            // other text record; next topic: the next header.
            uint32_t nonScroll = NoTopic, scroll = NoTopic, nextTopic = NoTopic,
                     topicSize = uint32_t(Size(r));
            size_t j = i + 1;
            for (; j < records_.size() && records_[j].Type != RecordType::TopicHeader; ++j) {
                // The first record marked NonScroll and the first one not marked give the two
                // regions; both stay NoTopic for a topic with no records.
                if (records_[j].NonScroll && nonScroll == NoTopic) nonScroll = pos[j];
                if (!records_[j].NonScroll && scroll == NoTopic) scroll = pos[j];
                topicSize += uint32_t(Size(records_[j]));
            }
            // The closing header has no following header, so its NextTopic stays NoTopic.
            if (j < records_.size()) nextTopic = pos[j];
            SetU32(s, data1 + TopicHeaderField::BlockSize, topicSize);
            SetU32(s, data1 + TopicHeaderField::NonScroll, nonScroll);
            SetU32(s, data1 + TopicHeaderField::Scroll, scroll);
            SetU32(s, data1 + TopicHeaderField::NextTopic, nextTopic);
        }
        s.insert(s.end(), r.Stored2.begin(), r.Stored2.end());
        return s;
    }

    // Records in stream order; offsets_ runs parallel and ascending.
    std::vector<Record> records_;
    std::vector<size_t> offsets_;
    // Build may clear Packed when packing fails.
    TopicShape shape_;
    size_t streamSize_ = 0;
};

Record TopicHeader(size_t topic, std::string_view title, bool version30) {
    // Topic size, scrolling region and next topic are filled in at layout; no browse sequence, no
    // non-scrolling region. A 3.0 header holds the size and the browse sequence's topic numbers only.
    if (version30) {
        // A 3.0 header is TopicHeader30Size zero bytes with both browse links set to NoTopic.
        Record r{RecordType::TopicHeader, Buffer(TopicHeader30Size, 0), {}, topic};
        SetU32(r.Data1, TopicHeaderField::BrowseBack, NoTopic);
        SetU32(r.Data1, TopicHeaderField::BrowseForward, NoTopic);
        PutText(r.Data2, title, false);
        return r;
    }
    Record r{RecordType::TopicHeader, Buffer(TopicHeaderField::Size, 0), {}, topic};
    SetU32(r.Data1, TopicHeaderField::BrowseBack, NoTopic);
    SetU32(r.Data1, TopicHeaderField::BrowseForward, NoTopic);
    // A 4.0 header also carries the topic's number, which is its index in the writer.
    SetU32(r.Data1, TopicHeaderField::TopicNumber, uint32_t(topic));
    SetU32(r.Data1, TopicHeaderField::NonScroll, NoTopic);
    SetU32(r.Data1, TopicHeaderField::Scroll, NoTopic);
    SetU32(r.Data1, TopicHeaderField::NextTopic, NoTopic);
    PutText(r.Data2, title, false);
    return r;
}

Buffer SystemFile(uint16_t minor, const TopicShape& shape, std::string_view title) {
    Buffer b(SystemField::Size, 0); // no generation date: the same input gives the same file
    SetU16(b, SystemField::Magic, SystemMagic);
    SetU16(b, SystemField::Minor, minor);
    SetU16(b, SystemField::Major, 1);
    // A 3.0 system file is the header followed by the title with its NUL.
    if (minor <= LastMinor30) {
        PutText(b, title);
        return b;
    }
    // The flags follow the shape: 0 when unpacked, Lz77 for standard blocks, Lz77Small for small
    // ones.
    SetU16(b, SystemField::Flags,
           !shape.Packed                       ? 0
           : shape.BlockSize == TopicBlockSize ? SystemFlags::Lz77
                                               : SystemFlags::Lz77Small);
    // Records are a type, a 16-bit length and the data; the title's length counts its NUL.
    PutU16(b, SystemRecord::Title);
    PutU16(b, uint16_t(title.size() + 1));
    PutText(b, title);
    PutU16(b, SystemRecord::Contents); // the first topic
    // The contents record's data is a 4-byte zero.
    PutU16(b, 4);
    PutU32(b, 0);
    return b;
}

Buffer FontFile(const std::vector<FontSpec>& fonts) {
    // Face names are deduplicated in order of first use; each descriptor refers to its face by
    // index in this list.
    std::vector<std::string> faces;
    for (const FontSpec& f : fonts)
        if (std::find(faces.begin(), faces.end(), f.Face) == faces.end()) faces.push_back(f.Face);
    Buffer b(FontField::Size, 0);
    SetU16(b, FontField::FacenameCount, uint16_t(faces.size()));
    SetU16(b, FontField::DescriptorCount, uint16_t(fonts.size()));
    SetU16(b, FontField::FacenamesAt, FontField::Size);
    SetU16(b, FontField::DescriptorsAt, uint16_t(FontField::Size + faces.size() * FontField::FacenameSize));
    for (const std::string& face : faces) {
        Buffer name(FontField::FacenameSize, 0);
        // Names are fixed-width and cut to FacenameSize - 1 bytes, so each keeps a NUL.
        std::copy_n(face.begin(), std::min(face.size(), FontField::FacenameSize - 1), name.begin());
        b.insert(b.end(), name.begin(), name.end());
    }
    for (const FontSpec& f : fonts) {
        Buffer d(FontDescriptorField::Size, 0);
        d[FontDescriptorField::Attributes] = f.Attributes;
        d[FontDescriptorField::HalfPoints] = uint8_t(f.HalfPoints);
        d[FontDescriptorField::Family] = f.Family;
        SetU16(d, FontDescriptorField::Facename,
               uint16_t(std::find(faces.begin(), faces.end(), f.Face) - faces.begin()));
        // The colour is split high byte first: 0x102030 gives 0x10, 0x20, 0x30.
        d[FontDescriptorField::Foreground] = uint8_t(f.Colour >> 16);
        d[FontDescriptorField::Foreground + 1] = uint8_t(f.Colour >> 8);
        d[FontDescriptorField::Foreground + 2] = uint8_t(f.Colour);
        std::fill_n(d.begin() + FontDescriptorField::Background, 3, 0xFF); // on white
        b.insert(b.end(), d.begin(), d.end());
    }
    return b;
}

// Compares without case via toupper; a shorter prefix comes first, and equal lengths that differ
// only in case fall back to byte order, so "ABC" comes before "abc" and distinct keywords never
// compare equal.
bool KeywordLess(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int ca = std::toupper(static_cast<unsigned char>(a[i]));
        const int cb = std::toupper(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb;
    }
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}
} // namespace

// Each setter stores its value and returns the writer for chaining; nothing is checked until
// Bytes.
WinHelpWriter& WinHelpWriter::Title(std::string title) {
    title_ = std::move(title);
    return *this;
}
WinHelpWriter& WinHelpWriter::Minor(uint16_t minor) {
    minor_ = minor;
    return *this;
}
WinHelpWriter& WinHelpWriter::Packed(bool packed) {
    packed_ = packed;
    return *this;
}
WinHelpWriter& WinHelpWriter::SmallBlocks(bool small) {
    smallBlocks_ = small;
    return *this;
}
WinHelpWriter& WinHelpWriter::Phrases(PhraseStyle style) {
    phrases_ = style;
    return *this;
}
// Topics are numbered in the order they are added.
WinHelpWriter& WinHelpWriter::Topic(TopicSpec topic) {
    topics_.push_back(std::move(topic));
    return *this;
}
// Adds a context-map entry whose offset is written as given, after the topics' numbers.
WinHelpWriter& WinHelpWriter::RawNumber(uint32_t number, uint32_t offset) {
    rawNumbers_.emplace_back(number, offset);
    return *this;
}
// The number names the picture file and is how PictureUse refers to it and finds its hotspot
// count.
WinHelpWriter& WinHelpWriter::Picture(int number, PictureSpec picture) {
    pictures_.emplace_back(number, std::move(picture));
    return *this;
}

std::vector<uint8_t> WinHelpWriter::Bytes() const {
    // |TOPIC: each topic's header and paragraphs, then the empty header that ends the chain.
    const bool version30 = minor_ <= LastMinor30;
    // Hall phrase compression needs at least Minor40, and the style is rejected here before any
    // work.
    if (phrases_ == PhraseStyle::Hall && minor_ < Minor40)
        throw std::invalid_argument("help writer: Hall phrase compression needs a 4.0 file");
    std::vector<Record> records;
    FontTable fonts;
    std::map<int, size_t> hotspots;
    // Hotspot counts come from each stored picture's first picture, keyed by its number.
    for (const auto& [number, picture] : pictures_)
        if (!picture.Pictures.empty()) hotspots[number] = picture.Pictures.front().Hotspots.size();
    for (size_t t = 0; t < topics_.size(); ++t) {
        records.push_back(TopicHeader(t, topics_[t].Title, version30));
        for (const ParagraphSpec& p : topics_[t].Paragraphs)
            records.push_back(TextRecord(p, t, fonts, version30, hotspots));
    }
    // The closing header takes the next topic number and an empty title; its SIZE_MAX topic keeps
    // it out of the offsets, so TopicOffsets has exactly one entry per topic, indexed by t.
    records.push_back(TopicHeader(topics_.size(), "", version30));
    records.back().Topic = SIZE_MAX;
    // The phrase writer sees every record's text before any is encoded; the views point into
    // records, which stay unchanged until they move into the layout.
    std::vector<std::string_view> texts;
    for (const Record& r : records)
        texts.emplace_back(reinterpret_cast<const char*>(r.Data2.data()), r.Data2.size());
    const PhraseWriter phrases(phrases_, texts);
    for (Record& r : records)
        r.Stored2 = phrases.Encode({reinterpret_cast<const char*>(r.Data2.data()), r.Data2.size()});
    TopicShape shape;
    // 3.0 is always small unpacked blocks; 4.0 uses small blocks only when packed and SmallBlocks
    // are both set.
    if (version30)
        shape = {SmallTopicBlockSize, false, true};
    else
        shape = {packed_ && smallBlocks_ ? SmallTopicBlockSize : TopicBlockSize, packed_, false};
    TopicLayout layout(std::move(records), shape);
    const TopicFile topic = layout.Build();
    const std::vector<uint32_t>& offsets = topic.TopicOffsets;
    // Build may have fallen back to unpacked blocks, so the system file takes the shape from the
    // layout.
    shape.Packed = layout.Packed();

    std::map<std::string, Buffer> files; // byte order, as the directory wants
    files[FileName::System] = SystemFile(minor_, shape, title_);
    files[FileName::Topic] = topic.Data;
    files[FileName::Font] = FontFile(fonts.Fonts());
    // merge keeps an existing file when the phrase writer returns a name already present.
    files.merge(phrases.Files(minor_));
    // Picture files are named by prefix and number, the prefix chosen by version.
    for (const auto& [number, picture] : pictures_)
        files[(version30 ? PictureFilePrefix30 : PictureFilePrefix) + std::to_string(number)] =
            PictureBytes(picture);
    if (version30) {
        // Entry 0 names the contents topic, 1..15 are unused, then one per topic number.
        Buffer map;
        // With no topics every entry is NoTopic, since the closing header has no header position.
        for (uint32_t n = 0; n < FirstTopicNumber30; ++n)
            PutU32(map, n == 0 && !topic.HeaderPositions.empty() ? topic.HeaderPositions[0] : NoTopic);
        for (uint32_t p : topic.HeaderPositions)
            PutU32(map, p);
        files[FileName::TopicMap30] = map;
    }

    // A 16-bit count, then (number, offset) pairs: each topic's numbers in topic order, then the
    // raw numbers, unsorted.
    Buffer map;
    std::vector<std::pair<uint32_t, uint32_t>> numbers;
    for (size_t t = 0; t < topics_.size(); ++t)
        for (uint32_t n : topics_[t].Numbers)
            numbers.emplace_back(n, offsets[t]);
    numbers.insert(numbers.end(), rawNumbers_.begin(), rawNumbers_.end());
    PutU16(map, uint16_t(numbers.size()));
    for (auto [n, o] : numbers) {
        PutU32(map, n);
        PutU32(map, o);
    }
    files[FileName::ContextMap] = map;

    std::vector<std::pair<int32_t, uint32_t>> hashes;
    for (size_t t = 0; t < topics_.size(); ++t)
        for (const std::string& c : topics_[t].Contexts)
            hashes.emplace_back(WinHelpFile::ContextHash(c), offsets[t]);
    // Sorting by hash, then offset, gives the key order BuildTree needs.
    std::sort(hashes.begin(), hashes.end());
    std::vector<TreeEntry> contextEntries;
    for (auto [h, o] : hashes)
        contextEntries.push_back({U32Key(uint32_t(h)), U32Key(o)});
    files[FileName::Context] = BuildTree(contextEntries, ContextTree).Data;

    // Keys are the topic offsets in topic order, which BuildTree takes as their key order.
    std::vector<TreeEntry> titleEntries;
    for (size_t t = 0; t < topics_.size(); ++t)
        titleEntries.push_back({U32Key(offsets[t]), TextKey(topics_[t].Title)});
    files[FileName::TitleTree] = BuildTree(titleEntries, TitleTree).Data;

    // The keyword index and the A-keywords', each a tree, its topic offsets and its map of leaf pages.
    auto keywordFiles = [&](std::vector<std::string> TopicSpec::*field, const char* treeName,
                            const char* dataName, const char* mapName) {
        // Keywords are ordered by KeywordLess, so the tree's leaves follow that order.
        std::map<std::string, std::vector<uint32_t>, decltype(&KeywordLess)> keywords(&KeywordLess);
        for (size_t t = 0; t < topics_.size(); ++t)
            for (const std::string& k : topics_[t].*field) {
                auto& list = keywords[k];
                // A topic listing the same keyword twice adds its offset only once.
                if (list.empty() || list.back() != offsets[t]) list.push_back(offsets[t]);
            }
        // The A-keyword files are skipped when no topic has one; the keyword files are always
        // written, even empty.
        if (keywords.empty() && field != &TopicSpec::Keywords) return;
        Buffer keywordData;
        std::vector<TreeEntry> keywordEntries;
        for (const auto& [k, list] : keywords) {
            Buffer rest;
            PutU16(rest, uint16_t(list.size()));
            // A leaf entry's rest is the topic count and the byte offset of its list in the data
            // file.
            PutU32(rest, uint32_t(keywordData.size()));
            for (uint32_t o : list)
                PutU32(keywordData, o);
            keywordEntries.push_back({TextKey(k), rest});
        }
        const Tree keywordTree = BuildTree(keywordEntries, KeywordTree);
        Buffer keywordMap;
        // One row per leaf: the number of its first keyword and its page.
        for (auto [first, page] : keywordTree.Leaves) {
            PutU32(keywordMap, uint32_t(first));
            PutU16(keywordMap, page);
        }
        files[treeName] = keywordTree.Data;
        files[dataName] = keywordData;
        files[mapName] = keywordMap;
    };
    keywordFiles(&TopicSpec::Keywords, FileName::KeywordTree, FileName::KeywordData, FileName::KeywordMap);
    keywordFiles(&TopicSpec::AKeywords, FileName::AKeywordTree, FileName::AKeywordData,
                 FileName::AKeywordMap);

    // The file: header, the internal files, the directory last. Each internal file reserves exactly
    // what it uses.
    auto putFile = [](Buffer& out, const Buffer& data, uint8_t flags) {
        const size_t header = out.size();
        out.resize(header + InternalFileField::Size, 0);
        SetU32(out, header + InternalFileField::ReservedSize,
               uint32_t(InternalFileField::Size + data.size()));
        SetU32(out, header + InternalFileField::UsedSize, uint32_t(data.size()));
        out[header + InternalFileField::Flags] = flags;
        out.insert(out.end(), data.begin(), data.end());
    };
    Buffer out(FileHeaderField::Size, 0);
    std::vector<TreeEntry> directory;
    // The std::map yields names in byte order, the key order the directory tree needs; each entry
    // holds its file's offset.
    for (const auto& [name, data] : files) {
        directory.push_back({TextKey(name), U32Key(uint32_t(out.size()))});
        putFile(out, data, 0);
    }
    const size_t directoryAt = out.size();
    // The directory goes last, and its offset goes into the file header.
    putFile(out, BuildTree(directory, DirectoryTree).Data, DirectoryFileFlags);
    SetU32(out, FileHeaderField::Magic, HelpFileMagic);
    SetU32(out, FileHeaderField::DirectoryStart, uint32_t(directoryAt));
    SetU32(out, FileHeaderField::FirstFreeBlock, NoTopic);
    // FileSize is the whole buffer, directory included.
    SetU32(out, FileHeaderField::FileSize, uint32_t(out.size()));
    return out;
}

// The whole file is built in memory first, so an invalid_argument from Bytes is thrown before
// anything is written; the callback reports whether every byte was written.
WriteResult WinHelpWriter::Save(const std::string& path) const {
    const std::vector<uint8_t> bytes = Bytes();
    return WriteFileAtomically(
        path, [&](std::FILE* f) { return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size(); });
}

} // namespace chip::winhelp

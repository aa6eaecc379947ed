// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/winhelp/WinHelpFile.h"

#include "core/base/FileName.h"
#include "core/winhelp/Cursor.h"
#include "core/winhelp/Lz77.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace chip::winhelp {

namespace {
// Appends text to the paragraph with the formatting of like, within what is left of the topic's budget.
void AddText(Paragraph& para, std::string_view text, const TextRun& like, size_t& budget) {
    // Clips the text to what is left of the topic's budget and charges only what was kept, so once
    // the budget reaches zero every later call adds nothing.
    text = text.substr(0, budget);
    budget -= text.size();
    // An empty string, such as what nextString gives once its strings run out, makes no run.
    if (text.empty()) return;
    if (!para.Runs.empty()) {
        TextRun& last = para.Runs.back();
        // Text joins the last run only when every formatting field matches and that run is neither
        // a picture nor a button, so text after a picture always starts a run of its own.
        if (!last.Picture && !last.Button && last.Macro == like.Macro && last.Bold == like.Bold &&
            last.Italic == like.Italic && last.Link == like.Link && last.Font == like.Font &&
            last.Popup == like.Popup && last.External == like.External &&
            last.ExternalContext == like.ExternalContext) {
            last.Text.append(text);
            return;
        }
    }
    // A new run copies all of like's formatting and takes only the clipped text.
    TextRun run = like;
    run.Text = std::string(text);
    para.Runs.push_back(std::move(run));
}

// The hash of a context name: the help compiler's own table, one value per byte.
int8_t HashValue(uint8_t c) {
    // A NUL byte adds nothing to a hash.
    if (c == 0) return 0;
    // Control bytes map into the upper half and read as negative once cast, e.g. 0x01 gives 0xD1,
    // which is -47.
    if (c < 0x20) return int8_t(c + 0xD0);
    switch (c) {
    case 0x21:
    case 0x5B:
    case 0xB4:
        return 0x0B;
    case 0x2E:
    case 0x5C:
        return 0x0C;
    case 0x2F:
        return int8_t(0xFF);
    case 0x30:
        return 0x0A;
    case 0x5D:
    case 0x5F:
        return 0x0D;
    case 0x5E:
        return 0x0E;
    default:
        break;
    }
    // The remaining bytes below 0x30 get the same shift as the control bytes.
    if (c < 0x30) return int8_t(c + 0xD0);
    // The result is signed, so bytes whose shifted value reaches 0x80 turn negative: here 0x60 to
    // 0x7F give 0x10 to 0x2F.
    if (c >= 0x60 && c < 0x80) return int8_t(c - 0x50);
    // Everything else drops by 0x30, e.g. 'A' (0x41) gives 17; bytes from 0xB0 up give 0x80 or
    // more and so read as negative.
    return int8_t(c - 0x30);
}
} // namespace

// Flattens a topic into searchable text: paragraphs are joined, and pictures and buttons become
// bracketed placeholders, so a search can also match those placeholders.
std::string TopicText::PlainText() const {
    std::string out;
    for (size_t i = 0; i < Paragraphs.size(); ++i) {
        const Paragraph& p = Paragraphs[i];
        // A paragraph that opens a table cell after the first column is set off by a tab, any
        // other by a newline; e.g. a row of two cells reads "left\tright", and a cell's second
        // paragraph starts on a new line.
        if (i > 0) out += p.Column > 0 && p.CellStart ? '\t' : '\n';
        for (const TextRun& r : p.Runs) {
            // A negative Number means the picture is embedded in the topic data rather than stored
            // as a numbered picture file.
            if (r.Picture)
                out += r.Picture->Number < 0 ? "[picture]"
                                             : "[picture bm" + std::to_string(r.Picture->Number) + "]";
            // A button that names a bitmap shows that bitmap's number; any other shows its label.
            if (r.Button)
                out += "[button " +
                       (r.Button->Picture >= 0 ? "bm" + std::to_string(r.Button->Picture) : r.Button->Label) +
                       "]";
            out += r.Text;
        }
    }
    return out;
}

// An empty name always hashes to 1, whatever the bytes of any name would give.
int32_t WinHelpFile::ContextHash(std::string_view name) {
    if (name.empty()) return 1;
    uint32_t hash = 0;
    // Each byte multiplies the hash by 43, with unsigned wraparound, and adds the byte's signed
    // value, so a negative value subtracts; e.g. "A" gives 17 and "AA" gives 17*43+17 = 748.
    for (unsigned char c : name)
        hash = hash * 43u + uint32_t(int32_t(HashValue(c)));
    // The 32-bit pattern is returned as signed, which is how ContextOffsetByHash compares it with
    // the hashes in contexts_.
    return int32_t(hash);
}

// Reads the whole file into memory and hands it to FromBytes; each failure returns null and leaves
// a reason in error.
std::unique_ptr<WinHelpFile> WinHelpFile::Open(const std::string& path, std::string& error) {
    std::ifstream in(PathFromName(path), std::ios::binary);
    if (!in) {
        error = std::string("cannot open it: ") + std::strerror(errno);
        return nullptr;
    }
    // The file's size is found by seeking to its end and reading the position back.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) {
        error = "cannot read it";
        return nullptr;
    }
    // The size is checked before the buffer is allocated, so an oversized file never gets one.
    if (size_t(size) > MaxFileSize) {
        error = "it is too large for a help file (" + std::to_string(size) + " bytes)";
        return nullptr;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    // A short read fails the stream and is reported like any other read error.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        error = "cannot read it";
        return nullptr;
    }
    return FromBytes(std::move(bytes), error);
}

// Load reports damage by throwing WinHelpError; here that becomes the error text and a null
// result, while other exceptions pass through.
std::unique_ptr<WinHelpFile> WinHelpFile::FromBytes(std::vector<uint8_t> bytes, std::string& error) {
    std::unique_ptr<WinHelpFile> f(new WinHelpFile);
    f->bytes_ = std::move(bytes);
    try {
        f->Load();
    } catch (const WinHelpError& e) {
        error = e.what();
        return nullptr;
    }
    return f;
}

// Every minor up to LastMinor30 reads as 3.0; a minor that is not recognised is shown as its
// number.
std::string WinHelpFile::VersionName() const {
    if (minor_ <= LastMinor30) return "3.0";
    if (minor_ == Minor31) return "3.1";
    if (minor_ == Minor40) return "4.0";
    return "minor " + std::to_string(minor_);
}

// The order matters: ReadSystem sets minor_, blockSize_, lz77_ and positionSpan_, which the phrase
// loader and UnpackTopicBlocks rely on; blocks_ must exist before WalkTopics can map positions,
// and phrases_ must be loaded before WalkTopics reads titles through LinkData2.
void WinHelpFile::Load() {
    const ByteSpan file(bytes_.data(), bytes_.size());
    // Checked here as well as in Open, because FromBytes can be given bytes directly.
    if (file.Size() > MaxFileSize) throw WinHelpError("it is too large for a help file");
    files_ = std::make_unique<InternalFiles>(file);
    const auto system = files_->Find(FileName::System);
    if (!system) throw WinHelpError("it has no |SYSTEM part (not a help file or damaged)");
    ReadSystem(*system);
    ReadPhrases();
    ReadFonts();
    const auto topic = files_->Find(FileName::Topic);
    if (!topic) throw WinHelpError("it has no |TOPIC part (damaged file)");
    UnpackTopicBlocks(*topic);
    ReadContexts();
    WalkTopics();
    ReadKeywords(FileName::KeywordTree, FileName::KeywordData, keywords_);
    ReadKeywords(FileName::AKeywordTree, FileName::AKeywordData, aKeywords_);
}

void WinHelpFile::ReadSystem(ByteSpan system) {
    // A part too short for its header, or one with the wrong magic, is rejected before any field
    // is read.
    if (!system.Has(0, SystemField::Size) || system.U16(SystemField::Magic) != SystemMagic)
        throw WinHelpError("its |SYSTEM part is damaged (not a help file of a known version)");
    minor_ = system.U16(SystemField::Minor);
    // 3.0 files keep the title as text right after the header and always use small, unpacked
    // blocks.
    if (minor_ <= LastMinor30) {
        title_ = std::string(system.Text(SystemField::Size));
        blockSize_ = SmallTopicBlockSize;
        lz77_ = false;
    } else {
        // Walks the type/size/data records until a record header no longer fits; since each step
        // adds at least the header size, at always grows and the loop ends.
        for (size_t at = SystemField::Size; system.Has(at, SystemRecordField::Size);) {
            const uint16_t type = system.U16(at + SystemRecordField::Type);
            const size_t size = system.U16(at + SystemRecordField::DataSize);
            const size_t data = at + SystemRecordField::Size;
            // If there are several title records, the last one wins.
            if (type == SystemRecord::Title) title_ = std::string(system.Sub(data, size).Text(0));
            // A contents record shorter than 4 bytes is ignored, so contents_ stays unset and
            // ContentsTopic falls back to topic 0.
            if (type == SystemRecord::Contents && size >= 4) contents_ = system.U32(data);
            at = data + size;
        }
        const uint16_t flags = system.U16(SystemField::Flags);
        // Either flag turns on LZ77; only Lz77Small also selects the small block size.
        lz77_ = (flags & (SystemFlags::Lz77 | SystemFlags::Lz77Small)) != 0;
        blockSize_ = (flags & SystemFlags::Lz77Small) ? SmallTopicBlockSize : TopicBlockSize;
    }
    // 3.0 positions count the bytes of |TOPIC itself; later ones count PackedBlockSpan per block, packed
    // or not (UnpackTopicBlocks checks a plain file's second block for the older count).
    positionSpan_ = minor_ <= LastMinor30 ? blockSize_ : PackedBlockSpan;
}

// Old-style phrases take precedence over an index and image pair; with neither, phrases_ stays
// empty and LinkData2 copies stored bytes as they are.
void WinHelpFile::ReadPhrases() {
    if (auto old = files_->Find(FileName::Phrases)) {
        phrases_.LoadOld(*old, minor_ > LastMinor30);
    } else if (auto index = files_->Find(FileName::PhraseIndex)) {
        const auto image = files_->Find(FileName::PhraseImage);
        if (!image) throw WinHelpError("it has a phrase index without phrases (damaged file)");
        phrases_.LoadHall(*index, *image);
    }
}

// Without a font part, fonts_ stays empty and every Font command in the text gives font -1.
void WinHelpFile::ReadFonts() {
    const auto font = files_->Find(FileName::Font);
    if (!font) return;
    const size_t faces = font->U16(FontField::FacenameCount);
    const size_t count = font->U16(FontField::DescriptorCount);
    const size_t facenames = font->U16(FontField::FacenamesAt);
    const size_t at = font->U16(FontField::DescriptorsAt);
    // Only the descriptors of help compilers 3.x and 4.0; the larger ones of media viewers are not read
    // (their text shows in the default font).
    if (facenames >= FontField::MediaViewSize) return;
    // Face names fill the room between the two arrays in equal parts, NUL-terminated when shorter.
    const size_t faceSize = faces == 0 || at < facenames ? 0 : (at - facenames) / faces;
    constexpr size_t Step = FontDescriptorField::Size;
    // Stops at the declared count or at the first descriptor that does not fit in the part,
    // whichever comes first.
    for (size_t i = 0; i < count && font->Has(at + i * Step, Step); ++i) {
        const size_t d = at + i * Step;
        FontSpec f;
        f.Attributes = font->U8(d + FontDescriptorField::Attributes);
        f.HalfPoints = font->U8(d + FontDescriptorField::HalfPoints);
        f.Family = font->U8(d + FontDescriptorField::Family);
        const size_t face = font->U16(d + FontDescriptorField::Facename);
        // A face index out of range leaves Face empty.
        if (face < faces) {
            const ByteSpan name = font->Sub(facenames + face * faceSize, faceSize);
            const auto nul = name.FindNul(0);
            f.Face.assign(reinterpret_cast<const char*>(name.Data()), nul ? *nul : name.Size());
        }
        // The three colour bytes are packed first byte highest, e.g. 0x12, 0x34, 0x56 give
        // 0x123456.
        f.Colour = uint32_t(font->U8(d + FontDescriptorField::Foreground)) << 16 |
                   uint32_t(font->U8(d + FontDescriptorField::Foreground + 1)) << 8 |
                   font->U8(d + FontDescriptorField::Foreground + 2);
        fonts_.push_back(std::move(f));
    }
}

// Copies or unpacks each block's data, without its header, into one buffer (topicData_), recording
// where each block starts and how many bytes it gave.
void WinHelpFile::UnpackTopicBlocks(ByteSpan topic) {
    const size_t capacity = blockSize_ - TopicBlockField::Size;
    // The check applies only to unpacked files after 3.0 that have at least a second block header.
    if (!lz77_ && minor_ > LastMinor30 && topic.Has(blockSize_, TopicBlockField::Size)) {
        // A plain file whose second block starts its first link within one block's room of data counts
        // positions by that room, as files of some writers do.
        const uint32_t first = topic.U32(blockSize_ + TopicBlockField::FirstTopicLink);
        // The second block's first link must fall within the second capacity-sized stretch of
        // positions; only then do positions count by capacity instead of PackedBlockSpan.
        if (first != NoTopic && first >= TopicBlockField::Size + capacity &&
            first < TopicBlockField::Size + 2 * capacity)
            positionSpan_ = capacity;
    }
    // The last block may be shorter than blockSize_; Sub keeps whatever is there.
    for (size_t off = 0; off < topic.Size(); off += blockSize_) {
        const ByteSpan body = topic.Sub(off, blockSize_).Sub(TopicBlockField::Size);
        // Start is where this block's bytes begin in topicData_, which PosToIndex adds offsets to.
        Block b{topicData_.size(), 0};
        if (lz77_) {
            // A packed block appends whatever Lz77Unpack produces, with PackedBlockSpan as its
            // limit, and Size records what it returned.
            b.Size = Lz77Unpack(body, topicData_, PackedBlockSpan);
        } else {
            // An unpacked block contributes at most one block's room of data.
            b.Size = std::min(body.Size(), capacity);
            topicData_.insert(topicData_.end(), body.Data(), body.Data() + b.Size);
        }
        blocks_.push_back(b);
        // The limit is checked after each block, so the buffer exceeds it by at most one block
        // before loading stops.
        if (topicData_.size() > MaxTopicData)
            throw WinHelpError("its topic data is too large (damaged file)");
    }
}

// Maps a position in the topic data to an index in topicData_; e.g. pos = header size +
// 2*positionSpan_ + 10 gives blocks_[2].Start + 10.
std::optional<size_t> WinHelpFile::PosToIndex(uint32_t pos) const {
    // 3.0 positions count the block headers too, so that one within a header points at nothing.
    if (pos < TopicBlockField::Size) return std::nullopt;
    const size_t block = (pos - TopicBlockField::Size) / positionSpan_;
    const size_t offset = (pos - TopicBlockField::Size) % positionSpan_;
    // In 3.0 the span equals the whole block, so its last header-sized stretch of offsets falls on
    // the next block's header and points at nothing.
    if (minor_ <= LastMinor30 && offset >= blockSize_ - TopicBlockField::Size) return std::nullopt;
    // Offsets past what a block actually gave, as in a short last block or a packed block that
    // unpacked to less, also point at nothing.
    if (block >= blocks_.size() || offset >= blocks_[block].Size) return std::nullopt;
    return blocks_[block].Start + offset;
}

// The record's second data part lies after its first length1 bytes and runs to the record's end;
// WalkTopics keeps only records with blockSize >= length1, so the subtraction below cannot wrap.
std::string WinHelpFile::LinkData2(size_t record) const {
    const ByteSpan data(topicData_.data(), topicData_.size());
    const size_t at = records_[record].At;
    const uint32_t blockSize = data.U32(at + LinkField::BlockSize);
    // The declared unpacked length is capped at MaxLinkData2 before anything is reserved.
    const size_t unpacked = std::min<size_t>(data.U32(at + LinkField::DataLength2), MaxLinkData2);
    const uint32_t length1 = data.U32(at + LinkField::DataLength1);
    const ByteSpan stored = data.Sub(at + length1, blockSize - length1);
    std::string out;
    // A declared length larger than what is stored means phrase compression, which is expanded
    // only when phrases were loaded; otherwise the stored bytes are copied, clipped to the smaller
    // of the two lengths.
    if (unpacked > stored.Size() && !phrases_.Empty()) {
        out.reserve(unpacked);
        phrases_.Expand(stored, out, unpacked);
    } else {
        out.assign(reinterpret_cast<const char*>(stored.Data()), std::min(unpacked, stored.Size()));
    }
    return out;
}

// Follows the chain of links from the first block's first link, recording every record and
// starting a Topic at each topic header; Text later reads each topic's records from this list.
void WinHelpFile::WalkTopics() {
    const ByteSpan data(topicData_.data(), topicData_.size());
    uint32_t pos = TopicBlockField::Size; // the first block's first link
    size_t block = SIZE_MAX;
    uint32_t characters = 0;
    // The guard allows no more steps than there could be link headers in the data, so a chain that
    // loops back still ends.
    for (size_t guard = data.Size() / LinkField::Size + 1; guard > 0; --guard) {
        const auto at = PosToIndex(pos);
        if (!at || !data.Has(*at, LinkField::Size)) break;
        const uint32_t blockSize = data.U32(*at + LinkField::BlockSize);
        const uint32_t next = data.U32(*at + LinkField::Next);
        const uint32_t length1 = data.U32(*at + LinkField::DataLength1);
        const uint8_t type = data.U8(*at + LinkField::RecordType);
        // The last link ends the chain and carries nothing to show.
        if (next == 0 || next == NoTopic) break;
        // A record with too short a first part, a first part larger than the record, or a record
        // running past the data stops the walk.
        if (length1 < LinkField::Size || blockSize < length1 || !data.Has(*at, blockSize)) break;
        // Characters are counted per block, so the counter restarts whenever the chain enters a
        // new block.
        const size_t linkBlock = (pos - TopicBlockField::Size) / positionSpan_;
        if (linkBlock != block) {
            block = linkBlock;
            characters = 0;
        }
        records_.push_back({*at, pos, type});
        if (type == RecordType::TopicHeader) {
            Topic t;
            // Topic offsets in 3.0 are consecutive numbers; later ones combine the block with the
            // characters before the header in that block, e.g. block 2 after 150 characters gives
            // 2*TopicOffsetBlockStep + 150.
            t.Offset = minor_ <= LastMinor30 ? uint32_t(FirstTopicNumber30 + topics_.size())
                                             : uint32_t(block * TopicOffsetBlockStep + characters);
            const std::string data2 = LinkData2(records_.size() - 1);
            // The title is the second data part up to its first NUL.
            t.Title = data2.substr(0, data2.find('\0'));
            // FirstRecord points past the header, so Text never reads the header record itself.
            t.FirstRecord = records_.size();
            if (minor_ > LastMinor30 && length1 >= LinkField::Size + TopicHeaderField::Size) {
                const size_t header = *at + LinkField::Size;
                const uint32_t nonScroll = data.U32(header + TopicHeaderField::NonScroll);
                const uint32_t scroll = data.U32(header + TopicHeaderField::Scroll);
                // ScrollStart is set only when a non-scrolling region exists; Text marks records
                // before it as non-scrolling.
                if (nonScroll != NoTopic) t.ScrollStart = scroll;
            }
            topics_.push_back(std::move(t));
        } else if (type == RecordType::Text || type == RecordType::Table) {
            // Skips the first compressed field of a text or table record, then adds its second to
            // this block's character count.
            Cursor c(data.Sub(*at + LinkField::Size, length1 - LinkField::Size));
            c.CompressedULong();
            characters += c.CompressedUShort();
        }
        // Each record extends the current topic's range; records before the first header belong to
        // no topic.
        if (!topics_.empty()) topics_.back().EndRecord = records_.size();
        if (minor_ <= LastMinor30) {
            // 3.0 links are relative; a non-positive step or one that would pass 32 bits ends the
            // walk.
            if (int32_t(next) <= 0 || uint64_t(pos) + next > UINT32_MAX) break;
            pos += next;
        } else {
            if (next <= pos) break; // links run forward; anything else is damage
            pos = next;
        }
    }
}

// Reads the number-to-offset map in file order, then the context hashes sorted for lookup by hash.
void WinHelpFile::ReadContexts() {
    if (auto map = files_->Find(FileName::ContextMap)) {
        const size_t count = map->U16(ContextMapField::Count);
        for (size_t i = 0; i < count; ++i) {
            const size_t entry = ContextMapField::Entries + ContextMapField::EntrySize * i;
            // Reading stops at the first entry that does not fit, even if the count promised more.
            if (!map->Has(entry, ContextMapField::EntrySize)) break;
            contextMap_.push_back(
                {map->U32(entry + ContextMapField::Number), map->U32(entry + ContextMapField::Offset)});
        }
    }
    if (auto context = files_->Find(FileName::Context)) {
        // Each entry yields a hash and an offset; the callback returns how many bytes it used, and
        // 0 for an entry too short to hold both.
        ForEachLeafEntry(*context, "context", [&](ByteSpan e) -> size_t {
            if (!e.Has(0, ContextField::Size)) return 0;
            contexts_.emplace_back(int32_t(e.U32(ContextField::Hash)), e.U32(ContextField::Offset));
            return ContextField::Size;
        });
        // Sorting is stable, so among equal hashes the first in file order is the one
        // ContextOffsetByHash finds.
        std::stable_sort(contexts_.begin(), contexts_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
}

// Without the tree there are no keywords; without the data part each keyword still exists but has
// no offsets.
void WinHelpFile::ReadKeywords(const char* treeName, const char* dataName, std::vector<Keyword>& out) {
    const auto tree = files_->Find(treeName);
    if (!tree) return;
    const ByteSpan data = files_->Find(dataName).value_or(ByteSpan());
    ForEachLeafEntry(*tree, "keyword", [&](ByteSpan e) -> size_t {
        const size_t textSize = TextSize(e);
        // An entry without text, or too short for the count and offset after the text, is not
        // taken.
        if (textSize == 0 || !e.Has(textSize, KeywordField::Size)) return 0;
        Keyword k{std::string(e.Text(0)), {}};
        const size_t count = e.U16(textSize + KeywordField::Count);
        const size_t at = e.U32(textSize + KeywordField::DataAt);
        // Offsets are 4 bytes each, read until the count is reached or the data part ends.
        for (size_t i = 0; i < count && data.Has(at + 4 * i, 4); ++i)
            k.Offsets.push_back(data.U32(at + 4 * i));
        out.push_back(std::move(k));
        return textSize + KeywordField::Size;
    });
}

// Matches whole keywords with std::tolower on each byte and returns sorted topic indices without
// duplicates; offsets before the first topic are dropped.
std::vector<int> WinHelpFile::KeywordTopics(const std::vector<std::string>& names, bool aKeywords) const {
    auto same = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) ==
                          std::tolower(static_cast<unsigned char>(y));
               });
    };
    std::vector<int> out;
    for (const Keyword& k : aKeywords ? aKeywords_ : keywords_)
        if (std::any_of(names.begin(), names.end(), [&](const std::string& n) { return same(n, k.Text); }))
            for (uint32_t offset : k.Offsets)
                if (const int topic = TopicAt(offset); topic >= 0) out.push_back(topic);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Gives -1 only when there are no topics; with no contents record, or one that resolves before the
// first topic, it falls back to topic 0.
int WinHelpFile::ContentsTopic() const {
    if (topics_.empty()) return -1;
    const int topic = contents_ ? TopicAt(*contents_) : -1;
    return topic >= 0 ? topic : 0;
}

// Finds the last topic whose Offset is no greater than offset, which needs topics_ in ascending
// Offset order; e.g. offsets 0, 100 and 250 give 1 for 120 and 2 for 250.
int WinHelpFile::TopicAt(uint32_t offset) const {
    auto it = std::upper_bound(topics_.begin(), topics_.end(), offset,
                               [](uint32_t o, const Topic& t) { return o < t.Offset; });
    // An offset below the first topic's belongs to no topic.
    if (it == topics_.begin()) return -1;
    return int(it - topics_.begin()) - 1;
}

// A linear scan in map order, so with duplicate numbers the first entry wins; an entry whose
// offset is NoTopic gives -1.
int WinHelpFile::TopicForNumber(uint32_t number) const {
    for (const ContextMapEntry& e : contextMap_)
        if (e.Number == number) return e.Offset == NoTopic ? -1 : TopicAt(e.Offset);
    return -1;
}

std::optional<uint32_t> WinHelpFile::ContextOffsetByHash(int32_t hash) const {
    // The binary search relies on contexts_ being sorted by hash, as ReadContexts leaves it.
    auto it = std::lower_bound(contexts_.begin(), contexts_.end(), hash,
                               [](const auto& e, int32_t h) { return e.first < h; });
    if (it == contexts_.end() || it->first != hash) return std::nullopt;
    return it->second;
}

std::optional<uint32_t> WinHelpFile::ContextOffset(std::string_view name) const {
    return ContextOffsetByHash(ContextHash(name));
}

// Builds the topic's paragraphs from its display, text and table records, with one MaxTopicText
// budget shared by all of them; an index out of range gives an empty text.
TopicText WinHelpFile::Text(size_t topic) const {
    TopicText text;
    if (topic >= topics_.size()) return text;
    const Topic& t = topics_[topic];
    text.Title = t.Title;
    size_t budget = MaxTopicText;
    for (size_t r = t.FirstRecord; r < t.EndRecord && budget > 0; ++r) {
        const uint8_t type = records_[r].Type;
        if (type == RecordType::Display30 || type == RecordType::Text || type == RecordType::Table)
            AppendRecordText(r, t.ScrollStart && records_[r].Pos < *t.ScrollStart, text, budget);
    }
    return text;
}

// Collects the numbers of picture files named with either prefix, sorted and without duplicates,
// since both prefixes can name the same number.
std::vector<int> WinHelpFile::PictureNumbers() const {
    std::vector<int> out;
    for (const std::string& name : files_->Names()) {
        std::string_view digits = name;
        if (digits.starts_with(PictureFilePrefix))
            digits.remove_prefix(std::string_view(PictureFilePrefix).size());
        else if (digits.starts_with(PictureFilePrefix30))
            digits.remove_prefix(std::string_view(PictureFilePrefix30).size());
        else
            continue;
        // At most five digits, so stoi always fits in an int.
        if (digits.empty() || digits.size() > 5 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        out.push_back(std::stoi(std::string(digits)));
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::optional<ByteSpan> WinHelpFile::PictureBytes(const PicturePlace& place) const {
    // A numbered picture is looked up under the newer prefix first, then the 3.0 one.
    if (place.Number >= 0) {
        const std::string number = std::to_string(place.Number);
        if (auto f = files_->Find(PictureFilePrefix + number)) return f;
        return files_->Find(PictureFilePrefix30 + number);
    }
    const ByteSpan data(topicData_.data(), topicData_.size());
    // An embedded picture is a range of topic data recorded by AppendRecordText, given only when
    // it lies wholly inside that data.
    if (!data.Has(place.EmbeddedAt, place.EmbeddedSize)) return std::nullopt;
    return data.Sub(place.EmbeddedAt, place.EmbeddedSize);
}

namespace {
// The settings at the start of each paragraph (after its table cell fields).
ParagraphFormat ReadParagraphFormat(Cursor& c) {
    ParagraphFormat f;
    c.Skip(4); // two unknown bytes and an id
    const uint16_t bits = c.U16();
    // An unknown field is read and discarded only to keep the cursor in step.
    if (bits & ParagraphBits::Unknown) c.CompressedLong();
    int* const lengths[] = {&f.SpaceAbove, &f.SpaceBelow,  &f.LineSpacing,
                            &f.LeftIndent, &f.RightIndent, &f.FirstLineIndent};
    // One bit per length in the order of lengths: the first spacing bit sets SpaceAbove, the next
    // SpaceBelow, and so on up to FirstLineIndent.
    for (uint16_t mask = ParagraphBits::FirstSpacing, i = 0; mask <= ParagraphBits::LastSpacing;
         mask <<= 1, ++i)
        if (bits & mask) *lengths[i] = c.CompressedShort();
    if (bits & ParagraphBits::Border) {
        f.Border = c.U8();
        f.BorderWidth = int16_t(c.U16());
    }
    if (bits & ParagraphBits::TabStops) {
        const int stops = c.CompressedShort();
        for (int i = 0; i < stops && c.Ok(); ++i) {
            const uint16_t stop = c.CompressedUShort();
            const uint16_t type = (stop & TabStopHasType) ? c.CompressedUShort() : TabType::Left;
            // All tab stops are read to keep the cursor in step, but at most 256 are kept.
            if (f.Tabs.size() < 256) f.Tabs.push_back({stop & TabStopPosition, type});
        }
    }
    if (bits & ParagraphBits::RightAligned) f.Align = ParagraphFormat::Right;
    // If both alignment bits are set, centred wins.
    if (bits & ParagraphBits::Centered) f.Align = ParagraphFormat::Centre;
    return f;
}

// An embedded window or button: three words, then "!label,macro" for a button, "*flags,flags,file" for
// a media clip, or "dll,class,data" for a window of a program.
ButtonPlace ReadButton(ByteSpan element, PicturePlace::Placement align) {
    ButtonPlace b;
    b.Align = align;
    // The label and macro text start after the three leading words.
    const std::string text(element.Text(ButtonTextAt));
    auto trim = [](std::string s) {
        const size_t first = s.find_first_not_of(' ');
        const size_t last = s.find_last_not_of(' ');
        return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
    };
    const size_t comma = text.find(',');
    // For a button, the label runs to the first comma and the macro is everything after it, each
    // trimmed of blanks; e.g. "! Next ,Back()" gives "Next" and "Back()".
    if (text.starts_with('!')) {
        b.Label = trim(text.substr(1, comma == std::string::npos ? std::string::npos : comma - 1));
        if (comma != std::string::npos) b.Macro = trim(text.substr(comma + 1));
    } else {
        // For other kinds the label is the last comma-separated field, e.g. "dll,class,data" gives
        // "data".
        const size_t last = text.rfind(',');
        b.Label = trim(last == std::string::npos ? text : text.substr(last + 1));
    }
    // An empty label becomes "?", so a button always has something to show.
    if (b.Label.empty()) b.Label = "?";
    std::string_view name = b.Label;
    if (name.starts_with('|')) name.remove_prefix(1);
    // A label of bm followed by one to five digits, in either case and optionally after '|', names
    // a picture; e.g. "|BM12" gives picture 12.
    if (name.size() > 2 && name.size() <= 7 && (name[0] == 'b' || name[0] == 'B') &&
        (name[1] == 'm' || name[1] == 'M') &&
        std::all_of(name.begin() + 2, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
        b.Picture = std::stoi(std::string(name.substr(2)));
    return b;
}

TableFormat ReadTableFormat(Cursor& c) {
    TableFormat t;
    const uint8_t columns = c.U8();
    const uint8_t type = c.U8();
    // Only the two fixed-width types give absolute column widths.
    t.Relative = type != FixedWidthTable && type != FixedWidthTable + 2;
    if (HasMinTableWidth(type)) t.MinWidth = int16_t(c.U16());
    // Column pairs are read until the count is reached or the cursor fails.
    for (int i = 0; i < columns && c.Ok(); ++i) {
        const int gap = int16_t(c.U16());
        const int width = int16_t(c.U16());
        t.Columns.push_back({gap, width});
    }
    return t;
}
} // namespace

// Walks the record's commands over its first data part while taking the NUL-separated strings of
// its second part in order, one before each command, and appends paragraphs and runs to text.
void WinHelpFile::AppendRecordText(size_t record, bool nonScroll, TopicText& text, size_t& budget) const {
    const ByteSpan data(topicData_.data(), topicData_.size());
    const Record& rec = records_[record];
    const uint32_t length1 = data.U32(rec.At + LinkField::DataLength1);
    const size_t data1 = rec.At + LinkField::Size;
    Cursor c(data.Sub(data1, length1 - LinkField::Size));
    const std::string strings = LinkData2(record);
    size_t next = 0;
    // Once the strings are used up, each later call gives an empty string.
    auto nextString = [&]() -> std::string_view {
        if (next >= strings.size()) return {};
        size_t end = strings.find('\0', next);
        if (end == std::string::npos) end = strings.size();
        std::string_view s = std::string_view(strings).substr(next, end - next);
        next = end + 1;
        return s;
    };

    // Skips the leading fields; Display30 records have one fewer.
    c.CompressedULong();
    if (rec.Type != RecordType::Display30) c.CompressedUShort();
    const bool table = rec.Type == RecordType::Table;
    int tableIndex = -1;
    // A table's format is read once per record, and each of its paragraphs stores that format's
    // index.
    if (table) {
        tableIndex = int(text.Tables.size());
        text.Tables.push_back(ReadTableFormat(c));
    }
    TextRun format;
    // Loops over the cells of a table; any other record takes one pass.
    while (c.Ok()) {
        int column = -1;
        if (table) {
            const uint16_t cell = c.U16();
            // NoMoreCells ends the table.
            if (cell == NoMoreCells) break;
            column = int16_t(cell);
            c.Skip(3);
        }
        const ParagraphFormat paragraphFormat = ReadParagraphFormat(c);
        auto newParagraph = [&](bool cellStart) {
            return Paragraph{{}, column, cellStart, paragraphFormat, tableIndex, nonScroll};
        };
        // Only the first paragraph of a cell has CellStart set, which is what PlainText turns into
        // a tab.
        Paragraph para = newParagraph(true);
        bool endOfCommands = false;
        while (c.Ok() && !endOfCommands) {
            AddText(para, nextString(), format, budget);
            const uint8_t command = c.U8();
            if (!c.Ok()) break;
            switch (command) {
            case Command::End:
                endOfCommands = true;
                break;
            case Command::Vfld:
                c.Skip(4);
                break;
            case Command::Dtype:
                c.Skip(2);
                break;
            // A font index out of range gives font -1, neither bold nor italic.
            case Command::Font: {
                const uint16_t font = c.U16();
                const bool known = font < fonts_.size();
                format.Font = known ? int(font) : -1;
                format.Bold = known && fonts_[font].Bold();
                format.Italic = known && fonts_[font].Italic();
                break;
            }
            case Command::LineBreak:
                AddText(para, "\n", format, budget);
                break;
            case Command::ParagraphEnd:
                // Each paragraph counts against the budget, so that empty ones cannot pile up either.
                if (budget == 0) {
                    c.Skip(SIZE_MAX);
                    break;
                }
                --budget;
                text.Paragraphs.push_back(std::move(para));
                para = newParagraph(false);
                break;
            case Command::Tab:
                AddText(para, "\t", format, budget);
                break;
            case Command::PictureInline:
            case Command::PictureLeft:
            case Command::PictureRight: {
                // Its kind, the size of what follows the size (and, for a picture with hotspots, their
                // count), then that many bytes: whatever the kind, the text goes on after them.
                const uint8_t kind = c.U8();
                const int32_t size = c.CompressedLong();
                if (kind == PictureWithHotspots) c.CompressedUShort();
                const size_t at = c.Pos();
                // A negative size skips everything, so the cursor fails and nothing is added.
                if (size < 0) c.Skip(SIZE_MAX);
                c.Skip(size_t(size));
                // A picture that runs past the record, or one met with no budget left, is skipped.
                if (!c.Ok() || budget == 0) break;
                const ByteSpan picture = data.Sub(data1 + at, size);
                const PicturePlace::Placement align = command == Command::PictureLeft ? PicturePlace::Left
                                                      : command == Command::PictureRight
                                                          ? PicturePlace::Right
                                                          : PicturePlace::Inline;
                // An embedded window becomes a button run.
                if (kind == EmbeddedWindow) {
                    --budget;
                    TextRun run = format;
                    run.Text.clear();
                    run.Button = ReadButton(picture, align);
                    para.Runs.push_back(std::move(run));
                    break;
                }
                // Any other kind is only skipped past.
                if (kind != PictureKind && kind != PictureWithHotspots) break;
                --budget;
                PicturePlace place;
                place.Align = align;
                // A zero flag means a numbered picture file; otherwise the picture bytes are
                // embedded here.
                if (picture.U16(PictureCommandField::Embedded) == 0) {
                    place.Number = picture.U16(PictureCommandField::Number);
                } else {
                    // The container follows the flag, in some files after a further word.
                    size_t skip = PictureCommandField::Picture;
                    const uint16_t magic = picture.U16(skip);
                    // Without a known container magic, the container is taken to start two bytes
                    // further on.
                    if (magic != ShgMagic && magic != MrbMagic) skip += 2;
                    place.EmbeddedAt = data1 + at + skip;
                    // A picture smaller than its preamble gives an empty range.
                    place.EmbeddedSize = size_t(size) > skip ? size_t(size) - skip : 0;
                }
                TextRun run = format;
                run.Text.clear();
                run.Picture = place;
                para.Runs.push_back(std::move(run));
                break;
            }
            // Ends any link or macro but keeps the font.
            case Command::EndOfLink:
                format.Link.reset();
                format.Popup = false;
                format.External.clear();
                format.Macro.clear();
                break;
            case Command::NonBreakingSpace:
                AddText(para, " ", format, budget);
                break;
            case Command::NonBreakingHyphen:
                break;
            case Command::Macro:
            case Command::MacroWithoutFont: {
                // A macro hotspot: the viewer decides whether its macro may run.
                const uint16_t length = c.U16();
                // The macro text is the length minus 3 bytes, clipped at the first NUL; a length
                // of 3 or less gives an empty macro.
                const size_t macroSize = length > 3 ? length - 3u : 0u;
                const ByteSpan macro = data.Sub(data1 + c.Pos(), macroSize);
                c.Skip(macroSize);
                format.Link.reset();
                format.Popup = false;
                format.External.clear();
                const auto nul = macro.FindNul(0);
                format.Macro.assign(reinterpret_cast<const char*>(macro.Data()), nul ? *nul : macro.Size());
                break;
            }
            case Command::PopupToOffset:
            case Command::JumpToOffset: {
                const uint32_t offset = c.U32();
                // The offset is taken as a link only in files after 3.0; Popup is set either way.
                if (minor_ > LastMinor30) format.Link = offset;
                format.Popup = command == Command::PopupToOffset;
                break;
            }
            case Command::Popup:
            case Command::Jump:
            case Command::PopupWithoutFont:
            case Command::JumpWithoutFont:
                // A hash with no matching context gives no link, while Popup is still set.
                format.Link = ContextOffsetByHash(int32_t(c.U32()));
                format.Popup = command == Command::Popup || command == Command::PopupWithoutFont;
                break;
            case Command::ExternalPopup:
            case Command::ExternalPopupWithoutFont:
            case Command::ExternalJump:
            case Command::ExternalJumpWithoutFont: {
                // Into a secondary window of this file (followed here in the one window) or into another
                // file (shown as such, never followed).
                const size_t size = c.U16();
                const ByteSpan jump = data.Sub(data1 + c.Pos(), size);
                c.Skip(size);
                // The first byte gives the kind; for a file, the context comes from bytes 1 to 4
                // and the file name starts at byte 5.
                const uint8_t type = jump.U8(0);
                format.Popup =
                    command == Command::ExternalPopup || command == Command::ExternalPopupWithoutFont;
                format.Link.reset();
                format.External.clear();
                if (type == ExternalJumpType::File || type == ExternalJumpType::FileWindow) {
                    format.External = std::string(jump.Text(5));
                    format.ExternalContext = jump.U32(1);
                    // An empty file name becomes "?", so the run still shows as external.
                    if (format.External.empty()) format.External = "?";
                } else if (minor_ > LastMinor30) {
                    format.Link = jump.U32(1);
                }
                break;
            }
            // Nothing after an unknown command can be read in step, so the record ends here.
            default:
                // An unknown command: the rest of the record cannot be parsed.
                endOfCommands = true;
                c.Skip(SIZE_MAX);
                break;
            }
        }
        // A paragraph left without a ParagraphEnd is kept only if it has runs.
        if (!para.Runs.empty()) text.Paragraphs.push_back(std::move(para));
        // Records that are not tables end after a single pass.
        if (!table) break;
    }
}

} // namespace chip::winhelp

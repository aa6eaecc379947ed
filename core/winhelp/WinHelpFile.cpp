#include "core/winhelp/WinHelpFile.h"

#include "core/winhelp/Lz77.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace chip::winhelp {

namespace {
constexpr size_t LinkHeaderSize = 21;
constexpr size_t BlockHeaderSize = 12;
constexpr uint16_t SystemMagic = 0x036C;
// LinkData2 of one record larger than this is taken as damage.
constexpr size_t MaxRecordText = 1u << 20;

// Reads LinkData1 fields in order, including the compressed integers of paragraph settings; reading
// past the end clears Ok and gives 0.
class Cursor {
public:
    explicit Cursor(ByteSpan b) : b_(b) {}
    bool Ok() const { return ok_; }
    bool AtEnd() const { return p_ >= b_.Size(); }
    void Skip(size_t n) { Take(n); }
    uint8_t U8() { return Take(1) ? b_.U8(p_ - 1) : 0; }
    uint16_t U16() { return Take(2) ? b_.U16(p_ - 2) : 0; }
    uint32_t U32() { return Take(4) ? b_.U32(p_ - 4) : 0; }
    uint32_t CompressedULong() {
        const uint16_t w = U16();
        return (w & 1) ? (w >> 1) + 32768u * U16() : w >> 1u;
    }
    uint16_t CompressedUShort() {
        const uint8_t c = U8();
        return (c & 1) ? uint16_t((c >> 1) + 128u * U8()) : uint16_t(c >> 1);
    }
    int CompressedShort() {
        const uint8_t c = U8();
        return (c & 1) ? (c >> 1) + 128 * U8() - 16384 : (c >> 1) - 64;
    }

private:
    bool Take(size_t n) {
        if (!ok_ || !b_.Has(p_, n)) {
            ok_ = false;
            return false;
        }
        p_ += n;
        return true;
    }
    ByteSpan b_;
    size_t p_ = 0;
    bool ok_ = true;
};

// Appends text to the paragraph, within what is left of the topic's budget.
void AddText(Paragraph& para, std::string_view text, bool bold, bool italic, std::optional<uint32_t> link,
             size_t& budget) {
    text = text.substr(0, budget);
    budget -= text.size();
    if (text.empty()) return;
    if (!para.Runs.empty()) {
        TextRun& last = para.Runs.back();
        if (last.Bold == bold && last.Italic == italic && last.Link == link) {
            last.Text.append(text);
            return;
        }
    }
    para.Runs.push_back({std::string(text), bold, italic, link});
}

// The hash of a context name: the help compiler's own table, one value per byte.
int8_t HashValue(uint8_t c) {
    if (c == 0) return 0;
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
    if (c < 0x30) return int8_t(c + 0xD0);
    if (c >= 0x60 && c < 0x80) return int8_t(c - 0x50);
    return int8_t(c - 0x30);
}
} // namespace

std::string TopicText::PlainText() const {
    std::string out;
    for (size_t i = 0; i < Paragraphs.size(); ++i) {
        const Paragraph& p = Paragraphs[i];
        if (i > 0) out += p.Column > 0 && p.CellStart ? '\t' : '\n';
        for (const TextRun& r : p.Runs)
            out += r.Text;
    }
    return out;
}

int32_t WinHelpFile::ContextHash(std::string_view name) {
    if (name.empty()) return 1;
    uint32_t hash = 0;
    for (unsigned char c : name)
        hash = hash * 43u + uint32_t(int32_t(HashValue(c)));
    return int32_t(hash);
}

std::unique_ptr<WinHelpFile> WinHelpFile::Open(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = std::string("cannot open it: ") + std::strerror(errno);
        return nullptr;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) {
        error = "cannot read it";
        return nullptr;
    }
    if (size_t(size) > MaxFileSize) {
        error = "it is too large for a help file (" + std::to_string(size) + " bytes)";
        return nullptr;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        error = "cannot read it";
        return nullptr;
    }
    return FromBytes(std::move(bytes), error);
}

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

std::string WinHelpFile::VersionName() const {
    if (minor_ <= 16) return "3.0";
    if (minor_ == 21) return "3.1";
    if (minor_ == 33) return "4.0";
    return "minor " + std::to_string(minor_);
}

void WinHelpFile::Load() {
    const ByteSpan file(bytes_.data(), bytes_.size());
    if (file.Size() > MaxFileSize) throw WinHelpError("it is too large for a help file");
    files_ = std::make_unique<InternalFiles>(file);
    const auto system = files_->Find("|SYSTEM");
    if (!system) throw WinHelpError("it has no |SYSTEM part (not a help file or damaged)");
    ReadSystem(*system);
    ReadPhrases();
    ReadFonts();
    const auto topic = files_->Find("|TOPIC");
    if (!topic) throw WinHelpError("it has no |TOPIC part (damaged file)");
    UnpackTopicBlocks(*topic);
    ReadContexts();
    WalkTopics();
    ReadKeywords();
}

void WinHelpFile::ReadSystem(ByteSpan system) {
    if (!system.Has(0, 12) || system.U16(0) != SystemMagic)
        throw WinHelpError("its |SYSTEM part is damaged (not a help file of a known version)");
    minor_ = system.U16(2);
    flags_ = system.U16(10);
    if (minor_ <= 16) {
        title_ = std::string(system.Text(12));
        blockSize_ = 2048;
        lz77_ = false;
    } else {
        for (size_t at = 12; system.Has(at, 4);) {
            const uint16_t type = system.U16(at);
            const size_t size = system.U16(at + 2);
            if (type == 1) title_ = std::string(system.Sub(at + 4, size).Text(0));
            at += 4 + size;
        }
        lz77_ = (flags_ & 0x0C) != 0;
        blockSize_ = (flags_ & 0x08) ? 2048 : 4096;
    }
    unpackedBlockSize_ = lz77_ ? 0x4000 : blockSize_ - BlockHeaderSize;
}

void WinHelpFile::ReadPhrases() {
    if (auto old = files_->Find("|Phrases")) {
        phrases_.LoadOld(*old, minor_ > 16);
    } else if (auto index = files_->Find("|PhrIndex")) {
        const auto image = files_->Find("|PhrImage");
        if (!image) throw WinHelpError("it has a phrase index without phrases (damaged file)");
        phrases_.LoadHall(*index, *image);
    }
}

void WinHelpFile::ReadFonts() {
    const auto font = files_->Find("|FONT");
    if (!font) return;
    const size_t count = font->U16(2);
    const size_t facenames = font->U16(4);
    const size_t at = font->U16(6);
    // Only the descriptors of help compilers 3.x and 4.0; the larger ones of media viewers carry no
    // bold/italic here (their text shows plain).
    if (facenames >= 12) return;
    constexpr size_t DescriptorSize = 11;
    for (size_t i = 0; i < count && font->Has(at + i * DescriptorSize, DescriptorSize); ++i) {
        const uint8_t attributes = font->U8(at + i * DescriptorSize);
        fonts_.push_back({(attributes & 1) != 0, (attributes & 2) != 0});
    }
}

void WinHelpFile::UnpackTopicBlocks(ByteSpan topic) {
    const size_t capacity = blockSize_ - BlockHeaderSize;
    for (size_t off = 0; off < topic.Size(); off += blockSize_) {
        const ByteSpan body = topic.Sub(off, blockSize_).Sub(BlockHeaderSize);
        Block b{topicData_.size(), 0};
        if (lz77_) {
            b.Size = Lz77Unpack(body, topicData_, unpackedBlockSize_);
        } else {
            b.Size = std::min(body.Size(), capacity);
            topicData_.insert(topicData_.end(), body.Data(), body.Data() + b.Size);
        }
        blocks_.push_back(b);
        if (topicData_.size() > MaxTopicData)
            throw WinHelpError("its topic data is too large (damaged file)");
    }
}

std::optional<size_t> WinHelpFile::PosToIndex(uint32_t pos) const {
    size_t block, offset;
    if (minor_ <= 16) {
        block = pos / blockSize_;
        offset = pos % blockSize_;
        if (offset < BlockHeaderSize) return std::nullopt;
        offset -= BlockHeaderSize;
    } else {
        if (pos < BlockHeaderSize) return std::nullopt;
        block = (pos - BlockHeaderSize) / unpackedBlockSize_;
        offset = (pos - BlockHeaderSize) % unpackedBlockSize_;
    }
    if (block >= blocks_.size() || offset >= blocks_[block].Size) return std::nullopt;
    return blocks_[block].Start + offset;
}

std::string WinHelpFile::LinkData2(size_t record) const {
    const ByteSpan data(topicData_.data(), topicData_.size());
    const size_t at = records_[record].At;
    const uint32_t blockSize = data.U32(at);
    const size_t unpacked = std::min<size_t>(data.U32(at + 4), MaxRecordText);
    const uint32_t length1 = data.U32(at + 16);
    const ByteSpan stored = data.Sub(at + length1, blockSize - length1);
    std::string out;
    if (unpacked > stored.Size() && !phrases_.Empty()) {
        out.reserve(unpacked);
        phrases_.Expand(stored, out, unpacked);
    } else {
        out.assign(reinterpret_cast<const char*>(stored.Data()), std::min(unpacked, stored.Size()));
    }
    return out;
}

void WinHelpFile::WalkTopics() {
    const ByteSpan data(topicData_.data(), topicData_.size());
    uint32_t pos = BlockHeaderSize;
    size_t block = SIZE_MAX;
    uint32_t characters = 0;
    for (size_t guard = data.Size() / LinkHeaderSize + 1; guard > 0; --guard) {
        const auto at = PosToIndex(pos);
        if (!at || !data.Has(*at, LinkHeaderSize)) break;
        const uint32_t blockSize = data.U32(*at);
        const uint32_t next = data.U32(*at + 12);
        const uint32_t length1 = data.U32(*at + 16);
        const uint8_t type = data.U8(*at + 20);
        // The last link ends the chain and carries nothing to show.
        if (next == 0 || next == NoTopic) break;
        if (length1 < LinkHeaderSize || blockSize < length1 || !data.Has(*at, blockSize)) break;
        const size_t linkBlock =
            minor_ <= 16 ? pos / blockSize_ : (pos - BlockHeaderSize) / unpackedBlockSize_;
        if (linkBlock != block) {
            block = linkBlock;
            characters = 0;
        }
        records_.push_back({*at, pos, type});
        if (type == 2) {
            Topic t;
            t.Offset = minor_ <= 16 ? uint32_t(topics_.size()) : uint32_t(block * 0x8000 + characters);
            const std::string data2 = LinkData2(records_.size() - 1);
            t.Title = data2.substr(0, data2.find('\0'));
            t.FirstRecord = records_.size();
            topics_.push_back(std::move(t));
        } else if (type == 0x20 || type == 0x23) {
            Cursor c(data.Sub(*at + LinkHeaderSize, length1 - LinkHeaderSize));
            c.CompressedULong();
            characters += c.CompressedUShort();
        }
        if (!topics_.empty()) topics_.back().EndRecord = records_.size();
        if (minor_ <= 16) {
            if (int32_t(next) <= 0 || uint64_t(pos) + next > UINT32_MAX) break;
            pos += next;
        } else {
            if (next <= pos) break; // links run forward; anything else is damage
            pos = next;
        }
    }
}

void WinHelpFile::ReadContexts() {
    if (auto map = files_->Find("|CTXOMAP")) {
        const size_t count = map->U16(0);
        for (size_t i = 0; i < count && map->Has(2 + 8 * i, 8); ++i)
            contextMap_.push_back({map->U32(2 + 8 * i), map->U32(6 + 8 * i)});
    }
    if (auto context = files_->Find("|CONTEXT")) {
        ForEachLeafEntry(*context, "context", [&](ByteSpan e) -> size_t {
            if (!e.Has(0, 8)) return 0;
            contexts_.emplace_back(int32_t(e.U32(0)), e.U32(4));
            return 8;
        });
        std::stable_sort(contexts_.begin(), contexts_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
}

void WinHelpFile::ReadKeywords() {
    const auto tree = files_->Find("|KWBTREE");
    if (!tree) return;
    const ByteSpan data = files_->Find("|KWDATA").value_or(ByteSpan());
    ForEachLeafEntry(*tree, "keyword", [&](ByteSpan e) -> size_t {
        const size_t textSize = TextSize(e);
        if (textSize == 0 || !e.Has(textSize, 6)) return 0;
        Keyword k{std::string(e.Text(0)), {}};
        const size_t count = e.U16(textSize);
        const size_t at = e.U32(textSize + 2);
        for (size_t i = 0; i < count && data.Has(at + 4 * i, 4); ++i)
            k.Offsets.push_back(data.U32(at + 4 * i));
        keywords_.push_back(std::move(k));
        return textSize + 6;
    });
}

int WinHelpFile::TopicAt(uint32_t offset) const {
    auto it = std::upper_bound(topics_.begin(), topics_.end(), offset,
                               [](uint32_t o, const Topic& t) { return o < t.Offset; });
    if (it == topics_.begin()) return -1;
    return int(it - topics_.begin()) - 1;
}

int WinHelpFile::TopicForNumber(uint32_t number) const {
    for (const ContextMapEntry& e : contextMap_)
        if (e.Number == number) return e.Offset == NoTopic ? -1 : TopicAt(e.Offset);
    return -1;
}

std::optional<uint32_t> WinHelpFile::ContextOffsetByHash(int32_t hash) const {
    auto it = std::lower_bound(contexts_.begin(), contexts_.end(), hash,
                               [](const auto& e, int32_t h) { return e.first < h; });
    if (it == contexts_.end() || it->first != hash) return std::nullopt;
    return it->second;
}

std::optional<uint32_t> WinHelpFile::ContextOffset(std::string_view name) const {
    return ContextOffsetByHash(ContextHash(name));
}

TopicText WinHelpFile::Text(size_t topic) const {
    TopicText text;
    if (topic >= topics_.size()) return text;
    const Topic& t = topics_[topic];
    text.Title = t.Title;
    size_t budget = MaxTopicText;
    for (size_t r = t.FirstRecord; r < t.EndRecord && budget > 0; ++r) {
        const uint8_t type = records_[r].Type;
        if (type == 1 || type == 0x20 || type == 0x23) AppendRecordText(r, text, budget);
    }
    return text;
}

void WinHelpFile::AppendRecordText(size_t record, TopicText& text, size_t& budget) const {
    const ByteSpan data(topicData_.data(), topicData_.size());
    const Record& rec = records_[record];
    const uint32_t length1 = data.U32(rec.At + 16);
    Cursor c(data.Sub(rec.At + LinkHeaderSize, length1 - LinkHeaderSize));
    const std::string strings = LinkData2(record);
    size_t next = 0;
    auto nextString = [&]() -> std::string_view {
        if (next >= strings.size()) return {};
        size_t end = strings.find('\0', next);
        if (end == std::string::npos) end = strings.size();
        std::string_view s = std::string_view(strings).substr(next, end - next);
        next = end + 1;
        return s;
    };

    c.CompressedULong();
    if (rec.Type != 1) c.CompressedUShort();
    const bool table = rec.Type == 0x23;
    if (table) {
        const uint8_t columns = c.U8();
        const uint8_t tableType = c.U8();
        if (tableType == 0 || tableType == 2) c.Skip(2);
        c.Skip(4 * size_t(columns));
    }
    bool bold = false, italic = false;
    std::optional<uint32_t> link;
    while (c.Ok()) {
        int column = -1;
        if (table) {
            column = int16_t(c.U16());
            if (column == -1) break;
            c.Skip(3);
        }
        c.Skip(4);
        const uint16_t bits = c.U16();
        if (bits & 0x0001) c.CompressedULong();
        for (uint16_t mask = 0x0002; mask <= 0x0040; mask <<= 1)
            if (bits & mask) c.CompressedShort();
        if (bits & 0x0100) c.Skip(3);
        if (bits & 0x0200) {
            const int stops = c.CompressedShort();
            for (int i = 0; i < stops && c.Ok(); ++i)
                if (c.CompressedUShort() & 0x4000) c.CompressedUShort();
        }
        Paragraph para{{}, column, true};
        bool endOfCommands = false;
        while (c.Ok() && !endOfCommands) {
            AddText(para, nextString(), bold, italic, link, budget);
            const uint8_t command = c.U8();
            if (!c.Ok()) break;
            switch (command) {
            case 0xFF:
                endOfCommands = true;
                break;
            case 0x20:
                c.Skip(4);
                break;
            case 0x21:
                c.Skip(2);
                break;
            case 0x80: {
                const uint16_t font = c.U16();
                bold = font < fonts_.size() && fonts_[font].Bold;
                italic = font < fonts_.size() && fonts_[font].Italic;
                break;
            }
            case 0x81:
                AddText(para, "\n", bold, italic, link, budget);
                break;
            case 0x82:
                // Each paragraph counts against the budget, so that empty ones cannot pile up either.
                if (budget == 0) {
                    c.Skip(SIZE_MAX);
                    break;
                }
                --budget;
                text.Paragraphs.push_back(std::move(para));
                para = Paragraph{{}, column, false};
                break;
            case 0x83:
                AddText(para, "\t", bold, italic, link, budget);
                break;
            case 0x86:
            case 0x87:
            case 0x88: {
                const uint8_t kind = c.U8();
                const uint32_t size = c.CompressedULong();
                if (kind == 0x22) c.CompressedUShort();
                c.Skip(size);
                break;
            }
            case 0x89:
                link.reset();
                break;
            case 0x8B:
                AddText(para, " ", bold, italic, link, budget);
                break;
            case 0x8C:
                break;
            case 0xC8:
            case 0xCC: {
                // A macro hotspot: its text shows as plain text and the macro is never run.
                const uint16_t length = c.U16();
                c.Skip(length > 3 ? length - 3u : 0u);
                link.reset();
                break;
            }
            case 0xE0:
            case 0xE1: {
                const uint32_t offset = c.U32();
                if (minor_ > 16) link = offset;
                break;
            }
            case 0xE2:
            case 0xE3:
            case 0xE6:
            case 0xE7:
                link = ContextOffsetByHash(int32_t(c.U32()));
                break;
            case 0xEA:
            case 0xEB:
            case 0xEE:
            case 0xEF:
                // A jump into another file: shown as plain text.
                c.Skip(c.U16());
                link.reset();
                break;
            default:
                // An unknown command: the rest of the record cannot be parsed.
                endOfCommands = true;
                c.Skip(SIZE_MAX);
                break;
            }
        }
        if (!para.Runs.empty()) text.Paragraphs.push_back(std::move(para));
        if (!table) break;
    }
}

} // namespace chip::winhelp

// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/output/ExportText.h"

#include "core/base/TwoThreads.h"
#include "core/base/Win1252.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>

namespace chip {

namespace {

void AppendPadded(std::string& line, std::string_view text, size_t width) {
    line += text;
    if (text.size() < width) line.append(width - text.size(), ' ');
}

} // namespace

std::string ExportLine(const std::array<std::string_view, ExportFieldCount>& fields) {
    std::string line;
    line.reserve(120);
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += ' ';
        AppendPadded(line, fields[i], ColumnTable[i].Export->Width);
    }
    return line;
}

std::string ExportFormat() {
    std::string format;
    for (size_t i = 0; i < ExportFieldCount; ++i) {
        const size_t width = ColumnTable[i].Export->Width;
        format += i > 0 ? " %" : "%";
        if (width > 0) {
            format += '-';
            format += std::to_string(width);
        }
        format += 's';
    }
    return format;
}

std::string ExportHeaderLine() {
    std::array<std::string_view, ExportFieldCount> captions;
    for (size_t i = 0; i < captions.size(); ++i)
        captions[i] = ColumnTable[i].ExportCaption();
    return ExportLine(captions);
}

std::string ExportRowLine(const DeviceRow& row) {
    std::array<std::string_view, ExportFieldCount> texts;
    for (size_t i = 0; i < texts.size(); ++i)
        texts[i] = row.Text[i];
    return ExportLine(texts);
}

WriteResult WriteExportFile(const std::string& path, size_t rowCount,
                            const std::function<DeviceRow(size_t)>& row,
                            const std::vector<ProtectedFile>& protectedFiles) {
    return WriteFileAtomically(
        path, [&](std::FILE* f) { return WriteExportText(f, rowCount, row); }, protectedFiles);
}

WriteResult WriteExportFile(const std::string& path, const Catalogue& cat, const DeviceRefList& rows,
                            const std::vector<ProtectedFile>& protectedFiles) {
    return WriteFileAtomically(
        path, [&](std::FILE* f) { return WriteExportText(f, cat, rows); }, protectedFiles);
}

namespace {

// Bytes that a write may touch beyond what it keeps: padding and short pieces are stored 32 bytes at a time.
constexpr size_t Overrun = 32;

// Lines are written into a block of bytes [Next, End); Room(n) makes sure that n bytes fit at Next.
// StringSink grows a string; FileSink writes the full block to a file and starts it anew.
struct StringSink {
    explicit StringSink(std::string& out) : out_(out), used_(out.size()) { Grow(256); }
    ~StringSink() { out_.resize(size_t(Next - out_.data())); }
    void Room(size_t n) {
        if (size_t(End - Next) < n) Grow(n);
    }
    char* Next = nullptr;
    char* End = nullptr;

private:
    void Grow(size_t n) {
        const bool writing = Next != nullptr;
        if (writing) used_ = size_t(Next - out_.data());
        // While a text is written the string doubles; a new sink adds only what it asks for, so that many
        // short appends to one string (the formatter's pieces) keep it as long as they are.
        out_.resize(used_ + (writing ? std::max(n, out_.size()) : n));
        Next = out_.data() + used_;
        End = out_.data() + out_.size();
    }
    std::string& out_;
    size_t used_;
};

// A block of bytes, grown as lines need it, keeping what it holds.
class BlockSink {
public:
    explicit BlockSink(size_t bytes) { Grow(bytes); }
    void Room(size_t n) {
        if (size_t(End - Next) < n) Grow(n);
    }
    const char* Data() const { return block_.get(); }
    size_t Used() const { return size_t(Next - block_.get()); }
    void Clear() { Next = block_.get(); }
    char* Next = nullptr;
    char* End = nullptr;

private:
    void Grow(size_t n) {
        const size_t used = Used();
        const size_t size = std::max(size_ * 2, used + n + Overrun);
        auto bigger = std::make_unique_for_overwrite<char[]>(size);
        if (used > 0) std::memcpy(bigger.get(), block_.get(), used);
        block_ = std::move(bigger);
        size_ = size;
        Next = block_.get() + used;
        End = block_.get() + size;
    }
    std::unique_ptr<char[]> block_;
    size_t size_ = 0;
};

// Writes blocks of text to a file, starting the disk's writeback every few megabytes; once a write has
// failed it writes nothing more.
class WritebackWriter {
public:
    static constexpr size_t WritebackBytes = size_t(8) << 20;
    explicit WritebackWriter(std::FILE* f) : f_(f) {}
    bool Write(const char* bytes, size_t n) {
        if (ok_ && n > 0 && std::fwrite(bytes, 1, n, f_) != n) ok_ = false;
        // The disk takes the text while the rest is made, rather than all of it in the flush at the end.
        unsynced_ += n;
        if (ok_ && unsynced_ >= WritebackBytes) {
            StartWriteback(f_);
            unsynced_ = 0;
        }
        return ok_;
    }

private:
    std::FILE* f_;
    size_t unsynced_ = 0;
    bool ok_ = true;
};

// A block that is written to a file whenever it is full, rather than grown.
class FileSink : public BlockSink {
public:
    // Blocks of about this size are written whole.
    static constexpr size_t BlockBytes = size_t(1) << 20;

    explicit FileSink(std::FILE* f) : BlockSink(BlockBytes), writer_(f) {}
    void Room(size_t n) {
        if (size_t(End - Next) < n) {
            Flush();
            BlockSink::Room(n); // a text longer than a block
        }
    }
    // Writes what the block holds; false once a write has failed.
    bool Flush() {
        const bool ok = writer_.Write(Data(), Used());
        Clear();
        return ok;
    }
    bool Full() const { return Used() >= BlockBytes; }

private:
    WritebackWriter writer_;
};

template <class Sink>
inline void PutText(Sink& sink, std::string_view text) {
    sink.Room(text.size() + Overrun);
    if (!text.empty()) std::memcpy(sink.Next, text.data(), text.size()); // an empty view may hold no data
    sink.Next += text.size();
}

// Blanks from a text of written bytes to width.
template <class Sink>
inline void PutPadding(Sink& sink, size_t written, size_t width) {
    if (written >= width) return;
    const size_t pad = width - written;
    sink.Room(pad + Overrun);
    if (pad <= Overrun)
        std::memset(sink.Next, ' ', Overrun);
    else
        std::memset(sink.Next, ' ', pad);
    sink.Next += pad;
}

size_t FieldWidth(size_t field) {
    return ColumnTable[field].Export->Width;
}

// The UTF-8 bytes of each Windows-1252 byte (Win1252ToUtf8's), one to three of them.
struct Utf8Bytes {
    uint8_t Size = 0;
    char Bytes[4] = {};
};
const std::array<Utf8Bytes, 256> Utf8Of = [] {
    std::array<Utf8Bytes, 256> table;
    for (int b = 0; b < 256; ++b) {
        const char c = char(b);
        const std::string utf8 = Win1252ToUtf8(std::string_view(&c, 1));
        table[size_t(b)].Size = uint8_t(utf8.size());
        std::memcpy(table[size_t(b)].Bytes, utf8.data(), std::min<size_t>(utf8.size(), 4));
    }
    return table;
}();

// A CSV field: quoted, with its quotes doubled, when it holds a comma, a quote or a line break.
template <class Sink>
void PutCsvField(Sink& sink, std::string_view bytes) {
    bool quoted = false;
    for (char c : bytes)
        if (c == ',' || c == '"' || c == '\r' || c == '\n') {
            quoted = true;
            break;
        }
    sink.Room(3 * bytes.size() + 2 + Overrun);
    char* out = sink.Next;
    if (quoted) *out++ = '"';
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            if (c == '"') *out++ = '"';
            *out++ = char(c);
        } else {
            std::memcpy(out, Utf8Of[c].Bytes, 4); // the room holds Overrun bytes more
            out += Utf8Of[c].Size;
        }
    }
    if (quoted) *out++ = '"';
    sink.Next = out;
}

// A JSON string, escaped as nlohmann::json's dump() escapes it (no ASCII-only output).
template <class Sink>
void PutJsonString(Sink& sink, std::string_view bytes) {
    static const char hex[] = "0123456789abcdef";
    sink.Room(6 * bytes.size() + 2 + Overrun);
    char* out = sink.Next;
    *out++ = '"';
    for (unsigned char c : bytes) {
        if (c >= 0x80) {
            std::memcpy(out, Utf8Of[c].Bytes, 4);
            out += Utf8Of[c].Size;
            continue;
        }
        if (c >= 0x20 && c != '"' && c != '\\') {
            *out++ = char(c);
            continue;
        }
        *out++ = '\\';
        switch (c) {
        case '"':
        case '\\':
            *out++ = char(c);
            break;
        case '\b':
            *out++ = 'b';
            break;
        case '\f':
            *out++ = 'f';
            break;
        case '\n':
            *out++ = 'n';
            break;
        case '\r':
            *out++ = 'r';
            break;
        case '\t':
            *out++ = 't';
            break;
        default:
            std::memcpy(out, "u00", 3);
            out[3] = hex[c >> 4];
            out[4] = hex[c & 15];
            out += 5;
        }
    }
    *out++ = '"';
    sink.Next = out;
}

// A column's value: a numeric column's text is its number.
template <class Sink>
void PutJsonValue(Sink& sink, size_t column, std::string_view bytes) {
    if (ColumnTable[column].JsonNumber)
        PutText(sink, bytes);
    else
        PutJsonString(sink, bytes);
}

// The texts of the columns a row of each format shows: the exported ones, or all.
size_t FieldCount(ListFormat format) {
    return format == ListFormat::Text ? ExportFieldCount : size_t(ColumnCount);
}

// The name lists of devices with more than one entry are joined here before they are encoded, and
// WriteLines's lines made here before they are copied into a block: buffers of each thread that writes.
thread_local std::string joinedNames;
thread_local std::string lineText;

} // namespace

void AppendCsvField(std::string& out, std::string_view bytes) {
    StringSink sink(out);
    PutCsvField(sink, bytes);
}

void AppendJsonString(std::string& out, std::string_view bytes) {
    StringSink sink(out);
    PutJsonString(sink, bytes);
}

void AppendJsonValue(std::string& out, Column column, std::string_view bytes) {
    StringSink sink(out);
    PutJsonValue(sink, size_t(column), bytes);
}

RowFormatter::RowFormatter(const Catalogue& cat, ListFormat format)
    : cat_(cat), format_(format), fields_(FieldCount(format)) {
    static_assert(ColManufacturer == 0 && ColPartNumber == 1 && ColPackage == 2 && ColBoard == 3 &&
                  ColConverter == 4 && ColAdapter == 5 && ColLevel == 6 && ExportFieldCount == 7 &&
                  ColType == 7);
    for (size_t field = 0; field < fields_; ++field) {
        const char* separator = format == ListFormat::Text ? " " : ",";
        std::string& before = before_[field];
        if (format == ListFormat::Json) {
            before = field == 0 ? "{\"" : ",\"";
            before += ColumnTable[field].Caption;
            before += "\":";
        } else if (field > 0) {
            before = separator;
        }
    }
    for (size_t i = 0; i < cat.PackageTable.size(); ++i)
        packages_.push_back(Add(ColPackage, cat.Package(i).Name()));
    for (size_t i = 0; i < cat.ConverterTable.size(); ++i)
        converters_.push_back(Add(ColConverter, cat.Converter(i).Name()));
    for (size_t i = 0; i < cat.BoardTable.size(); ++i)
        boards_.push_back(Add(ColBoard, cat.Board(i).Name()));
    for (size_t i = 0; i < cat.AdapterTable.size(); ++i)
        adapters_.push_back(Add(ColAdapter, cat.Adapter(i).Name()));
    noPackage_ = Add(ColPackage, {});
    noConverter_ = Add(ColConverter, {});
    noneBoard_ = Add(ColBoard, "none");
    boardNotFound_ = Add(ColBoard, "not found");
    noAdapter_ = Add(ColAdapter, {});
    for (size_t level = 0; level < levels_.size(); ++level)
        levels_[level] = Add(ColLevel, std::to_string(level + 1));
    if (fields_ > ColType) {
        for (size_t i = 0; i < cat.TypeTable.size(); ++i)
            types_.push_back(Add(ColType, cat.Type(i).Name()));
        noType_ = Add(ColType, {});
    }
    pool_.append(Overrun, ' '); // short pieces are copied Overrun bytes at a time
}

RowFormatter::Piece RowFormatter::Add(size_t field, std::string_view text) {
    const size_t at = pool_.size();
    StringSink sink(pool_);
    PutField(field, text, sink);
    return Piece{uint32_t(at), uint32_t(size_t(sink.Next - pool_.data()) - at)};
}

template <class Sink>
void RowFormatter::PutPiece(const Piece& piece, Sink& sink) const {
    // Short pieces are copied Overrun bytes at a time: the pool has them to read.
    sink.Room(std::max<size_t>(piece.Size, Overrun));
    std::memcpy(sink.Next, pool_.data() + piece.At, piece.Size <= Overrun ? Overrun : piece.Size);
    sink.Next += piece.Size;
}

template <class Sink>
void RowFormatter::PutField(size_t field, std::string_view text, Sink& sink) const {
    PutText(sink, before_[field]);
    switch (format_) {
    case ListFormat::Text:
        PutText(sink, text);
        PutPadding(sink, text.size(), FieldWidth(field));
        break;
    case ListFormat::Csv:
        PutCsvField(sink, text);
        break;
    case ListFormat::Json:
        PutJsonValue(sink, field, text);
        break;
    }
}

template <class Sink>
void RowFormatter::WriteNameList(RecordRef device, const DeviceRecord& d, bool packages, Sink& sink) const {
    const int count = packages ? d.PackageCount() : d.ConverterCount();
    if (count > 1) {
        std::string& names = joinedNames;
        names.clear();
        cat_.AppendNameList(device, packages, names);
        PutField(packages ? ColPackage : ColConverter, names, sink);
        return;
    }
    Piece piece = packages ? noPackage_ : noConverter_;
    if (count == 1) {
        // Nearly every device: one name, encoded already.
        const int pos = packages ? cat_.PackagePositionById(d.PackageId(0))
                                 : cat_.ConverterPositionById(d.ConverterId(0));
        if (pos >= 0) piece = (packages ? packages_ : converters_)[size_t(pos)];
    }
    PutPiece(piece, sink);
}

template <class Sink>
void RowFormatter::Write(const DeviceRef& ref, Sink& sink) const {
    const DeviceRecord d = cat_.Device(ref.Device);
    PutField(ColManufacturer, cat_.Manufacturer(ref.Mfr).Name(), sink);
    PutField(ColPartNumber, d.PartNumber(), sink);
    WriteNameList(ref.Device, d, true, sink);
    const int board = cat_.BoardNameSource(d.AdapterId(), d.BoardId());
    PutPiece(board == Catalogue::BoardNone       ? noneBoard_
             : board == Catalogue::BoardNotFound ? boardNotFound_
                                                 : boards_[size_t(board)],
             sink);
    WriteNameList(ref.Device, d, false, sink);
    const int adapter = cat_.AdapterIndexOf(d.AdapterId());
    PutPiece(adapter < 0 ? noAdapter_ : adapters_[size_t(adapter)], sink);
    PutPiece(levels_[d.Level()], sink);
    if (fields_ > ColType) {
        const uint16_t type = d.TypeIndex();
        PutPiece(type < types_.size() ? types_[type] : noType_, sink);
    }
    if (format_ == ListFormat::Json) {
        sink.Room(1);
        *sink.Next++ = '}';
    }
}

void RowFormatter::Append(const DeviceRef& ref, std::string& out) const {
    StringSink sink(out);
    Write(ref, sink);
}

namespace {

template <class Sink>
void PutLineEnd(Sink& sink) {
    sink.Room(2);
    sink.Next[0] = '\r';
    sink.Next[1] = '\n';
    sink.Next += 2;
}

// header, then the line that writeLine(i, sink) writes (with its line end) for each of rows 0 to
// rowCount-1, then footer, written in blocks of about FileSink::BlockBytes.
template <class WriteLine>
bool WriteLinesOnOneThread(std::FILE* f, size_t rowCount, std::string_view header, std::string_view footer,
                           WriteLine writeLine) {
    FileSink sink(f);
    PutText(sink, header);
    for (size_t i = 0; i < rowCount; ++i) {
        writeLine(i, sink);
        if (sink.Full() && !sink.Flush()) return false;
    }
    PutText(sink, footer);
    return sink.Flush();
}

// The same text made on two threads: the rows are cut into chunks that either thread takes, the next
// not yet taken, and formats into one of a few blocks; the calling thread writes the blocks in the
// chunks' order, and formats chunks itself while the next one to write is not ready. A write that fails
// ends both. writeLine must be safe to call on two threads at once.
template <class WriteLine>
bool WriteLinesOnTwoThreads(std::FILE* f, size_t rowCount, std::string_view header, std::string_view footer,
                            WriteLine writeLine) {
    constexpr size_t ChunkRows = 2048; // about 260 KB of common lines
    constexpr size_t Slots = 4;        // chunks made ahead of the writing, at most
    // A block that grew past this for very long lines is given back once written.
    constexpr size_t KeptBlockBytes = size_t(4) << 20;
    const size_t chunks = (rowCount + ChunkRows - 1) / ChunkRows;

    std::mutex mutex;
    std::condition_variable changed;
    size_t taken = 0;                  // chunks handed out to be formatted
    size_t written = 0;                // chunks written
    std::array<size_t, Slots> ready{}; // the chunk a slot holds, plus one; 0 while it holds none
    bool stop = false;                 // the writing has ended, or the other thread failed
    std::array<std::unique_ptr<BlockSink>, Slots> blocks;

    auto format = [&](size_t chunk) {
        std::unique_ptr<BlockSink>& block = blocks[chunk % Slots];
        if (!block) block = std::make_unique<BlockSink>(FileSink::BlockBytes / 2);
        block->Clear();
        const size_t end = std::min(rowCount, (chunk + 1) * ChunkRows);
        for (size_t i = chunk * ChunkRows; i < end; ++i)
            writeLine(i, *block);
    };
    auto helper = [&] {
        try {
            for (;;) {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stop || taken == chunks || taken < written + Slots; });
                if (stop || taken == chunks) return;
                const size_t chunk = taken++;
                lock.unlock();
                format(chunk);
                lock.lock();
                ready[chunk % Slots] = chunk + 1;
                changed.notify_all();
            }
        } catch (...) {
            const std::lock_guard lock(mutex);
            stop = true;
            changed.notify_all();
            throw;
        }
    };
    bool ok = true;
    auto writer = [&] {
        WritebackWriter out(f);
        ok = out.Write(header.data(), header.size());
        std::unique_lock lock(mutex);
        try {
            while (ok && written < chunks) {
                const size_t slot = written % Slots;
                if (ready[slot] == written + 1) {
                    lock.unlock();
                    std::unique_ptr<BlockSink>& block = blocks[slot];
                    ok = out.Write(block->Data(), block->Used());
                    if (block->Used() > KeptBlockBytes) block.reset();
                    lock.lock();
                    ready[slot] = 0;
                    ++written;
                    changed.notify_all();
                } else if (taken < chunks && taken < written + Slots) {
                    const size_t chunk = taken++;
                    lock.unlock();
                    format(chunk);
                    lock.lock();
                    ready[chunk % Slots] = chunk + 1;
                } else {
                    if (stop) break; // the other thread failed: its exception follows
                    changed.wait(lock);
                }
            }
        } catch (...) {
            if (!lock.owns_lock()) lock.lock();
            stop = true;
            changed.notify_all();
            throw;
        }
        stop = true;
        changed.notify_all();
        lock.unlock();
        if (ok && written == chunks) ok = out.Write(footer.data(), footer.size());
    };
    RunBoth(writer, helper);
    return ok && written == chunks;
}

// The lines on two threads when there are many and two cores to make them.
template <class WriteLine>
bool WriteLinesInBlocks(std::FILE* f, size_t rowCount, std::string_view header, std::string_view footer,
                        WriteLine writeLine) {
    if (rowCount >= TwoThreadsFrom && HasTwoCores())
        return WriteLinesOnTwoThreads(f, rowCount, header, footer, writeLine);
    return WriteLinesOnOneThread(f, rowCount, header, footer, writeLine);
}

} // namespace

bool WriteExportText(std::FILE* f, size_t rowCount, const std::function<DeviceRow(size_t)>& row) {
    const std::string header = ExportHeaderLine() + "\r\n";
    return WriteLinesOnOneThread(f, rowCount, header, {}, [&](size_t i, FileSink& sink) {
        PutText(sink, ExportRowLine(row(i)));
        PutLineEnd(sink);
    });
}

bool WriteExportText(std::FILE* f, const Catalogue& cat, const DeviceRefList& rows) {
    return WriteList(f, cat, rows, ListFormat::Text);
}

bool WriteRows(std::FILE* f, const Catalogue& cat, const DeviceRefList& rows, ListFormat format,
               std::string_view header, std::string_view footer) {
    // Sorted rows visit the records in no useful order: each row's records are fetched this many rows ahead.
    constexpr size_t PrefetchAhead = 16;
    const RowFormatter formatter(cat, format);
    auto line = [&](size_t i, auto& sink) {
        if (i + PrefetchAhead < rows.size()) {
            cat.Prefetch(rows[i + PrefetchAhead].Device);
            cat.Prefetch(rows[i + PrefetchAhead].Mfr);
        }
        if (format == ListFormat::Json) PutText(sink, i == 0 ? std::string_view("\n") : ",\n");
        formatter.Write(rows[i], sink);
        if (format != ListFormat::Json) PutLineEnd(sink);
    };
    return WriteLinesInBlocks(f, rows.size(), header, footer, line);
}

bool WriteList(std::FILE* f, const Catalogue& cat, const DeviceRefList& rows, ListFormat format) {
    switch (format) {
    case ListFormat::Text:
        return WriteRows(f, cat, rows, format, ExportHeaderLine() + "\r\n", {});
    case ListFormat::Csv: {
        std::string header;
        for (const ColumnInfo& column : ColumnTable) {
            if (column.Id > 0) header += ',';
            header += column.Caption;
        }
        return WriteRows(f, cat, rows, format, header + "\r\n", {});
    }
    case ListFormat::Json:
        return WriteRows(f, cat, rows, format, "[", "\n]\n");
    }
    return false;
}

bool WriteLines(std::FILE* f, size_t count, std::string_view header, std::string_view footer,
                const std::function<void(size_t, std::string&)>& line) {
    return WriteLinesInBlocks(f, count, header, footer, [&](size_t i, auto& sink) {
        std::string& text = lineText;
        text.clear();
        line(i, text);
        PutText(sink, text);
    });
}

} // namespace chip

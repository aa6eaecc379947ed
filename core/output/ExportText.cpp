#include "core/output/ExportText.h"

#include "core/base/TwoThreads.h"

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
        if (Next) used_ = size_t(Next - out_.data());
        out_.resize(std::max(out_.size() * 2, used_ + n));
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
    std::memcpy(sink.Next, text.data(), text.size());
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

} // namespace

ExportLineFormatter::ExportLineFormatter(const Catalogue& cat) : cat_(cat) {
    static_assert(ColManufacturer == 0 && ColPartNumber == 1 && ColPackage == 2 && ColBoard == 3 &&
                  ColConverter == 4 && ColAdapter == 5 && ColLevel == 6 && ExportFieldCount == 7);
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
    pool_.append(Overrun, ' '); // short pieces are copied Overrun bytes at a time
}

ExportLineFormatter::Piece ExportLineFormatter::Add(size_t field, std::string_view text) {
    const Piece piece{uint32_t(pool_.size()), uint32_t(1 + std::max(text.size(), FieldWidth(field)))};
    pool_ += ' ';
    AppendPadded(pool_, text, FieldWidth(field));
    return piece;
}

template <class Sink>
void ExportLineFormatter::WriteNameList(const DeviceRecord& d, bool packages, Sink& sink) const {
    const int count = packages ? d.PackageCount() : d.ConverterCount();
    auto position = [&](int i) {
        return packages ? cat_.PackagePositionById(d.PackageId(i))
                        : cat_.ConverterPositionById(d.ConverterId(i));
    };
    const std::vector<Piece>& pieces = packages ? packages_ : converters_;
    Piece piece = packages ? noPackage_ : noConverter_;
    if (count == 1) {
        // Nearly every device: one name, padded already.
        const int pos = position(0);
        if (pos >= 0) piece = pieces[size_t(pos)];
    } else if (count > 1) {
        // Catalogue::AppendNameList's rules: names joined by ", ", none for a name that is not found, and
        // no separator while nothing is written.
        sink.Room(1);
        *sink.Next++ = ' ';
        size_t written = 0;
        for (int i = 0; i < count; ++i) {
            const int pos = position(i);
            if (pos < 0) continue;
            if (written > 0) {
                PutText(sink, ", ");
                written += 2;
            }
            const std::string_view name =
                packages ? cat_.Package(size_t(pos)).Name() : cat_.Converter(size_t(pos)).Name();
            PutText(sink, name);
            written += name.size();
        }
        PutPadding(sink, written, FieldWidth(packages ? ColPackage : ColConverter));
        return;
    }
    sink.Room(std::max<size_t>(piece.Size, Overrun));
    std::memcpy(sink.Next, pool_.data() + piece.At, piece.Size <= Overrun ? Overrun : piece.Size);
    sink.Next += piece.Size;
}

template <class Sink>
void ExportLineFormatter::Write(const DeviceRef& ref, Sink& sink) const {
    // A piece of a table: short ones are copied Overrun bytes at a time, the pool has them to read.
    auto put = [&](const Piece& piece) {
        sink.Room(std::max<size_t>(piece.Size, Overrun));
        if (piece.Size <= Overrun)
            std::memcpy(sink.Next, pool_.data() + piece.At, Overrun);
        else
            std::memcpy(sink.Next, pool_.data() + piece.At, piece.Size);
        sink.Next += piece.Size;
    };
    const DeviceRecord d = cat_.Device(ref.Device);
    const std::string_view mfr = cat_.Manufacturer(ref.Mfr).Name();
    PutText(sink, mfr);
    PutPadding(sink, mfr.size(), FieldWidth(ColManufacturer));
    const std::string_view part = d.PartNumber();
    sink.Room(1);
    *sink.Next++ = ' ';
    PutText(sink, part);
    PutPadding(sink, part.size(), FieldWidth(ColPartNumber));
    WriteNameList(d, true, sink);
    const int board = cat_.BoardNameSource(d.AdapterId(), d.BoardId());
    put(board == Catalogue::BoardNone       ? noneBoard_
        : board == Catalogue::BoardNotFound ? boardNotFound_
                                            : boards_[size_t(board)]);
    WriteNameList(d, false, sink);
    const int adapter = cat_.AdapterIndexOf(d.AdapterId());
    put(adapter < 0 ? noAdapter_ : adapters_[size_t(adapter)]);
    put(levels_[d.Level()]);
}

void ExportLineFormatter::Append(const DeviceRef& ref, std::string& out) const {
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

// The header line, then the line that writeLine(i, sink) writes for each of rows 0 to rowCount-1, each
// ended by CR LF, written in blocks of about FileSink::BlockBytes.
template <class WriteLine>
bool WriteLines(std::FILE* f, size_t rowCount, WriteLine writeLine) {
    FileSink sink(f);
    const std::string header = ExportHeaderLine() + "\r\n";
    PutText(sink, header);
    for (size_t i = 0; i < rowCount; ++i) {
        writeLine(i, sink);
        PutLineEnd(sink);
        if (sink.Full() && !sink.Flush()) return false;
    }
    return sink.Flush();
}

// The same text made on two threads: the rows are cut into chunks that either thread takes, the next
// not yet taken, and formats into one of a few blocks; the calling thread writes the blocks in the
// chunks' order, and formats chunks itself while the next one to write is not ready. A write that fails
// ends both. writeLine must be safe to call on two threads at once.
template <class WriteLine>
bool WriteLinesOnTwoThreads(std::FILE* f, size_t rowCount, WriteLine writeLine) {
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
        for (size_t i = chunk * ChunkRows; i < end; ++i) {
            writeLine(i, *block);
            PutLineEnd(*block);
        }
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
        const std::string header = ExportHeaderLine() + "\r\n";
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
    };
    RunBoth(writer, helper);
    return ok && written == chunks;
}

} // namespace

bool WriteExportText(std::FILE* f, size_t rowCount, const std::function<DeviceRow(size_t)>& row) {
    return WriteLines(f, rowCount, [&](size_t i, FileSink& sink) { PutText(sink, ExportRowLine(row(i))); });
}

bool WriteExportText(std::FILE* f, const Catalogue& cat, const DeviceRefList& rows) {
    // Sorted rows visit the records in no useful order: each row's records are fetched this many rows ahead.
    constexpr size_t PrefetchAhead = 16;
    const ExportLineFormatter format(cat);
    auto line = [&](size_t i, auto& sink) {
        if (i + PrefetchAhead < rows.size()) {
            cat.Prefetch(rows[i + PrefetchAhead].Device);
            cat.Prefetch(rows[i + PrefetchAhead].Mfr);
        }
        format.Write(rows[i], sink);
    };
    if (rows.size() >= TwoThreadsFrom && HasTwoCores()) return WriteLinesOnTwoThreads(f, rows.size(), line);
    return WriteLines(f, rows.size(), line);
}

} // namespace chip

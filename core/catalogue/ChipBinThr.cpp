// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/catalogue/ChipBinThr.h"

#include "core/base/FileLookup.h"
#include "core/base/FileName.h"
#include "core/base/TwoThreads.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>

namespace chip {

namespace {
constexpr char InitialVersion[] = "unknown";
// A thousandth of a stream this long is one 128-byte block; below it every new block is reported.
constexpr int32_t ProgressThinningFrom = 128000;
} // namespace

ListIndexError::ListIndexError(long index)
    : std::out_of_range("List index out of bounds (" + std::to_string(index) + ")"), index_(index) {}

// --- Catalogue ----------------------------------------------------------------------------------------

Catalogue::Catalogue() {
    std::memcpy(ChipVersion.data(), InitialVersion, sizeof InitialVersion);
    adapterFirst_.fill(-1);
}

void Catalogue::ClearCatalogue() {
    for (auto* table : {&ChipSequence, &ManufacturerTable, &DeviceDriverTable, &TypeTable, &ArchDriverTable,
                        &AdapterTable, &BoardTable, &ConverterTable, &PackageTable}) {
        table->clear();
        table->shrink_to_fit();
    }
    ChipImage.reset();
    ImageSize = 0;
    ChipLoaded = false;
    adapterFirst_.fill(-1);
    packageFirst_.clear();
    converterFirst_.clear();
    boardFirst_.clear();
}

std::string_view Catalogue::VersionText() const {
    const char* end = static_cast<const char*>(std::memchr(ChipVersion.data(), 0, ChipVersion.size()));
    return {ChipVersion.data(), end ? size_t(end - ChipVersion.data()) : ChipVersion.size()};
}

void Catalogue::BuildLookupIndexes() {
    adapterFirst_.fill(-1);
    for (size_t i = AdapterTable.size(); i-- > 0;)
        adapterFirst_[Adapter(i).AdapterId()] = int32_t(i);

    // Walking each table backwards leaves the first record of every id in its slot. An index reaches only
    // to the largest id present (Lookup answers -1 beyond it), so a small catalogue keeps small indexes.
    auto build = [](std::vector<int32_t>& index, size_t count, auto keyOf) {
        size_t size = 0;
        for (size_t i = 0; i < count; ++i)
            size = std::max(size, size_t(keyOf(i)) + 1);
        index.assign(size, -1);
        for (size_t i = count; i-- > 0;)
            index[keyOf(i)] = int32_t(i);
    };
    build(packageFirst_, PackageTable.size(), [&](size_t i) { return Package(i).PackageId(); });
    build(converterFirst_, ConverterTable.size(), [&](size_t i) { return Converter(i).ConverterId(); });
    build(boardFirst_, BoardTable.size(), [&](size_t i) {
        const BoardRecord b = Board(i);
        return size_t(b.AdapterId()) << 8 | b.BoardId();
    });
}

std::string_view Catalogue::PartName(RecordRef device) const {
    return Device(device).PartNumber();
}

void Catalogue::AppendNameList(RecordRef device, bool packages, std::string& text) const {
    const DeviceRecord d = Device(device);
    const int count = packages ? d.PackageCount() : d.ConverterCount();
    const size_t start = text.size();
    for (int i = 0; i < count; ++i) {
        const int pos =
            packages ? PackagePositionById(d.PackageId(i)) : ConverterPositionById(d.ConverterId(i));
        if (pos < 0) continue;
        const std::string_view name = packages ? Package(pos).Name() : Converter(pos).Name();
        if (text.size() > start) text += ", "; // an empty first name leaves the list empty, so no separator
        text += name;
    }
}

std::string Catalogue::PackageNames(RecordRef device) const {
    std::string text;
    AppendNameList(device, true, text);
    return text;
}
std::string Catalogue::ConverterNames(RecordRef device) const {
    std::string text;
    AppendNameList(device, false, text);
    return text;
}

bool Catalogue::HasPackage(RecordRef device, uint16_t id) const {
    const DeviceRecord d = Device(device);
    for (int i = 0, n = d.PackageCount(); i < n; ++i)
        if (d.PackageId(i) == id) return true;
    return false;
}

int Catalogue::PackageIndexOf(RecordRef device) const {
    return std::max(0, PackagePositionById(Device(device).FirstPackageField()));
}

std::string_view Catalogue::PackageNameById(uint16_t id) const {
    const int pos = PackagePositionById(id);
    return pos < 0 ? std::string_view() : Package(pos).Name();
}

std::string_view Catalogue::TypeName(long index) const {
    if (index < 0 || size_t(index) >= TypeTable.size()) throw ListIndexError(index);
    return Type(size_t(index)).Name();
}

int Catalogue::AdapterIndexOf(uint8_t id) const {
    return adapterFirst_[id];
}

std::string_view Catalogue::AdapterName(uint8_t id) const {
    const int pos = adapterFirst_[id];
    return pos < 0 ? std::string_view() : Adapter(pos).Name();
}

int Catalogue::BoardIndexOf(uint8_t adapterId, uint8_t boardId) const {
    const int pos = boardId == 0 ? -1 : BoardPosition(adapterId, boardId);
    return pos < 0 ? int(BoardTable.size()) : pos;
}

std::string_view Catalogue::BoardName(uint8_t adapterId, uint8_t boardId) const {
    const int source = BoardNameSource(adapterId, boardId);
    return source == BoardNone       ? std::string_view("none")
           : source == BoardNotFound ? std::string_view("not found")
                                     : Board(size_t(source)).Name();
}

// --- LoadChipBin ---------------------------------------------------------------------------------------

LoadChipBin::LoadChipBin(Catalogue& catalogue, std::string dataFolder, ProgressTarget* progressBar)
    : ProgressBar(progressBar), cat_(catalogue), path_(std::move(dataFolder)) {}

void LoadChipBin::RunSynchronized(const std::function<void()>& call) {
    if (Synchronize)
        Synchronize(call);
    else
        call();
}

uint8_t LoadChipBin::ReadByte() {
    if (!chipFile_) return 0;
    const int c = std::fgetc(chipFile_);
    return c == EOF ? 0 : uint8_t(c);
}

void LoadChipBin::ReadText(std::array<char, 32>& buffer) {
    // The header follows the text's NUL, so reading goes on to the NUL whatever the length; the buffer
    // keeps the first 32 bytes (its users read at most 32 when it holds no NUL).
    for (size_t i = 0;; ++i) {
        const uint8_t b = ReadByte();
        if (i < buffer.size()) buffer[i] = char(b);
        if (b == 0) break;
    }
}

void LoadChipBin::Execute() {
    cat_.ClearCatalogue();
    const std::string path = FilePath.empty() ? FindFileInFolder(path_, "CHIP.BIN") : FilePath;
    cat_.SourceFile = path;
    cat_.FileError.clear();
    auto fail = [&](const char* what, const std::string& reason) {
        if (cat_.FileError.empty())
            cat_.FileError = std::string(what) + " the device catalogue " + path + ": " + reason;
    };
    // A missing file (or a folder of that name) changes nothing else; the user is told why.
    const FileStatus st = StatusOf(path);
    if (st.Error != 0) return fail("Cannot open", std::strerror(st.Error));
    if (st.Folder) return fail("Cannot open", std::strerror(EISDIR));
    if (!st.Regular) return fail("Cannot open", "not a regular file");

    chipFile_ = OpenFile(path, "rb");
    if (!chipFile_) fail("Cannot open", std::strerror(errno)); // reads then give nothing: an empty stream
    const uintmax_t fileSize = uintmax_t(st.Size);
    bool allocated = true;
    {
        struct Closer {
            std::FILE*& f;
            ~Closer() {
                if (f) std::fclose(f);
                f = nullptr;
            }
        } closer{chipFile_};

        ReadByte(); // lead byte, not interpreted
        ReadText(cat_.ChipVersion);
        if (chipFile_) {
            std::array<uint8_t, HeaderField::Size> header;
            const size_t got = std::fread(header.data(), 1, header.size(), chipFile_);
            std::copy_n(header.begin(), got, cat_.ChipHeader.Bytes.begin());
        }
        const long pos = chipFile_ ? std::ftell(chipFile_) : -1;
        StreamOffset = pos;
        const uintmax_t rest = (pos >= 0 && uintmax_t(pos) < fileSize) ? fileSize - uintmax_t(pos) : 0;
        if (rest > uintmax_t(INT32_MAX)) {
            allocated = false; // offsets and DataLength are 32-bit: such a stream cannot be held
            fail("Cannot read", "the file is larger than 2 GiB");
        } else {
            cat_.ChipImage = ImageBuffer::Allocate(size_t(rest));
            allocated = bool(cat_.ChipImage);
            if (!allocated) fail("Cannot read", "not enough memory");
        }
        if (allocated) {
            BeginParse(int32_t(rest));
            int readErrno = -1; // set when a read failed
            ReadAndParse(size_t(rest), readErrno);
            if (readErrno >= 0) fail("Cannot read", readErrno ? std::strerror(readErrno) : "read error");
        }
    }
    if (!allocated) {
        cat_.ClearCatalogue();
        return;
    }
    EndParse();
}

void LoadChipBin::ReadAndParse(size_t rest, int& readErrno) {
    // The stream is read in blocks, each cut into records as soon as it is in; a record that runs on into
    // the next block waits for it. A file that shrank meanwhile gives fewer bytes: only what was read is
    // parsed.
    constexpr size_t BlockBytes = size_t(256) << 10;
    uint8_t* const image = cat_.ChipImage.get();
    // Reads block after block, calling onBlock with the bytes read so far after each but the last.
    auto readBlocks = [&](auto onBlock) {
        size_t got = 0;
        while (chipFile_ && got < rest) {
            const size_t want = std::min(BlockBytes, rest - got);
            const size_t n = std::fread(image + got, 1, want, chipFile_);
            got += n;
            if (n < want) break;
            if (got < rest) onBlock(got);
        }
        if (chipFile_ && std::ferror(chipFile_)) readErrno = errno;
        return got;
    };
    // The image as far as it is read: what the records seen meanwhile (OnRecord) may show.
    auto parseTo = [&](size_t available, bool final) {
        cat_.ImageSize = available;
        return ParseAvailable(available, final);
    };
    bool parsing = true;
    size_t got = 0;
    // A long stream is read on another thread (RunBeside), ahead of the parse here, which takes each block
    // once it is published; a short one is read here, each block cut while its bytes are still in the
    // processor's cache.
    constexpr size_t ReadAheadFrom = size_t(4) << 20;
    if (rest >= ReadAheadFrom && HasTwoCores()) {
        // The bytes read so far, with ReadDone set once the reading has ended.
        constexpr uint64_t ReadDone = uint64_t(1) << 63;
        std::atomic<uint64_t> published{0};
        auto publish = [&](uint64_t value) {
            published.store(value, std::memory_order_release);
            published.notify_one();
        };
        uint64_t seen = 0;
        RunBeside(
            [&] {
                for (;;) {
                    published.wait(seen, std::memory_order_acquire);
                    seen = published.load(std::memory_order_acquire);
                    if (seen & ReadDone) break;
                    if (parsing) parsing = parseTo(size_t(seen), false);
                }
            },
            [&] { publish(readBlocks(publish) | ReadDone); });
        got = size_t(seen & ~ReadDone);
    } else {
        got = readBlocks([&](size_t read) {
            if (parsing) parsing = parseTo(read, false);
        });
    }
    DataLength = int32_t(got);
    cat_.ImageSize = got;
    if (parsing) ParseAvailable(got, true);
}

void LoadChipBin::ParseRecords(int32_t length) {
    BeginParse(length);
    ParseAvailable(size_t(std::max(length, 0)), true);
    EndParse();
}

void LoadChipBin::BeginParse(int32_t length) {
    DataLength = length;
    ParsePos = 0;
    lastProgress_ = 0;
    lastReport_.reset();
    devicesSinceMfr_ = 0;
    haveMfr_ = false;
    ParseEnd = End::EndOfData;

    // The header's counts size ChipSequence up front, each capped by the most records of its kind the
    // stream could hold (a record is at least its head and the NUL of its text), so a lying header cannot
    // make the reservation outgrow the image.
    const size_t size = size_t(std::max(length, 0));
    const ChipHeaderBytes& header = cat_.ChipHeader;
    constexpr size_t MinDevice = DeviceField::PackageIds + 1, MinMfr = ManufacturerField::Name + 1;
    cat_.ChipSequence.reserve(std::min<size_t>(header.DeviceCount(), size / MinDevice) +
                              std::min<size_t>(header.MfrCount(), size / MinMfr));
}

bool LoadChipBin::ParseAvailable(size_t available, bool final) {
    uint8_t* const image = cat_.ChipImage.get();
    const size_t size = available;
    // The walk keeps its position in a register; ParsePos follows it wherever it is read (the progress
    // report, OnRecord, the end).
    size_t pos = size_t(ParsePos);
    const bool seeRecords = bool(OnRecord);
    size_t reportFrom = NextReportFrom(pos);
    bool parsing = true;
    while (pos < size && !Terminated()) {
        if (pos >= reportFrom) {
            ParsePos = int32_t(pos);
            reportFrom = NextReportFrom(pos);
            if (ReportDue()) {
                const auto now = std::chrono::steady_clock::now();
                if (IntervalPassed(now)) {
                    RunSynchronized([this] { UpdateProgress(); });
                    lastProgress_ = ParsePos;
                    lastReport_ = now;
                    reportFrom = NextReportFrom(pos);
                } else {
                    // Too soon after the last report for the target: asked again a thousandth further on.
                    reportFrom = pos + ThinningStep();
                }
            }
        }
        const RecordRef r = RecordRef(pos);
        // Each record's end must be found before the next one is known, so the walk waits on every
        // cache miss in turn; asking for the bytes some thirty records ahead keeps them arriving in time.
        if (size - r > 1024) PrefetchLine(image + r + 1024);
        const uint8_t storedKind = image[r + KindAt];
        const RecordInfo rec = RecordLength(image, size, r);
        if (rec.Length == 0 && !final) {
            image[r + KindAt] = storedKind; // the rest of the record is still to be read
            break;
        }
        if (seeRecords) {
            ParsePos = int32_t(pos);
            OnRecord(r, storedKind, rec);
        }
        if (rec.Length == 0) { // runs past the end of the stream: parsing ends, what came before stays
            ParseEnd = End::Truncated;
            parsing = false;
            break;
        }
        switch (rec.Kind) {
        case Kind::Device:
            cat_.ChipSequence.push_back(r);
            ++devicesSinceMfr_;
            break;
        case Kind::Manufacturer:
            if (devicesSinceMfr_ == 0 && haveMfr_) {
                // The previous manufacturer had no device; nothing but devices follows it in either table.
                cat_.ManufacturerTable.pop_back();
                cat_.ChipSequence.pop_back();
            }
            cat_.ManufacturerTable.push_back(r);
            cat_.ChipSequence.push_back(r);
            haveMfr_ = true;
            devicesSinceMfr_ = 0;
            break;
        case Kind::DeviceDriver:
            cat_.DeviceDriverTable.push_back(r);
            break;
        case Kind::Type:
            cat_.TypeTable.push_back(r);
            break;
        case Kind::ArchDriver:
            cat_.ArchDriverTable.push_back(r);
            break;
        case Kind::Adapter:
            cat_.AdapterTable.push_back(r);
            break;
        case Kind::Board:
            cat_.BoardTable.push_back(r);
            break;
        case Kind::Converter:
            cat_.ConverterTable.push_back(r);
            break;
        case Kind::Package:
            cat_.PackageTable.push_back(r);
            break;
        default:
            break;
        }
        pos += rec.Length;
        if (rec.Kind == Kind::End) {
            ParseEnd = End::EndRecord;
            parsing = false;
            break;
        }
    }
    ParsePos = int32_t(pos);
    return parsing && !Terminated();
}

// A report when the position has entered a new 128-byte block (bits 7 to 19). Above ProgressThinningFrom
// bytes the position must also have moved on by a thousandth of the stream, so a large catalogue gets
// about a thousand reports instead of one per block.
bool LoadChipBin::ReportDue() const {
    return ProgressBar && ParsePos > 64 && (lastProgress_ & 0xFFF80) != (ParsePos & 0xFFF80) &&
           (DataLength <= ProgressThinningFrom || int64_t(ParsePos - lastProgress_) * 1000 >= DataLength);
}

// A position before which ReportDue cannot hold, so that the walk need not ask: below 65, inside the
// 128-byte block of the last report and, above ProgressThinningFrom bytes, less than a thousandth of the
// stream after it, no report is due.
size_t LoadChipBin::NextReportFrom(size_t pos) const {
    if (!ProgressBar) return SIZE_MAX;
    const size_t last = size_t(std::max(lastProgress_, 0));
    size_t from = std::max<size_t>({pos, 65, (last & ~size_t(0x7F)) + 0x80});
    if (DataLength > ProgressThinningFrom) from = std::max(from, last + (size_t(DataLength) + 999) / 1000);
    return from;
}

bool LoadChipBin::IntervalPassed(std::chrono::steady_clock::time_point now) const {
    if (!ProgressBar || DataLength <= ProgressThinningFrom || !lastReport_) return true;
    return now - *lastReport_ >= ProgressBar->ReportInterval();
}

size_t LoadChipBin::ThinningStep() const {
    return std::max<size_t>(0x80, (size_t(std::max(DataLength, 0)) + 999) / 1000);
}

void LoadChipBin::EndParse() {
    if (Terminated()) {
        ParseEnd = End::Stopped;
        cat_.ClearCatalogue();
        return;
    }
    cat_.ChipLoaded = true;
    cat_.BuildLookupIndexes();
}

void LoadChipBin::UpdateProgress() {
    if (!ProgressBar) return;
    ProgressBar->SetPosition(ParsePos);
    ProgressBar->SetMax(DataLength);
}

void LoadCatalogueFile(Catalogue& catalogue, const std::string& dataFolder, ProgressTarget* progress) {
    LoadChipBin loader(catalogue, dataFolder, progress);
    loader.Execute();
}

// --- load check ----------------------------------------------------------------------------------------

std::vector<std::string_view> LoadCheckFailures(const Catalogue& c) {
    const ChipHeaderBytes& h = c.ChipHeader;
    std::vector<std::string_view> failures;
    if (c.ManufacturerTable.size() != h.MfrCount()) failures.push_back("Manufacture record count error");
    if (c.ChipSequence.size() != uint64_t(h.DeviceCount()) + h.MfrCount())
        failures.push_back("Device record count error");
    if (c.DeviceDriverTable.size() != h.DeviceDriverCount())
        failures.push_back("Device driver record count error");
    if (c.ArchDriverTable.size() != h.ArchDriverCount())
        failures.push_back("Architecture driver record count error");
    if (c.TypeTable.size() != h.TypeCount()) failures.push_back("Type record count error");
    return failures;
}

bool RunLoadCheck(Catalogue& catalogue, const std::function<void(std::string_view)>& showError) {
    for (std::string_view message : LoadCheckFailures(catalogue)) {
        catalogue.ChipLoaded = false;
        if (showError) showError(message);
    }
    return catalogue.ChipLoaded;
}

} // namespace chip

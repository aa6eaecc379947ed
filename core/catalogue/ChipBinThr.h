// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue: the record stream of CHIP.BIN in one buffer, its nine tables of record references,
// the count header and version text, the loader body and the lookups over the loaded tables.
#pragma once

#include "core/base/LargeMemory.h"
#include "core/catalogue/ChipFormat.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace chip {

// The count header that follows the version text.
struct ChipHeaderBytes {
    std::array<uint8_t, HeaderField::Size> Bytes{};
    uint16_t MfrCount() const { return Span().U16(HeaderField::MfrCount); }
    uint16_t TypeCount() const { return Span().U16(HeaderField::TypeCount); }
    uint16_t DeviceDriverCount() const { return Span().U16(HeaderField::DeviceDriverCount); }
    uint32_t DeviceCount() const { return Span().U32(HeaderField::DeviceCount); }
    uint16_t ArchDriverCount() const { return Span().U16(HeaderField::ArchDriverCount); }

private:
    ByteSpan Span() const { return {Bytes.data(), Bytes.size()}; }
};

// Raised by TypeName for an index at or beyond the type table; what() is "List index out of bounds (N)".
class ListIndexError : public std::out_of_range {
public:
    explicit ListIndexError(long index);
    long Index() const { return index_; }

private:
    long index_;
};

// A table of record references; ChipSequence holds one per device, so its blocks come from LargeAllocator.
using RecordTable = std::vector<RecordRef, LargeAllocator<RecordRef>>;

class Catalogue {
public:
    Catalogue();
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    // --- state -------------------------------------------------------------------------------------
    ImageBuffer ChipImage; // absent (null) until a load allocates it
    size_t ImageSize = 0;
    ChipHeaderBytes ChipHeader;
    std::array<char, 32> ChipVersion{}; // "unknown" and NULs until a file is read
    bool ChipLoaded = false;
    // The file the last load read or looked for, and why it could not be read: "Cannot open the device
    // catalogue <path>: <reason>" (or "Cannot read ..."); empty when it was read to its end.
    std::string SourceFile;
    std::string FileError;

    RecordTable ChipSequence; // manufacturers and devices, interleaved in stream order
    RecordTable ManufacturerTable;
    RecordTable DeviceDriverTable;
    RecordTable TypeTable;
    RecordTable ArchDriverTable;
    RecordTable AdapterTable;
    RecordTable BoardTable;
    RecordTable ConverterTable;
    RecordTable PackageTable;

    // Empties the nine tables and the lookup indexes, releases ChipImage, sets ChipLoaded false.
    // ChipHeader and ChipVersion stay.
    void ClearCatalogue();

    // The version text: the bytes up to the first NUL, all 32 when there is none.
    std::string_view VersionText() const;

    // Number of DeviceRecords in ChipSequence (it holds manufacturers and devices only).
    size_t DeviceCount() const { return ChipSequence.size() - ManufacturerTable.size(); }

    // --- records -----------------------------------------------------------------------------------
    ByteSpan Image() const { return {ChipImage.get(), ImageSize}; }
    RecordView Record(RecordRef r) const { return RecordView(Image().Sub(r)); }
    // Asks the processor to fetch the start of record r ahead of its use (loops over rows in an order
    // other than the file's, whose records would each be a cache miss).
    void Prefetch(RecordRef r) const {
        if (r < ImageSize) {
            PrefetchLine(ChipImage.get() + r);
            if (r + 64 < ImageSize) PrefetchLine(ChipImage.get() + r + 64);
        }
    }
    DeviceRecord Device(RecordRef r) const { return DeviceRecord(Image().Sub(r)); }
    ManufacturerRecord Manufacturer(RecordRef r) const { return ManufacturerRecord(Image().Sub(r)); }
    AdapterRecord Adapter(size_t position) const {
        return AdapterRecord(Image().Sub(AdapterTable[position]));
    }
    BoardRecord Board(size_t position) const { return BoardRecord(Image().Sub(BoardTable[position])); }
    PackageRecord Package(size_t position) const {
        return PackageRecord(Image().Sub(PackageTable[position]));
    }
    ConverterRecord Converter(size_t position) const {
        return ConverterRecord(Image().Sub(ConverterTable[position]));
    }
    TypeRecord Type(size_t position) const { return TypeRecord(Image().Sub(TypeTable[position])); }
    bool IsDevice(RecordRef r) const { return Record(r).RecordKind() == Kind::Device; }

    // --- lookups (each gives the first match in stream order, or its fixed no-match result) --------
    std::string_view PartName(RecordRef device) const;
    std::string PackageNames(RecordRef device) const;
    std::string ConverterNames(RecordRef device) const;
    // Append the name list to out (the sort builds many of them into one buffer).
    void AppendNameList(RecordRef device, bool packages, std::string& out) const;
    bool HasPackage(RecordRef device, uint16_t id) const;
    int PackageIndexOf(RecordRef device) const;                 // 0 when no package matches
    std::string_view PackageNameById(uint16_t id) const;        // empty when none
    std::string_view TypeName(long index) const;                // throws ListIndexError beyond the table
    int AdapterIndexOf(uint8_t id) const;                       // -1 when none
    std::string_view AdapterName(uint8_t id) const;             // empty when none
    int BoardIndexOf(uint8_t adapterId, uint8_t boardId) const; // BoardTable size for none / board 0
    std::string_view BoardName(uint8_t adapterId, uint8_t boardId) const; // "none" / "not found"
    // Where BoardName's text comes from: a BoardTable position, BoardNone or BoardNotFound.
    static constexpr int BoardNone = -1, BoardNotFound = -2;
    int BoardNameSource(uint8_t adapterId, uint8_t boardId) const {
        // Adapter 10 is the one adapter whose board 0 is a real board.
        if (boardId == 0 && adapterId != 10) return BoardNone;
        const int pos = BoardPosition(adapterId, boardId);
        return pos < 0 ? BoardNotFound : pos;
    }

    // Position of the first record with the id in its table, or -1. Built once per load.
    int PackagePositionById(uint16_t id) const { return Lookup(packageFirst_, id); }
    int ConverterPositionById(uint16_t id) const { return Lookup(converterFirst_, id); }
    int BoardPosition(uint8_t adapterId, uint8_t boardId) const {
        return Lookup(boardFirst_, size_t(adapterId) << 8 | boardId);
    }

    // Builds the first-match indexes behind the lookups; ParseRecords runs it at the end of a load.
    void BuildLookupIndexes();

private:
    static int Lookup(const std::vector<int32_t>& index, size_t key) {
        return key < index.size() ? index[key] : -1;
    }

    std::array<int32_t, 256> adapterFirst_{};
    std::vector<int32_t> packageFirst_;   // by package id, up to the largest id present
    std::vector<int32_t> converterFirst_; // by converter id
    std::vector<int32_t> boardFirst_;     // by adapter id * 256 + board id
};

// Where the loader reports its progress (a progress bar on screen).
class ProgressTarget {
public:
    virtual ~ProgressTarget() = default;
    virtual void SetPosition(int position) = 0;
    virtual void SetMax(int max) = 0;
    // The least time between two reports of a large stream that the target can tell apart: a bar that
    // paints once a frame shows none of the reports in between, and each report of a loader thread is a
    // call into the main thread that the loader waits for. Zero: every report the position rules allow.
    virtual std::chrono::nanoseconds ReportInterval() const { return {}; }
};

// The loader body. A thread host runs Execute on a worker and supplies Synchronize, which runs a call
// on the main thread while the worker waits; without a host, Synchronize runs the call in place.
class LoadChipBin {
public:
    // dataFolder is read once, here; the file is dataFolder + "CHIP.BIN" (see FindFileInFolder).
    LoadChipBin(Catalogue& catalogue, std::string dataFolder, ProgressTarget* progressBar);

    int32_t ParsePos = 0;
    int32_t DataLength = 0;
    ProgressTarget* ProgressBar = nullptr; // not owned; may be absent

    std::function<void(const std::function<void()>&)> Synchronize;
    std::function<void()> OnTerminate; // run by the host on the main thread after Execute

    // A file to read instead of dataFolder + "CHIP.BIN" (the command line names any file).
    std::string FilePath;
    // Sees every record the parser cuts, with its kind byte as stored (0xF1 before the rewrite).
    std::function<void(RecordRef at, uint8_t storedKind, const RecordInfo& info)> OnRecord;

    enum class End { NotRun, EndOfData, EndRecord, Truncated, Stopped };
    End ParseEnd = End::NotRun;
    long StreamOffset = -1; // file offset of the record stream, -1 when the file was not read

    void Execute();
    // Parses the first length bytes of ChipImage, which hold the whole stream.
    void ParseRecords(int32_t length);
    void UpdateProgress();

    void Terminate() { terminated_.store(true); }
    bool Terminated() const { return terminated_.load(); }

private:
    uint8_t ReadByte();
    void ReadText(std::array<char, 32>& buffer);
    void RunSynchronized(const std::function<void()>& call);
    // The parse in steps, so that Execute can cut each block of the file into records as soon as it is
    // read (ReadAndParse). BeginParse prepares for a stream of length bytes; ParseAvailable cuts the
    // records that lie whole in the first `available` bytes (with final, the stream ends there) and
    // returns false once parsing has ended; EndParse completes the tables.
    void BeginParse(int32_t length);
    bool ParseAvailable(size_t available, bool final);
    // Reads the rest bytes of the stream into ChipImage and parses them; sets DataLength and ImageSize to
    // the bytes read, and readErrno (0 when errno had none) when a read failed.
    void ReadAndParse(size_t rest, int& readErrno);
    void EndParse();
    bool ReportDue() const;
    size_t NextReportFrom(size_t pos) const;
    // Whether the target's ReportInterval has passed since the last report (always below
    // ProgressThinningFrom bytes, where every new block is reported).
    bool IntervalPassed(std::chrono::steady_clock::time_point now) const;
    size_t ThinningStep() const; // a thousandth of the stream, at least a block

    Catalogue& cat_;
    std::string path_;
    std::FILE* chipFile_ = nullptr;
    std::atomic<bool> terminated_{false};
    // State of a parse in steps.
    int32_t lastProgress_ = 0;
    std::optional<std::chrono::steady_clock::time_point> lastReport_;
    uint32_t devicesSinceMfr_ = 0;
    bool haveMfr_ = false;
};

// Loads a catalogue in the calling thread (command line, tests, benchmarks).
void LoadCatalogueFile(Catalogue& catalogue, const std::string& dataFolder,
                       ProgressTarget* progress = nullptr);

// The five count comparisons between the tables and ChipHeader, always all five, in order.
std::vector<std::string_view> LoadCheckFailures(const Catalogue& catalogue);

// The load check as the splash runs it: for each failing comparison, ChipLoaded := false, then
// showError(message). Returns ChipLoaded afterwards.
bool RunLoadCheck(Catalogue& catalogue, const std::function<void(std::string_view)>& showError);

} // namespace chip

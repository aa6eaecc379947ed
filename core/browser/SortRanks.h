// SPDX-License-Identifier: GPL-3.0-or-later
// The per-load ranks of the columns' sort texts, built once for every device of a catalogue (at a column's
// first sort, or ahead of it on a thread of their own), so that a header click sorts numbers.
#pragma once

#include "core/base/LargeMemory.h"
#include "core/browser/DeviceRows.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace chip {

// One column's ranks by device ordinal, each in as few bytes as the column's highest rank needs (1, 2 or 4):
// a column of a few thousand distinct texts takes 2 bytes a device, one of a few dozen 1.
class ColumnRanks {
public:
    ColumnRanks() = default;
    // count ranks, none above top, rank(ordinal) giving each.
    template <class RankOf>
    ColumnRanks(size_t count, uint32_t top, RankOf rank) : top_(top) {
        width_ = top <= 0xFF ? 1 : top <= 0xFFFF ? 2 : 4;
        bytes_.resize(count * width_);
        for (size_t i = 0; i < count; ++i)
            Set(i, rank(i));
    }
    size_t size() const { return bytes_.size() / width_; }
    uint32_t Top() const { return top_; }
    unsigned Width() const { return width_; }
    uint32_t operator[](size_t ordinal) const {
        switch (width_) {
        case 1:
            return bytes_[ordinal];
        case 2:
            return Read<uint16_t>(ordinal);
        default:
            return Read<uint32_t>(ordinal);
        }
    }
    // The ranks as an array of T (the type of Width() bytes).
    template <class T>
    const T* As() const {
        return reinterpret_cast<const T*>(bytes_.data());
    }
    bool operator==(const ColumnRanks& other) const {
        return width_ == other.width_ && top_ == other.top_ && bytes_ == other.bytes_;
    }

private:
    template <class T>
    T Read(size_t i) const {
        T v;
        std::memcpy(&v, bytes_.data() + i * sizeof(T), sizeof(T));
        return v;
    }
    void Set(size_t i, uint32_t rank) {
        if (width_ == 1) {
            bytes_[i] = uint8_t(rank);
        } else if (width_ == 2) {
            const uint16_t v = uint16_t(rank);
            std::memcpy(bytes_.data() + 2 * i, &v, 2);
        } else {
            std::memcpy(bytes_.data() + 4 * i, &rank, 4);
        }
    }
    std::vector<uint8_t, LargeAllocator<uint8_t>> bytes_;
    unsigned width_ = 1;
    uint32_t top_ = 0;
};

// Ranks of the columns' sort texts over every device of a catalogue: a device's rank orders its text among
// all devices' texts as SortRows orders them (equal texts share a rank), so that sorting any rows by a
// column comes down to sorting numbers. A column's ranks come from one sort of all devices (of the
// distinct texts only, where the text depends on a small id of the device or few texts are distinct; the
// level is its own rank), made at the column's first use or ahead of it by PrepareInBackground. The
// catalogue must stay loaded and unchanged while the ranks live.
class SortRanks {
public:
    explicit SortRanks(const Catalogue& cat) : cat_(cat) {}
    // Stops the background preparation (after the column it is building) and waits for it.
    ~SortRanks();
    SortRanks(const SortRanks&) = delete;
    SortRanks& operator=(const SortRanks&) = delete;

    // The ranks of column by device ordinal (DeviceRef::Ordinal), built now if they were not yet. While
    // the background preparation builds the same column, its build is waited for, for at most
    // WaitForBackground: the same work twice at once would take twice the memory.
    const ColumnRanks& Of(int column);
    bool Built(int column) const { return columns_[size_t(column)].Built.load(); }

    // Builds every column's ranks on a thread of its own, one column after the other, at the lowest
    // priority so that it yields to the thread that handles the user's input; Of may be called meanwhile
    // from one other thread. Calling it again does nothing.
    void PrepareInBackground();

    // How long a thread that needs a column waits for the background to finish building it. The
    // background runs only on a core that nothing else wants: on a machine busy with other work it may
    // make no progress, and the column is then built again by the thread that needs it.
    static constexpr std::chrono::milliseconds WaitForBackground{100};

private:
    struct Column {
        std::mutex Keeping;
        std::condition_variable Kept; // told when Ranks are kept
        std::atomic<bool> Built{false};
        bool InBackground = false; // under Keeping: the background thread is building the column
        bool InForeground = false; // under Keeping: another thread is
        ColumnRanks Ranks;         // set once, under Keeping, before Built
    };
    ColumnRanks Build(int column) const;
    // The background's step: builds the column unless it is built or being built by another thread.
    void Prepare(int column);
    // Keeps ranks unless the column has them already, and tells a thread waiting for them.
    static void Keep(Column& col, ColumnRanks&& ranks);
    const Catalogue& cat_;
    std::array<Column, ColumnCount> columns_;
    std::thread background_;
    std::atomic<bool> stop_{false};
};

} // namespace chip

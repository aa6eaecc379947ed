// SPDX-License-Identifier: GPL-3.0-or-later
// Browser speed on one catalogue: search keystrokes, the closest search for a marking, column sorts, the
// export, candidate builds, the diff against a later version.
// The catalogue comes from CHIP_BENCH_CATALOGUE; words from CHIP_BENCH_PART_WORD, CHIP_BENCH_MFR_WORD;
// chip markings for the closest search from CHIP_BENCH_MARKING and CHIP_BENCH_MARKING2; a later version
// of the catalogue for the diff from CHIP_BENCH_CATALOGUE2.
#include "core/browser/DeviceBrowser.h"
#include "core/output/CatalogueDiff.h"
#include "core/output/ExportText.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <utility>
#include <vector>

namespace {

chip::Catalogue& Cat() {
    static chip::Catalogue cat;
    return cat;
}
std::unique_ptr<chip::DeviceBrowser> browser;

std::string Env(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

void Search(benchmark::State& state, std::string text, bool orMode) {
    for (auto _ : state) {
        browser->RunNameSearch(text, orMode);
        benchmark::DoNotOptimize(browser->Found.FoundList.data());
    }
    state.counters["found"] = double(browser->Found.FoundList.size());
}

// The closest search for a text that finds nothing, as the window asks for it after that search: the
// pieces, the new text and what it finds. box: a filter box to narrow the candidates first, or none.
void Closest(benchmark::State& state, std::string text, bool orMode, chip::FilterTag box) {
    chip::FilterPositions pos = chip::AllPositions(Cat());
    if (box == chip::TagAdapter) pos.Adapter = 0;
    browser->BuildCandidates(pos);
    browser->RunNameSearch(text, orMode);
    std::optional<chip::ClosestSearch> closest;
    for (auto _ : state) {
        closest = browser->Closest(text, orMode);
        benchmark::DoNotOptimize(closest);
    }
    if (!closest)
        state.SkipWithError(("nothing to offer for '" + text + "'").c_str());
    else
        state.SetLabel("'" + text + "' -> '" + closest->Text + "', " + std::to_string(closest->PartCount()) +
                       " parts");
    browser->BuildCandidates(chip::AllPositions(Cat()));
}

// What changed between the catalogue and another version of it (loaded once, outside the timing).
void Diff(benchmark::State& state, const chip::Catalogue* newer) {
    chip::CatalogueDiff diff;
    for (auto _ : state) {
        diff = chip::DiffCatalogues(Cat(), *newer);
        benchmark::DoNotOptimize(diff.Changed.data());
    }
    state.counters["removed"] = double(diff.Removed.size());
    state.counters["added"] = double(diff.Added.size());
    state.counters["changed"] = double(diff.Changed.size());
}

// A sort of every row: with the column's per-load ranks (built before the timing, as the first click on
// the column builds them), or, with direct, by the rows' own texts as chipbin sorts.
void Sort(benchmark::State& state, int column, bool direct) {
    browser->RunNameSearch("", false);
    const chip::DeviceRefList all = browser->Found.FoundList;
    static chip::SortRanks ranks(Cat());
    if (!direct) ranks.Of(column);
    for (auto _ : state) {
        state.PauseTiming();
        browser->Found.FoundList = all;
        state.ResumeTiming();
        chip::SortRows(Cat(), browser->Found.FoundList, column, +1, direct ? nullptr : &ranks);
    }
}

// Building a column's per-load ranks: what the first click on a column pays once.
void Ranks(benchmark::State& state, int column) {
    for (auto _ : state) {
        chip::SortRanks ranks(Cat());
        benchmark::DoNotOptimize(ranks.Of(column).size());
    }
}

// The export of every row as the window writes it: lines straight from the catalogue, through the atomic
// writer.
void Export(benchmark::State& state, std::string path) {
    browser->RunNameSearch("", false);
    for (auto _ : state) {
        const auto r = chip::WriteExportFile(path, Cat(), browser->Found.FoundList);
        if (!r.Ok) state.SkipWithError(r.Error.c_str());
    }
}

// The anchor of the sorts: a stable least-significant-digit radix sort of as many random 8-byte keys as
// the catalogue has devices, each with its row number, a byte a pass.
void RadixKeys(benchmark::State& state) {
    struct Key {
        uint64_t Value;
        uint32_t Row;
    };
    std::vector<Key> keys(Cat().DeviceCount()), other(keys.size());
    uint64_t x = 88172645463325252ull;
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t i = 0; i < keys.size(); ++i) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            keys[i] = {x, uint32_t(i)};
        }
        state.ResumeTiming();
        for (unsigned shift = 0; shift < 64; shift += 8) {
            size_t start[256] = {};
            for (const Key& k : keys)
                ++start[k.Value >> shift & 0xFF];
            size_t sum = 0;
            for (size_t& s : start)
                sum += std::exchange(s, sum);
            for (const Key& k : keys)
                other[start[k.Value >> shift & 0xFF]++] = k;
            keys.swap(other);
        }
        benchmark::DoNotOptimize(keys.data());
    }
}

void Candidates(benchmark::State& state, int tag) {
    chip::FilterPositions pos = chip::AllPositions(Cat());
    // The first entry of the box: a real filter of that kind.
    if (tag == chip::TagAdapter) pos.Adapter = 0;
    if (tag == chip::TagDB) pos.DB = 0;
    if (tag == chip::TagPackageSelect) pos.PackageSelect = 0;
    for (auto _ : state) {
        browser->BuildCandidates(pos);
        benchmark::DoNotOptimize(browser->CandidateList.data());
    }
    state.counters["candidates"] = double(browser->CandidateList.size());
    browser->BuildCandidates(chip::AllPositions(Cat()));
}

} // namespace

int main(int argc, char** argv) {
    const std::string path = Env("CHIP_BENCH_CATALOGUE", "build/bench-data/CHIP-1M.BIN");
    chip::LoadChipBin loader(Cat(), "", nullptr);
    loader.FilePath = path;
    loader.Execute();
    if (Cat().DeviceCount() == 0) {
        std::cerr << "no devices in " << path << '\n';
        return 2;
    }
    browser = std::make_unique<chip::DeviceBrowser>(Cat());
    browser->BuildCandidates(chip::AllPositions(Cat()));

    const std::string part = Env("CHIP_BENCH_PART_WORD", "C51");
    const std::string part2 = Env("CHIP_BENCH_PART_WORD2", "256");
    const std::string mfr = Env("CHIP_BENCH_MFR_WORD", "MICRO");
    benchmark::RegisterBenchmark("search/part", Search, part, false);
    benchmark::RegisterBenchmark("search/mfr", Search, mfr, false);
    benchmark::RegisterBenchmark("search/and", Search, part + " " + part2, false);
    benchmark::RegisterBenchmark("search/or", Search, part + " " + part2, true);
    benchmark::RegisterBenchmark("search/none", Search, std::string("QQZZQ"), false);
    benchmark::RegisterBenchmark("search/empty", Search, std::string(), false);
    // A chip marking: a part number of the catalogue with an ordering suffix that no part number holds.
    const std::string marking = Env("CHIP_BENCH_MARKING", "AT28C256-15PU");
    const std::string marking2 = Env("CHIP_BENCH_MARKING2", "27C512-20");
    benchmark::RegisterBenchmark("closest/marking", Closest, marking, false, chip::TagNone);
    benchmark::RegisterBenchmark("closest/two", Closest, marking + " " + marking2, true, chip::TagNone);
    benchmark::RegisterBenchmark("closest/adapter", Closest, marking, false, chip::TagAdapter);
    for (int c = 0; c < chip::ColumnCount; ++c) {
        const std::string n = std::to_string(c);
        benchmark::RegisterBenchmark(("sort/" + n).c_str(), Sort, c, false)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("sort-direct/" + n).c_str(), Sort, c, true)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("ranks/" + n).c_str(), Ranks, c)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    benchmark::RegisterBenchmark("radix-keys", RadixKeys)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("export", Export, Env("CHIP_BENCH_EXPORT", "/tmp/chip-bench-export.txt"))
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    // A later version of the catalogue (chipgen --revision) for the diff; the catalogue with itself too.
    chip::Catalogue newer;
    const std::string newerPath = Env("CHIP_BENCH_CATALOGUE2", "");
    if (!newerPath.empty()) {
        chip::LoadChipBin newerLoader(newer, "", nullptr);
        newerLoader.FilePath = newerPath;
        newerLoader.Execute();
        benchmark::RegisterBenchmark("diff/revision", Diff, &newer)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("diff/same", Diff, &Cat())->Unit(benchmark::kMillisecond);
    }
    for (int tag = 1; tag <= 3; ++tag)
        benchmark::RegisterBenchmark(("candidates/" + std::to_string(tag)).c_str(), Candidates, tag);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

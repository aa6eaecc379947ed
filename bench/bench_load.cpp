// SPDX-License-Identifier: GPL-3.0-or-later
// Loading CHIP.BIN (read, parse, build the lookup indexes) against its anchor, reading the same file into
// memory, measured in the same run. Prints Google Benchmark's lines, then one table with the ratio and,
// when bench/load.sh passes it, the peak memory of a loading process.
// Usage: bench_load DATA_FOLDER/ [PEAK_KIB] [benchmark flags]
#include "core/base/FileLookup.h"
#include "core/catalogue/ChipBinThr.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

std::string dataFolder;

// Reads the catalogue file whole, in one fread, into the buffer that allocate(size) gives.
template <class Allocate>
void ReadInto(benchmark::State& state, Allocate allocate) {
    const std::string path = chip::FindFileInFolder(dataFolder, "CHIP.BIN");
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        std::fseek(f, 0, SEEK_END);
        const long size = std::ftell(f);
        std::fseek(f, 0, SEEK_SET);
        auto buffer = allocate(size_t(size));
        const size_t got = std::fread(buffer.get(), 1, size_t(size), f);
        std::fclose(f);
        benchmark::DoNotOptimize(buffer.get());
        if (got != size_t(size)) state.SkipWithError("short read");
    }
}

void ReadFile(benchmark::State& state) {
    ReadInto(state, [](size_t size) { return std::unique_ptr<uint8_t[]>(new uint8_t[size]); });
}

// The same read into the memory the loader reads into (chip::ImageBuffer: huge pages where the system
// offers them).
void ReadFileHuge(benchmark::State& state) {
    ReadInto(state, [](size_t size) { return chip::ImageBuffer::Allocate(size); });
}

void LoadCatalogue(benchmark::State& state) {
    for (auto _ : state) {
        chip::Catalogue catalogue;
        chip::LoadCatalogueFile(catalogue, dataFolder);
        benchmark::DoNotOptimize(catalogue.ChipSequence.data());
        if (!catalogue.ChipLoaded) state.SkipWithError("no catalogue loaded");
    }
}

// The parse alone, on an image already in memory (its copy is not timed): what loading adds to reading.
void ParseImage(benchmark::State& state) {
    chip::Catalogue source;
    chip::LoadChipBin reader(source, dataFolder, nullptr);
    reader.Execute();
    const int32_t length = reader.DataLength;
    for (auto _ : state) {
        state.PauseTiming();
        chip::Catalogue catalogue;
        catalogue.ChipHeader = source.ChipHeader;
        catalogue.ChipImage = chip::ImageBuffer::Allocate(size_t(length));
        std::memcpy(catalogue.ChipImage.get(), source.ChipImage.get(), size_t(length));
        catalogue.ImageSize = size_t(length);
        chip::LoadChipBin loader(catalogue, dataFolder, nullptr);
        state.ResumeTiming();
        loader.ParseRecords(length);
        benchmark::DoNotOptimize(catalogue.ChipSequence.data());
        state.PauseTiming(); // the catalogue's release is not part of the parse
        catalogue.ClearCatalogue();
        state.ResumeTiming();
    }
}

// Keeps the median of each benchmark (or its one result without repetitions) for the table.
class TableReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> Milliseconds;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate ? run.aggregate_name == "median"
                                                  : !Milliseconds.count(name))
                Milliseconds[name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: bench_load DATA_FOLDER/ [PEAK_KIB] [benchmark flags]\n");
        return 2;
    }
    dataFolder = argv[1];
    const long peakKib = argc == 3 ? std::atol(argv[2]) : -1;

    chip::Catalogue catalogue;
    chip::LoadCatalogueFile(catalogue, dataFolder);
    if (!catalogue.ChipLoaded) {
        std::fprintf(stderr, "bench_load: no catalogue in %s\n", dataFolder.c_str());
        return 1;
    }
    const size_t devices = catalogue.DeviceCount();
    const uintmax_t fileBytes = std::filesystem::file_size(chip::FindFileInFolder(dataFolder, "CHIP.BIN"));

    for (auto [name, fn] :
         {std::pair{"read_file", &ReadFile}, std::pair{"read_file_huge", &ReadFileHuge},
          std::pair{"load_catalogue", &LoadCatalogue}, std::pair{"parse_image", &ParseImage}})
        benchmark::RegisterBenchmark(name, fn)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Repetitions(7)
            ->ReportAggregatesOnly(true);
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double read = reporter.Milliseconds["read_file"], load = reporter.Milliseconds["load_catalogue"],
                 parse = reporter.Milliseconds["parse_image"],
                 readHuge = reporter.Milliseconds["read_file_huge"];
    const double budgetMib = (double(fileBytes) + 48.0 * double(devices)) / (1024 * 1024);
    std::printf("\nLoading %zu devices, %.1f MiB file (medians of 7 repetitions)\n", devices,
                double(fileBytes) / (1024 * 1024));
    std::printf("%-44s %12s %24s\n", "measure", "value", "goal");
    std::printf("%-44s %9.2f ms %24s\n", "read the file into memory (anchor)", read, "");
    std::printf("%-44s %9.2f ms %24s\n", "read the file into huge pages", readHuge, "");
    std::printf("%-44s %9.2f ms %24s\n", "load: read, parse, build lookup indexes", load, "");
    std::printf("%-44s %9.2f ms %24s\n", "  of which parse and indexes (image in memory)", parse, "");
    std::printf("%-44s %10.2f x %24s  %s\n", "load / read", load / read, "<= 1.30 x",
                load <= 1.3 * read ? "met" : "MISSED");
    std::printf("%-44s %10.2f x %24s\n", "load / read into huge pages", load / readHuge, "");
    if (peakKib >= 0) {
        const double peakMib = double(peakKib) / 1024;
        char goal[64];
        std::snprintf(goal, sizeof goal, "<= %.1f MiB", budgetMib);
        std::printf("%-44s %8.1f MiB %24s  %s\n", "peak memory of a process that loads it", peakMib, goal,
                    peakMib <= budgetMib ? "met" : "MISSED");
        std::printf("%-44s %12s %24s\n", "  (goal: file size + 48 bytes per device)", "", "");
    }
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a large help file (about 2 MB, made by our writer) and producing one topic, as Device Help
// does on each request for a file it has not read yet. Goal: at most 100 ms for open plus topic.
#include "core/winhelp/WinHelpFile.h"
#include "core/winhelp/WinHelpWriter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>

using namespace chip::winhelp;

namespace {

// The file holds this many topics, and BM_ShowTopicOfOpenFile cycles its number n through 1 to
// TopicCount.
constexpr uint32_t TopicCount = 4000;

// Draws n words from the 18 listed, each followed by a space, so the text always ends in one;
// about one word in three is followed by a number below 100000.
std::string Words(std::mt19937& rng, int n) {
    static const char* const words[] = {"device", "adapter", "socket",   "package", "programmer", "voltage",
                                        "pins",   "board",   "erase",    "verify",  "converter",  "memory",
                                        "flash",  "serial",  "parallel", "blank",   "checksum",   "security"};
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += words[rng() % 18];
        s += ' ';
        if (rng() % 3 == 0) s += std::to_string(rng() % 100000) + ' ';
    }
    return s;
}

// The function-local static runs the lambda on the first call only, so the file is written once
// per process and later calls return the same path; a failed save aborts, since neither benchmark
// can run without the file.
const std::string& HelpFile() {
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() / "bench_winhelp.hlp").string();
        std::mt19937 rng(7);
        WinHelpWriter w;
        w.Title("Benchmark help");
        for (uint32_t i = 0; i < TopicCount; ++i) {
            TopicSpec t{"Device " + std::to_string(i),
                        {},
                        {"IDH_" + std::to_string(i)},
                        {i + 1},
                        {"PART" + std::to_string(i), "MFR" + std::to_string(i % 500)}};
            // Six paragraphs per topic, the flag set only on the first, each ending in a "see
            // also" link to the next topic's IDH_ id; the modulo sends topic 3999's link to IDH_0.
            for (int p = 0; p < 6; ++p)
                t.Paragraphs.push_back(
                    {{{Words(rng, 14), p == 0},
                      {"see also", false, false, "IDH_" + std::to_string((i + 1) % TopicCount)}}});
            w.Topic(std::move(t));
        }
        if (!w.Save(p).Ok) std::abort();
        return p;
    }();
    return path;
}

// Each iteration opens the file anew and renders the middle topic, so the time is open plus one
// topic; when opening fails, the loop is left after SkipWithError.
void BM_OpenAndShowTopic(benchmark::State& state) {
    const std::string& path = HelpFile();
    for (auto _ : state) {
        std::string error;
        const auto f = WinHelpFile::Open(path, error);
        if (!f) {
            state.SkipWithError(error.c_str());
            break;
        }
        const int topic = f->TopicForNumber(TopicCount / 2);
        benchmark::DoNotOptimize(f->Text(size_t(topic)).PlainText());
    }
    // The size is recorded as a counter beside the timing.
    state.counters["file_bytes"] = double(std::filesystem::file_size(path));
}
BENCHMARK(BM_OpenAndShowTopic)->Unit(benchmark::kMillisecond);

// The file is opened once outside the loop, so only topic lookup and text rendering are timed.
void BM_ShowTopicOfOpenFile(benchmark::State& state) {
    std::string error;
    const auto f = WinHelpFile::Open(HelpFile(), error);
    uint32_t n = 1;
    for (auto _ : state) {
        const int topic = f->TopicForNumber(n);
        benchmark::DoNotOptimize(f->Text(size_t(topic)).PlainText());
        // Cycles 1, 2, ..., 4000, then back to 1, since 4000 % 4000 + 1 = 1.
        n = n % TopicCount + 1;
    }
}
BENCHMARK(BM_ShowTopicOfOpenFile)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

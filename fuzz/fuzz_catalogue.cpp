// libFuzzer target: any bytes as a CHIP.BIN file through the loader, then every lookup of every device.
// The bytes go through a real file so that the whole path runs: lead byte, version text, header, image.
#include "catalogue/ChipBinThr.h"
#include "support/LookupSweep.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// One file per fuzzing process, removed at exit.
const std::string& InputPath() {
    static const std::string path = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-catalogue-XXXXXX").string();
        const int fd = mkstemp(pattern.data());
        if (fd < 0) std::abort();
        close(fd);
        std::atexit([] { std::remove(InputPath().c_str()); });
        return pattern;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = InputPath();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);

    chip::Catalogue catalogue;
    chip::LoadChipBin loader(catalogue, "", nullptr);
    loader.FilePath = path;
    loader.Execute();
    if (!catalogue.ChipLoaded) std::abort(); // an existing file always parses to some end
    for (const std::string& rule : testsupport::SweepLookups(catalogue)) {
        std::fprintf(stderr, "broken: %s\n", rule.c_str());
        std::abort();
    }
    (void)chip::LoadCheckFailures(catalogue);
    return 0;
}

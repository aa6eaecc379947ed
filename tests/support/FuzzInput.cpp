// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FuzzInput.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace testsupport {

namespace {
// The path is made once per process by the static's initializer: mkstemp fills in the XXXXXX and
// creates the file, whose descriptor is closed at once because each write reopens it by name; a
// failure aborts.
const std::string& InputPath() {
    static const std::string path = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-input-XXXXXX").string();
        const int fd = mkstemp(pattern.data());
        if (fd < 0) std::abort();
        close(fd);
        // Registered inside the initializer, so removal is queued once, and only after the file
        // exists.
        std::atexit([] { std::remove(InputPath().c_str()); });
        return pattern;
    }();
    return path;
}
} // namespace

const std::string& WriteFuzzInput(const std::string& bytes) {
    const std::string& path = InputPath();
    // "wb" truncates, so a shorter input leaves no tail of the last one; empty bytes skip fwrite
    // and give an empty file.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
    std::fclose(f);
    return path;
}

} // namespace testsupport

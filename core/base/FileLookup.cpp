// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/base/FileLookup.h"
#include "core/base/FileName.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace chip {

namespace {
bool SameIgnoringAsciiCase(const std::string& a, const std::string& b) {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}
} // namespace

std::string FindFileInFolder(const std::string& folder, const std::string& name) {
    namespace fs = std::filesystem;
    std::string exact = folder + name;
    // The folder's own spelling of the name: on a file system that ignores case (Windows) the name as
    // asked would open the file too, but would show other letters than the file has.
    std::string found;
    int matches = 0;
    std::error_code ec;
    fs::directory_iterator it(PathFromName(folder.empty() ? "." : folder), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string entry = NameFromPath(it->path().filename());
        if (entry == name) return exact;
        if (SameIgnoringAsciiCase(entry, name)) {
            found = folder + entry;
            ++matches;
        }
    }
    return matches == 1 ? found : exact;
}

} // namespace chip

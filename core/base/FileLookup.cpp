// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/base/FileLookup.h"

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
    std::error_code ec;
    if (fs::exists(exact, ec)) return exact;
    std::string found;
    int matches = 0;
    fs::directory_iterator it(folder.empty() ? "." : folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (SameIgnoringAsciiCase(it->path().filename().string(), name)) {
            found = folder + it->path().filename().string();
            ++matches;
        }
    }
    return matches == 1 ? found : exact;
}

} // namespace chip

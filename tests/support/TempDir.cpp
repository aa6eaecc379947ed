// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TempDir.h"

#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

namespace testsupport {

TempDir::TempDir() {
    std::random_device rd;
    for (;;) {
        // Names come from random_device; create_directory is false when the name already exists,
        // so the loop tries again until it makes a new folder.
        path_ = std::filesystem::temp_directory_path() / ("chiptest-" + std::to_string(rd()));
        if (std::filesystem::create_directory(path_)) break;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // Owner rights are added first so a folder a test made unreadable can still be removed; errors
    // go to ec, so the destructor never throws.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ec);
    std::filesystem::remove_all(path_, ec);
}

std::string ReadFile(const std::string& path) {
    // Binary mode returns the bytes unchanged, with no line-end translation.
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

} // namespace testsupport

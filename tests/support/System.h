// SPDX-License-Identifier: GPL-3.0-or-later
// What tests ask of the system they run on (SystemPosix.cpp, SystemWindows.cpp); the window tests link it
// too.
#pragma once

#include <cstdint>
#include <filesystem>

namespace testsupport {

// Whether a file's permissions keep this process out: not for root, nor on Windows (where permission bits
// are only the read-only mark).
bool FilePermissionsApply();

// Makes link a symbolic link to the file target (as written: a relative target is relative to link's
// folder); false where the account may make none (on Windows: no administrator, no developer mode).
// std::filesystem::create_symlink is no help on Windows, where MinGW's standard library makes none.
bool MakeSymbolicLink(const std::filesystem::path& target, const std::filesystem::path& link);

// While it lives, a write that would make a file of this process longer than the limit fails, as on a
// full disk. Where the system has no such limit (Windows), Set() is false and nothing changes.
class FileSizeLimit {
public:
    explicit FileSizeLimit(uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool Set() const { return set_; }

private:
    bool set_ = false;
    uint64_t old_ = 0;
    void (*oldHandler_)(int) = nullptr;
};

} // namespace testsupport

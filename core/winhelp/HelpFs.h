// SPDX-License-Identifier: GPL-3.0-or-later
// The two container layers of a help file: its internal file system (a directory of named internal
// files) and the B+ trees that several internal files are made of.
#pragma once

#include "core/base/Bytes.h"
#include "core/winhelp/WinHelpFormat.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace chip::winhelp {

// A help file that cannot be read as one; what() is a sentence for the user.
class WinHelpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Calls leaf for each entry of the leaf pages of the B+ tree whose header starts tree, in key order.
// leaf gets the bytes from the entry to the end of its page and returns the entry's size, or 0 when
// the entry is damaged. Throws WinHelpError naming what for a damaged tree.
void ForEachLeafEntry(ByteSpan tree, std::string_view what,
                      const std::function<size_t(ByteSpan entry)>& leaf);

// The size of the NUL-terminated text at the start of b including its NUL, or 0 when no NUL ends it.
inline size_t TextSize(ByteSpan b) {
    auto nul = b.FindNul(0);
    return nul ? *nul + 1 : 0;
}

class InternalFiles {
public:
    // Reads the file header and the directory. Throws WinHelpError.
    explicit InternalFiles(ByteSpan file);

    // The used bytes of the internal file, or nullopt when the directory has no such name.
    // Throws WinHelpError when the named file runs past the end of the help file.
    std::optional<ByteSpan> Find(std::string_view name) const;
    // The names of the directory, in its order.
    std::vector<std::string> Names() const;

private:
    struct Entry {
        std::string Name;
        uint32_t Offset;
    };
    ByteSpan file_;
    std::vector<Entry> entries_;
};

} // namespace chip::winhelp

// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/winhelp/HelpFs.h"

#include <algorithm>
#include <vector>

namespace chip::winhelp {

namespace {
// A tree that claims more levels than this is reported as damaged instead of being descended.
constexpr int MaxLevels = 16;
} // namespace

void ForEachLeafEntry(ByteSpan tree, std::string_view what, const std::function<size_t(ByteSpan)>& leaf) {
    auto damaged = [&](const std::string& why) {
        return WinHelpError("the " + std::string(what) + " index is damaged (" + why + ")");
    };
    if (!tree.Has(0, BTreeField::Size) || tree.U16(BTreeField::Magic) != BTreeMagic)
        throw damaged("no B+ tree header");
    const size_t pageSize = tree.U16(BTreeField::PageSize);
    if (pageSize < BTreePageField::LeafHeaderSize) throw damaged("page size " + std::to_string(pageSize));
    // pageCount takes the smaller of the header's page total and the whole pages that fit after
    // the header, so every page number checked against it lies inside tree; for example, 2048
    // bytes after the header with 1024-byte pages gives 2 pages even if the header says 5.
    const size_t available = (tree.Size() - BTreeField::Size) / pageSize;
    const size_t pageCount = std::min<size_t>(available, tree.U16(BTreeField::TotalPages));
    // Read as signed, so a value of 0x8000 or more is negative and, like 0, means an empty tree.
    const int levels = static_cast<int16_t>(tree.U16(BTreeField::Levels));
    if (levels <= 0) return; // an empty tree
    if (levels > MaxLevels) throw damaged(std::to_string(levels) + " levels");
    auto page = [&](size_t number) { return tree.Sub(BTreeField::Size + number * pageSize, pageSize); };

    // Descends levels - 1 times through each index page's leftmost child to reach the first leaf,
    // checking each page number before reading it; with one level the root is the only leaf.
    size_t number = tree.U16(BTreeField::RootPage);
    for (int level = 1; level < levels; ++level) {
        if (number >= pageCount) throw damaged("index page " + std::to_string(number) + " missing");
        number = page(number).U16(BTreePageField::LeftmostChild);
    }
    // Leaves are followed through their NextPage links until NoPage; seen marks each visited leaf
    // so that a cycle of links throws instead of looping forever.
    std::vector<bool> seen(pageCount, false);
    while (number != NoPage) {
        if (number >= pageCount) throw damaged("leaf page " + std::to_string(number) + " missing");
        if (seen[number]) throw damaged("leaf pages form a loop");
        seen[number] = true;
        const ByteSpan p = page(number);
        // A negative count, read as signed, runs no entries.
        const int count = static_cast<int16_t>(p.U16(BTreePageField::Entries));
        size_t at = BTreePageField::LeafHeaderSize;
        for (int i = 0; i < count; ++i) {
            // leaf sees only the bytes up to its page's end, and its returned size moves at to the
            // next entry; 0 turns into the exception below.
            const size_t used = leaf(p.Sub(at));
            if (used == 0) throw damaged("entry runs past its page");
            at += used;
        }
        number = p.U16(BTreePageField::NextPage);
    }
}

InternalFiles::InternalFiles(ByteSpan file) : file_(file) {
    if (file.Size() < FileHeaderField::Size || file.U32(FileHeaderField::Magic) != HelpFileMagic)
        throw WinHelpError("not a WinHelp file");
    // The directory is itself a B+ tree, stored as an internal file at this offset: its UsedSize
    // bytes follow that file's header.
    const uint32_t directory = file.U32(FileHeaderField::DirectoryStart);
    if (!file.Has(directory, InternalFileField::Size))
        throw WinHelpError("the directory lies outside the file (damaged file)");
    const ByteSpan tree =
        file.Sub(directory + InternalFileField::Size, file.U32(directory + InternalFileField::UsedSize));
    // Each entry is a NUL-terminated name and then a u32 offset of that internal file's header; an
    // entry with no NUL or no room for the offset returns 0, so the constructor throws.
    ForEachLeafEntry(tree, "directory", [&](ByteSpan e) -> size_t {
        const size_t nameSize = TextSize(e);
        if (nameSize == 0 || !e.Has(nameSize, 4)) return 0;
        entries_.push_back({std::string(e.Text(0)), e.U32(nameSize)});
        return nameSize + 4;
    });
}

std::optional<ByteSpan> InternalFiles::Find(std::string_view name) const {
    // Linear search by exact name; with duplicate names the first wins. Offsets are checked only
    // here, so a bad offset in an entry never looked up causes no error.
    for (const Entry& e : entries_) {
        if (e.Name != name) continue;
        const size_t used = file_.U32(size_t(e.Offset) + InternalFileField::UsedSize);
        const size_t data = size_t(e.Offset) + InternalFileField::Size;
        if (!file_.Has(e.Offset, InternalFileField::Size) || !file_.Has(data, used))
            throw WinHelpError("the internal file " + e.Name +
                               " runs past the end of the file (damaged file)");
        return file_.Sub(data, used);
    }
    return std::nullopt;
}

std::vector<std::string> InternalFiles::Names() const {
    std::vector<std::string> out;
    for (const Entry& e : entries_)
        out.push_back(e.Name);
    return out;
}

} // namespace chip::winhelp

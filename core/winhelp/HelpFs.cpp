#include "core/winhelp/HelpFs.h"

#include <algorithm>
#include <vector>

namespace chip::winhelp {

namespace {
constexpr size_t BTreeHeaderSize = 38;
constexpr size_t LeafHeaderSize = 8;
constexpr uint16_t NoPage = 0xFFFF;
constexpr int MaxLevels = 16;
} // namespace

void ForEachLeafEntry(ByteSpan tree, std::string_view what, const std::function<size_t(ByteSpan)>& leaf) {
    auto damaged = [&](const std::string& why) {
        return WinHelpError("the " + std::string(what) + " index is damaged (" + why + ")");
    };
    if (!tree.Has(0, BTreeHeaderSize) || tree.U16(0) != BTreeMagic) throw damaged("no B+ tree header");
    const size_t pageSize = tree.U16(4);
    if (pageSize < LeafHeaderSize) throw damaged("page size " + std::to_string(pageSize));
    const size_t available = (tree.Size() - BTreeHeaderSize) / pageSize;
    const size_t pageCount = std::min<size_t>(available, tree.U16(30));
    const int levels = static_cast<int16_t>(tree.U16(32));
    if (levels <= 0) return; // an empty tree
    if (levels > MaxLevels) throw damaged(std::to_string(levels) + " levels");
    auto page = [&](size_t number) { return tree.Sub(BTreeHeaderSize + number * pageSize, pageSize); };

    size_t number = tree.U16(26);
    for (int level = 1; level < levels; ++level) {
        if (number >= pageCount) throw damaged("index page " + std::to_string(number) + " missing");
        number = page(number).U16(4); // leftmost child
    }
    std::vector<bool> seen(pageCount, false);
    while (number != NoPage) {
        if (number >= pageCount) throw damaged("leaf page " + std::to_string(number) + " missing");
        if (seen[number]) throw damaged("leaf pages form a loop");
        seen[number] = true;
        const ByteSpan p = page(number);
        const int count = static_cast<int16_t>(p.U16(2));
        size_t at = LeafHeaderSize;
        for (int i = 0; i < count; ++i) {
            const size_t used = leaf(p.Sub(at));
            if (used == 0) throw damaged("entry runs past its page");
            at += used;
        }
        number = p.U16(6);
    }
}

InternalFiles::InternalFiles(ByteSpan file) : file_(file) {
    if (file.Size() < 16 || file.U32(0) != HelpFileMagic) throw WinHelpError("not a WinHelp file");
    const uint32_t directory = file.U32(4);
    if (!file.Has(directory, 9)) throw WinHelpError("the directory lies outside the file (damaged file)");
    const ByteSpan tree = file.Sub(directory + 9, file.U32(directory + 4));
    ForEachLeafEntry(tree, "directory", [&](ByteSpan e) -> size_t {
        const size_t nameSize = TextSize(e);
        if (nameSize == 0 || !e.Has(nameSize, 4)) return 0;
        entries_.push_back({std::string(e.Text(0)), e.U32(nameSize)});
        return nameSize + 4;
    });
}

std::optional<ByteSpan> InternalFiles::Find(std::string_view name) const {
    for (const Entry& e : entries_) {
        if (e.Name != name) continue;
        const size_t used = file_.U32(size_t(e.Offset) + 4);
        if (!file_.Has(e.Offset, 9) || !file_.Has(size_t(e.Offset) + 9, used))
            throw WinHelpError("the internal file " + e.Name +
                               " runs past the end of the file (damaged file)");
        return file_.Sub(size_t(e.Offset) + 9, used);
    }
    return std::nullopt;
}

std::vector<std::string> InternalFiles::Names() const {
    std::vector<std::string> names;
    for (const Entry& e : entries_)
        names.push_back(e.Name);
    return names;
}

} // namespace chip::winhelp

// Writes WinHelp 3.1 (or 4.0) files from readable calls: the fixtures of the tests, the benchmark's
// large file and the program's Device.hlp. Internal file system, B+ trees, |SYSTEM, |FONT, |TOPIC
// (LZ77-packed or plain), |CTXOMAP, |CONTEXT, |TTLBTREE, |KWBTREE, |KWDATA and |KWMAP, laid out as the
// help compilers lay them out. No phrase compression, pictures or macros.
#pragma once

#include "core/base/FileReplace.h"
#include "core/winhelp/WinHelpFormat.h"

#include <cstdint>
#include <string>
#include <vector>

namespace chip::winhelp {

struct RunSpec {
    std::string Text; // bytes; '\t' is a tab, '\n' a line break
    bool Bold = false;
    bool Italic = false;
    std::string Jump{}; // context name of a jump within the file; empty for plain text
};

struct ParagraphSpec {
    std::vector<RunSpec> Runs;
    // When not empty: a one-row table with these cells instead of a paragraph (Runs unused).
    std::vector<std::vector<RunSpec>> Cells{};
};

struct TopicSpec {
    std::string Title;
    std::vector<ParagraphSpec> Paragraphs{};
    std::vector<std::string> Contexts{}; // context names (|CONTEXT)
    std::vector<uint32_t> Numbers{};     // numeric contexts (|CTXOMAP)
    std::vector<std::string> Keywords{};
};

class WinHelpWriter {
public:
    WinHelpWriter& Title(std::string title);
    // Minor version: 21 (3.1, the default) or 33 (4.0).
    WinHelpWriter& Minor(uint16_t minor);
    // LZ77-packed topic blocks (flags 4, the default) or plain ones (flags 0).
    WinHelpWriter& Packed(bool packed);
    WinHelpWriter& Topic(TopicSpec topic);
    // A |CTXOMAP entry as it is, e.g. one whose offset is -1 (no topic).
    WinHelpWriter& RawNumber(uint32_t number, uint32_t offset);

    // The file's bytes. Throws std::invalid_argument for a paragraph too long for one record.
    std::vector<uint8_t> Bytes() const;
    // Writes Bytes() to path through the one atomic writer: an old file stays as it was on failure.
    [[nodiscard]] WriteResult Save(const std::string& path) const;

private:
    std::string title_ = "Help";
    uint16_t minor_ = Minor31;
    bool packed_ = true;
    std::vector<TopicSpec> topics_;
    std::vector<std::pair<uint32_t, uint32_t>> rawNumbers_;
};

} // namespace chip::winhelp

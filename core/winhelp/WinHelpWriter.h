// SPDX-License-Identifier: GPL-3.0-or-later
// Writes WinHelp 3.0, 3.1 or 4.0 files from readable calls: the fixtures of the tests, the benchmark's
// large file and the program's Device.hlp. Internal file system, B+ trees, |SYSTEM, |FONT, |TOPIC (4 KB
// or 2 KB blocks, LZ77-packed or plain, old or Hall phrase compression), |CTXOMAP, |CONTEXT, |TOMAP (3.0),
// |TTLBTREE, keyword indexes (|KWBTREE, |KWDATA, |KWMAP and the A-keywords' |AWBTREE...), pictures (|bm<n>
// files and pictures in topic text, SHG or MRB), embedded windows and buttons, and macro hotspots, laid
// out as the help compilers lay them out.
#pragma once

#include "core/base/FileReplace.h"
#include "core/winhelp/PhraseWriter.h"
#include "core/winhelp/Picture.h"
#include "core/winhelp/WinHelpFile.h"
#include "core/winhelp/WinHelpFormat.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace chip::winhelp {

struct HotspotSpec {
    HotspotKind Kind = HotspotKind::Jump;
    int X = 0, Y = 0, Width = 0, Height = 0;
    std::string Target{}; // context name (its hash is written too), "context>window@file", or a macro
    bool Visible = true;
    std::string Name{};
};

// One picture of a container: a bitmap of Width x Height pixels, or a metafile of that size (at 96 dpi;
// written in hundredths of a millimetre, as metafile pictures give their size).
struct BitmapSpec {
    uint8_t Type = PictureType::Dib; // Dib, Ddb or Metafile
    int BitCount = 8;                // 1, 4, 8 or 24 (a DDB has no palette: 1 bit is black and white)
    int Planes = 1;                  // a DDB of 1 bit may have up to 4 planes (the 16 VGA colours)
    int Width = 0, Height = 0;
    std::vector<uint32_t> Palette{}; // 0xRRGGBB, for up to 8 bits
    std::vector<uint32_t> Pixels{};  // rows from the top: palette indexes, or 0xRRGGBB for 24 bits
    uint8_t Packing = Packing::None;
    int Dpi = 96;
    bool Transparent = false;
    std::vector<uint8_t> Metafile{}; // the metafile's bytes, for Type Metafile
    std::vector<HotspotSpec> Hotspots{};
};

// A picture container: the pictures of one drawing (several for screens of different resolutions).
struct PictureSpec {
    std::vector<BitmapSpec> Pictures;
    bool MultiResolution = false; // an MRB (magic "lp") rather than an SHG ("lP")
};

// The container's bytes, as a |bm<n> file or a picture in topic text holds them.
std::vector<uint8_t> PictureBytes(const PictureSpec& picture);

// A bitmap description of 24 bits holding image's pixels (alpha ignored).
BitmapSpec BitmapOf(const Image& image);

// A picture in topic text: the picture file |bm<Number>, or the embedded picture when Number is -1.
struct PictureUse {
    PicturePlace::Placement Align = PicturePlace::Inline;
    int Number = -1;
    PictureSpec Embedded{};
};

// An embedded window or button: its text, "!label,macro" for a button, "dll,class,data" for a window.
struct ButtonSpec {
    PicturePlace::Placement Align = PicturePlace::Inline;
    std::string Text;
};

struct RunSpec {
    std::string Text; // bytes; '\t' is a tab, '\n' a line break
    bool Bold = false;
    bool Italic = false;
    std::string Jump{};                  // context name of a jump within the file; empty for plain text
    bool Popup = false;                  // the jump opens a popup
    std::string External{};              // with Jump: the jump leads into this other help file
    std::optional<FontSpec> Font{};      // instead of Bold and Italic
    std::optional<PictureUse> Picture{}; // a picture before the text
    std::string Macro{};                 // the text is a hotspot that runs this macro (instead of Jump)
    std::optional<ButtonSpec> Button{};  // an embedded window or button before the text
};

struct ParagraphSpec {
    std::vector<RunSpec> Runs;
    // When not empty: a one-row table with these cells instead of a paragraph (Runs unused).
    std::vector<std::vector<RunSpec>> Cells{};
    ParagraphFormat Format{};
    std::vector<TableFormat::Column> Columns{}; // of the table; empty: each 2 inches wide, 0.1 inch apart
    bool NonScroll = false; // in the non-scrolling region (such paragraphs come first in their topic)
};

struct TopicSpec {
    std::string Title;
    std::vector<ParagraphSpec> Paragraphs{};
    std::vector<std::string> Contexts{}; // context names (|CONTEXT)
    std::vector<uint32_t> Numbers{};     // numeric contexts (|CTXOMAP)
    std::vector<std::string> Keywords{};
    std::vector<std::string> AKeywords{}; // what ALink macros look up (|AWBTREE)
};

class WinHelpWriter {
public:
    WinHelpWriter& Title(std::string title);
    // Minor version: 15 (3.0: 2 KB plain topic blocks, no tables), 21 (3.1, the default) or 33 (4.0).
    WinHelpWriter& Minor(uint16_t minor);
    // LZ77-packed topic blocks (flags 4, the default) or plain ones (flags 0); not in 3.0.
    WinHelpWriter& Packed(bool packed);
    // 2 KB LZ77-packed topic blocks (flags 8) instead of 4 KB ones; plain blocks after 3.0 are 4 KB.
    WinHelpWriter& SmallBlocks(bool small);
    // Phrase compression of the topic texts; Hall only in 4.0 files.
    WinHelpWriter& Phrases(PhraseStyle style);
    WinHelpWriter& Topic(TopicSpec topic);
    // A |CTXOMAP entry as it is, e.g. one whose offset is -1 (no topic).
    WinHelpWriter& RawNumber(uint32_t number, uint32_t offset);
    // The picture file |bm<number>.
    WinHelpWriter& Picture(int number, PictureSpec picture);

    // The file's bytes. Throws std::invalid_argument for a paragraph too long for one record.
    std::vector<uint8_t> Bytes() const;
    // Writes Bytes() to path through the one atomic writer: an old file stays as it was on failure.
    [[nodiscard]] WriteResult Save(const std::string& path) const;

private:
    std::string title_ = "Help";
    uint16_t minor_ = Minor31;
    bool packed_ = true;
    bool smallBlocks_ = false;
    PhraseStyle phrases_ = PhraseStyle::None;
    std::vector<TopicSpec> topics_;
    std::vector<std::pair<uint32_t, uint32_t>> rawNumbers_;
    std::vector<std::pair<int, PictureSpec>> pictures_;
};

} // namespace chip::winhelp

namespace chip::winhelp {

// A metafile from drawing calls, in logical units of a window of width x height; for picture fixtures.
class MetafileWriter {
public:
    MetafileWriter(int width, int height);
    MetafileWriter& Pen(int width, uint32_t colour, uint16_t style = 0);
    MetafileWriter& Brush(uint32_t colour, uint16_t style = 0, uint16_t hatch = 0);
    MetafileWriter& Font(int height, bool bold = false);
    MetafileWriter& TextColour(uint32_t colour);
    MetafileWriter& Line(int x0, int y0, int x1, int y1);
    MetafileWriter& Rectangle(int left, int top, int right, int bottom);
    MetafileWriter& Ellipse(int left, int top, int right, int bottom);
    MetafileWriter& Polygon(const std::vector<std::pair<int, int>>& points);
    MetafileWriter& Text(int x, int y, std::string_view text);
    // Any record: its function and parameter words.
    MetafileWriter& Record(uint16_t function, const std::vector<uint16_t>& words);
    std::vector<uint8_t> Bytes() const;

private:
    MetafileWriter& Select(uint16_t function, const std::vector<uint16_t>& words);
    std::vector<uint8_t> records_;
    uint16_t objects_ = 0;
    uint32_t largest_ = 0;
};

} // namespace chip::winhelp

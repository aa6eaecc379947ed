// SPDX-License-Identifier: GPL-3.0-or-later
// The WinHelp (.hlp) format as the reader and the writer both see it: magic numbers, where the fields of
// each structure lie (counted from the structure's start), internal file names, topic record types and
// the formatting command bytes of topic text. All integers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace chip::winhelp {

// -1 in an offset or position field: it points at nothing (no topic, no next record, no free block).
constexpr uint32_t NoTopic = 0xFFFFFFFF;

// --- the container ----------------------------------------------------------------------------------

constexpr uint32_t HelpFileMagic = 0x00035F3F;

// The file header at offset 0.
namespace FileHeaderField {
constexpr size_t Magic = 0;
constexpr size_t DirectoryStart = 4;
constexpr size_t FirstFreeBlock = 8; // -1: none
constexpr size_t FileSize = 12;
constexpr size_t Size = 16;
} // namespace FileHeaderField

// The header in front of each internal file (the directory too); the used bytes follow it.
namespace InternalFileField {
constexpr size_t ReservedSize = 0; // u32, header included
constexpr size_t UsedSize = 4;     // u32
constexpr size_t Flags = 8;        // u8
constexpr size_t Size = 9;
} // namespace InternalFileField
constexpr uint8_t DirectoryFileFlags = 4;

namespace FileName {
constexpr char System[] = "|SYSTEM";
constexpr char Topic[] = "|TOPIC";
constexpr char Font[] = "|FONT";
constexpr char ContextMap[] = "|CTXOMAP";
constexpr char Context[] = "|CONTEXT";
constexpr char TitleTree[] = "|TTLBTREE";
constexpr char KeywordTree[] = "|KWBTREE";
constexpr char KeywordData[] = "|KWDATA";
constexpr char KeywordMap[] = "|KWMAP";
constexpr char Phrases[] = "|Phrases";
constexpr char PhraseIndex[] = "|PhrIndex";
constexpr char PhraseImage[] = "|PhrImage";
constexpr char TopicMap30[] = "|TOMAP";
constexpr char AKeywordTree[] = "|AWBTREE";
constexpr char AKeywordData[] = "|AWDATA";
constexpr char AKeywordMap[] = "|AWMAP";
} // namespace FileName

// --- B+ trees (the directory, |CONTEXT, |TTLBTREE, |KWBTREE) ----------------------------------------

constexpr uint16_t BTreeMagic = 0x293B;
constexpr uint16_t BTreeFlags = 0x0002;         // set in every tree
constexpr uint16_t DirectoryTreeFlags = 0x0402; // the directory's
constexpr uint16_t NoPage = 0xFFFF;             // ends the chain of leaf pages

// The tree header; its pages follow it, PageSize bytes each.
namespace BTreeField {
constexpr size_t Magic = 0;
constexpr size_t Flags = 2;
constexpr size_t PageSize = 4;
constexpr size_t Structure = 6; // char[16]: one letter per key and value field
constexpr size_t StructureSize = 16;
constexpr size_t MustBeZero = 22;
constexpr size_t PageSplits = 24;
constexpr size_t RootPage = 26;
constexpr size_t MustBeNegOne = 28;
constexpr size_t TotalPages = 30;
constexpr size_t Levels = 32;       // i16
constexpr size_t TotalEntries = 34; // u32
constexpr size_t Size = 38;
} // namespace BTreeField

// A page starts with the bytes it leaves unused and its entry count (i16). A leaf page then links to its
// neighbours; an index page names its leftmost child, then holds (key, child page u16) entries.
namespace BTreePageField {
constexpr size_t Unused = 0;
constexpr size_t Entries = 2;
constexpr size_t PreviousPage = 4; // leaf
constexpr size_t NextPage = 6;     // leaf
constexpr size_t LeafHeaderSize = 8;
constexpr size_t LeftmostChild = 4; // index
constexpr size_t IndexHeaderSize = 6;
} // namespace BTreePageField

// --- |SYSTEM --------------------------------------------------------------------------------------

constexpr uint16_t SystemMagic = 0x036C;
// Minor versions: up to 16 the 3.0 layout (a title string after the header, 2 KB unpacked topic blocks,
// raw positions); 21 is 3.1, 33 is 4.0.
constexpr uint16_t LastMinor30 = 16;
constexpr uint16_t Minor31 = 21;
constexpr uint16_t Minor40 = 33;

namespace SystemField {
constexpr size_t Magic = 0;
constexpr size_t Minor = 2;
constexpr size_t Major = 4;
constexpr size_t GenerationDate = 6; // u32
constexpr size_t Flags = 10;
constexpr size_t Size = 12; // then the title (3.0) or the records
} // namespace SystemField

// After 3.0, |SYSTEM holds records {type u16, data size u16, data}.
namespace SystemRecordField {
constexpr size_t Type = 0;
constexpr size_t DataSize = 2;
constexpr size_t Size = 4;
} // namespace SystemRecordField
namespace SystemRecord {
constexpr uint16_t Title = 1;
constexpr uint16_t Contents = 3; // u32: the contents topic's offset
} // namespace SystemRecord

// |SYSTEM flags after 3.0: the topic blocks' packing and size.
namespace SystemFlags {
constexpr uint16_t Lz77 = 0x04;      // 4 KB blocks, LZ77-packed
constexpr uint16_t Lz77Small = 0x08; // 2 KB blocks, LZ77-packed
} // namespace SystemFlags

// --- |TOPIC ---------------------------------------------------------------------------------------

constexpr size_t TopicBlockSize = 4096;
constexpr size_t SmallTopicBlockSize = 2048; // 3.0, and flags Lz77Small
// A position (after 3.0) is 12 + block * PackedBlockSpan + the offset in the block's data, packed or not;
// in 3.0 it is the byte of |TOPIC itself (12 + block * block size + offset).

constexpr size_t PackedBlockSpan = 0x4000;
// 3.0 names topics by number (|CONTEXT, |CTXOMAP, keywords); the first topic is number 16, and |TOMAP
// gives the position of each number's topic header (entry 0: the contents topic).
constexpr uint32_t FirstTopicNumber30 = 16;
// A topic offset: its block times this, plus the characters of text before it in that block.
constexpr uint32_t TopicOffsetBlockStep = 0x8000;

// Each topic block starts with this header.
namespace TopicBlockField {
constexpr size_t LastTopicLink = 0;
constexpr size_t FirstTopicLink = 4;
constexpr size_t LastTopicHeader = 8;
constexpr size_t Size = 12;
} // namespace TopicBlockField

// A topic link (record) of the unpacked stream: this header, link data 1 up to DataLength1, then link
// data 2 up to BlockSize (phrase-compressed when shorter than DataLength2).
namespace LinkField {
constexpr size_t BlockSize = 0;
constexpr size_t DataLength2 = 4;
constexpr size_t Previous = 8;
constexpr size_t Next = 12;
constexpr size_t DataLength1 = 16; // header included
constexpr size_t RecordType = 20;  // u8
constexpr size_t Size = 21;
} // namespace LinkField

namespace RecordType {
constexpr uint8_t Display30 = 0x01; // text in the 3.0 layout
constexpr uint8_t TopicHeader = 0x02;
constexpr uint8_t Text = 0x20;
constexpr uint8_t Table = 0x23;
} // namespace RecordType

// Link data 1 of a topic header (after 3.0); link data 2 holds the title, then its macros. A 3.0 header
// has only the first three fields (size, browse back and forward as topic numbers).
constexpr size_t TopicHeader30Size = 12;
namespace TopicHeaderField {
constexpr size_t BlockSize = 0; // the whole topic's bytes
constexpr size_t BrowseBack = 4;
constexpr size_t BrowseForward = 8;
constexpr size_t TopicNumber = 12;
constexpr size_t NonScroll = 16; // position of the non-scrolling region, or NoTopic
constexpr size_t Scroll = 20;    // position of the scrolling region, or NoTopic
constexpr size_t NextTopic = 24;
constexpr size_t Size = 28;
} // namespace TopicHeaderField

// Text and table records: link data 1 starts with the compressed text size and (not in Display30) the
// compressed character count; a table then gives its column count, its table type, for some types a
// minimum width (i16), and per column a gap and a width (i16 each). Each paragraph (in a table: each
// cell, after its column i16, an unknown i16 and a zero byte) has its settings: two unknown bytes, an id
// u16 and the ParagraphBits that say which optional settings follow. Then come the formatting commands,
// interleaved with the NUL-terminated strings of link data 2.
constexpr uint8_t FixedWidthTable = 1;
constexpr bool HasMinTableWidth(uint8_t tableType) {
    return tableType == 0 || tableType == 2;
}
constexpr uint16_t NoMoreCells = 0xFFFF; // -1 where a table's next cell would give its column

// Which optional settings follow a paragraph's bit field.
namespace ParagraphBits {
constexpr uint16_t Unknown = 0x0001; // a compressed long
// Spacing and indents, each a compressed short when its bit is set, in this order.
constexpr uint16_t SpaceAbove = 0x0002;
constexpr uint16_t SpaceBelow = 0x0004;
constexpr uint16_t LineSpacing = 0x0008;
constexpr uint16_t LeftIndent = 0x0010;
constexpr uint16_t RightIndent = 0x0020;
constexpr uint16_t FirstLineIndent = 0x0040;
constexpr uint16_t FirstSpacing = SpaceAbove;
constexpr uint16_t LastSpacing = FirstLineIndent;
constexpr uint16_t Border = 0x0100;   // a BorderBits byte and a width (i16)
constexpr uint16_t TabStops = 0x0200; // a count, then the stops
constexpr uint16_t RightAligned = 0x0400;
constexpr uint16_t Centered = 0x0800;
} // namespace ParagraphBits
namespace BorderBits {
constexpr uint8_t Box = 0x01;
constexpr uint8_t Top = 0x02;
constexpr uint8_t Left = 0x04;
constexpr uint8_t Bottom = 0x08;
constexpr uint8_t Right = 0x10;
constexpr uint8_t Thick = 0x20;
constexpr uint8_t Double = 0x40;
} // namespace BorderBits
constexpr uint16_t TabStopHasType = 0x4000; // a tab stop whose type follows it
constexpr uint16_t TabStopPosition = 0x3FFF;
namespace TabType {
constexpr uint16_t Left = 0;
constexpr uint16_t Right = 1;
constexpr uint16_t Center = 2;
} // namespace TabType
// Where an external jump leads: after its size (u16) a type, a topic offset, then by type a window
// number (u8) or the file's name (and a window name).
namespace ExternalJumpType {
constexpr uint8_t Window = 1;     // a secondary window of this file: its number follows
constexpr uint8_t File = 4;       // another file: its name follows
constexpr uint8_t FileWindow = 6; // another file and a window: both names follow
} // namespace ExternalJumpType

namespace Command {
constexpr uint8_t Vfld = 0x20;  // u32 field number
constexpr uint8_t Dtype = 0x21; // u16 type number
constexpr uint8_t Font = 0x80;  // u16 font descriptor number
constexpr uint8_t LineBreak = 0x81;
constexpr uint8_t ParagraphEnd = 0x82;
constexpr uint8_t Tab = 0x83;
// A picture, inline, left or right: its kind u8, its size as a compressed signed long, for
// PictureWithHotspots a compressed hotspot count, then size bytes.
constexpr uint8_t PictureInline = 0x86;
constexpr uint8_t PictureLeft = 0x87;
constexpr uint8_t PictureRight = 0x88;
constexpr uint8_t EndOfLink = 0x89;
constexpr uint8_t NonBreakingSpace = 0x8B;  // the space is not in link data 2
constexpr uint8_t NonBreakingHyphen = 0x8C; // the hyphen is
constexpr uint8_t Macro = 0xC8;             // u16 length, then length - 3 bytes of macro
constexpr uint8_t MacroWithoutFont = 0xCC;
constexpr uint8_t PopupToOffset = 0xE0; // u32 topic offset
constexpr uint8_t JumpToOffset = 0xE1;
constexpr uint8_t Popup = 0xE2; // u32 context hash
constexpr uint8_t Jump = 0xE3;
constexpr uint8_t PopupWithoutFont = 0xE6;
constexpr uint8_t JumpWithoutFont = 0xE7;
constexpr uint8_t ExternalPopup = 0xEA; // u16 length, then where in which file
constexpr uint8_t ExternalPopupWithoutFont = 0xEB;
constexpr uint8_t ExternalJump = 0xEE;
constexpr uint8_t ExternalJumpWithoutFont = 0xEF;
constexpr uint8_t End = 0xFF;
} // namespace Command
// The kind byte after a picture command.
constexpr uint8_t PictureKind = 0x03;
constexpr uint8_t PictureWithHotspots = 0x22;
constexpr uint8_t EmbeddedWindow = 0x05; // a program's window, a media clip or a button
// Where an embedded window's text ("!label,macro", "dll,class,data") starts, after three unknown words.
constexpr size_t ButtonTextAt = 6;
// What a picture command's data starts with: 0 and a picture file number, or 1 and the picture itself.
namespace PictureCommandField {
constexpr size_t Embedded = 0; // u16
constexpr size_t Number = 2;   // u16, when not embedded
constexpr size_t Picture = 2;  // the picture container, when embedded
} // namespace PictureCommandField

// --- |FONT ----------------------------------------------------------------------------------------

namespace FontField {
constexpr size_t FacenameCount = 0;
constexpr size_t DescriptorCount = 2;
constexpr size_t FacenamesAt = 4;
constexpr size_t DescriptorsAt = 6;
constexpr size_t Size = 8; // help compilers 3.x and 4.0; media viewers' headers are larger
constexpr size_t MediaViewSize = 12;
constexpr size_t FacenameSize = 32;
} // namespace FontField

// One font descriptor of help compilers 3.x and 4.0.
namespace FontDescriptorField {
constexpr size_t Attributes = 0; // FontAttribute bits
constexpr size_t HalfPoints = 1;
constexpr size_t Family = 2;
constexpr size_t Facename = 3;   // u16
constexpr size_t Foreground = 5; // RGB
constexpr size_t Background = 8; // RGB
constexpr size_t Size = 11;
} // namespace FontDescriptorField
namespace FontAttribute {
constexpr uint8_t Bold = 0x01;
constexpr uint8_t Italic = 0x02;
constexpr uint8_t Underline = 0x04;
constexpr uint8_t StrikeOut = 0x08;
constexpr uint8_t DoubleUnderline = 0x10;
constexpr uint8_t SmallCaps = 0x20;
} // namespace FontAttribute
// Font families of the descriptors (not the order of the Windows FF_ values).
namespace FontFamily {
constexpr uint8_t Modern = 1; // fixed pitch
constexpr uint8_t Roman = 2;
constexpr uint8_t Swiss = 3;
constexpr uint8_t Script = 4;
constexpr uint8_t Decorative = 5;
} // namespace FontFamily
constexpr uint8_t FontFamilySwiss = FontFamily::Swiss;

// --- pictures (the |bm<n> files, bm<n> in 3.0, and pictures embedded in topic text) ---------------------

// A picture container (an SHG or MRB file): a magic, the picture count, and where each picture starts,
// counted from the magic.
constexpr uint16_t ShgMagic = 0x506C; // "lP"
constexpr uint16_t MrbMagic = 0x706C; // "lp"
namespace PictureFileField {
constexpr size_t Magic = 0;
constexpr size_t Count = 2;
constexpr size_t Offsets = 4; // u32 each
} // namespace PictureFileField
constexpr char PictureFilePrefix[] = "|bm";
constexpr char PictureFilePrefix30[] = "bm";

namespace PictureType {
constexpr uint8_t Ddb = 5;
constexpr uint8_t Dib = 6;
constexpr uint8_t Metafile = 8;
} // namespace PictureType
namespace Packing {
constexpr uint8_t None = 0;
constexpr uint8_t RunLength = 1;
constexpr uint8_t Lz77 = 2;
constexpr uint8_t Lz77RunLength = 3; // LZ77 first, then run lengths
} // namespace Packing
// After its type and packing bytes a bitmap gives, as compressed values: x and y dpi (long), planes and
// bits per pixel (short), width and height, colours used, colours important (1: transparent), the packed
// size and the hotspot size (long each); then the packed data's and the hotspots' offsets (u32 each,
// counted from the type byte), then (DIB) the palette of 4-byte B, G, R, 0 entries. A metafile gives its
// mapping mode (compressed short), width and height (u16, in the mode's units), the unpacked, packed and
// hotspot sizes (compressed longs) and the two offsets.
constexpr uint32_t TransparentColours = 1;
namespace MapMode {
constexpr uint16_t Text = 1; // pixels
constexpr uint16_t LoMetric = 2;
constexpr uint16_t HiMetric = 3;
constexpr uint16_t LoEnglish = 4;
constexpr uint16_t HiEnglish = 5;
constexpr uint16_t Twips = 6;
constexpr uint16_t Isotropic = 7;   // sizes in hundredths of a millimetre
constexpr uint16_t Anisotropic = 8; // sizes in hundredths of a millimetre
} // namespace MapMode
// The resolution at which a metafile's size becomes pixels.
constexpr int MetafileDpi = 96;

// Hotspots: a header, the fixed part of each hotspot, the macro data, then for each a name and its
// target (a context name, "context>window@file", or a macro), NUL-terminated.
namespace HotspotField {
constexpr size_t Always1 = 0;
constexpr size_t Count = 1;         // u16
constexpr size_t MacroDataSize = 3; // u32
constexpr size_t Size = 7;
} // namespace HotspotField
namespace HotspotEntryField {
constexpr size_t Kind = 0;      // the formatting command of the same link in text (0xC8, 0xE2, ...)
constexpr size_t Invisible = 1; // 0x04 when not outlined
constexpr size_t X = 3;         // u16 each
constexpr size_t Y = 5;
constexpr size_t Width = 7;
constexpr size_t Height = 9;
constexpr size_t Hash = 11; // u32: the context hash of a jump or popup
constexpr size_t Size = 15;
} // namespace HotspotEntryField
constexpr uint8_t InvisibleHotspot = 0x04;

// Windows metafile records (the part of the format that pictures use): a header of HeaderWords 16-bit
// words, then records {size in words u32, function u16, parameters}.
namespace Metafile {
constexpr size_t HeaderSize = 18;
constexpr size_t RecordHeaderSize = 6;
constexpr uint16_t Eof = 0x0000;
constexpr uint16_t SaveDc = 0x001E;
constexpr uint16_t RealizePalette = 0x0035;
constexpr uint16_t SetBkMode = 0x0102;
constexpr uint16_t SetMapMode = 0x0103;
constexpr uint16_t SetRop2 = 0x0104;
constexpr uint16_t SetRelAbs = 0x0105;
constexpr uint16_t SetPolyFillMode = 0x0106;
constexpr uint16_t SetStretchBltMode = 0x0107;
constexpr uint16_t SetTextCharExtra = 0x0108;
constexpr uint16_t RestoreDc = 0x0127;
constexpr uint16_t SelectObject = 0x012D;
constexpr uint16_t SetTextAlign = 0x012E;
constexpr uint16_t DeleteObject = 0x01F0;
constexpr uint16_t SetBkColor = 0x0201;
constexpr uint16_t SetTextColor = 0x0209;
constexpr uint16_t SetTextJustification = 0x020A;
constexpr uint16_t SetWindowOrg = 0x020B;
constexpr uint16_t SetWindowExt = 0x020C;
constexpr uint16_t SetViewportOrg = 0x020D;
constexpr uint16_t SetViewportExt = 0x020E;
constexpr uint16_t OffsetWindowOrg = 0x020F;
constexpr uint16_t OffsetViewportOrg = 0x0211;
constexpr uint16_t LineTo = 0x0213;
constexpr uint16_t MoveTo = 0x0214;
constexpr uint16_t SetMapperFlags = 0x0231;
constexpr uint16_t SelectPalette = 0x0234;
constexpr uint16_t CreatePalette = 0x00F7;
constexpr uint16_t CreatePenIndirect = 0x02FA;
constexpr uint16_t CreateFontIndirect = 0x02FB;
constexpr uint16_t CreateBrushIndirect = 0x02FC;
constexpr uint16_t Polygon = 0x0324;
constexpr uint16_t Polyline = 0x0325;
constexpr uint16_t IntersectClipRect = 0x0416;
constexpr uint16_t ExcludeClipRect = 0x0415;
constexpr uint16_t Ellipse = 0x0418;
constexpr uint16_t Rectangle = 0x041B;
constexpr uint16_t TextOut = 0x0521;
constexpr uint16_t PolyPolygon = 0x0538;
constexpr uint16_t RoundRect = 0x061C;
constexpr uint16_t Escape = 0x0626;
constexpr uint16_t ExtTextOut = 0x0A32;
constexpr uint16_t DibStretchBlt = 0x0B41;
constexpr uint16_t StretchDib = 0x0F43;
// A placeable metafile starts with this magic and a header of PlaceableHeaderSize bytes.
constexpr uint32_t PlaceableMagic = 0x9AC6CDD7;
constexpr size_t PlaceableHeaderSize = 22;
// Values of record parameters: pen and brush styles, background mode, fill mode, the options of
// ExtTextOut.
namespace Value {
constexpr uint16_t NullPen = 5;
constexpr uint16_t NullBrush = 1;
constexpr uint16_t HatchedBrush = 2;
constexpr uint16_t OpaqueBackground = 2;
constexpr uint16_t WindingFill = 2;
constexpr uint16_t OptionRectangle = 0x0006; // opaque or clipped: a rectangle follows
} // namespace Value
// SetTextAlign's bits.
namespace TextAlign {
constexpr uint16_t UpdatePosition = 0x01;
constexpr uint16_t Right = 0x02;
constexpr uint16_t Centre = 0x06;
constexpr uint16_t Bottom = 0x08;
constexpr uint16_t Baseline = 0x18;
} // namespace TextAlign
} // namespace Metafile

// --- contexts and keywords ------------------------------------------------------------------------

// |CTXOMAP: a count u16, then entries {number u32, topic offset u32}.
namespace ContextMapField {
constexpr size_t Count = 0;
constexpr size_t Entries = 2;
constexpr size_t Number = 0; // within an entry
constexpr size_t Offset = 4;
constexpr size_t EntrySize = 8;
} // namespace ContextMapField

// A |CONTEXT leaf entry: {hash i32, topic offset u32}.
namespace ContextField {
constexpr size_t Hash = 0;
constexpr size_t Offset = 4;
constexpr size_t Size = 8;
} // namespace ContextField

// A |KWBTREE leaf entry after its NUL-terminated keyword: the number of topics and where their offsets
// (u32 each) start in |KWDATA.
namespace KeywordField {
constexpr size_t Count = 0;
constexpr size_t DataAt = 2;
constexpr size_t Size = 6;
} // namespace KeywordField

// --- phrase compression -----------------------------------------------------------------------------

// |Phrases (3.x): the phrase count, a magic, (after 3.0) the unpacked text size, then Count + 1 u16
// offsets and the phrase text, LZ77-packed after 3.0.
constexpr uint16_t PhrasesMagic = 0x0100;
namespace PhrasesField {
constexpr size_t Count = 0;
constexpr size_t Magic = 2;
constexpr size_t UnpackedSize = 4; // after 3.0 only
constexpr size_t Offsets = 4;      // 3.0
constexpr size_t PackedOffsets = 8;
} // namespace PhrasesField

// |PhrIndex (4.0): the header, then the phrase lengths as a bit stream.
namespace PhraseIndexField {
constexpr size_t Count = 4;            // u32
constexpr size_t ImageSize = 12;       // u32, unpacked
constexpr size_t PackedImageSize = 16; // u32; equal to ImageSize when not packed
constexpr size_t Bits = 24;            // u16, its low 4 bits
constexpr size_t Size = 28;
} // namespace PhraseIndexField

} // namespace chip::winhelp

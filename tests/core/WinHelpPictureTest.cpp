// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of help files on fixtures of our writer (every container, bitmap kind, bit depth and packing,
// metafiles, hotspots, damage) and on the real sample files; the PNG files chipbin writes from them.
#include "core/base/Png.h"
#include "core/winhelp/Picture.h"
#include "core/winhelp/WinHelpFile.h"
#include "core/winhelp/WinHelpWriter.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <zlib.h>

using namespace chip::winhelp;
using chip::ByteSpan;
using ::testing::HasSubstr;

namespace {

// A pattern that differs between neighbours, rows and columns, so that a swapped, shifted or flipped row
// shows: index (x * 3 + y * 5) mod colours.
BitmapSpec Pattern(uint8_t type, int bits, uint8_t packing, int width = 13, int height = 7) {
    // The fields are set one by one, so every BitmapSpec member not set here keeps its default.
    BitmapSpec b;
    b.Type = type;
    b.BitCount = bits;
    b.Width = width;
    b.Height = height;
    b.Packing = packing;
    // colours is the number of values a pixel may take: 2, 16 or 256, or every 24-bit colour.
    const uint32_t colours = bits == 24 ? 0x1000000u : 1u << bits;
    // Only DIBs of up to 8 bits carry a palette. DDBs get fixed colours (see Expected), and 24-bit
    // pixels are their own colours.
    if (bits <= 8 && type == PictureType::Dib)
        for (uint32_t i = 0; i < colours; ++i)
            b.Palette.push_back((i * 0x3B1F07u + 0x102030u) & 0xFFFFFF);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            b.Pixels.push_back(bits == 24 ? uint32_t(x * 0x110000 + y * 0x2100 + 0x33)
                                          : uint32_t(x * 3 + y * 5) % colours);
    return b;
}

// The colour the reader should give a pixel of Pattern: its palette's, the fixed black and white of a
// one-bit DDB, the VGA colours of a four-bit one, or the pixel itself.
uint32_t Expected(const BitmapSpec& b, uint32_t value) {
    // The checks run in order: 24 bits first, then a DIB's palette, then the two fixed DDB depths.
    // A one-bit DDB therefore never reaches the VGA table.
    if (b.BitCount == 24) return value;
    if (b.Type == PictureType::Dib) return b.Palette[value];
    if (b.BitCount == 1) return value ? 0xFFFFFF : 0;
    // The standard 16 VGA colours, indexed by the pixel's 4-bit value.
    static constexpr uint32_t Vga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                         0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                         0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    return Vga[value];
}

// Builds the bytes of a picture file from shape and decodes the picture at index, without going
// through a help file.
Picture ReadOnly(const PictureSpec& shape, size_t index = 0) {
    const std::vector<uint8_t> bytes = PictureBytes(shape);
    return PictureFile(ByteSpan(bytes.data(), bytes.size())).Read(index);
}

// A whole help file is parsed from bytes. A failure is recorded with the reader's error, and null
// is returned so that each caller must ASSERT before use.
std::unique_ptr<WinHelpFile> Read(const std::vector<uint8_t>& bytes) {
    std::string error;
    auto f = WinHelpFile::FromBytes(bytes, error);
    EXPECT_TRUE(f) << error;
    return f;
}

// One parameter of BitmapRoundTrip: the container type, the bit depth and the packing.
struct BitmapCase {
    uint8_t type;
    int bits;
    uint8_t packing;

    // gtest uses PrintTo to show the parameter readably when a case fails.
    friend void PrintTo(const BitmapCase& c, std::ostream* os) {
        *os << (c.type == PictureType::Dib ? "DIB " : "DDB ") << c.bits << " bits, packing "
            << int(c.packing);
    }
};

class BitmapRoundTrip : public ::testing::TestWithParam<BitmapCase> {};

// The help file has one topic and picture file 3. The picture is found through the file's own
// lookup and read back. Pixel gives RGB shifted up one byte with alpha 0xFF, so palette colour
// 0x102030 is expected as 0x102030FF.
TEST_P(BitmapRoundTrip, EveryPixelComesBackFromAPictureFileOfTheHelpFile) {
    const BitmapCase& c = GetParam();
    const BitmapSpec shape = Pattern(c.type, c.bits, c.packing);
    const auto f = Read(WinHelpWriter().Topic({"T"}).Picture(3, {{shape}}).Bytes());
    ASSERT_TRUE(f);
    EXPECT_EQ(f->PictureNumbers(), std::vector<int>{3});
    const auto bytes = f->PictureBytes({PicturePlace::Inline, 3});
    ASSERT_TRUE(bytes);
    const PictureFile file(*bytes);
    ASSERT_EQ(file.Count(), 1u);
    const Picture p = file.Read(0);
    EXPECT_EQ(p.Header.Type, c.type);
    EXPECT_EQ(p.Header.BitCount, c.bits);
    EXPECT_EQ(p.Header.Packing, c.packing);
    ASSERT_EQ(p.Pixels.Width, shape.Width);
    ASSERT_EQ(p.Pixels.Height, shape.Height);
    for (int y = 0; y < shape.Height; ++y)
        for (int x = 0; x < shape.Width; ++x)
            ASSERT_EQ(p.Pixels.Pixel(x, y),
                      Expected(shape, shape.Pixels[size_t(y * shape.Width + x)]) << 8 | 0xFF)
                << "at " << x << ", " << y;
    // Pictures without the transparent mark must read back as opaque.
    EXPECT_FALSE(p.Transparent);
}

// Four packings times seven kinds give 28 cases. DDBs are tried at 1, 4 and 24 bits only.
std::vector<BitmapCase> BitmapCases() {
    std::vector<BitmapCase> cases;
    for (uint8_t packing = 0; packing <= 3; ++packing) {
        for (int bits : {1, 4, 8, 24})
            cases.push_back({PictureType::Dib, bits, packing});
        for (int bits : {1, 4, 24})
            cases.push_back({PictureType::Ddb, bits, packing});
    }
    return cases;
}

// The name function turns each parameter into an identifier such as "Dib8Packing2", because gtest
// needs test names made of letters and digits.
INSTANTIATE_TEST_SUITE_P(WinHelpPicture, BitmapRoundTrip, ::testing::ValuesIn(BitmapCases()),
                         [](const auto& info) {
                             return std::string(info.param.type == PictureType::Dib ? "Dib" : "Ddb") +
                                    std::to_string(info.param.bits) + "Packing" +
                                    std::to_string(info.param.packing);
                         });

// Four planes of one bit each store 16 colours. The expected copy is given 4 bits, so Expected
// looks its pixels up in the VGA table.
TEST(WinHelpPicture, PlanarDdbsOfSixteenColoursComeBack) {
    // The pattern is made at 4 bits, so its values run 0 to 15 before the depth is relabelled as
    // planes.
    BitmapSpec planar = Pattern(PictureType::Ddb, 4, Packing::Lz77, 21, 5);
    planar.BitCount = 1;
    planar.Planes = 4;
    const Picture p = ReadOnly({{planar}});
    BitmapSpec expected = planar;
    expected.BitCount = 4;
    for (int y = 0; y < planar.Height; ++y)
        for (int x = 0; x < planar.Width; ++x)
            ASSERT_EQ(p.Pixels.Pixel(x, y),
                      Expected(expected, planar.Pixels[size_t(y * planar.Width + x)]) << 8 | 0xFF)
                << x << ", " << y;
}

// 300 × 40 pixels of value 7 with one pixel of 9. Pixel 4321 sits at x = 4321 mod 300 = 121 and y
// = 4321 / 300 = 14, so a run that is cut or shifted moves it.
TEST(WinHelpPicture, PackingShrinksRepetitiveRowsAndLongRunsSurvive) {
    BitmapSpec flat = Pattern(PictureType::Dib, 8, Packing::None, 300, 40);
    std::fill(flat.Pixels.begin(), flat.Pixels.end(), 7);
    flat.Pixels[4321] = 9;
    const size_t plain = PictureBytes({{flat}}).size();
    for (uint8_t packing : {Packing::RunLength, Packing::Lz77, Packing::Lz77RunLength}) {
        flat.Packing = packing;
        // Each packing must come in at under a quarter of the unpacked size.
        EXPECT_LT(PictureBytes({{flat}}).size() * 4, plain) << int(packing);
        const Picture p = ReadOnly({{flat}});
        EXPECT_EQ(p.Pixels.Pixel(4321 % 300, 4321 / 300), flat.Palette[9] << 8 | 0xFF) << int(packing);
        EXPECT_EQ(p.Pixels.Pixel(0, 0), flat.Palette[7] << 8 | 0xFF) << int(packing);
    }
}

// Best picks the picture that suits a given dpi. At 96 it takes the 8-bit one over the 4-bit one,
// at 120 the 120-dpi one, and below every picture's dpi the first.
TEST(WinHelpPicture, SeveralResolutionsTheOneThatSuitsTheScreenIsChosen) {
    auto at = [](int dpi, int bits) {
        // Width dpi/8 and height dpi/12, so the 120-dpi picture is 15 × 10 and can be told apart
        // from the others by its size.
        BitmapSpec b = Pattern(PictureType::Dib, bits, Packing::Lz77, dpi / 8, dpi / 12);
        b.Dpi = dpi;
        return b;
    };
    // With the second member true, the bytes start with MrbMagic, as the next check shows.
    const PictureSpec mrb{{at(72, 4), at(96, 4), at(96, 8), at(120, 8)}, true};
    const std::vector<uint8_t> bytes = PictureBytes(mrb);
    EXPECT_EQ(ByteSpan(bytes.data(), bytes.size()).U16(0), MrbMagic);
    const PictureFile file(ByteSpan(bytes.data(), bytes.size()));
    ASSERT_EQ(file.Count(), 4u);
    EXPECT_EQ(file.Best(96), 2u) << "of the two at 96 dpi the one with more colours";
    EXPECT_EQ(file.Best(120), 3u);
    EXPECT_EQ(file.Best(60), 0u);
    EXPECT_EQ(file.Read(3).Pixels.Width, 15);
    EXPECT_EQ(file.Header(1).Xdpi, 96);
}

// On a transparent bitmap, white pixels come back as 0xFFFFFF00, with alpha 0 so the background
// shows through. Black ones stay 0x000000FF.
TEST(WinHelpPicture, TransparentBitmapsLetTheBackgroundThroughTheirWhite) {
    BitmapSpec b = Pattern(PictureType::Dib, 1, Packing::None, 8, 2);
    b.Palette = {0x000000, 0xFFFFFF};
    b.Pixels = {0, 1, 0, 1, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0};
    b.Transparent = true;
    const Picture p = ReadOnly({{b}});
    EXPECT_TRUE(p.Transparent);
    for (size_t i = 0; i < b.Pixels.size(); ++i)
        EXPECT_EQ(p.Pixels.Pixel(int(i % 8), int(i / 8)), b.Pixels[i] ? 0xFFFFFF00u : 0x000000FFu) << i;
    EXPECT_FALSE(p.Pixels.Opaque());
}

// The first hotspot is compared whole. Its hash is the one ContextHash gives for "PIN_1". The
// others are checked for kind and target only, and the macro hotspot is read back as text.
TEST(WinHelpPicture, HotspotsComeBackWithTheirKindsPlacesAndTargets) {
    BitmapSpec b = Pattern(PictureType::Dib, 4, Packing::Lz77, 60, 40);
    b.Hotspots = {{HotspotKind::Jump, 1, 2, 20, 10, "PIN_1", true, "Pin one"},
                  {HotspotKind::Popup, 30, 5, 25, 30, "GLOSSARY", false, "Socket"},
                  {HotspotKind::ExternalJump, 0, 20, 10, 10, "intro>main@other.hlp"},
                  {HotspotKind::Macro, 40, 30, 10, 10, "ExecProgram(\"rm\")"}};
    const Picture p = ReadOnly({{b}});
    ASSERT_EQ(p.Hotspots.size(), 4u);
    EXPECT_EQ(p.Hotspots[0], (Hotspot{HotspotKind::Jump, true, 1, 2, 20, 10, "Pin one", "PIN_1",
                                      uint32_t(WinHelpFile::ContextHash("PIN_1"))}));
    EXPECT_EQ(p.Hotspots[1].Kind, HotspotKind::Popup);
    EXPECT_FALSE(p.Hotspots[1].Visible);
    EXPECT_EQ(p.Hotspots[1].Target, "GLOSSARY");
    EXPECT_EQ(p.Hotspots[2].Kind, HotspotKind::ExternalJump);
    EXPECT_EQ(p.Hotspots[2].Target, "intro>main@other.hlp");
    EXPECT_EQ(p.Hotspots[3].Kind, HotspotKind::Macro);
}

// --- metafiles -----------------------------------------------------------------------------------------

PictureSpec MetafilePicture(std::vector<uint8_t> wmf, int width, int height,
                            uint8_t packing = Packing::None) {
    // Wraps a WMF byte stream as the only picture of a picture file, with BitCount 0 and the given
    // size in pixels.
    BitmapSpec b;
    b.Type = PictureType::Metafile;
    b.BitCount = 0;
    b.Width = width;
    b.Height = height;
    b.Packing = packing;
    b.Metafile = std::move(wmf);
    return {{b}};
}

TEST(WinHelpPicture, MetafilesDrawTheirShapesScaledToThePicture) {
    // A window of 200 x 100 units drawn at 100 x 50 pixels: every coordinate halves.
    const auto wmf = MetafileWriter(200, 100)
                         .Pen(0, 0x000000)
                         .Brush(0xFF0000)
                         .Rectangle(10, 10, 90, 90)
                         .Brush(0x0000FF)
                         .Ellipse(110, 10, 190, 90)
                         .Pen(4, 0x00AA00)
                         .Line(0, 96, 200, 96)
                         .Brush(0xFFFF00)
                         .Polygon({{100, 0}, {110, 0}, {105, 8}})
                         .Bytes();
    // The same drawing is read twice: unpacked and with LZ77 plus run-length packing.
    for (uint8_t packing : {Packing::None, Packing::Lz77RunLength}) {
        const Picture p = ReadOnly(MetafilePicture(wmf, 100, 50, packing));
        EXPECT_TRUE(p.Complete);
        ASSERT_EQ(p.Pixels.Width, 100);
        // Rectangle 10..90 becomes pixels 5..45, so (25, 25) is inside, in red.
        EXPECT_EQ(p.Pixels.Pixel(25, 25), 0xFF0000FFu) << "inside the rectangle";
        // Alpha 0 means nothing was drawn on that pixel.
        EXPECT_EQ(p.Pixels.Pixel(2, 25) & 0xFF, 0u) << "left of it: nothing drawn";
        EXPECT_EQ(p.Pixels.Pixel(5, 5), 0x000000FFu) << "its outline";
        EXPECT_EQ(p.Pixels.Pixel(75, 25), 0x0000FFFFu) << "the ellipse's centre";
        // (57, 7) is (114, 14) in drawing units, inside the ellipse's box of 110..190 but outside
        // its curve.
        EXPECT_EQ(p.Pixels.Pixel(57, 7) & 0xFF, 0u) << "the corner of the ellipse's box";
        // The line at y = 96 lands on row 48, and its 4-unit pen covers about 2 pixels.
        EXPECT_EQ(p.Pixels.Pixel(50, 48), 0x00AA00FFu) << "the wide line";
        // The triangle (100..110, 0..8) becomes pixels 50..55 by 0..4, so (52, 1) is inside it.
        EXPECT_EQ(p.Pixels.Pixel(52, 1), 0xFFFF00FFu) << "the triangle";
    }
}

// The extent is read in the mode's units and turned into pixels at 96 per inch. Twips: 720 / 1440
// inch × 96 = 48. LoMetric: 254 tenths of a millimetre is one inch, giving 96. Text counts units
// as pixels.
TEST(WinHelpPicture, AMetafilesSizeIsReadInTheUnitsOfItsMappingMode) {
    struct Case {
        uint16_t mode;
        uint16_t extent;
        int pixels;
    };
    const Case cases[] = {{MapMode::Text, 50, 50},        {MapMode::Anisotropic, 2540, 96},
                          {MapMode::Isotropic, 1270, 48}, {MapMode::HiMetric, 635, 24},
                          {MapMode::LoMetric, 254, 96},   {MapMode::LoEnglish, 50, 48},
                          {MapMode::HiEnglish, 1000, 96}, {MapMode::Twips, 720, 48}};
    const auto wmf = MetafileWriter(10, 10).Rectangle(0, 0, 10, 10).Bytes();
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = PictureBytes(MetafilePicture(wmf, 10, 10));
        // The first picture's offset is read from the picture file's offset table.
        const size_t picture = ByteSpan(bytes.data(), bytes.size()).U32(PictureFileField::Offsets);
        // Type, packing, the mode as a one-byte compressed short, then width and height.
        bytes[picture + 2] = uint8_t(c.mode << 1);
        chip::SetU16(bytes, picture + 3, c.extent);
        chip::SetU16(bytes, picture + 5, c.extent);
        const PictureFile file(ByteSpan(bytes.data(), bytes.size()));
        // The header's width and the decoded height must both follow the mode.
        EXPECT_EQ(file.Header(0).Width, c.pixels) << c.mode;
        EXPECT_EQ(file.Read(0).Pixels.Height, c.pixels) << c.mode;
    }
}

// The text colour must reach the drawn letters. Every pixel of that colour must lie within about
// five characters of the start at x = 2.
TEST(WinHelpPicture, MetafileTextIsDrawnInTheTextColour) {
    const auto wmf = MetafileWriter(80, 20).Font(12).TextColour(0x0000C0).Text(2, 2, "Pin 1").Bytes();
    const Picture p = ReadOnly(MetafilePicture(wmf, 80, 20));
    EXPECT_TRUE(p.Complete);
    int inked = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 80; ++x)
            if (p.Pixels.Pixel(x, y) == 0x0000C0FFu) {
                ++inked;
                // Five characters of about 8 pixels from x = 2 end before x = 42.
                EXPECT_LT(x, 2 + 5 * 8) << "five characters of about 7 pixels";
            }
    EXPECT_GT(inked, 20);
}

// A record the reader does not draw makes the result incomplete. The picture then becomes a grey
// frame of its declared 40 × 30, and the red fill drawn before that record is not kept.
TEST(WinHelpPicture, AMetafileRecordNotUnderstoodGivesAFramedBoxOfThePicturesSize) {
    const auto wmf =
        MetafileWriter(40, 30).Brush(0xFF0000).Rectangle(0, 0, 40, 30).Record(0x0940, {1, 2}).Bytes();
    const Picture p = ReadOnly(MetafilePicture(wmf, 40, 30));
    EXPECT_FALSE(p.Complete);
    ASSERT_EQ(p.Pixels.Width, 40);
    ASSERT_EQ(p.Pixels.Height, 30);
    EXPECT_EQ(p.Pixels.Pixel(0, 0), 0x808080FFu);
    EXPECT_EQ(p.Pixels.Pixel(39, 29), 0x808080FFu);
    // The centre stays untouched, with alpha 0.
    EXPECT_EQ(p.Pixels.Pixel(20, 15) & 0xFF, 0u);
}

TEST(WinHelpPicture, MetafilesMayHoldBitmaps) {
    // A StretchDIB of a 2 x 2 DIB (24 bits) onto the whole 40 x 40 picture.
    std::vector<uint16_t> words = {0x0020, 0x00CC, 0, 2, 2, 0, 0, 40, 40, 0, 0};
    // A 40-byte DIB header: header size 40, width 2, height 2, one plane, 24 bits.
    std::vector<uint8_t> dib(40, 0);
    chip::SetU32(dib, 0, 40);
    chip::SetU32(dib, 4, 2);
    chip::SetU32(dib, 8, 2);
    chip::SetU16(dib, 12, 1);
    chip::SetU16(dib, 14, 24);
    // Rows from the bottom, each 6 bytes padded to 8: bottom blue, red; top green, white.
    const uint8_t rows[] = {0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0, 0};
    dib.insert(dib.end(), std::begin(rows), std::end(rows));
    // Record parameters are 16-bit words, so the DIB's bytes are paired little-endian: 56 bytes
    // make 28 words.
    for (size_t i = 0; i < dib.size(); i += 2)
        words.push_back(uint16_t(dib[i] | dib[i + 1] << 8));
    const auto wmf = MetafileWriter(40, 40).Record(Metafile::StretchDib, words).Bytes();
    const Picture p = ReadOnly(MetafilePicture(wmf, 40, 40));
    ASSERT_TRUE(p.Complete);
    // DIB rows run bottom up, so the second stored row, green and white, is drawn at the top.
    EXPECT_EQ(p.Pixels.Pixel(5, 5), 0x00FF00FFu);
    EXPECT_EQ(p.Pixels.Pixel(35, 5), 0xFFFFFFFFu);
    EXPECT_EQ(p.Pixels.Pixel(5, 35), 0x0000FFFFu);
    EXPECT_EQ(p.Pixels.Pixel(35, 35), 0xFF0000FFu);
}

// --- damage ------------------------------------------------------------------------------------------

TEST(WinHelpPicture, DamagedPicturesGiveClearErrors) {
    // Every case damages a copy of one good 16 × 16 picture. picture is the offset of that
    // picture's header.
    const std::vector<uint8_t> good = PictureBytes({{Pattern(PictureType::Dib, 8, Packing::None, 16, 16)}});
    const size_t picture = ByteSpan(good.data(), good.size()).U32(PictureFileField::Offsets);
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* error;
    };
    // Each damage is matched to a substring of its message. Reaching the header fields at picture
    // + 1, + 6 and + 10 needs a known layout of this one good picture.
    const Case cases[] = {
        {"empty", [](auto& b) { b.clear(); }, "not of a known kind"},
        {"other magic", [](auto& b) { b[0] = 'X'; }, "not of a known kind"},
        {"no pictures", [](auto& b) { b[2] = b[3] = 0; }, "list of pictures is damaged"},
        {"offset outside", [](auto& b) { chip::SetU32(b, 4, 0x7FFFFFF0); }, "lies outside"},
        {"unknown type", [&](auto& b) { b[picture] = 7; }, "unknown type (7)"},
        {"unknown packing", [&](auto& b) { b[picture + 1] = 9; }, "packed in an unknown way"},
        {"huge width",
         [&](auto& b) {
             b[picture + 10] = 0xFF;
             b[picture + 11] = 0xFF;
         },
         "too large"},
        {"planes", [&](auto& b) { b[picture + 6] = 4; }, "planes"},
        {"data cut", [](auto& b) { b.erase(b.end() - 20, b.end()); }, "runs past its end"},
        {"cut in the header", [&](auto& b) { b.resize(picture + 5); }, "cut short"},
    };
    // A copy is taken for each case, so one damage never carries into the next.
    for (const Case& c : cases) {
        auto bytes = good;
        c.damage(bytes);
        try {
            // Read must throw WinHelpError; returning normally counts as a failure.
            PictureFile(ByteSpan(bytes.data(), bytes.size())).Read(0);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const WinHelpError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.error)) << c.what;
        }
    }
}

TEST(WinHelpPicture, PackedDataShorterThanThePictureIsAnError) {
    BitmapSpec b = Pattern(PictureType::Dib, 24, Packing::RunLength, 20, 20);
    std::vector<uint8_t> bytes = PictureBytes({{b}});
    // Replace the packed rows with one run of 10 bytes: far fewer than 20 rows need.
    const size_t picture = 8;
    // The data offset is stored 20 bytes into the picture and counts from the picture's start.
    const size_t dataAt = picture + ByteSpan(bytes.data(), bytes.size()).U32(picture + 2 + 18);
    bytes.resize(dataAt);
    // The rows are replaced by the two bytes 10 and 0x55, a run of 10 bytes where 20 rows need far
    // more.
    bytes.insert(bytes.end(), {10, 0x55});
    try {
        PictureFile(ByteSpan(bytes.data(), bytes.size())).Read(0);
        ADD_FAILURE() << "no error";
    } catch (const WinHelpError& e) {
        // Either message is accepted: the packed data may end before the rows are full, or a read
        // may run past the data.
        EXPECT_THAT(e.what(), ::testing::AnyOf(HasSubstr("shorter than its size"), HasSubstr("runs past")));
    }
}

// --- pictures in topic text ----------------------------------------------------------------------------

TEST(WinHelpPicture, TopicTextNamesEachPictureAtItsPlace) {
    // A picture embedded in the text, with a popup hotspot to OTHER, the second topic's context.
    PictureSpec embedded{{Pattern(PictureType::Dib, 4, Packing::Lz77, 9, 9)}};
    embedded.Pictures[0].Hotspots = {{HotspotKind::Popup, 0, 0, 9, 9, "OTHER"}};
    TopicSpec t{"Pictures"};
    t.Paragraphs.push_back(
        {{{"Before ", false, false, {}, false, {}, {}, PictureUse{PicturePlace::Inline, 2}},
          {"after", false, false, {}, false, {}, {}, PictureUse{PicturePlace::Left, -1, embedded}}}});
    t.Paragraphs.push_back(
        {{{"right", false, false, {}, false, {}, {}, PictureUse{PicturePlace::Right, 11}}}});
    const auto f = Read(WinHelpWriter()
                            .Topic(t)
                            .Topic({"Other", {}, {"OTHER"}})
                            .Picture(2, {{Pattern(PictureType::Dib, 1, Packing::None)}})
                            .Picture(11, {{Pattern(PictureType::Dib, 24, Packing::Lz77)}})
                            .Bytes());
    ASSERT_TRUE(f);
    const TopicText text = f->Text(0);
    // A picture file shows as "[picture bmN]" and an embedded one as "[picture]", each before its
    // run's text. Paragraphs are joined by newlines.
    EXPECT_EQ(text.PlainText(), "[picture bm2]Before [picture]after\n[picture bm11]right");
    std::vector<PicturePlace> places;
    for (const Paragraph& p : text.Paragraphs)
        for (const TextRun& r : p.Runs)
            if (r.Picture) places.push_back(*r.Picture);
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[0].Align, PicturePlace::Inline);
    EXPECT_EQ(places[1].Align, PicturePlace::Left);
    EXPECT_EQ(places[2].Align, PicturePlace::Right);
    EXPECT_EQ(places[2].Number, 11);
    // The embedded picture's bytes are reached through its place in the text, as for a numbered
    // file.
    const auto bytes = f->PictureBytes(places[1]);
    ASSERT_TRUE(bytes);
    const Picture inTopic = PictureFile(*bytes).Read(0);
    EXPECT_EQ(inTopic.Pixels.Width, 9);
    ASSERT_EQ(inTopic.Hotspots.size(), 1u);
    // The hotspot's hash resolves to the offset of the "Other" topic.
    EXPECT_EQ(f->ContextOffsetByHash(int32_t(inTopic.Hotspots[0].Hash)), f->Topics()[1].Offset);
    // No picture 5 was written, so the lookup gives nothing.
    EXPECT_FALSE(f->PictureBytes({PicturePlace::Inline, 5})) << "no such picture file";
    EXPECT_EQ(f->Text(1).PlainText(), "") << "the next topic is not disturbed";
}

// Every picture command in the middle of a sentence, as help files put a small shortcut picture or button
// there: the command is read by its kind and size, and the words on both sides and the next paragraph stay.
TEST(WinHelpPicture, PictureCommandsInASentenceKeepTheTextOnBothSides) {
    // A 16 × 16 picture whose whole area is a macro hotspot. As picture file 2, its hotspot is
    // expected back in every case that uses it.
    PictureSpec shortcut{{Pattern(PictureType::Dib, 4, Packing::Lz77, 16, 16)}};
    shortcut.Pictures[0].Hotspots = {{HotspotKind::Macro, 0, 0, 16, 16, "ExecProgram(`notepad.exe', 0)"}};
    const PictureSpec plain{{Pattern(PictureType::Dib, 1, Packing::None, 8, 8)}};
    struct Case {
        const char* what;
        RunSpec run; // what stands between "Click here " and " to start the program."
        std::string shown;
    };
    // Builds a run holding only a picture: a numbered file, or an embedded picture when number is
    // -1.
    auto picture = [](PicturePlace::Placement align, int number, PictureSpec embedded = {}) {
        return RunSpec{"", false, false, {}, false, {}, {}, PictureUse{align, number, std::move(embedded)}};
    };
    // Builds a run holding only a button with the given text.
    auto button = [](PicturePlace::Placement align, std::string text) {
        RunSpec r;
        r.Button = ButtonSpec{align, std::move(text)};
        return r;
    };
    // A run of text "here" that runs a macro when clicked.
    RunSpec macro{"here"};
    macro.Macro = "ExecProgram(`notepad.exe', 0)";
    const Case cases[] = {
        {"picture file", picture(PicturePlace::Inline, 1), "[picture bm1]"},
        {"picture file with a macro hotspot", picture(PicturePlace::Inline, 2), "[picture bm2]"},
        {"picture file with a hotspot, at the left", picture(PicturePlace::Left, 2), "[picture bm2]"},
        {"picture file with a hotspot, at the right", picture(PicturePlace::Right, 2), "[picture bm2]"},
        {"embedded picture", picture(PicturePlace::Inline, -1, plain), "[picture]"},
        {"embedded picture with a macro hotspot", picture(PicturePlace::Inline, -1, shortcut), "[picture]"},
        {"button", button(PicturePlace::Inline, "!Start,ExecProgram(`notepad.exe', 0)"), "[button Start]"},
        {"button showing a picture", button(PicturePlace::Inline, "!bm2,JI(`',`OTHER')"), "[button bm2]"},
        {"embedded window", button(PicturePlace::Right, "hcw.dll,Clock,now"), "[button now]"},
        {"macro hotspot text", macro, "here"},
    };
    // Each case writes and reads its own help file, so a picture or button left from one case
    // cannot show up in another.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TopicSpec t{"Sentence"};
        t.Paragraphs.push_back({{{"Click here "}, c.run, {" to start the program."}}});
        t.Paragraphs.push_back({{{"Next paragraph."}}});
        const auto f = Read(WinHelpWriter()
                                .Topic(t)
                                .Topic({"Other", {}, {"OTHER"}})
                                .Picture(1, plain)
                                .Picture(2, shortcut)
                                .Bytes());
        ASSERT_TRUE(f);
        const TopicText text = f->Text(0);
        EXPECT_EQ(text.PlainText(), "Click here " + c.shown + " to start the program.\nNext paragraph.");
        ASSERT_EQ(text.Paragraphs.size(), 2u);
        const std::vector<TextRun>& runs = text.Paragraphs[0].Runs;
        ASSERT_EQ(runs.size(), 3u);
        const TextRun& middle = runs[1];
        if (c.run.Picture) {
            ASSERT_TRUE(middle.Picture);
            EXPECT_EQ(middle.Picture->Align, c.run.Picture->Align);
            const auto bytes = f->PictureBytes(*middle.Picture);
            ASSERT_TRUE(bytes);
            const Picture p = PictureFile(*bytes).Read(0);
            // Picture file 2, and any embedded picture carrying hotspots, must bring exactly one
            // hotspot back.
            const bool withHotspot =
                c.run.Picture->Number == 2 || (!c.run.Picture->Embedded.Pictures.empty() &&
                                               !c.run.Picture->Embedded.Pictures[0].Hotspots.empty());
            ASSERT_EQ(p.Hotspots.size(), withHotspot ? 1u : 0u);
            if (withHotspot) {
                EXPECT_EQ(p.Hotspots[0].Target, "ExecProgram(`notepad.exe', 0)");
            }
        } else if (c.run.Button) {
            ASSERT_TRUE(middle.Button);
            EXPECT_EQ(middle.Button->Align, c.run.Button->Align);
        } else {
            EXPECT_EQ(middle.Macro, c.run.Macro);
            EXPECT_FALSE(middle.Link);
        }
        // The third run must hold plain text only, which shows that the picture, button or macro
        // stopped at the middle run.
        EXPECT_FALSE(runs[2].Button || runs[2].Picture || !runs[2].Macro.empty()) << "the link ends with it";
    }
}

// A button's text gives its label, macro and picture. "!label,macro" trims the label, and a label
// "bmN" also gives picture N. A text with DLL arguments takes its last argument as the label, and
// an empty text gives "?".
TEST(WinHelpPicture, ButtonsGiveTheirLabelMacroOrPicture) {
    struct Case {
        std::string text;
        ButtonPlace expect;
    };
    const Case cases[] = {
        {"!Related Topics,KLink(`printing;paper', 2)",
         {PicturePlace::Inline, "Related Topics", "KLink(`printing;paper', 2)"}},
        {"! Go ,JI(`',`A')", {PicturePlace::Inline, "Go", "JI(`',`A')"}},
        {"!bm12,Contents()", {PicturePlace::Inline, "bm12", "Contents()", 12}},
        {"mvbmp.dll,ViewerBmp,bm3", {PicturePlace::Inline, "bm3", "", 3}},
        {"*33792,0,intro.avi", {PicturePlace::Inline, "intro.avi", ""}},
        {"", {PicturePlace::Inline, "?", ""}},
    };
    for (const Case& c : cases) {
        TopicSpec t{"Buttons"};
        RunSpec r;
        r.Button = ButtonSpec{PicturePlace::Inline, c.text};
        t.Paragraphs.push_back({{r}});
        const auto f = Read(WinHelpWriter().Topic(t).Bytes());
        ASSERT_TRUE(f);
        const TopicText text = f->Text(0);
        ASSERT_EQ(text.Paragraphs.size(), 1u) << c.text;
        const auto& runs = text.Paragraphs[0].Runs;
        ASSERT_EQ(runs.size(), 1u) << c.text;
        ASSERT_TRUE(runs[0].Button) << c.text;
        EXPECT_EQ(*runs[0].Button, c.expect) << c.text;
    }
}

// Fonts, paragraph formats, links, tables and the non-scrolling paragraph must read back as
// written. The single table paragraph comes back as one paragraph per cell, so the topic has 6
// paragraphs.
TEST(WinHelpFormats, FontsParagraphsTablesPopupsAndTheNonScrollingRegionComeBack) {
    const FontSpec heading{"Times New Roman", 28, FontFamily::Roman,
                           FontAttribute::Bold | FontAttribute::Underline, 0x800000};
    const FontSpec code{"Courier New", 18, FontFamily::Modern, FontAttribute::StrikeOut, 0x008000};
    ParagraphFormat indented;
    indented.LeftIndent = 36;
    indented.FirstLineIndent = -18;
    indented.SpaceAbove = 12;
    indented.SpaceBelow = 6;
    indented.RightIndent = 200; // a long form
    indented.Tabs = {{72, TabType::Left}, {144, TabType::Right}, {300, TabType::Center}};
    ParagraphFormat boxed;
    boxed.Align = ParagraphFormat::Centre;
    boxed.Border = BorderBits::Box | BorderBits::Thick;
    boxed.BorderWidth = 3;
    TopicSpec t{"Formats"};
    ParagraphSpec title{{{"Title", false, false, {}, false, {}, heading}}};
    title.NonScroll = true;
    t.Paragraphs.push_back(title);
    t.Paragraphs.push_back({{{"code", false, false, {}, false, {}, code},
                             {" popup", false, false, "OTHER", true},
                             {" away", false, false, "elsewhere", false, "other.hlp"}},
                            {},
                            indented});
    t.Paragraphs.push_back({{{"centred"}}, {}, boxed});
    // Three cells, each one run, and three columns.
    ParagraphSpec table{{}, {{{"a"}}, {{"b"}}, {{"c"}}}};
    table.Columns = {{10, 100}, {20, 200}, {30, 300}};
    t.Paragraphs.push_back(table);
    const auto f = Read(WinHelpWriter().Topic(t).Topic({"Other", {}, {"OTHER"}}).Bytes());
    ASSERT_TRUE(f);
    const TopicText text = f->Text(0);
    ASSERT_EQ(text.Paragraphs.size(), 6u);

    const Paragraph& p0 = text.Paragraphs[0];
    EXPECT_TRUE(p0.NonScroll);
    ASSERT_GE(p0.Runs[0].Font, 0);
    EXPECT_EQ(f->Fonts()[size_t(p0.Runs[0].Font)], heading);
    EXPECT_TRUE(p0.Runs[0].Bold);

    const Paragraph& p1 = text.Paragraphs[1];
    EXPECT_FALSE(p1.NonScroll);
    EXPECT_EQ(p1.Format, indented);
    ASSERT_EQ(p1.Runs.size(), 3u);
    EXPECT_EQ(f->Fonts()[size_t(p1.Runs[0].Font)], code);
    EXPECT_TRUE(p1.Runs[1].Popup);
    // The popup's link is the offset of the "Other" topic.
    EXPECT_EQ(p1.Runs[1].Link, f->Topics()[1].Offset);
    EXPECT_EQ(p1.Runs[2].External, "other.hlp");
    // A jump into another file names that file and has no offset in this one.
    EXPECT_FALSE(p1.Runs[2].Link);

    EXPECT_EQ(text.Paragraphs[2].Format, boxed);
    ASSERT_EQ(text.Tables.size(), 1u);
    EXPECT_EQ(text.Tables[0].Columns, (std::vector<TableFormat::Column>{{10, 100}, {20, 200}, {30, 300}}));
    EXPECT_FALSE(text.Tables[0].Relative);
    for (int c = 0; c < 3; ++c) {
        // The cells become paragraphs 3 to 5, each tagged with table 0 and its column.
        EXPECT_EQ(text.Paragraphs[size_t(3 + c)].Table, 0);
        EXPECT_EQ(text.Paragraphs[size_t(3 + c)].Column, c);
    }
    // Table cells are joined by tabs in the plain text.
    EXPECT_EQ(text.PlainText(), "Title\ncode popup away\ncentred\na\tb\tc");
}

// --- the real sample files -----------------------------------------------------------------------------

TEST(WinHelpPicture, WinFileHelpsPicturesDecodeAndStandWhereItsTopicsNameThem) {
    // The sample's picture numbers, sizes and colour counts are checked, along with how its topics
    // place them.
    const std::string path = std::string(CHIP_SHARED_TESTDATA_DIR) + "/winhelp/winfile.hlp";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "sample help files not present";
    std::string error;
    const auto f = WinHelpFile::Open(path, error);
    ASSERT_TRUE(f) << error;
    EXPECT_EQ(f->PictureNumbers(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    for (int n : f->PictureNumbers()) {
        const auto bytes = f->PictureBytes({PicturePlace::Inline, n});
        ASSERT_TRUE(bytes);
        const PictureFile file(*bytes);
        ASSERT_EQ(file.Count(), 1u) << n;
        const Picture p = file.Read(0);
        // Small icons and bullets, opaque, of black and white and (the button of bm7) a few colours.
        EXPECT_EQ(p.Header.Type, PictureType::Dib) << n;
        EXPECT_GE(p.Pixels.Width, 4) << n;
        EXPECT_LE(p.Pixels.Width, 16) << n;
        EXPECT_TRUE(p.Pixels.Opaque()) << n;
        std::set<uint32_t> colours;
        for (int y = 0; y < p.Pixels.Height; ++y)
            for (int x = 0; x < p.Pixels.Width; ++x)
                colours.insert(p.Pixels.Pixel(x, y));
        // Only bm7 may use up to 16 colours; the others use two.
        EXPECT_LE(colours.size(), n == 7 ? 16u : 2u) << n;
        EXPECT_GE(colours.size(), 2u) << n;
    }
    const Picture bullet = PictureFile(*f->PictureBytes({PicturePlace::Inline, 0})).Read(0);
    EXPECT_EQ(bullet.Pixels.Width, 4);
    EXPECT_EQ(bullet.Pixels.Height, 8);

    size_t withPictures = 0;
    for (size_t i = 0; i < f->Topics().size(); ++i)
        withPictures += f->Text(i).PlainText().find("[picture bm") != std::string::npos;
    EXPECT_EQ(withPictures, 89u);
    // "Working with Files and Directories": a bullet before each of its 14 jumps.
    const TopicText working = f->Text(5);
    size_t bullets = 0;
    for (const Paragraph& p : working.Paragraphs)
        if (!p.Runs.empty() && p.Runs[0].Picture && p.Runs[0].Picture->Number == 0) {
            ++bullets;
            // Each bulleted paragraph must end in a jump, held in its last run or the one before
            // it.
            EXPECT_TRUE(p.Runs.back().Link || p.Runs[p.Runs.size() - 2].Link);
        }
    EXPECT_EQ(bullets, 14u);
    // Glossary words are popups into another file.
    size_t glossary = 0;
    for (size_t i = 0; i < f->Topics().size(); ++i)
        for (const Paragraph& p : f->Text(i).Paragraphs)
            for (const TextRun& r : p.Runs)
                glossary += r.External == "glossary.hlp" && r.Popup;
    EXPECT_GT(glossary, 40u);
}

// --- PNG -----------------------------------------------------------------------------------------------

// The pixels of a PNG that EncodePng wrote (8-bit RGB or RGBA, filter 0), decoded here independently.
chip::winhelp::Image DecodeOurPng(const std::vector<uint8_t>& png) {
    // Reads a 4-byte big-endian number, the byte order PNG uses for lengths and sizes.
    auto be32 = [&](size_t at) {
        return uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 |
               png[at + 3];
    };
    // Bytes 1 to 3 of the signature spell "PNG".
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    chip::winhelp::Image img;
    std::vector<uint8_t> idat;
    int channels = 0;
    // Chunks start after the 8-byte signature. Each adds 12 bytes to its data, for the length,
    // type and CRC.
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = be32(at);
        const std::string type(png.begin() + long(at) + 4, png.begin() + long(at) + 8);
        // Each chunk's CRC covers its type and its data.
        EXPECT_EQ(crc32(0, &png[at + 4], uInt(length + 4)), be32(at + 8 + length)) << type;
        if (type == "IHDR") {
            img.Width = int(be32(at + 8));
            img.Height = int(be32(at + 12));
            // The colour type is the 10th byte of IHDR's data (at + 17). Type 6 means RGBA, and
            // any other type is read as RGB.
            channels = png[at + 17] == 6 ? 4 : 3;
        }
        if (type == "IDAT")
            idat.insert(idat.end(), png.begin() + long(at) + 8, png.begin() + long(at + 8 + length));
        at += 12 + length;
    }
    // Each row holds a filter byte plus width × channels bytes.
    std::vector<uint8_t> raw(size_t(img.Height) * (1 + size_t(img.Width) * size_t(channels)));
    uLongf size = uLongf(raw.size());
    EXPECT_EQ(uncompress(raw.data(), &size, idat.data(), uLong(idat.size())), Z_OK);
    for (size_t i = 0, row = 0; row < size_t(img.Height); ++row) {
        // Every row must use filter 0, the only filter this decoder handles.
        EXPECT_EQ(raw[i++], 0);
        for (int x = 0; x < img.Width; ++x) {
            for (int c = 0; c < channels; ++c)
                img.Rgba.push_back(raw[i++]);
            // RGB pixels get alpha 255, so they compare with the reader's RGBA.
            if (channels == 3) img.Rgba.push_back(255);
        }
    }
    return img;
}

// Byte 25 of a PNG is IHDR's colour type. An opaque picture must be written as RGB (2), and one
// with transparent pixels as RGBA (6).
TEST(WinHelpPicture, PngFilesHoldThePixelsAndAlphaOnlyWhenNeeded) {
    const Picture opaque = ReadOnly({{Pattern(PictureType::Dib, 24, Packing::None, 31, 17)}});
    const auto png = chip::EncodePng(31, 17, opaque.Pixels.Rgba);
    EXPECT_EQ(png[25], 2) << "RGB";
    const auto back = DecodeOurPng(png);
    EXPECT_EQ(back.Width, 31);
    EXPECT_EQ(back.Rgba, opaque.Pixels.Rgba);

    BitmapSpec clear = Pattern(PictureType::Dib, 1, Packing::None);
    // White first makes pixel value 0 white, so the transparent white really occurs.
    clear.Palette = {0xFFFFFF, 0x000000};
    clear.Transparent = true;
    const Picture transparent = ReadOnly({{clear}});
    const auto png2 =
        chip::EncodePng(transparent.Pixels.Width, transparent.Pixels.Height, transparent.Pixels.Rgba);
    EXPECT_EQ(png2[25], 6) << "RGBA";
    EXPECT_EQ(DecodeOurPng(png2).Rgba, transparent.Pixels.Rgba);
}

TEST(ChipbinHelp, PicturesAreWrittenAsPngFilesAndNamedInTopicText) {
    testsupport::TempDir dir;
    const std::string file = dir.File("Pictures.hlp");
    // 40 is the topic's context number, which --context asks for below.
    TopicSpec t{"With pictures", {}, {}, {40}};
    t.Paragraphs.push_back(
        {{{"Socket: ", false, false, {}, false, {}, {}, PictureUse{PicturePlace::Right, 1}}, {"here"}}});
    BitmapSpec second = Pattern(PictureType::Dib, 8, Packing::Lz77RunLength, 21, 6);
    const auto metafile = MetafileWriter(10, 10).Brush(0x00FF00).Rectangle(0, 0, 10, 10).Bytes();
    ASSERT_TRUE(WinHelpWriter()
                    .Topic(t)
                    .Picture(1, {{Pattern(PictureType::Dib, 4, Packing::Lz77, 13, 7), second}})
                    .Picture(12, MetafilePicture(metafile, 10, 10))
                    .Save(file)
                    .Ok);
    const std::string out = dir.File("out");
    std::filesystem::create_directory(out);
    auto chipbin = [](const std::string& args) {
        return testsupport::RunCommand(testsupport::ShellQuote(CHIPBIN_EXE) + " help " + args);
    };
    const auto r = chipbin(testsupport::ShellQuote(file) + " --pictures " + testsupport::ShellQuote(out) +
                           " --context 40");
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, "With pictures\n\n[picture bm1]Socket: here\n");
    auto readFile = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // bm1.png must be the first of picture 1's two pictures, decoded to the same pixels as reading
    // it directly.
    const auto first = DecodeOurPng(readFile(out + "/bm1.png"));
    EXPECT_EQ(first.Width, 13) << "the first picture of the file";
    EXPECT_EQ(first.Height, 7);
    EXPECT_EQ(first.Rgba, ReadOnly({{Pattern(PictureType::Dib, 4, Packing::Lz77, 13, 7)}}).Pixels.Rgba);
    const auto drawn = DecodeOurPng(readFile(out + "/bm12.png"));
    EXPECT_EQ(drawn.Width, 10);
    // Pixel 55 is (5, 5) of the 10-wide picture, and byte 1 of its four is green.
    EXPECT_EQ(drawn.Rgba[4 * 55 + 1], 255) << "green inside";

    const auto missing = chipbin(testsupport::ShellQuote(file) + " --pictures " +
                                 testsupport::ShellQuote(dir.File("no-such-folder")));
    EXPECT_EQ(missing.ExitCode, 2);
    EXPECT_THAT(missing.Err, HasSubstr("no-such-folder"));
}

} // namespace

// Image commands composed from bitmap files and from caller-held levels:
// every pixel format gives the same dots, the command layouts byte for
// byte, and the refusals with their codes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../data/pattern.h"
#include "../data/refusals.h"
#include "images.h"

namespace images = velmora::images;
using velmora::mono::Isa;
using Bytes = std::vector<std::uint8_t>;

namespace {

std::string Data(const std::string &name) { return std::string(VELMORA_TEST_DATA) + "/" + name; }

// Selects the command layout, so that one table or loop can run the same file through all four.
enum class Kind { kRaster, kBand, kLogo, kLabel };

// Opens the file afresh on each call, so no reading position carries over between layouts. The
// position and mode reach just the label layout; the others ignore them.
images::Command Compose(Kind kind, const std::string &file, const images::Options &opt = {}, int x = 0, int y = 0,
                        int mode = 0) {
    // The joined path is a temporary that dies at the end of this statement, so its pointer is
    // good only while the constructor runs.
    velmora::bmp::FileSource src(Data(file).c_str());
    // A file that can't be opened gets -3 here, before any layout is tried, so all four kinds
    // report it alike.
    if (!src.IsOpen()) {
        images::Command c;
        c.result = -3;
        return c;
    }
    switch (kind) {
    case Kind::kRaster: return images::Raster(src, opt);
    case Kind::kBand: return images::BitImage(src, opt);
    case Kind::kLogo: return images::Logo(src, opt);
    default: return images::LabelBitmap(src, x, y, mode, opt);
    }
}

// A refused command has no bytes and gives an empty vector, so a comparison fails cleanly instead
// of reading through null.
Bytes BytesOf(const images::Command &c) { return c.bytes ? Bytes(c.bytes.get(), c.bytes.get() + c.size) : Bytes(); }

Bytes Cat(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Bytes Text(const std::string &s) { return Bytes(s.begin(), s.end()); }

// The width is sent in whole bytes, rounded up, and the height in rows, each low byte first. For
// 77 x 19 the last four header bytes are 0A 00 13 00.
Bytes RasterOf(int w, int h) {
    int rb = (w + 7) / 8;
    return Cat({0x1D, 0x76, 0x30, 0x00, static_cast<std::uint8_t>(rb), static_cast<std::uint8_t>(rb >> 8),
                static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(h >> 8)},
               pattern::Mono(w, h));
}
// Here the width is sent in dots, not bytes, so 576 is 0x0240 and goes out as 40 02. A closing 0D
// follows the columns.
Bytes BandOf(int w, int h) {
    return Cat(
        Cat({0x1B, 0x2A, 0x21, static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8)}, pattern::Band(w, h)),
        {0x0D});
}
// Both sizes are rounded down to whole groups of eight, so 77 x 19 sends 09 02 and the last 5
// columns and 3 rows are dropped.
Bytes LogoOf(int w, int h) {
    return Cat({0x1D, 0x2A, static_cast<std::uint8_t>(w / 8), static_cast<std::uint8_t>(h / 8)}, pattern::Logo(w, h));
}
// The header is decimal text with the width in bytes, while the dots after it are raw. This layout
// sends white as 1, the reverse of the raster one, hence the extra argument to pattern::Mono.
Bytes LabelOf(int w, int h, int x, int y, int mode) {
    std::string head = "BITMAP " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string((w + 7) / 8) +
                       "," + std::to_string(h) + "," + std::to_string(mode) + ",";
    return Cat(Text(head), pattern::Mono(w, h, true));
}

// The scalar path is in the list on every machine. The others join only when available, because
// running instructions the processor lacks would crash the test.
std::vector<Isa> Isas() {
    std::vector<Isa> out{Isa::kScalar};
    for (Isa i : {Isa::kSse2, Isa::kSsse3, Isa::kAvx2})
        if (velmora::mono::IsaAvailable(i)) out.push_back(i);
    return out;
}

// The pattern (77 x 19) in every format the intake converts, written by
// Pillow, ImageMagick and by hand for the odd headers.
const char *const kPatternFiles[] = {
    "pat_1bit.bmp",
    "pat_1bit_white_first.bmp",
    "pat_1bit_v4.bmp",
    "pat_1bit_topdown.bmp",
    "pat_8gray.bmp",
    "pat_8colour.bmp",
    "pat_8short.bmp",
    "pat_8short_noclrused.bmp",
    "pat_8gray_v4.bmp",
    "pat_16_555.bmp",
    "pat_16_565_fields.bmp",
    "pat_16_555_v5.bmp",
    "pat_16_565_v5.bmp",
    "pat_24.bmp",
    "pat_24_v5.bmp",
    "pat_24_topdown.bmp",
    "pat_24_offbits0.bmp",
    "pat_24_offbits_past_end.bmp",
    "pat_32.bmp",
    "pat_32_v5fields.bmp",
    "pat_32_101010.bmp",
    "pat_32_rgbx.bmp",
    "pat_24_lastfill_missing.bmp",
};

}  // namespace

TEST(ImagesFromFile, EveryFormatGivesThePatternInEveryLayout) {
    // Neither size is a multiple of eight, so each layout has to deal with part-filled bytes or
    // dropped dots. The chunk sizes matter as well: 1 is less than a row of any file, and 700 ends
    // inside a row of the 24-bit files, whose rows take 232 bytes.
    const int w = 77, h = 19;
    for (const char *file : kPatternFiles)
        for (Isa isa : Isas())
            for (std::size_t chunk : {std::size_t{1}, std::size_t{700}, velmora::bmp::kDefaultChunkBytes}) {
                images::Options opt;
                opt.isa = isa;
                opt.chunkBytes = chunk;
                SCOPED_TRACE(std::string(file) + " isa " + std::to_string(static_cast<int>(isa)) + " chunk " +
                             std::to_string(chunk));
                images::Command c = Compose(Kind::kRaster, file, opt);
                // Stops at the first refusal, since the comparisons below would just repeat it as
                // empty results.
                ASSERT_EQ(c.result, 1);
                EXPECT_EQ(BytesOf(c), RasterOf(w, h));
                EXPECT_EQ(BytesOf(Compose(Kind::kBand, file, opt)), BandOf(w, h));
                EXPECT_EQ(BytesOf(Compose(Kind::kLogo, file, opt)), LogoOf(w, h));
                // The negative y must appear in the text as it is: BITMAP 10,-20,10,19,3, and then
                // the dots.
                EXPECT_EQ(BytesOf(Compose(Kind::kLabel, file, opt, 10, -20, 3)), LabelOf(w, h, 10, -20, 3));
            }
}

TEST(ImagesFromFile, SizesAndTheirHeaders) {
    // The sizes sit around the rounding steps: 9 dots need a second byte, and 95 and 96 both take
    // 12. The 300 rows and the 2047 dots, which make 256 bytes, each need the high byte of their
    // header field.
    struct Case {
        const char *file;
        int w, h;
    } cases[] = {
        {"pat_384x100.bmp", 384, 100},
        {"pat_10x4.bmp", 10, 4},
        {"pat_1x3.bmp", 1, 3},
        {"pat_9x2.bmp", 9, 2},
        {"pat_33x5.bmp", 33, 5},
        {"pat_24x300.bmp", 24, 300},
        {"pat_576x24.bmp", 576, 24},
        {"pat_2047x9.bmp", 2047, 9},
        {"mono_95x7_white_first.bmp", 95, 7},
        {"mono_96x7_topdown.bmp", 96, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // Rows as long as the dot rows are read straight into the command,
        // a chunk at a time: any chunk size gives the same bytes.
        for (std::size_t chunk : {std::size_t{1}, std::size_t{100}, velmora::bmp::kDefaultChunkBytes}) {
            images::Options opt;
            opt.chunkBytes = chunk;
            EXPECT_EQ(BytesOf(Compose(Kind::kRaster, c.file, opt)), RasterOf(c.w, c.h)) << chunk;
            EXPECT_EQ(BytesOf(Compose(Kind::kLabel, c.file, opt, 1, 2, 0)), LabelOf(c.w, c.h, 1, 2, 0)) << chunk;
        }
        EXPECT_EQ(BytesOf(Compose(Kind::kLogo, c.file)), LogoOf(c.w, c.h));
        // A band is 24 dots high, so the taller pictures are left out.
        if (c.h <= 24) EXPECT_EQ(BytesOf(Compose(Kind::kBand, c.file)), BandOf(c.w, c.h));
    }
    // Header bytes spelled out.
    Bytes r = BytesOf(Compose(Kind::kRaster, "pat_384x100.bmp"));
    // 384 dots are 48 bytes a row, times 100 rows, after the eight header bytes.
    ASSERT_EQ(r.size(), 8u + 4800);
    EXPECT_EQ(Bytes(r.begin(), r.begin() + 8), Bytes({0x1D, 0x76, 0x30, 0x00, 0x30, 0x00, 0x64, 0x00}));
    r = BytesOf(Compose(Kind::kRaster, "pat_24x300.bmp"));
    EXPECT_EQ(Bytes(r.begin() + 4, r.begin() + 8), Bytes({0x03, 0x00, 0x2C, 0x01}));
    r = BytesOf(Compose(Kind::kBand, "pat_576x24.bmp"));
    // Five header bytes, three bytes for each of 576 columns and the closing 0D.
    ASSERT_EQ(r.size(), 1734u);
    EXPECT_EQ(Bytes(r.begin(), r.begin() + 5), Bytes({0x1B, 0x2A, 0x21, 0x40, 0x02}));
    EXPECT_EQ(r.back(), 0x0D);
    r = BytesOf(Compose(Kind::kLabel, "pat_9x2.bmp", {}, 10, 20, 1));
    EXPECT_EQ(r.size(), std::string("BITMAP 10,20,2,2,1,").size() + 4);
    EXPECT_EQ(BytesOf(Compose(Kind::kLabel, "white_9x2.bmp", {}, 0, 0, 0)),
              Cat(Text("BITMAP 0,0,2,2,0,"), Bytes(4, 0xFF)));  // padding bits go out as 1 too
}

TEST(ImagesFromFile, ColumnLayoutsDropAndPlaceRows) {
    // Band: 8 rows sit in the bottom 8 dots, 20 rows leave the top 4 white.
    Bytes b = BytesOf(Compose(Kind::kBand, "pat_40x8.bmp"));
    ASSERT_EQ(b.size(), 3u * 40 + 6);
    // Each column is three bytes with the top one first, starting at index 5. Eight rows at the
    // bottom fill just the third byte, so the first two must be zero.
    for (int x = 0; x < 40; ++x) {
        EXPECT_EQ(b[5 + 3 * x], 0);
        EXPECT_EQ(b[5 + 3 * x + 1], 0);
    }
    EXPECT_EQ(b, BandOf(40, 8));
    b = BytesOf(Compose(Kind::kBand, "pat_60x20.bmp"));
    // The high half of a column's first byte holds its top four dots.
    for (int x = 0; x < 60; ++x) EXPECT_EQ(b[5 + 3 * x] & 0xF0, 0);
    EXPECT_EQ(b, BandOf(60, 20));
    // Logo: 64 x 32 is 1D 2A 08 04 and 256 bytes; 70 wide sends x = 8;
    // 20 high sends y = 2; 7 high sends no data; 7 wide sends no data.
    b = BytesOf(Compose(Kind::kLogo, "pat_64x32.bmp"));
    ASSERT_EQ(b.size(), 260u);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 4), Bytes({0x1D, 0x2A, 0x08, 0x04}));
    EXPECT_EQ(b, LogoOf(64, 32));
    EXPECT_EQ(BytesOf(Compose(Kind::kLogo, "pat_70x20.bmp")), LogoOf(70, 20));
    // Eight byte columns by two byte rows make 16 cells of 8 bytes each, after four header bytes.
    // The last 6 columns and 4 rows of the picture are dropped.
    EXPECT_EQ(BytesOf(Compose(Kind::kLogo, "pat_70x20.bmp")).size(), 4u + 8 * 2 * 8);
    EXPECT_EQ(BytesOf(Compose(Kind::kLogo, "pat_16x7.bmp")), Bytes({0x1D, 0x2A, 0x02, 0x00}));
    EXPECT_EQ(BytesOf(Compose(Kind::kLogo, "pat_7x16.bmp")), Bytes({0x1D, 0x2A, 0x00, 0x02}));
    // A 24-bit band.
    EXPECT_EQ(BytesOf(Compose(Kind::kBand, "pat_100x24_24.bmp")), BandOf(100, 24));
}

TEST(ImagesFromFile, TieColoursFollowTheRule) {
    // One row of the 111 colours whose weighted sum is exactly 128000.
    Bytes r = BytesOf(Compose(Kind::kRaster, "ties_24.bmp"));
    ASSERT_EQ(r.size(), 8u + 14);
    int black = 0;
    // The leftmost dot is the highest bit, so dot 10 is bit 5 of byte 1.
    for (int x = 0; x < 111; ++x) black += (r[8 + x / 8] >> (7 - x % 8)) & 1;
    // The sums are all equal, so a threshold on the sum alone would give 0 or 111 here. The count
    // of 29 pins down how ties are split.
    EXPECT_EQ(black, 29);
}

TEST(ImagesFromFile, RefusalsInTheirOrder) {
    for (const fixtures::ImageRefusal &c : fixtures::kImageRefusals) {
        SCOPED_TRACE(c.file);
        // The order must match that of kinds below, as k indexes both.
        const int want[] = {c.raster, c.band, c.logo, c.label};
        const Kind kinds[] = {Kind::kRaster, Kind::kBand, Kind::kLogo, Kind::kLabel};
        for (int k = 0; k < 4; ++k) {
            images::Command cmd = Compose(kinds[k], c.file);
            EXPECT_EQ(cmd.result, want[k]) << "layout " << k;
            // A refusal must leave nothing behind: a null pointer and a size of 0 along with the
            // code.
            if (cmd.result != 1) {
                EXPECT_EQ(cmd.bytes, nullptr);
                EXPECT_EQ(cmd.size, 0u);
            }
        }
    }
}

TEST(ImagesFromLevels, StreamCases) {
    // Levels below 128 are black and go out as 1. In the first case 80 is white and 7F black, so
    // the row reads 10100111, which is A7. Buffer rows are padded to a multiple of four bytes.
    struct Case {
        int w, h;
        Bytes levels, command;
    } cases[] = {
        {8,
         1,
         {0x00, 0xFF, 0x00, 0xFF, 0x80, 0x7F, 0x00, 0x00},
         {0x1D, 0x76, 0x30, 0x00, 0x01, 0x00, 0x01, 0x00, 0xA7}},
        {3,
         2,
         {0, 0, 0, 0x55, 0xFF, 0xFF, 0xFF, 0x00},
         {0x1D, 0x76, 0x30, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0xE0}},  // top row = last buffer row
        {10, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0x1D, 0x76, 0x30, 0x00, 0x02, 0x00, 0x01, 0x00, 0xFF, 0xC0}},
        {5, 0, {}, {0x1D, 0x76, 0x30, 0x00, 0x01, 0x00, 0x00, 0x00}},
    };
    for (const Case &c : cases)
        for (Isa isa : Isas()) {
            images::Options opt;
            opt.isa = isa;
            // The buffer holds exactly its rows: a read past it shows under ASan.
            std::vector<std::uint8_t> buf(c.levels);
            // An empty vector may return a null pointer, and null is refused with -4. The picture
            // of height 0 therefore needs some valid address to be accepted.
            static const std::uint8_t kNone = 0;
            images::Command cmd = images::RasterFromLevels(c.w, c.h, buf.empty() ? &kNone : buf.data(), opt);
            ASSERT_EQ(cmd.result, 1);
            EXPECT_EQ(BytesOf(cmd), c.command) << c.w << "x" << c.h;
        }
    // The fill bytes of a row are ignored whatever they hold.
    Bytes fill(12, 0);
    // Ten dots are padded to 12 bytes, so these two are the fill. The result must equal the
    // earlier case, where they were zero.
    fill[10] = fill[11] = 0xFF;
    EXPECT_EQ(BytesOf(images::RasterFromLevels(10, 1, fill.data())),
              Bytes({0x1D, 0x76, 0x30, 0x00, 0x02, 0x00, 0x01, 0x00, 0xFF, 0xC0}));
}

TEST(ImagesFromLevels, Refusals) {
    // Four bytes are fewer than most of these sizes call for, so each refusal has to come before
    // the levels are read.
    std::uint8_t px[4] = {};
    struct Case {
        int w, h;
        const void *p;
        int result;
    } cases[] = {
        {8, 1, nullptr, -4}, {0, 1, px, -4},          {-1, 1, px, -4},
        {4, -1, px, -4},     {524281, 1, px, -4},      // 65536 bytes per row
        {8, 65536, px, -4},  {524280, 65535, px, -7},  // fits the fields, passes the size limit
    };
    for (const Case &c : cases)
        EXPECT_EQ(images::RasterFromLevels(c.w, c.h, c.p).result, c.result) << c.w << "x" << c.h;
}

TEST(ImagesFromLevels, LargePictureAgreesWithTheFileRoute) {
    // A 3000-dot-wide stream against the same levels judged one by one.
    const int w = 3001, h = 7, stride = (w + 3) / 4 * 4;
    std::vector<std::uint8_t> lv(static_cast<std::size_t>(stride) * h);
    // Gives levels on both sides of 128 that shift from row to row, so a swapped or offset row
    // shows. The three fill bytes of each row get values too.
    for (std::size_t i = 0; i < lv.size(); ++i) lv[i] = static_cast<std::uint8_t>(i * 37 + i / 13);
    images::Command c = images::RasterFromLevels(w, h, lv.data());
    ASSERT_EQ(c.result, 1);
    const int rb = (w + 7) / 8;
    // Runs x to the end of the last byte, 3008 dots, so the seven padding bits are checked to be 0
    // as well.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < rb * 8; ++x) {
            // The buffer's last row is the top of the picture, hence h - 1 - y. The width test
            // must come first: in that last row, x from 3004 on would index past the end of the
            // buffer.
            bool black = x < w && lv[static_cast<std::size_t>(h - 1 - y) * stride + x] < 128;
            ASSERT_EQ((c.bytes[8 + y * rb + x / 8] >> (7 - x % 8)) & 1, black ? 1 : 0) << x << "," << y;
        }
}

// The image exports through the real DLL: the bytes of whole raster, bit
// image, logo and label bitmap commands that reach a mapped LPT port or a
// loopback network printer, from bitmap files written by Pillow,
// ImageMagick and by hand, and the refusals that send nothing.
#include <gtest/gtest.h>

#include <string>

#include "../data/pattern.h"
#include "../data/refusals.h"
#include "rig.h"

using rig::B;
using rig::Bytes;
using rig::OnLpt;
using rig::Sent;

namespace {

std::string Data(const char *name) { return rig::TestData(name); }

Bytes Cat(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
std::uint8_t Lo(int v) { return static_cast<std::uint8_t>(v); }
std::uint8_t Hi(int v) { return static_cast<std::uint8_t>(v >> 8); }

Bytes Raster(int w, int h) {
    int rb = (w + 7) / 8;
    return Cat({0x1D, 0x76, 0x30, 0x00, Lo(rb), Hi(rb), Lo(h), Hi(h)}, pattern::Mono(w, h));
}
Bytes Band(int w, int h) { return Cat(Cat({0x1B, 0x2A, 0x21, Lo(w), Hi(w)}, pattern::Band(w, h)), {0x0D}); }
Bytes Logo(int w, int h) { return Cat({0x1D, 0x2A, Lo(w / 8), Lo(h / 8)}, pattern::Logo(w, h)); }
Bytes Label(int w, int h, int x, int y, int mode) {
    return Cat(B("BITMAP " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string((w + 7) / 8) + "," +
                 std::to_string(h) + "," + std::to_string(mode) + ","),
               pattern::Mono(w, h, true));
}

// The 77 x 19 pattern in every format the library converts.
const char *const kPatternFiles[] = {
    "pat_1bit.bmp",        "pat_1bit_white_first.bmp", "pat_1bit_v4.bmp",       "pat_1bit_topdown.bmp",
    "pat_8gray.bmp",       "pat_8colour.bmp",          "pat_8short.bmp",        "pat_8short_noclrused.bmp",
    "pat_8gray_v4.bmp",    "pat_16_555.bmp",           "pat_16_565_fields.bmp", "pat_16_555_v5.bmp",
    "pat_16_565_v5.bmp",   "pat_24.bmp",               "pat_24_v5.bmp",         "pat_24_topdown.bmp",
    "pat_24_offbits0.bmp", "pat_32.bmp",               "pat_32_v5fields.bmp",   "pat_32_101010.bmp",
    "pat_32_rgbx.bmp",
};

}  // namespace

TEST(Images, EveryFormatPrintsThePatternThroughEachExport) {
    const int w = 77, h = 19;
    for (const char *file : kPatternFiles) {
        std::string path = Data(file);
        Sent s = OnLpt([&](int p) { return uniPrintImg1d76(p, path.c_str(), 0); });
        EXPECT_EQ(s.result, 1) << file;
        EXPECT_EQ(s.bytes, Raster(w, h)) << file;
        s = OnLpt([&](int p) { return uniPrintImg1b2a(p, path.c_str()); });
        EXPECT_EQ(s.result, 1) << file;
        EXPECT_EQ(s.bytes, Band(w, h)) << file;
        s = OnLpt([&](int p) { return uniDownLogo(p, path.c_str()); });
        EXPECT_EQ(s.result, 1) << file;
        EXPECT_EQ(s.bytes, Logo(w, h)) << file;
        s = OnLpt([&](int p) { return TSPL_DrawBitmapFromDisk(p, 12, 34, 1, path.c_str()); });
        EXPECT_EQ(s.result, 1) << file;
        EXPECT_EQ(s.bytes, Label(w, h, 12, 34, 1)) << file;
    }
}

TEST(Images, RasterSizesAndHeaders) {
    struct Case { const char *file; int w, h; Bytes head; } cases[] = {
        {"pat_384x100.bmp", 384, 100, {0x1D, 0x76, 0x30, 0x00, 0x30, 0x00, 0x64, 0x00}},
        {"pat_10x4.bmp", 10, 4, {0x1D, 0x76, 0x30, 0x00, 0x02, 0x00, 0x04, 0x00}},
        {"pat_24x300.bmp", 24, 300, {0x1D, 0x76, 0x30, 0x00, 0x03, 0x00, 0x2C, 0x01}},
        {"pat_1x3.bmp", 1, 3, {0x1D, 0x76, 0x30, 0x00, 0x01, 0x00, 0x03, 0x00}},
        {"pat_33x5.bmp", 33, 5, {0x1D, 0x76, 0x30, 0x00, 0x05, 0x00, 0x05, 0x00}},
        // 1-bit rows as long as the dot rows, turned in place in the command
        {"mono_95x7_white_first.bmp", 95, 7, {0x1D, 0x76, 0x30, 0x00, 0x0C, 0x00, 0x07, 0x00}},
        {"mono_96x7_topdown.bmp", 96, 7, {0x1D, 0x76, 0x30, 0x00, 0x0C, 0x00, 0x07, 0x00}},
        {"pat_2047x9.bmp", 2047, 9, {0x1D, 0x76, 0x30, 0x00, 0x00, 0x01, 0x09, 0x00}},
    };
    for (const Case &c : cases) {
        std::string path = Data(c.file);
        Sent s = OnLpt([&](int p) { return uniPrintImg1d76(p, path.c_str(), 0); });
        EXPECT_EQ(s.result, 1) << c.file;
        ASSERT_EQ(s.bytes, Raster(c.w, c.h)) << c.file;
        EXPECT_EQ(Bytes(s.bytes.begin(), s.bytes.begin() + 8), c.head) << c.file;
        s = OnLpt([&](int p) { return TSPL_DrawBitmapFromDisk(p, 3, 4, 0, path.c_str()); });
        EXPECT_EQ(s.bytes, Label(c.w, c.h, 3, 4, 0)) << c.file;
    }
}

TEST(Images, BitImageBand) {
    std::string path = Data("pat_576x24.bmp");
    Sent s = OnLpt([&](int p) { return uniPrintImg1b2a(p, path.c_str()); });
    EXPECT_EQ(s.result, 1);
    ASSERT_EQ(s.bytes.size(), 1734u);
    EXPECT_EQ(Bytes(s.bytes.begin(), s.bytes.begin() + 5), B({0x1B, 0x2A, 0x21, 0x40, 0x02}));
    EXPECT_EQ(s.bytes, Band(576, 24));
    // 8 rows fill the bottom 8 dots of each column.
    path = Data("pat_40x8.bmp");
    s = OnLpt([&](int p) { return uniPrintImg1b2a(p, path.c_str()); });
    EXPECT_EQ(s.bytes, Band(40, 8));
    for (int x = 0; x < 40; ++x) EXPECT_EQ(s.bytes[5 + 3 * x] | s.bytes[6 + 3 * x], 0);
    path = Data("pat_100x24_24.bmp");
    EXPECT_EQ(OnLpt([&](int p) { return uniPrintImg1b2a(p, path.c_str()); }).bytes, Band(100, 24));
}

TEST(Images, LogoDownloadAndPrint) {
    struct Case { const char *file; int w, h; Bytes head; } cases[] = {
        {"pat_64x32.bmp", 64, 32, {0x1D, 0x2A, 0x08, 0x04}},
        {"pat_70x20.bmp", 70, 20, {0x1D, 0x2A, 0x08, 0x02}},
        {"pat_16x7.bmp", 16, 7, {0x1D, 0x2A, 0x02, 0x00}},
        {"pat_7x16.bmp", 7, 16, {0x1D, 0x2A, 0x00, 0x02}},
        {"pat_2047x9.bmp", 2047, 9, {0x1D, 0x2A, 0xFF, 0x01}},
    };
    for (const Case &c : cases) {
        std::string path = Data(c.file);
        Sent s = OnLpt([&](int p) { return uniDownLogo(p, path.c_str()); });
        EXPECT_EQ(s.result, 1) << c.file;
        ASSERT_EQ(s.bytes, Logo(c.w, c.h)) << c.file;
        EXPECT_EQ(Bytes(s.bytes.begin(), s.bytes.begin() + 4), c.head) << c.file;
    }
    for (int a : {0, 7, -1}) {
        Sent s = OnLpt([&](int p) { return uniprintBmpInFlash(p, a, 99); });
        EXPECT_EQ(s.result, 1);
        EXPECT_EQ(s.bytes, B({0x1D, 0x2F, 0x00}));
    }
    EXPECT_EQ(uniprintBmpInFlash(-1, 0, 0), -1);
}

TEST(Images, LabelBitmapFromDisk) {
    std::string path = Data("pat_9x2.bmp");
    Sent s = OnLpt([&](int p) { return TSPL_DrawBitmapFromDisk(p, 10, 20, 0, path.c_str()); });
    EXPECT_EQ(s.result, 1);
    EXPECT_EQ(s.bytes, Label(9, 2, 10, 20, 0));
    EXPECT_EQ(s.bytes.size(), 19u + 4);
    // All white: every byte FF, the padding bits included; no terminator.
    path = Data("white_9x2.bmp");
    s = OnLpt([&](int p) { return TSPL_DrawBitmapFromDisk(p, -5, 0, 2, path.c_str()); });
    EXPECT_EQ(s.bytes, Cat(B("BITMAP -5,0,2,2,2,"), Bytes(4, 0xFF)));
}

TEST(Images, StreamFromCallerPixels) {
    struct Case { int w, h; Bytes pixels, sent; } cases[] = {
        {8, 1, {0x00, 0xFF, 0x00, 0xFF, 0x80, 0x7F, 0x00, 0x00}, {0x1D, 0x76, 0x30, 0x00, 0x01, 0x00, 0x01, 0x00, 0xA7}},
        {3, 2, {0, 0, 0, 0x55, 0xFF, 0xFF, 0xFF, 0x00}, {0x1D, 0x76, 0x30, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0xE0}},
        {10, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}, {0x1D, 0x76, 0x30, 0x00, 0x02, 0x00, 0x01, 0x00, 0xFF, 0xC0}},
        {4, 0, {0}, {0x1D, 0x76, 0x30, 0x00, 0x01, 0x00, 0x00, 0x00}},
    };
    for (const Case &c : cases) {
        Sent s = OnLpt([&](int p) { return uniPrintImgStream(p, c.w, c.h, c.pixels.data()); });
        EXPECT_EQ(s.result, 1);
        EXPECT_EQ(s.bytes, c.sent) << c.w << "x" << c.h;
    }
    const unsigned char px[4] = {};
    struct Bad { int w, h; const void *p; int result; } bad[] = {
        {8, 1, nullptr, -4}, {0, 1, px, -4}, {-3, 1, px, -4}, {4, -1, px, -4}, {524281, 1, px, -4},
        {8, 65536, px, -4}, {524280, 65535, px, -7},
    };
    for (const Bad &b : bad) {
        Sent s = OnLpt([&](int p) { return uniPrintImgStream(p, b.w, b.h, b.p); });
        EXPECT_EQ(s.result, b.result) << b.w << "x" << b.h;
        EXPECT_TRUE(s.bytes.empty());
        EXPECT_EQ(uniPrintImgStream(-1, b.w, b.h, b.p), b.result);  // argument tests before the handle
    }
    const unsigned char one[4] = {0, 0, 0, 0};
    EXPECT_EQ(uniPrintImgStream(-1, 1, 1, one), -1);
}

TEST(Images, RefusalsSendNothing) {
    for (const fixtures::ImageRefusal &c : fixtures::kImageRefusals) {
        std::string path = Data(c.file);
        const char *f = path.c_str();
        Sent s = OnLpt([&](int p) { return uniPrintImg1d76(p, f, 0); });
        EXPECT_EQ(s.result, c.raster) << c.file;
        EXPECT_EQ(s.bytes.empty(), c.raster != 1) << c.file;
        s = OnLpt([&](int p) { return uniPrintImg1b2a(p, f); });
        EXPECT_EQ(s.result, c.band) << c.file;
        EXPECT_EQ(s.bytes.empty(), c.band != 1) << c.file;
        s = OnLpt([&](int p) { return uniDownLogo(p, f); });
        EXPECT_EQ(s.result, c.logo) << c.file;
        EXPECT_EQ(s.bytes.empty(), c.logo != 1) << c.file;
        s = OnLpt([&](int p) { return TSPL_DrawBitmapFromDisk(p, 0, 0, 0, f); });
        EXPECT_EQ(s.result, c.label) << c.file;
        EXPECT_EQ(s.bytes.empty(), c.label != 1) << c.file;
    }
}

TEST(Images, HandleLookedAtLast) {
    // A missing file gives -3 and a null name -4 even on a negative handle;
    // a good file is read and converted, then the write path gives -1.
    std::string missing = Data("missing.bmp"), good = Data("pat_24.bmp");
    EXPECT_EQ(uniPrintImg1d76(-1, missing.c_str(), 0), -3);
    EXPECT_EQ(TSPL_DrawBitmapFromDisk(-1, 0, 0, 0, missing.c_str()), -3);
    for (int h : {-1, -7}) {
        EXPECT_EQ(uniPrintImg1d76(h, good.c_str(), 0), -1);
        EXPECT_EQ(uniPrintImg1b2a(h, good.c_str()), -1);
        EXPECT_EQ(uniDownLogo(h, good.c_str()), -1);
        EXPECT_EQ(TSPL_DrawBitmapFromDisk(h, 0, 0, 0, good.c_str()), -1);
    }
    EXPECT_EQ(uniPrintImg1d76(-1, nullptr, 0), -4);
    EXPECT_EQ(uniPrintImg1b2a(-1, nullptr), -4);
    EXPECT_EQ(uniDownLogo(-1, nullptr), -4);
    EXPECT_EQ(TSPL_DrawBitmapFromDisk(-1, 0, 0, 0, nullptr), -4);
}

TEST(Images, WholeCommandToANetworkPrinter) {
    rig::NetPrinter net;
    ASSERT_GE(net.handle, 0);
    std::string path = Data("pat_384x100.bmp");
    EXPECT_GT(uniPrintImg1d76(net.handle, path.c_str(), 0), 0);
    EXPECT_EQ(net.peer.Receive(4808), Raster(384, 100));
    path = Data("pat_8colour.bmp");
    EXPECT_GT(TSPL_DrawBitmapFromDisk(net.handle, 1, 2, 0, path.c_str()), 0);
    Bytes want = Label(77, 19, 1, 2, 0);
    EXPECT_EQ(net.peer.Receive(want.size()), want);
}

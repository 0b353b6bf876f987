// Picture files through the decoders (libpng, libjpeg-turbo, giflib) and
// the portable BMP reader, natively and in the Windows test program (the
// same file, with the DLL's compiler and its static codecs): every fixture
// of pictures.h decodes to its picture; JPEG reduces while decoding, to
// grey; files claiming huge pictures are refused before anything large is
// allocated; cut files are refused; and bitmap files at their own width
// with the threshold give the bitmap commands' bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../data/picture_capture.h"
#include "../data/pictures.h"
#include "bmp.h"
#include "images.h"
#include "picture.h"
#include "picture_decode.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_TEST_ASAN 1
#endif
#if defined(VELMORA_TEST_ASAN)
#include <sanitizer/allocator_interface.h>
#endif

namespace pic = velmora::picture;
using Bytes = std::vector<std::uint8_t>;

namespace {

std::string Data(const std::string &name) { return std::string(VELMORA_TEST_DATA) + "/" + name; }
std::string Picture(const std::string &name) { return Data("pictures/" + name); }

Bytes ReadAll(const std::string &path) {
    Bytes out;
    if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
        std::uint8_t buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
        std::fclose(f);
    }
    return out;
}

using pictures::Capture;
using pictures::ExpectedLevel;

TEST(PictureDecode, EveryFixtureGivesItsPicture) {
    for (const pictures::Case &c : pictures::kCases) {
        SCOPED_TRACE(c.file);
        Capture cap;
        pic::DecodeOptions opt;
        opt.fullSize = true;
        ASSERT_EQ(pic::DecodeFile(Picture(c.file).c_str(), opt, cap), 1);
        ASSERT_EQ(cap.begins, 1);
        ASSERT_EQ(cap.info.width, c.width);
        ASSERT_EQ(cap.info.height, c.height);
        ASSERT_EQ(cap.info.fullWidth, c.width);
        ASSERT_EQ(static_cast<int>(cap.rows.size()), c.height);
        int worst = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const int d = std::abs(cap.rows[y][x] - ExpectedLevel(c, x, y));
                if (d > worst) worst = d;
                ASSERT_LE(d, c.tolerance) << "pixel " << x << "," << y;
            }
        if (c.tolerance) RecordProperty(c.file, worst);
    }
}

// The same files from memory, whole.
TEST(PictureDecode, FromMemoryAsFromFile) {
    for (const pictures::Case &c : pictures::kCases) {
        SCOPED_TRACE(c.file);
        const Bytes data = ReadAll(Picture(c.file));
        Capture a, b;
        ASSERT_EQ(pic::DecodeMemory(data.data(), data.size(), pic::DecodeOptions(), a), 1);
        ASSERT_EQ(pic::DecodeFile(Picture(c.file).c_str(), pic::DecodeOptions(), b), 1);
        EXPECT_EQ(a.rows, b.rows);
    }
}

// A JPEG decoded for a narrower target comes out reduced by n/8, the
// smallest reduction still as wide as the target, and reports its full
// size; 1/8 is each block's average colour.
TEST(PictureDecode, JpegReducesWhileDecoding) {
    struct Case {
        int target, width, height;
    };
    const Case cases[] = {{8, 8, 6}, {9, 16, 12}, {20, 24, 18}, {63, 64, 48}, {64, 64, 48}, {500, 64, 48}, {0, 64, 48}};
    const pictures::Case *blocks = nullptr;
    for (const pictures::Case &c : pictures::kCases)
        if (std::string(c.file) == "jpeg_444.jpg") blocks = &c;
    ASSERT_TRUE(blocks);
    for (const Case &k : cases) {
        Capture cap;
        pic::DecodeOptions opt;
        opt.targetWidth = k.target;
        ASSERT_EQ(pic::DecodeFile(Picture("jpeg_444.jpg").c_str(), opt, cap), 1);
        EXPECT_EQ(cap.info.width, k.width) << k.target;
        EXPECT_EQ(cap.info.height, k.height) << k.target;
        EXPECT_EQ(cap.info.fullWidth, 64);
        EXPECT_EQ(cap.info.fullHeight, 48);
        // Colour is not printed: decoded straight to grey.
        EXPECT_EQ(cap.info.format, pic::PixelFormat::kGrey8);
        if (k.width != 8) continue;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_NEAR(cap.rows[y][x], ExpectedLevel(*blocks, x * 8, y * 8), 4) << x << "," << y;
    }
}

// ---- Refusals ---------------------------------------------------------------------

#if defined(VELMORA_TEST_ASAN)
std::size_t g_largest = 0;
bool g_watch = false;
void OnMalloc(const volatile void *, std::size_t n) {
    if (g_watch && n > g_largest) g_largest = n;
}
void OnFree(const volatile void *) {}
#endif

struct Refusal {
    const char *file;
    int result;
};
const Refusal kRefusals[] = {
    // Pictures claimed far beyond the limits, in a few hundred bytes.
    {"pictures/huge.png", -7},
    {"pictures/huge.jpg", -7},
    {"pictures/huge.gif", -7},
    {"pictures/huge.bmp", -7},
    // Within the pixel limit, but they would have to be held whole.
    {"pictures/held_interlaced.png", -7},
    {"pictures/held_progressive.jpg", -7},
    {"pictures/held_interlaced.gif", -7},
    {"pictures/held_rle.bmp", -7},
    {"pictures/missing.png", -3},
    {"empty.bmp", -5},
    {"not_bmp.bmp", -5},
    {"jpeg.bmp", -5},  // a BMP holding a JPEG
    {"png.bmp", -5},   // a BMP holding a PNG
    {"bits0.bmp", -5},
    {"width0.bmp", -5},
    {"height0.bmp", -5},
    {"negative_width.bmp", -5},
    {"short_24.bmp", -5},
    {"short_8.bmp", -5},
};

TEST(PictureDecode, RefusedBeforeAnythingLargeIsAllocated) {
#if defined(VELMORA_TEST_ASAN)
    static bool hooked = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    ASSERT_TRUE(hooked);
#endif
    for (const Refusal &r : kRefusals) {
        Capture cap;
#if defined(VELMORA_TEST_ASAN)
        g_largest = 0;
        g_watch = true;
#endif
        const int got = pic::DecodeFile(Data(r.file).c_str(), pic::DecodeOptions(), cap);
#if defined(VELMORA_TEST_ASAN)
        g_watch = false;
        EXPECT_LT(g_largest, std::size_t{1} << 20) << r.file;
#endif
        EXPECT_EQ(got, r.result) << r.file;
        EXPECT_EQ(cap.begins, 0) << r.file;
    }
}

// Cut anywhere, a file gives its picture or -5, never anything else; cut
// in half (in the middle of the pixel data), -5.
TEST(PictureDecode, CutFiles) {
    for (const pictures::Case &c : pictures::kCases) {
        SCOPED_TRACE(c.file);
        const Bytes data = ReadAll(Picture(c.file));
        ASSERT_FALSE(data.empty());
        for (std::size_t cut = 0; cut < data.size(); cut += 1 + cut / 16) {
            Capture cap;
            const int r = pic::DecodeMemory(data.data(), cut, pic::DecodeOptions(), cap);
            ASSERT_TRUE(r == 1 || r == -5) << "cut at " << cut << ": " << r;
        }
        Capture cap;
        EXPECT_EQ(pic::DecodeMemory(data.data(), data.size() / 2, pic::DecodeOptions(), cap), -5);
    }
}

// ---- Bitmap files as the bitmap commands print them ---------------------------------

// Every pattern bitmap the raster command takes: the picture pipeline at
// the picture's own width with the threshold gives the same command.
TEST(PictureDecode, BitmapsAtTheirOwnWidthAsTheRasterCommand) {
    int files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(VELMORA_TEST_DATA)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("pat_", 0) != 0 || entry.path().extension() != ".bmp") continue;
        // This one has an alpha mask and transparent pixels: the pipeline
        // puts them on white, the bitmap commands ignore alpha.
        if (name == "pat_32_v5fields.bmp") continue;
        velmora::bmp::FileSource src(entry.path().string().c_str());
        velmora::images::Command want = velmora::images::Raster(src);
        if (want.result != 1) continue;
        ++files;
        pic::Job job;  // own width, threshold, one GS v 0
        pic::Output got = pic::FromFile(entry.path().string().c_str(), job);
        ASSERT_EQ(got.result, 1) << name;
        ASSERT_EQ(got.size, want.size) << name;
        EXPECT_EQ(Bytes(got.bytes.get(), got.bytes.get() + got.size),
                  Bytes(want.bytes.get(), want.bytes.get() + want.size))
            << name;
    }
    EXPECT_GE(files, 20);
}

}  // namespace

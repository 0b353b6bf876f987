// The Windows picture decoders (WIC, and the portable BMP reader) on the
// fixtures of pictures.h: each file WIC decodes gives its picture (the
// table says which it cannot), sizes are refused from the header before
// WIC sees a file, cut files are refused, a JPEG wider than the target
// comes out reduced where the decoder offers it, and bitmaps at their own
// width give the raster command's bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "../data/picture_capture.h"
#include "../data/pictures.h"
#include "bmp.h"
#include "images.h"
#include "picture.h"
#include "picture_decode.h"
#include "rig.h"

namespace pic = velmora::picture;
using Bytes = std::vector<std::uint8_t>;

namespace {

std::string Picture(const std::string &name) { return rig::TestData("pictures/" + name); }

using pictures::Capture;
using pictures::ExpectedLevel;

TEST(PictureWic, EveryFixtureGivesItsPicture) {
    for (const pictures::Case &c : pictures::kCases) {
        SCOPED_TRACE(c.file);
        Capture cap;
        pic::DecodeOptions opt;
        opt.fullSize = true;
        const int r = pic::DecodeFile(Picture(c.file).c_str(), opt, cap);
        EXPECT_EQ(r, c.wic);
        if (r != 1) continue;
        EXPECT_EQ(cap.info.width, c.width);
        EXPECT_EQ(cap.info.height, c.height);
        if (static_cast<int>(cap.rows.size()) != c.height || cap.info.width != c.width) {
            ADD_FAILURE() << "size";
            continue;
        }
        int wrong = 0, worst = 0, first = -1;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const int d = std::abs(cap.rows[y][x] - ExpectedLevel(c, x, y));
                if (d > c.tolerance) {
                    ++wrong;
                    if (first < 0) first = y * c.width + x;
                }
                if (d > worst) worst = d;
            }
        EXPECT_EQ(wrong, 0) << "pixels off, the first at " << first % c.width << "," << first / c.width << ", by up to "
                            << worst;
    }
}

Bytes ReadAll(const std::string &path) { return rig::ReadFileBytes(path); }

TEST(PictureWic, FromMemoryAsFromFile) {
    for (const pictures::Case &c : pictures::kCases) {
        if (c.wic != 1) continue;
        SCOPED_TRACE(c.file);
        const Bytes data = ReadAll(Picture(c.file));
        ASSERT_FALSE(data.empty());
        Capture a, b;
        EXPECT_EQ(pic::DecodeMemory(data.data(), data.size(), pic::DecodeOptions(), a), 1);
        EXPECT_EQ(pic::DecodeFile(Picture(c.file).c_str(), pic::DecodeOptions(), b), 1);
        EXPECT_EQ(a.rows, b.rows);
    }
}

// Refused from the header: nothing reaches the sink.
TEST(PictureWic, HugeClaimsRefusedFromTheHeader) {
    struct Refusal {
        const char *file;
        int result;
    };
    const Refusal refusals[] = {
        {"huge.png", -7},
        {"huge.jpg", -7},
        {"huge.gif", -7},
        {"huge.bmp", -7},
        {"held_interlaced.png", -7},
        {"held_progressive.jpg", -7},
        {"held_interlaced.gif", -7},
        {"held_rle.bmp", -7},
        {"missing.png", -3},
    };
    for (const Refusal &r : refusals) {
        Capture cap;
        EXPECT_EQ(pic::DecodeFile(Picture(r.file).c_str(), pic::DecodeOptions(), cap), r.result) << r.file;
        EXPECT_EQ(cap.begins, 0) << r.file;
    }
}

// Cut in half: refused (-5), whatever the decoder.
TEST(PictureWic, CutFiles) {
    for (const pictures::Case &c : pictures::kCases) {
        if (c.wic != 1) continue;
        SCOPED_TRACE(c.file);
        const Bytes data = ReadAll(Picture(c.file));
        Capture cap;
        EXPECT_EQ(pic::DecodeMemory(data.data(), data.size() / 2, pic::DecodeOptions(), cap), -5);
        for (std::size_t cut = 0; cut < data.size(); cut += 1 + cut / 4) {
            Capture any;
            const int r = pic::DecodeMemory(data.data(), cut, pic::DecodeOptions(), any);
            ASSERT_TRUE(r == 1 || r == -5) << "cut at " << cut << ": " << r;
        }
    }
}

// A JPEG for a target of 8 dots: 1/8 of its 64 x 48 when the decoder
// reduces while decoding, else the whole picture; either way its full size
// is known.
TEST(PictureWic, JpegForANarrowTarget) {
    Capture cap;
    pic::DecodeOptions opt;
    opt.targetWidth = 8;
    ASSERT_EQ(pic::DecodeFile(Picture("jpeg_444.jpg").c_str(), opt, cap), 1);
    EXPECT_EQ(cap.info.fullWidth, 64);
    EXPECT_EQ(cap.info.fullHeight, 48);
    RecordProperty("jpeg_decoded_width", cap.info.width);
    EXPECT_TRUE(cap.info.width == 8 || cap.info.width == 64) << cap.info.width;
    // Through the pipeline the result is 8 dots wide either way.
    pic::Job job;
    job.width = 8;
    job.layout = pic::Layout::kMono;
    pic::Output o = pic::FromFile(Picture("jpeg_444.jpg").c_str(), job);
    ASSERT_EQ(o.result, 1);
    EXPECT_EQ(o.width, 8);
    EXPECT_EQ(o.height, 6);
}

// Bitmap files at their own width with the threshold: the raster command's
// bytes, as on every system.
TEST(PictureWic, BitmapsAtTheirOwnWidthAsTheRasterCommand) {
    const char *files[] = {"pat_1bit.bmp", "pat_8colour.bmp", "pat_16_565_v5.bmp",
                           "pat_24.bmp",   "pat_32.bmp",      "pat_24_topdown.bmp"};
    for (const char *name : files) {
        const std::string path = rig::TestData(name);
        velmora::bmp::FileSource src(path.c_str());
        velmora::images::Command want = velmora::images::Raster(src);
        ASSERT_EQ(want.result, 1) << name;
        pic::Output got = pic::FromFile(path.c_str(), pic::Job());
        ASSERT_EQ(got.result, 1) << name;
        EXPECT_EQ(Bytes(got.bytes.get(), got.bytes.get() + got.size),
                  Bytes(want.bytes.get(), want.bytes.get() + want.size))
            << name;
    }
}

}  // namespace

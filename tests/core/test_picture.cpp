// The picture pipeline on pixels the caller holds: levels (the bitmap
// commands' black-or-white rule for every colour), alpha on white, the
// scaler's exact averages and interpolations, the sizes a job gets, bands
// of GS v 0 and TSPL BITMAP commands byte for byte, and the refusals.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "mono.h"
#include "picture.h"
#include "picture_scale.h"

namespace pic = velmora::picture;
using pic::Job;
using pic::Layout;
using pic::PixelFormat;
using pic::Tone;
using Bytes = std::vector<std::uint8_t>;

namespace {

// ---- Levels -------------------------------------------------------------------

// Every colour: a level below 128 exactly when the bitmap commands print it
// black; otherwise the truncated weighted sum.
TEST(PictureLevel, EveryColourKeepsTheBitmapRule) {
    for (int r = 0; r < 256; ++r)
        for (int g = 0; g < 256; ++g)
            for (int b = 0; b < 256; ++b) {
                const int level = pic::Level(r, g, b);
                const bool black = velmora::mono::IsBlack(r, g, b);
                // Level and IsBlack must agree, or a picture and a bitmap command would print the
                // same colour differently. FAIL leaves the test at the first mismatch, which keeps
                // a systematic error from reporting up to 16.7 million colours.
                if ((level < 128) != black) FAIL() << r << "," << g << "," << b;
                // The weights add up to 1000, so white gives 255000 / 1000 = 255. A sum of exactly
                // 128000 is left out below: some of these colours count as black, and their level
                // then has to be below 128 although 128000 / 1000 is 128.
                const int t = 299 * r + 587 * g + 114 * b;
                if (t != 128000 && level != t / 1000) FAIL() << r << "," << g << "," << b;
            }
}

TEST(PictureLevel, AlphaOnWhite) {
    struct Case {
        int v, a, out;
    };
    // The result is 255 minus the covered share of the darkness: for 200 at alpha 51 that is 55 *
    // 51 / 255 = 11, so 244. Alpha 128 on black gives 127 and alpha 127 gives 128, the two sides
    // of the black limit.
    const Case cases[] = {
        {0, 0, 255},   {0, 255, 0},     {0, 128, 127},  {0, 127, 128},  {0, 64, 191},
        {100, 0, 255}, {100, 255, 100}, {200, 51, 244}, {255, 90, 255}, {128, 255, 128},
    };
    for (const Case &c : cases) EXPECT_EQ(pic::OnWhite(c.v, c.a), c.out) << c.v << " " << c.a;
    // Adding 255 to twice the product before dividing by 510 rounds to the nearest whole number.
    // No tie can occur, as twice a whole number is never an odd multiple of 255.
    for (int v = 0; v < 256; ++v)
        for (int a = 0; a < 256; ++a)
            ASSERT_EQ(pic::OnWhite(v, a), 255 - ((255 - v) * a * 2 + 255) / 510) << v << " " << a;
}

// Each pixel format's rows: the level of each pixel's colour, alpha
// composited channel by channel first.
TEST(PictureLevel, RowsOfEveryFormat) {
    std::mt19937 rng(11);
    // An odd width leaves a remainder for code that works through a row in blocks.
    const int n = 77;
    std::vector<std::array<std::uint8_t, 4>> px(n);
    for (auto &p : px)
        for (auto &c : p) c = static_cast<std::uint8_t>(rng());
    px[3] = {8, 200, 72, 255};   // weighted sum 128000, black
    px[4] = {1, 189, 147, 255};  // weighted sum 128000, white
    px[5] = {128, 128, 128, 255};
    px[6] = {0, 0, 0, 0};
    struct Form {
        PixelFormat format;
        int r, g, b, a;  // byte positions; a < 0: none
        int bpp;
    };
    const Form forms[] = {
        {PixelFormat::kRgb24, 0, 1, 2, -1, 3},  {PixelFormat::kBgr24, 2, 1, 0, -1, 3},
        {PixelFormat::kRgba32, 0, 1, 2, 3, 4},  {PixelFormat::kBgra32, 2, 1, 0, 3, 4},
        {PixelFormat::kRgbx32, 0, 1, 2, -1, 4}, {PixelFormat::kBgrx32, 2, 1, 0, -1, 4},
    };
    for (const Form &f : forms) {
        Bytes row(static_cast<std::size_t>(n) * f.bpp);
        for (int x = 0; x < n; ++x) {
            row[x * f.bpp + f.r] = px[x][0];
            row[x * f.bpp + f.g] = px[x][1];
            row[x * f.bpp + f.b] = px[x][2];
            // The x formats get the random fourth byte too, though they have no alpha: the
            // expectation below uses 255 for them, so reading that byte as alpha would fail.
            if (f.bpp == 4) row[x * f.bpp + 3] = px[x][3];
        }
        Bytes levels(n);
        pic::RowLevels(f.format, row.data(), n, levels.data());
        for (int x = 0; x < n; ++x) {
            const int a = f.a >= 0 ? px[x][3] : 255;
            EXPECT_EQ(levels[x],
                      pic::Level(pic::OnWhite(px[x][0], a), pic::OnWhite(px[x][1], a), pic::OnWhite(px[x][2], a)))
                << static_cast<int>(f.format) << " pixel " << x;
        }
    }
    Bytes grey(n), ga(2 * n), levels(n);
    for (int x = 0; x < n; ++x) {
        grey[x] = px[x][0];
        ga[2 * x] = px[x][0];
        ga[2 * x + 1] = px[x][3];
    }
    pic::RowLevels(PixelFormat::kGrey8, grey.data(), n, levels.data());
    EXPECT_EQ(levels, grey);
    pic::RowLevels(PixelFormat::kGreyAlpha16, ga.data(), n, levels.data());
    for (int x = 0; x < n; ++x) EXPECT_EQ(levels[x], pic::OnWhite(px[x][0], px[x][3]));
}

// ---- Scaling ----------------------------------------------------------------------

struct Collect final : pic::Scaler::Out {
    std::vector<Bytes> rows;
    std::size_t width;
    explicit Collect(std::size_t w) : width(w) {}
    void Row(const std::uint8_t *levels) override { rows.emplace_back(levels, levels + width); }
};

// Runs the scaler as a stream: one Push for each source row, from the top, with the output rows
// arriving through Out. src must hold at least one row, and its rows must share one length, as
// src[0] gives the source width.
std::vector<Bytes> Scale(const std::vector<Bytes> &src, std::size_t w, std::size_t h) {
    auto s = pic::Scaler::Make(src[0].size(), src.size(), w, h);
    EXPECT_TRUE(s);
    Collect out(w);
    for (const Bytes &row : src) s->Push(row.data(), out);
    // After the last source row nothing may be pending: no flush call follows, so h rows must be
    // out already.
    EXPECT_EQ(s->done(), h);
    return out.rows;
}

// Shrinking averages the area each output pixel covers, rounded (halves
// up); enlarging interpolates between pixel centres; both axes alike.
TEST(PictureScale, ExactAreasAndInterpolation) {
    struct Case {
        Bytes in;
        std::size_t out;
        Bytes want;
    };
    // The second output of the 5 to 3 case spans 5/3 to 10/3: (20/3 + 30 + 40/3) / (5/3) = 30. In
    // the enlargement, position 1/4 lies a quarter of the way from 0 to 255: 63.75 rounds to 64,
    // and 3/4 gives 191.25, so 191.
    const Case cases[] = {
        {{0, 255, 255, 0}, 2, {128, 128}},        // 127.5 rounds up
        {{0, 0, 255}, 2, {0, 170}},               // thirds: (0 + 0/2) / 1.5, (0/2 + 255) / 1.5
        {{10, 20, 30, 40, 50}, 3, {14, 30, 46}},  // 5/3 wide: 10 + 20 * 2/3 over 5/3 = 14
        {{0, 100, 200, 255, 7, 9, 11}, 1, {83}},  // 582 / 7 = 83.1
        {{0, 255}, 4, {0, 64, 191, 255}},         // positions -1/4 (clamped), 1/4, 3/4, 5/4 (clamped)
        {{50}, 3, {50, 50, 50}},
        {{1, 2, 3}, 3, {1, 2, 3}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Scale({c.in}, c.out, 1)[0], c.want);
        // The same down the rows.
        std::vector<Bytes> column;
        // One-pixel rows turn the same values on their side, so scaling down the rows has to give
        // what scaling along them did.
        for (std::uint8_t v : c.in) column.push_back({v});
        std::vector<Bytes> got = Scale(column, 1, c.out);
        Bytes flat;
        for (const Bytes &r : got) flat.push_back(r[0]);
        EXPECT_EQ(flat, c.want);
    }
}

// A flat picture stays flat at any size; a two-tone picture's average is
// kept when shrinking by a whole factor (127.5 either way).
TEST(PictureScale, FlatStaysFlatAndAveragesHold) {
    for (std::size_t sw : {1u, 3u, 8u, 31u, 100u})
        for (std::size_t sh : {1u, 2u, 9u, 40u})
            for (std::size_t dw : {1u, 2u, 7u, 64u, 150u})
                for (std::size_t dh : {1u, 5u, 33u}) {
                    std::vector<Bytes> src(sh, Bytes(sw, 77));
                    for (const Bytes &r : Scale(src, dw, dh))
                        for (std::uint8_t v : r) ASSERT_EQ(v, 77) << sw << "x" << sh << " -> " << dw << "x" << dh;
                }
    std::vector<Bytes> checker(40, Bytes(60));
    for (std::size_t y = 0; y < 40; ++y)
        for (std::size_t x = 0; x < 60; ++x) checker[y][x] = (x + y) % 2 ? 255 : 0;
    for (const Bytes &r : Scale(checker, 6, 4))
        for (std::uint8_t v : r) EXPECT_TRUE(v == 127 || v == 128) << static_cast<int>(v);
}

// ---- Jobs -------------------------------------------------------------------------

TEST(PicturePlan, SizesFromTheAspectRatio) {
    struct Case {
        int jobWidth, w, h, outW, outH;
        int fitWidth = 0;  // the paper's width: a picture at its own width is no wider
    };
    // The height is h * width / w, rounded: 1499 * 384 / 1000 = 575.6 gives 576. It is at least 1,
    // so 1000 x 1 at width 10 does not vanish. jobWidth 0 keeps the picture's width unless a
    // fitWidth is set and smaller: 1000 becomes 576, 500 stays. A width asked for outright is not
    // held to fitWidth, so 800 stays 800.
    const Case cases[] = {
        {576, 4000, 3000, 576, 432},   {0, 640, 480, 640, 480},
        {576, 1, 1, 576, 576},         {1, 3, 1000, 1, 333},
        {10, 1000, 1, 10, 1},          {384, 1000, 1499, 384, 576},
        {0, 1000, 500, 576, 288, 576}, {0, 500, 500, 500, 500, 576},
        {0, 576, 10, 576, 10, 576},    {800, 1000, 500, 800, 400, 576},
        {0, 1000, 500, 1000, 500, 0},
    };
    for (const Case &c : cases) {
        Job job;
        job.width = c.jobWidth;
        job.fitWidth = c.fitWidth;
        const pic::Plan p = pic::PlanJob(job, c.w, c.h);
        EXPECT_EQ(p.result, 1);
        EXPECT_EQ(p.width, c.outW);
        EXPECT_EQ(p.height, c.outH);
    }
}

// Runs tightly packed grey pixels through the pipeline. A refusal comes back as an empty vector,
// with its code in result if a pointer is given.
Bytes Compose(const Bytes &grey, int w, int h, const Job &job, int *result = nullptr) {
    pic::Pixels px;
    px.format = PixelFormat::kGrey8;
    px.width = w;
    px.height = h;
    px.stride = w;
    px.data = grey.data();
    pic::Output o = pic::FromPixels(px, job);
    if (result) *result = o.result;
    EXPECT_EQ(o.result == 1, o.bytes != nullptr);
    return o.bytes ? Bytes(o.bytes.get(), o.bytes.get() + o.size) : Bytes();
}

Bytes Noise(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes g(static_cast<std::size_t>(w) * h);
    for (auto &v : g) v = static_cast<std::uint8_t>(rng());
    return g;
}

Bytes Text(const std::string &s) { return Bytes(s.begin(), s.end()); }

// Bands of GS v 0: each a whole command for its rows; the rows together
// are the monochrome image.  Heights a multiple of the band, one more, one
// less, bands of one row, one band for all.
TEST(PictureBands, RasterBands) {
    struct Case {
        int h, band;
    };
    // A band of 0 or one taller than the picture means a single command: 24 rows with band 100
    // give one of 24. 25 rows with band 8 give 8, 8, 8 and 1.
    const Case cases[] = {{24, 8}, {25, 8}, {23, 8}, {5, 1}, {24, 0}, {24, 24}, {24, 100}, {1, 1}, {1, 0}};
    // Bands must not change the dots. Two of the tones carry errors on from row to row, so
    // starting afresh at a band would show against the unbanded mono image.
    for (Tone tone : {Tone::kThreshold, Tone::kFloydSteinberg, Tone::kAtkinson, Tone::kOrdered})
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << "tone " << static_cast<int>(tone) << " h " << c.h << " band " << c.band);
            const int w = 37, rb = 5;
            const Bytes grey = Noise(w, c.h, static_cast<unsigned>(c.h * 100 + c.band));
            Job job;
            job.tone = tone;
            job.layout = Layout::kMono;
            const Bytes mono = Compose(grey, w, c.h, job);
            ASSERT_EQ(mono.size(), static_cast<std::size_t>(rb * c.h));
            job.layout = Layout::kRaster;
            job.bandRows = c.band;
            Bytes want;
            const int band = c.band == 0 || c.band > c.h ? c.h : c.band;
            for (int y = 0; y < c.h; y += band) {
                const int rows = c.h - y < band ? c.h - y : band;
                const Bytes head = {0x1D, 0x76, 0x30, 0x00, rb, 0, static_cast<std::uint8_t>(rows), 0};
                want.insert(want.end(), head.begin(), head.end());
                want.insert(want.end(), mono.begin() + y * rb, mono.begin() + (y + rows) * rb);
            }
            EXPECT_EQ(Compose(grey, w, c.h, job), want);
        }
}

// Bands of TSPL BITMAP at x, y + offset (also across y = 0), the rows
// complemented.
TEST(PictureBands, LabelBands) {
    struct Case {
        int h, band, x, y, mode;
    };
    // With y -10 and band 8 the bands start at -10, -2, 6 and 14; rows above the label's edge are
    // still sent, not clipped.
    const Case cases[] = {{24, 8, 10, 20, 0}, {25, 8, -3, -10, 1}, {23, 4, 0, -9, 2},
                          {3, 1, 5, 99, 0},   {12, 0, 7, 7, 0},    {9, 10, 0, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "h " << c.h << " band " << c.band << " y " << c.y);
        const int w = 20, rb = 3;
        const Bytes grey = Noise(w, c.h, static_cast<unsigned>(c.h));
        Job job;
        job.tone = Tone::kFloydSteinberg;
        job.layout = Layout::kMono;
        const Bytes mono = Compose(grey, w, c.h, job);
        job.layout = Layout::kLabel;
        job.bandRows = c.band;
        job.x = c.x;
        job.y = c.y;
        job.mode = c.mode;
        Bytes want;
        const int band = c.band == 0 || c.band > c.h ? c.h : c.band;
        for (int y = 0; y < c.h; y += band) {
            const int rows = c.h - y < band ? c.h - y : band;
            const Bytes head =
                Text("BITMAP " + std::to_string(c.x) + "," + std::to_string(c.y + y) + "," + std::to_string(rb) + "," +
                     std::to_string(rows) + "," + std::to_string(c.mode) + ",");
            want.insert(want.end(), head.begin(), head.end());
            // In a TSPL bitmap a 0 bit prints black, the reverse of the mono layout. The cast
            // drops the bits that ~ sets above the byte, since the operand is widened to int
            // first.
            for (int i = y * rb; i < (y + rows) * rb; ++i) want.push_back(static_cast<std::uint8_t>(~mono[i]));
        }
        EXPECT_EQ(Compose(grey, w, c.h, job), want);
    }
}

// Alpha on white, through the whole pipeline: clear pixels print nothing
// whatever their colour; opaque black prints; half-covered black (level
// 127) prints with the threshold.
TEST(PictureBands, TransparencyOnWhite) {
    // Pixels 1, 2 and 6, counted from 0 at the high bit, come out black: 40 + 20 + 02 hex = 62.
    // Alpha 128 on black gives 127, which prints, and alpha 127 gives 128, which does not.
    const std::uint8_t rgba[] = {0,   0, 0, 0, 0,  0,  0,  255, 0, 0, 0, 128, 0,  0,  0,  127,
                                 255, 0, 0, 0, 30, 30, 30, 10,  0, 0, 0, 255, 20, 20, 20, 0};
    pic::Pixels px;
    px.format = PixelFormat::kRgba32;
    px.width = 8;
    px.height = 1;
    px.stride = 32;
    px.data = rgba;
    Job job;
    job.layout = Layout::kMono;
    pic::Output o = pic::FromPixels(px, job);
    ASSERT_EQ(o.result, 1);
    EXPECT_EQ(o.bytes[0], 0x62);  // .#.. ..#.
}

// Bottom-up buffers (negative stride) and rows with room after them.
TEST(PictureBands, StridesOfTheCallersBuffer) {
    const int w = 13, h = 6, stride = 20;
    // The 7 bytes after each row hold 11 hex, a dark grey, so a reader that strayed into them
    // could show in the dots.
    Bytes padded(static_cast<std::size_t>(stride) * h, 0x11), tight = Noise(w, h, 5);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) padded[(h - 1 - y) * stride + x] = tight[y * w + x];
    Job job;
    job.tone = Tone::kAtkinson;
    const Bytes want = Compose(tight, w, h, job);
    pic::Pixels px;
    px.width = w;
    px.height = h;
    px.stride = -stride;
    // This points at the top row of the picture, which is last in memory, and the negative stride
    // steps back from there. Starting at the front of the buffer would make the second row lie
    // before it.
    px.data = padded.data() + (h - 1) * stride;
    pic::Output o = pic::FromPixels(px, job);
    ASSERT_EQ(o.result, 1);
    EXPECT_EQ(Bytes(o.bytes.get(), o.bytes.get() + o.size), want);
}

// Refusals: -4 for arguments, sizes the commands cannot carry; -7 for a
// result beyond the limit.
TEST(PictureBands, Refusals) {
    const Bytes grey(64, 0);
    struct Case {
        const char *what;
        int width, band, tone, layout, y, picW, picH, result;
    };
    // GS v 0 carries its row count in two bytes, so 65535 is the most for one command and taller
    // pictures need bands. The height follows the width: one pixel column at width 8 gets eight
    // times the rows, and 1 x 1 at kMaxWidth becomes a square of that side, too large for the
    // limit. A label's y must stay within int for the last band too; 2147483600 leaves 47 before
    // the end.
    const Case cases[] = {
        {"negative width", -1, 0, 0, 1, 0, 8, 8, -4},
        {"too wide for GS v 0", pic::kMaxWidth + 1, 0, 0, 1, 0, 8, 8, -4},
        {"negative band", 0, -1, 0, 1, 0, 8, 8, -4},
        {"unknown tone", 0, 0, 4, 1, 0, 8, 8, -4},
        {"unknown layout", 0, 0, 0, 3, 0, 8, 8, -4},
        {"one GS v 0 of 65536 rows", 8, 0, 0, 1, 0, 1, 65536, -4},
        {"65536 rows in bands", 8, 65535, 0, 1, 0, 1, 65536, 1},
        {"a label band past the int range", 8, 1, 0, 2, 2147483600, 1, 100, -4},
        {"beyond 256 MiB", pic::kMaxWidth, 0, 0, 0, 0, 1, 1, -7},
    };
    for (const Case &c : cases) {
        Job job;
        job.width = c.width;
        job.bandRows = c.band;
        job.tone = static_cast<Tone>(c.tone);
        job.layout = static_cast<Layout>(c.layout);
        job.y = c.y;
        pic::Pixels px;
        px.width = c.picW;
        px.height = c.picH;
        px.data = grey.data();
        px.stride = c.picW;
        Bytes big;
        if (static_cast<std::size_t>(c.picW) * c.picH > grey.size()) {
            big.assign(static_cast<std::size_t>(c.picW) * c.picH, 0);
            px.data = big.data();
        }
        EXPECT_EQ(pic::FromPixels(px, job).result, c.result) << c.what;
    }
    // px carries over between the checks below, so a field that was broken is set right before the
    // next one is tried; otherwise a refusal could come from the earlier fault.
    pic::Pixels px;
    px.width = 8;
    px.height = 8;
    px.stride = 8;
    EXPECT_EQ(pic::FromPixels(px, Job()).result, -4) << "null pixels";
    px.data = grey.data();
    px.stride = 7;
    EXPECT_EQ(pic::FromPixels(px, Job()).result, -4) << "stride shorter than a row";
    // The length of the step counts, not its sign: 7 bytes cannot hold 8 grey pixels in either
    // direction.
    px.stride = -7;
    EXPECT_EQ(pic::FromPixels(px, Job()).result, -4) << "stride shorter than a row";
    px.stride = 8;
    px.format = static_cast<PixelFormat>(99);
    EXPECT_EQ(pic::FromPixels(px, Job()).result, -4) << "unknown format";
    px.format = PixelFormat::kGrey8;
    px.width = 0;
    EXPECT_EQ(pic::FromPixels(px, Job()).result, -4) << "width 0";
}

// A composer that does not get all its rows hands out nothing.
TEST(PictureBands, MissingRowsGiveNothing) {
    // Braces, because with parentheses this would declare a function instead of a composer.
    pic::Composer c{Job()};
    pic::SourceInfo info;
    info.width = 8;
    info.height = 4;
    ASSERT_EQ(c.Begin(info), 1);
    const Bytes row(8, 0);
    // 3 of 4 rows are in. The 2 after them would make 5 and are refused, so Finish still finds the
    // picture one row short and gives -5.
    ASSERT_EQ(c.Rows(row.data(), 0, 3), 1);
    EXPECT_EQ(c.Rows(row.data(), 0, 2), -4);  // past the height
    pic::Output o = c.Finish();
    EXPECT_EQ(o.result, -5);
    EXPECT_FALSE(o.bytes);
}

}  // namespace

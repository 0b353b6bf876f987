// The tone step: each method's dots for a small gradient, worked out from
// the methods' definitions (exact fractions, row by row); the eight- and
// sixteen-row kernels against the row-by-row code for many sizes and for
// pictures fed a few rows at a time; what an ordered pattern does with a
// flat level.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "../data/gradient.h"
#include "mono.h"
#include "picture_tone.h"

namespace pic = velmora::picture;
using pic::Tone;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes Gradient(int w, int h) {
    Bytes g(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) g[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(x * 16 + y * 4);
    return g;
}

Bytes Dither(Tone tone, const Bytes &levels, int w, int h, bool plain) {
    Bytes out(velmora::mono::RowBytes(static_cast<std::size_t>(w)) * h, 0xA5);
    EXPECT_EQ(pic::Dither(tone, levels.data(), w, static_cast<std::size_t>(w), static_cast<std::size_t>(h), out.data(),
                          plain),
              1);
    return out;
}

struct GradientCase {
    Tone tone;
    Bytes dots;
};
const GradientCase kGradient[] = {
    {Tone::kThreshold, gradient::kDots[0]},
    {Tone::kFloydSteinberg, gradient::kDots[1]},
    {Tone::kAtkinson, gradient::kDots[2]},
    {Tone::kOrdered, gradient::kDots[3]},
};

TEST(PictureTone, SmallGradientGivesTheMethodsDots) {
    const Bytes g = Gradient(16, 4);
    for (const GradientCase &c : kGradient) {
        SCOPED_TRACE(static_cast<int>(c.tone));
        EXPECT_EQ(Dither(c.tone, g, 16, 4, true), c.dots);
        EXPECT_EQ(Dither(c.tone, g, 16, 4, false), c.dots);
    }
}

// The same gradient 40 rows of 48 dots (a whole group of sixteen rows
// and more): the kernels give the row-by-row dots, whole or fed in pieces
// of every size, and the bits past the width stay clear.
TEST(PictureTone, KernelsGiveTheRowByRowDots) {
    std::mt19937 rng(7);
    const int widths[] = {1, 2, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 48, 63, 64, 65, 100, 577};
    const int heights[] = {1, 2, 7, 8, 9, 15, 16, 17, 31, 32, 33, 40};
    for (Tone tone : {Tone::kThreshold, Tone::kFloydSteinberg, Tone::kAtkinson, Tone::kOrdered})
        for (int w : widths)
            for (int h : heights) {
                SCOPED_TRACE(testing::Message() << "tone " << static_cast<int>(tone) << " " << w << "x" << h);
                Bytes g(static_cast<std::size_t>(w) * h);
                for (std::size_t i = 0; i < g.size(); ++i)
                    g[i] = static_cast<std::uint8_t>((i % w) * 255 / w / 2 + rng() % 128);
                const Bytes plain = Dither(tone, g, w, h, true);
                ASSERT_EQ(Dither(tone, g, w, h, false), plain);
                // Fed 1, 2, 3 ... rows at a time: errors carried between calls.
                const std::size_t rb = velmora::mono::RowBytes(static_cast<std::size_t>(w));
                Bytes pieces(plain.size(), 0x5A);
                auto toner = pic::Toner::Make(tone, static_cast<std::size_t>(w));
                ASSERT_TRUE(toner);
                for (int y = 0, n = 1; y < h; y += n, n = n % 19 + 1) {
                    const int count = n < h - y ? n : h - y;
                    toner->Rows(g.data() + static_cast<std::size_t>(y) * w, w, static_cast<std::size_t>(count),
                                pieces.data() + y * rb, static_cast<std::ptrdiff_t>(rb));
                }
                ASSERT_EQ(pieces, plain);
                if (w % 8)
                    for (int y = 0; y < h; ++y) ASSERT_EQ(plain[(y + 1) * rb - 1] & (0xFF >> (w % 8)), 0);
            }
}

// Extremes: black stays all black, white all white, with every method;
// errors stay in range on a picture of full-scale noise.
TEST(PictureTone, FlatBlackAndWhiteAndNoise) {
    const int w = 70, h = 37;
    for (Tone tone : {Tone::kThreshold, Tone::kFloydSteinberg, Tone::kAtkinson, Tone::kOrdered}) {
        const std::size_t rb = velmora::mono::RowBytes(w);
        Bytes black = Dither(tone, Bytes(w * h, 0), w, h, false), white = Dither(tone, Bytes(w * h, 255), w, h, false);
        for (int y = 0; y < h; ++y)
            for (std::size_t i = 0; i < rb; ++i) {
                const std::uint8_t full = i + 1 < rb ? 0xFF : static_cast<std::uint8_t>(0xFF00 >> (w % 8));
                EXPECT_EQ(black[y * rb + i], full);
                EXPECT_EQ(white[y * rb + i], 0);
            }
        Bytes noise(w * h);
        std::mt19937 rng(3);
        for (auto &v : noise) v = rng() & 1 ? 255 : 0;
        EXPECT_EQ(Dither(tone, noise, w, h, false), Dither(tone, noise, w, h, true));
    }
}

// A flat level L under the 8 x 8 pattern: each 8 x 8 tile has exactly the
// cells with 4 M + 2 > L black, 64 - ceil((L - 1) / 4) of them.
TEST(PictureTone, OrderedPatternBlackensItsShareOfEachTile) {
    for (int level : {0, 1, 2, 3, 64, 126, 127, 128, 129, 200, 253, 254, 255}) {
        const Bytes dots = Dither(Tone::kOrdered, Bytes(16 * 16, static_cast<std::uint8_t>(level)), 16, 16, false);
        int expected = 0;
        for (int m = 0; m < 64; ++m) expected += 4 * m + 2 > level;
        for (int ty = 0; ty < 2; ++ty)
            for (int tx = 0; tx < 2; ++tx) {
                int count = 0;
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x) count += (dots[(ty * 8 + y) * 2 + tx] >> (7 - x)) & 1;
                EXPECT_EQ(count, expected) << "level " << level;
            }
    }
}

// Error diffusion keeps the average: a flat level L over a large area comes
// out with about (255 - L) / 255 of the dots black.
TEST(PictureTone, DiffusionKeepsTheAverageLevel) {
    const int w = 200, h = 120;
    for (Tone tone : {Tone::kFloydSteinberg, Tone::kAtkinson})
        for (int level : {16, 64, 100, 128, 180, 240}) {
            const Bytes dots = Dither(tone, Bytes(w * h, static_cast<std::uint8_t>(level)), w, h, false);
            int black = 0;
            for (std::uint8_t b : dots) black += __builtin_popcount(b);
            const double share = static_cast<double>(black) / (w * h), want = (255.0 - level) / 255.0;
            // Atkinson drops a quarter of each error: it is further off at the ends.
            EXPECT_NEAR(share, want, tone == Tone::kAtkinson ? 0.08 : 0.01) << static_cast<int>(tone) << " " << level;
        }
}

}  // namespace

// The black-or-white decision: every one of the 2^24 colours through every
// kernel against the rule in double precision, and the packers of the other
// pixel formats against a pixel-by-pixel reference, at every row end.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "mono.h"

using velmora::mono::Isa;
using velmora::mono::RowPacker;

namespace {

// The rule as stated: the level (0.587 G + 0.114 B) + 0.299 R in double
// precision, truncated; below 128 is black.
bool RuleBlack(int r, int g, int b) {
    double level = (0.587 * g + 0.114 * b) + 0.299 * r;
    return static_cast<int>(level) < 128;
}

std::vector<Isa> Isas() {
    std::vector<Isa> out{Isa::kScalar};
    for (Isa i : {Isa::kSse2, Isa::kSsse3, Isa::kAvx2})
        if (velmora::mono::IsaAvailable(i)) out.push_back(i);
    return out;
}

const char *Name(Isa i) {
    return i == Isa::kScalar ? "scalar" : i == Isa::kSse2 ? "sse2" : i == Isa::kSsse3 ? "ssse3" : "avx2";
}

bool Bit(const std::vector<std::uint8_t> &row, std::size_t x) { return (row[x / 8] >> (7 - x % 8)) & 1; }

// Dots past the width must be clear.
void ExpectTailClear(const std::vector<std::uint8_t> &row, std::size_t width) {
    for (std::size_t x = width; x < row.size() * 8; ++x) ASSERT_FALSE(Bit(row, x)) << "bit " << x << " of " << width;
}

}  // namespace

TEST(Colours, EveryColourOfEveryKernelMatchesTheDoubleRule) {
    // One row per red value: all 65536 green/blue pairs, as 24-bit and as
    // 32-bit pixels.
    const std::size_t n = 65536;
    std::vector<std::uint8_t> bgr(3 * n), bgrx(4 * n), expect(n / 8), got(n / 8);
    std::vector<RowPacker> packers;
    for (Isa isa : Isas()) {
        packers.push_back(RowPacker::Bgr24(n));
        packers.back().UseIsa(isa);
        packers.push_back(RowPacker::Bgrx32(n));
        packers.back().UseIsa(isa);
    }
    int ties = 0, blackTies = 0, mismatches = 0;
    for (int r = 0; r < 256; ++r) {
        std::fill(expect.begin(), expect.end(), 0);
        for (std::size_t i = 0; i < n; ++i) {
            int g = static_cast<int>(i >> 8), b = static_cast<int>(i & 0xFF);
            bgr[3 * i] = bgrx[4 * i] = static_cast<std::uint8_t>(b);
            bgr[3 * i + 1] = bgrx[4 * i + 1] = static_cast<std::uint8_t>(g);
            bgr[3 * i + 2] = bgrx[4 * i + 2] = static_cast<std::uint8_t>(r);
            bgrx[4 * i + 3] = static_cast<std::uint8_t>(i * 7);  // the unused byte plays no part
            bool black = RuleBlack(r, g, b);
            if (black) expect[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
            if (299 * r + 587 * g + 114 * b == 128000) {
                ++ties;
                blackTies += black;
            }
            mismatches += velmora::mono::IsBlack(r, g, b) != black;
        }
        for (const RowPacker &p : packers) {
            p.Pack(p.format() == velmora::mono::Format::kBgr24 ? bgr.data() : bgrx.data(), got.data());
            ASSERT_EQ(got, expect) << "red " << r << ", " << Name(p.isa())
                                   << (p.format() == velmora::mono::Format::kBgr24 ? " 24-bit" : " 32-bit");
        }
    }
    EXPECT_EQ(mismatches, 0);
    // The colours whose exact weighted sum is 128: the rule is not a plain
    // comparison of that sum, it splits them.
    EXPECT_EQ(ties, 111);
    EXPECT_EQ(blackTies, 29);
    EXPECT_FALSE(velmora::mono::IsBlack(128, 128, 128));
}

TEST(Colours, NamedColours) {
    struct Case {
        int r, g, b;
        bool black;
    } cases[] = {
        {255, 0, 0, true},   // level 76
        {0, 255, 0, false},  // 149
        {0, 0, 255, true},   // 29
        {127, 127, 127, true}, {128, 128, 128, false}, {129, 129, 129, false}, {255, 255, 255, false}, {0, 0, 0, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(velmora::mono::IsBlack(c.r, c.g, c.b), c.black) << c.r << "/" << c.g << "/" << c.b;
}

// Random rows of every width up to 200 through each kernel, against the
// pixel-by-pixel decision of the same format.
TEST(Packers, EveryWidthAndKernelAgreesWithThePixelRule) {
    std::mt19937 rng(7);
    bool palette[256];
    for (bool &b : palette) b = rng() & 1;
    bool ramp[256], inverted[256], none[256], all[256];
    for (int i = 0; i < 256; ++i) {
        ramp[i] = i < 77;
        inverted[i] = i >= 200;
        none[i] = false;
        all[i] = true;
    }
    for (std::size_t width = 1; width <= 200; ++width) {
        std::vector<std::uint8_t> row(4 * width + 8);
        for (auto &v : row) v = static_cast<std::uint8_t>(rng());
        // Some exact ties among the 24-bit pixels.
        for (std::size_t x = 0; x < width; x += 5) {
            row[3 * x] = 128, row[3 * x + 1] = 128, row[3 * x + 2] = 128;
        }
        struct Case {
            RowPacker packer;
            bool (*ref)(const std::uint8_t *, std::size_t, const void *);
            const void *ctx;
        };
        auto index8 = [](const std::uint8_t *s, std::size_t x, const void *t) {
            return static_cast<const bool *>(t)[s[x]];
        };
        auto level8 = [](const std::uint8_t *s, std::size_t x, const void *) { return s[x] < 128; };
        auto bgr24 = [](const std::uint8_t *s, std::size_t x, const void *) {
            return RuleBlack(s[3 * x + 2], s[3 * x + 1], s[3 * x]);
        };
        auto bgrx32 = [](const std::uint8_t *s, std::size_t x, const void *) {
            return RuleBlack(s[4 * x + 2], s[4 * x + 1], s[4 * x]);
        };
        auto bits1 = [](const std::uint8_t *s, std::size_t x, const void *t) {
            return static_cast<const bool *>(t)[(s[x / 8] >> (7 - x % 8)) & 1];
        };
        static const bool kBw[2] = {true, false}, kWb[2] = {false, true}, kBb[2] = {true, true},
                          kWw[2] = {false, false};
        Case cases[] = {
            {RowPacker::Index8(width, palette), index8, palette},
            {RowPacker::Index8(width, ramp), index8, ramp},
            {RowPacker::Index8(width, inverted), index8, inverted},
            {RowPacker::Index8(width, none), index8, none},
            {RowPacker::Index8(width, all), index8, all},
            {RowPacker::Level8(width), level8, nullptr},
            {RowPacker::Bgr24(width), bgr24, nullptr},
            {RowPacker::Bgrx32(width), bgrx32, nullptr},
            {RowPacker::Bits1(width, true, false), bits1, kBw},
            {RowPacker::Bits1(width, false, true), bits1, kWb},
            {RowPacker::Bits1(width, true, true), bits1, kBb},
            {RowPacker::Bits1(width, false, false), bits1, kWw},
        };
        for (Case &c : cases)
            for (Isa isa : Isas()) {
                c.packer.UseIsa(isa);
                // The packer reads only the row's own bytes: give it a copy
                // that ends there, so a read past it shows under ASan.
                std::size_t bytes = c.packer.format() == velmora::mono::Format::kBits1    ? (width + 7) / 8
                                    : c.packer.format() == velmora::mono::Format::kBgr24  ? 3 * width
                                    : c.packer.format() == velmora::mono::Format::kBgrx32 ? 4 * width
                                                                                          : width;
                std::vector<std::uint8_t> exact(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(bytes));
                std::vector<std::uint8_t> out((width + 7) / 8, 0xAA);
                c.packer.Pack(exact.data(), out.data());
                for (std::size_t x = 0; x < width; ++x)
                    ASSERT_EQ(Bit(out, x), c.ref(exact.data(), x, c.ctx))
                        << "width " << width << " dot " << x << " " << Name(isa) << " format "
                        << static_cast<int>(c.packer.format());
                ExpectTailClear(out, width);
            }
    }
}

TEST(Packers, MaskedPixelsTableAndDirectAgreeForEveryValue) {
    // A picture large enough for the table and one judged pixel by pixel
    // must agree on all 65536 values, for 5-6-5, 5-5-5 and odd masks.
    const std::uint32_t masks[][3] = {
        {0xF800, 0x07E0, 0x001F}, {0x7C00, 0x03E0, 0x001F}, {0x000F, 0x00F0, 0xFF00}, {0xFFFF, 0, 0}};
    for (const auto &m : masks) {
        RowPacker table = RowPacker::Masked(65536, 16, m[0], m[1], m[2], 1 << 20);
        RowPacker direct = RowPacker::Masked(65536, 16, m[0], m[1], m[2], 1);
        ASSERT_TRUE(table.params().table16);
        ASSERT_FALSE(direct.params().table16);
        std::vector<std::uint8_t> row(2 * 65536), a(8192), b(8192);
        for (std::uint32_t v = 0; v < 65536; ++v) {
            row[2 * v] = static_cast<std::uint8_t>(v);
            row[2 * v + 1] = static_cast<std::uint8_t>(v >> 8);
        }
        table.Pack(row.data(), a.data());
        direct.Pack(row.data(), b.data());
        EXPECT_EQ(a, b) << std::hex << m[0];
    }
    // The channel expansion: 5 bits 0..31 to 0..255 rounded; 31 is 255.
    auto c = velmora::mono::Channel::FromMask(0x7C00);
    EXPECT_EQ(c.Value8(0x7C00), 255);
    EXPECT_EQ(c.Value8(16 << 10), 132);  // 16 * 255 / 31 = 131.6
    EXPECT_EQ(c.Value8(0x03FF), 0);
    auto wide = velmora::mono::Channel::FromMask(0x3FF00000);
    EXPECT_EQ(wide.Value8(0x3FF00000), 255);
    EXPECT_EQ(wide.Value8(512u << 20), 128);  // 512 * 255 / 1023 = 127.6
}

TEST(Packers, MaskedThirtyTwoBitPixels) {
    // 10-10-10 and 8-8-8 masks in other orders are judged by their
    // expanded colours; the standard order takes the 32-bit kernels.
    RowPacker std32 = RowPacker::Masked(8, 32, 0xFF0000, 0xFF00, 0xFF, 8);
    EXPECT_EQ(std32.format(), velmora::mono::Format::kBgrx32);
    RowPacker swapped = RowPacker::Masked(8, 32, 0xFF, 0xFF00, 0xFF0000, 8);
    EXPECT_EQ(swapped.format(), velmora::mono::Format::kMasked32);
    // Pixel 0 pure red (level 76, black), pixel 1 pure green (149, white).
    std::uint8_t px[32] = {0xFF, 0, 0, 0, 0, 0xFF, 0, 0};
    std::uint8_t out = 0;
    swapped.Pack(px, &out);
    EXPECT_EQ(out & 0xC0, 0x80);
    RowPacker ten = RowPacker::Masked(2, 32, 0x3FF00000, 0xFFC00, 0x3FF, 2);
    const std::uint32_t red = 0x3FFu << 20, green = 0x3FFu << 10;
    std::uint8_t px10[8];
    for (int i = 0; i < 4; ++i) {
        px10[i] = static_cast<std::uint8_t>(red >> (8 * i));
        px10[4 + i] = static_cast<std::uint8_t>(green >> (8 * i));
    }
    ten.Pack(px10, &out);
    EXPECT_EQ(out, 0x80);
}

TEST(Packers, TransposeOfEightByEightDots) {
    std::mt19937 rng(3);
    for (int round = 0; round < 200; ++round) {
        std::uint8_t in[8], out[8];
        for (auto &b : in) b = static_cast<std::uint8_t>(rng());
        velmora::mono::Transpose8x8(in, out);
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 8; ++col)
                ASSERT_EQ((in[row] >> (7 - col)) & 1, (out[col] >> (7 - row)) & 1) << row << "," << col;
    }
}

TEST(Packers, OneBitRowsInPlaceMatchRowByRowPacking) {
    // Rows read straight into the command and turned in place give what
    // packing row by row into the reversed positions gives.
    std::mt19937 rng(11);
    std::vector<std::size_t> widths;
    for (std::size_t w = 1; w <= 70; ++w) widths.push_back(w);
    // Rows of 16, 32 and more bytes take the vector loops and their
    // overlapping last vector.
    for (std::size_t w : {120, 127, 128, 129, 255, 256, 257, 263, 300, 511, 512, 600, 4000}) widths.push_back(w);
    for (std::size_t width : widths)
        for (std::size_t count : {std::size_t{1}, std::size_t{2}, std::size_t{5}})
            for (int palette = 0; palette < 4; ++palette)
                for (bool reverse : {false, true})
                    for (std::uint8_t invert : {std::uint8_t{0}, std::uint8_t{0xFF}})
                        for (Isa isa : Isas()) {
                            RowPacker p = RowPacker::Bits1(width, palette & 1, palette & 2);
                            p.UseIsa(isa);
                            const std::size_t n = (width + 7) / 8;
                            std::vector<std::uint8_t> stored(n * count), expect(n * count), rows;
                            for (auto &b : stored) b = static_cast<std::uint8_t>(rng());
                            for (std::size_t r = 0; r < count; ++r) {
                                std::uint8_t *out = &expect[(reverse ? count - 1 - r : r) * n];
                                p.Pack(&stored[r * n], out);
                                for (std::size_t i = 0; i < n; ++i) out[i] ^= invert;
                            }
                            rows = stored;
                            p.Bits1InPlace(rows.data(), count, reverse, invert);
                            ASSERT_EQ(rows, expect) << width << " x " << count << " palette " << palette;
                        }
}

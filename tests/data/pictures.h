// The picture files of tests/data/pictures (written by make_pictures.py,
// which reads the colour tables below from this file) and what each must
// decode to.  Shared by the decoder tests of every build (native and the
// Windows programs under Wine).
//
// Every fixture shows the same kind of picture: colour index
// Index(x, y, n) at each pixel, drawn from one of the tables below (the
// first n entries), in whatever form the file format stores it.
#pragma once
#include <cstdint>

namespace pictures {

struct Rgba {
    std::uint8_t r, g, b, a;
};

// Colours next to the black-or-white threshold (127 and 128 grey; two
// colours whose weighted sum is exactly 128000, black and white by the
// double rule), primaries, and alphas from 0 to 255.
inline constexpr Rgba kColours[16] = {
    {0, 0, 0, 255},       {255, 255, 255, 255}, {8, 200, 72, 255}, {1, 189, 147, 255},
    {127, 127, 127, 255}, {128, 128, 128, 255}, {255, 0, 0, 255},  {0, 255, 0, 255},
    {0, 0, 255, 255},     {200, 120, 40, 128},  {30, 60, 90, 0},   {0, 0, 0, 64},
    {90, 200, 160, 200},  {250, 240, 10, 255},  {60, 20, 120, 30}, {140, 140, 40, 255},
};

// Grey levels of the grey pictures with 8 or 16 bits (fewer bits: i * 255 /
// (2^bits - 1)).
inline constexpr std::uint8_t kGreys[16] = {0, 30, 60, 90, 120, 126, 127, 128, 129, 130, 160, 190, 220, 240, 250, 255};

inline int Index(int x, int y, int n) { return (x + 2 * y + (x * y) / 3) % n; }

enum class Kind {
    kColour,      // kColours[i], opaque
    kAlpha,       // kColours[i] with its alpha
    kGrey,        // grey of `bits` bits
    kGreyAlpha,   // 8-bit grey kGreys[i] with kColours[i]'s alpha
    kQuant555,    // kColours[i] stored in 5 bits per channel, opaque
    kQuant565,    // 5, 6, 5 bits
    kQuant1555,   // 5 bits per channel and an alpha bit (alpha >= 128)
    kBlocks,      // kColours[Index(x / 8, y / 8, 16)], opaque, lossy
    kGreyBlocks,  // kGreys[Index(x / 8, y / 8, 16)], lossy
};

struct Case {
    const char *file;
    Kind kind;
    int colours;        // n
    int bits;           // kGrey: bits per sample
    int transparent;    // an index shown fully transparent, or -1
    int tolerance;      // levels a lossy format may be off
    int width, height;  // the picture (the frame grown to its screen)
    int left, top;      // where the frame sits on it (GIF)
    int frameWidth, frameHeight;
};

constexpr int kW = 21, kH = 13;    // most fixtures: odd, so rows end inside a byte
constexpr int kJw = 64, kJh = 48;  // the JPEG fixtures: 8 x 6 blocks

#define PIC(file, kind, n, bits, trns) \
    { file, Kind::kind, n, bits, trns, 0, kW, kH, 0, 0, kW, kH }
#define JPG(file, kind, tol) \
    { file, Kind::kind, 16, 8, -1, tol, kJw, kJh, 0, 0, kJw, kJh }

inline constexpr Case kCases[] = {
    // BMP: every bit count, palettes, masks, RLE, header forms, row orders.
    PIC("bmp_1.bmp", kColour, 2, 0, -1),
    PIC("bmp_2.bmp", kColour, 4, 0, -1),
    PIC("bmp_4.bmp", kColour, 16, 0, -1),
    PIC("bmp_4_rle.bmp", kColour, 16, 0, -1),
    PIC("bmp_8.bmp", kColour, 16, 0, -1),
    PIC("bmp_8_rle.bmp", kColour, 16, 0, -1),
    PIC("bmp_8_core.bmp", kColour, 16, 0, -1),
    PIC("bmp_8_topdown.bmp", kColour, 16, 0, -1),
    PIC("bmp_16_555.bmp", kQuant555, 16, 0, -1),
    PIC("bmp_16_565.bmp", kQuant565, 16, 0, -1),
    PIC("bmp_16_1555_v5.bmp", kQuant1555, 16, 0, -1),
    PIC("bmp_24.bmp", kColour, 16, 0, -1),
    PIC("bmp_24_topdown.bmp", kColour, 16, 0, -1),
    PIC("bmp_32.bmp", kColour, 16, 0, -1),
    PIC("bmp_32_v5_alpha.bmp", kAlpha, 16, 0, -1),
    PIC("bmp_32_alphabitfields.bmp", kAlpha, 16, 0, -1),
    PIC("bmp_32_101010.bmp", kColour, 16, 0, -1),
    // PNG: each colour type and bit depth, transparency, interlacing.
    PIC("png_grey1.png", kGrey, 2, 1, -1),
    PIC("png_grey2.png", kGrey, 4, 2, -1),
    PIC("png_grey4.png", kGrey, 16, 4, -1),
    PIC("png_grey8.png", kGrey, 16, 8, -1),
    PIC("png_grey16.png", kGrey, 16, 16, -1),
    PIC("png_grey8_trns.png", kGrey, 16, 8, 5),
    PIC("png_greyalpha8.png", kGreyAlpha, 16, 8, -1),
    PIC("png_greyalpha16.png", kGreyAlpha, 16, 16, -1),
    PIC("png_rgb8.png", kColour, 16, 0, -1),
    PIC("png_rgb16.png", kColour, 16, 0, -1),
    PIC("png_rgb8_trns.png", kColour, 16, 0, 4),
    PIC("png_rgba8.png", kAlpha, 16, 0, -1),
    PIC("png_rgba16.png", kAlpha, 16, 0, -1),
    PIC("png_pal1.png", kColour, 2, 0, -1),
    PIC("png_pal2.png", kColour, 4, 0, -1),
    PIC("png_pal4.png", kColour, 16, 0, -1),
    PIC("png_pal8.png", kColour, 16, 0, -1),
    PIC("png_pal8_trns.png", kAlpha, 16, 0, -1),
    PIC("png_rgb8_interlaced.png", kColour, 16, 0, -1),
    PIC("png_pal4_interlaced.png", kColour, 16, 0, -1),
    // GIF: the first frame, interlaced or not, a transparent index, a frame
    // smaller than its screen with a colour table of its own.
    PIC("gif.gif", kColour, 16, 0, -1),
    PIC("gif_interlaced.gif", kColour, 16, 0, -1),
    PIC("gif_trns.gif", kColour, 16, 0, 10),
    {"gif_offset.gif", Kind::kColour, 16, 0, -1, 0, kW + 4, kH + 5, 3, 2, kW, kH},
    // JPEG: lossy, so within a tolerance; flat 8 x 8 blocks.
    JPG("jpeg_grey.jpg", kGreyBlocks, 3),
    JPG("jpeg_444.jpg", kBlocks, 3),
    JPG("jpeg_progressive.jpg", kBlocks, 3),
    JPG("jpeg_cmyk.jpg", kBlocks, 3),
};

#undef PIC
#undef JPG

// The colour (with alpha) case `c` shows at (x, y) of the whole picture.
inline Rgba Expected(const Case &c, int x, int y) {
    const Rgba kWhite = {255, 255, 255, 255}, kClear = {255, 255, 255, 0};
    x -= c.left;
    y -= c.top;
    if (x < 0 || y < 0 || x >= c.frameWidth || y >= c.frameHeight) return kClear;
    const bool blocks = c.kind == Kind::kBlocks || c.kind == Kind::kGreyBlocks;
    const int i = blocks ? Index(x / 8, y / 8, 16) : Index(x, y, c.colours);
    if (i == c.transparent) return kClear;
    Rgba v = kColours[i];
    auto quant = [](int value, int bits) {
        const int max = (1 << bits) - 1;
        const int q = (value * max + 127) / 255;
        return static_cast<std::uint8_t>((q * 255 * 2 + max) / (2 * max));
    };
    switch (c.kind) {
    case Kind::kColour:
    case Kind::kBlocks: v.a = 255; return v;
    case Kind::kAlpha: return v;
    case Kind::kGrey:
    case Kind::kGreyBlocks:
    case Kind::kGreyAlpha: {
        std::uint8_t g = c.bits >= 8 || blocks ? kGreys[i] : static_cast<std::uint8_t>(i * 255 / ((1 << c.bits) - 1));
        return {g, g, g, c.kind == Kind::kGreyAlpha ? v.a : std::uint8_t{255}};
    }
    case Kind::kQuant555:
    case Kind::kQuant1555:
        return {quant(v.r, 5), quant(v.g, 5), quant(v.b, 5),
                c.kind == Kind::kQuant1555 ? (v.a >= 128 ? std::uint8_t{255} : std::uint8_t{0}) : std::uint8_t{255}};
    case Kind::kQuant565: return {quant(v.r, 5), quant(v.g, 6), quant(v.b, 5), 255};
    }
    return kWhite;
}

}  // namespace pictures

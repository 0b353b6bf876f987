// The picture exports: picture files of every format (the fixtures of
// tests/data/pictures.h) and caller-held pixels (the gradient of
// tests/data/gradient.h), with the whole commands each sends: raster
// images and label bitmaps, every tone method, bands, transparency,
// scaling; and the refusals, which send nothing.
#pragma once
#include <string>
#include <vector>

#include "../data/gradient.h"
#include "../data/pictures.h"
#include "common.h"
#include "picture.h"

namespace cases {

using PictureCall = int (*)(int printer, const char *path);

// One call: its file (tests/data/<file>; none when it takes pixels), what
// it sends whole, or (lossy files) the head and size of what it sends, or
// the code that refused it.
struct PictureCase {
    std::string what;
    std::string file;  // empty: the call is given a null path
    PictureCall call;
    Bytes sent;
    int result = kSent;
    Bytes head = {};
    std::size_t size = 0;
};

namespace picture_cases {

inline std::uint8_t Lo(int v) { return static_cast<std::uint8_t>(v); }
inline std::uint8_t Hi(int v) { return static_cast<std::uint8_t>(v >> 8); }

inline Bytes RasterHead(int rowBytes, int rows) {
    return B({0x1D, 0x76, 0x30, 0x00, Lo(rowBytes), Hi(rowBytes), Lo(rows), Hi(rows)});
}

// Dots (a set bit black) into GS v 0 bands, or TSPL BITMAP bands (rows
// complemented) at x, y.
inline Bytes RasterBands(const Bytes &mono, int rowBytes, int rows, int band) {
    Bytes out;
    if (band == 0 || band > rows) band = rows;
    for (int y = 0; y < rows; y += band) {
        const int n = rows - y < band ? rows - y : band;
        out = Concat({out, RasterHead(rowBytes, n)});
        out.insert(out.end(), mono.begin() + y * rowBytes, mono.begin() + (y + n) * rowBytes);
    }
    return out;
}
inline Bytes LabelBands(const Bytes &mono, int rowBytes, int rows, int band, int x, int y0, int mode) {
    Bytes out;
    if (band == 0 || band > rows) band = rows;
    for (int y = 0; y < rows; y += band) {
        const int n = rows - y < band ? rows - y : band;
        out = Concat({out, B("BITMAP " + std::to_string(x) + "," + std::to_string(y0 + y) + "," +
                             std::to_string(rowBytes) + "," + std::to_string(n) + "," + std::to_string(mode) + ",")});
        for (int i = y * rowBytes; i < (y + n) * rowBytes; ++i) out.push_back(static_cast<std::uint8_t>(~mono[i]));
    }
    return out;
}

// The dots of a fixture at its own width with the threshold: the colour
// on white below level 128.
inline Bytes FixtureDots(const pictures::Case &c) {
    namespace pic = velmora::picture;
    const int rb = (c.width + 7) / 8;
    Bytes mono(static_cast<std::size_t>(rb) * c.height, 0);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const pictures::Rgba v = pictures::Expected(c, x, y);
            if (pic::Level(pic::OnWhite(v.r, v.a), pic::OnWhite(v.g, v.a), pic::OnWhite(v.b, v.a)) < 128)
                mono[static_cast<std::size_t>(y) * rb + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    return mono;
}

// 131073 black pixels, for the size limits.
inline const std::uint8_t *LimitPixels() {
    static const std::vector<std::uint8_t> pixels(131073, 0);
    return pixels.data();
}

inline const std::uint8_t *GradientPixels() {
    static const Bytes g = gradient::Levels();
    return g.data();
}

// 8 x 1 RGBA: clear pixels print nothing whatever their colour, opaque
// black prints, half-covered black (level 127) prints with the threshold.
inline constexpr std::uint8_t kRgba8x1[] = {0,   0, 0, 0, 0,  0,  0,  255, 0, 0, 0, 128, 0,  0,  0,  127,
                                            255, 0, 0, 0, 30, 30, 30, 10,  0, 0, 0, 255, 20, 20, 20, 0};

// 8 x 2 grey: a black row over a white one.
inline constexpr std::uint8_t kBlackOverWhite[16] = {0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255};

}  // namespace picture_cases

inline const std::vector<PictureCase> &PictureCases() {
    using namespace picture_cases;
    constexpr int kBad = VELMORA_ERR_ARGUMENT;
    static const std::vector<PictureCase> table = [] {
        std::vector<PictureCase> v;
        // Every fixture but the lossy ones, at its own width with the
        // threshold: exactly its dots; the same on a label.
        for (const pictures::Case &c : pictures::kCases) {
            const int rb = (c.width + 7) / 8;
            if (c.tolerance == 0) {
                const Bytes dots = FixtureDots(c);
                v.push_back({std::string("raster ") + c.file, std::string("pictures/") + c.file,
                             [](int p, const char *f) { return uniPrintPicture(p, f, 0, VELMORA_TONE_THRESHOLD, 0); },
                             RasterBands(dots, rb, c.height, 0)});
                v.push_back(
                    {std::string("label ") + c.file, std::string("pictures/") + c.file,
                     [](int p, const char *f) { return TSPL_DrawPicture(p, 7, 9, 1, f, 0, VELMORA_TONE_THRESHOLD, 5); },
                     LabelBands(dots, rb, c.height, 5, 7, 9, 1)});
            } else {
                v.push_back(
                    {std::string("raster ") + c.file,
                     std::string("pictures/") + c.file,
                     [](int p, const char *f) { return uniPrintPicture(p, f, 0, VELMORA_TONE_FLOYD_STEINBERG, 0); },
                     {},
                     kSent,
                     RasterHead(rb, c.height),
                     8 + static_cast<std::size_t>(rb) * c.height});
            }
        }
        // Scaled: twice the width of 21 x 13 is 42 x 26; a JPEG of 64 x 48
        // to 16 dots is 16 x 12, in bands of 5.
        v.push_back({"scaled up",
                     "pictures/png_rgb8.png",
                     [](int p, const char *f) { return uniPrintPicture(p, f, 42, VELMORA_TONE_ATKINSON, 0); },
                     {},
                     kSent,
                     RasterHead(6, 26),
                     8 + 6 * 26});
        v.push_back({"scaled down, bands",
                     "pictures/jpeg_444.jpg",
                     [](int p, const char *f) { return uniPrintPicture(p, f, 16, VELMORA_TONE_ORDERED, 5); },
                     {},
                     kSent,
                     RasterHead(2, 5),
                     3 * 8 + 2 * 12});
        // Files refused.
        const PictureCall raster = [](int p, const char *f) { return uniPrintPicture(p, f, 0, 0, 0); };
        const PictureCall label = [](int p, const char *f) { return TSPL_DrawPicture(p, 0, 0, 0, f, 0, 0, 0); };
        for (PictureCall call : {raster, label}) {
            const std::string e = call == raster ? "raster " : "label ";
            v.push_back({e + "missing file", "pictures/no_such_file.png", call, {}, VELMORA_ERR_NO_FILE});
            v.push_back({e + "not a picture", "not_bmp.bmp", call, {}, VELMORA_ERR_NOT_BITMAP});
            v.push_back({e + "pixels cut short", "short_24.bmp", call, {}, VELMORA_ERR_NOT_BITMAP});
            v.push_back({e + "huge PNG", "pictures/huge.png", call, {}, VELMORA_ERR_NO_MEMORY});
            v.push_back({e + "huge JPEG", "pictures/huge.jpg", call, {}, VELMORA_ERR_NO_MEMORY});
            v.push_back({e + "null path", "", call, {}, kBad});
        }
        v.push_back({"tone 4",
                     "pictures/png_rgb8.png",
                     [](int p, const char *f) { return uniPrintPicture(p, f, 0, 4, 0); },
                     {},
                     kBad});
        v.push_back({"tone -1",
                     "pictures/png_rgb8.png",
                     [](int p, const char *f) { return TSPL_DrawPicture(p, 0, 0, 0, f, 0, -1, 0); },
                     {},
                     kBad});
        v.push_back({"width -1",
                     "pictures/png_rgb8.png",
                     [](int p, const char *f) { return uniPrintPicture(p, f, -1, 0, 0); },
                     {},
                     kBad});
        v.push_back({"width 524281",
                     "pictures/png_rgb8.png",
                     [](int p, const char *f) { return uniPrintPicture(p, f, 524281, 0, 0); },
                     {},
                     kBad});
        v.push_back({"band -1",
                     "pictures/png_rgb8.png",
                     [](int p, const char *f) { return uniPrintPicture(p, f, 0, 0, -1); },
                     {},
                     kBad});

        // The gradient from the caller's pixels: each tone method's dots,
        // as raster images and label bitmaps.
        const PictureCall rasterTones[4] = {
            [](int p, const char *) {
                return uniPrintPixels(p, GradientPixels(), VELMORA_PIXELS_GREY8, 16, 4, 16, 0, 0, 0);
            },
            [](int p, const char *) {
                return uniPrintPixels(p, GradientPixels(), VELMORA_PIXELS_GREY8, 16, 4, 16, 0, 1, 0);
            },
            [](int p, const char *) {
                return uniPrintPixels(p, GradientPixels(), VELMORA_PIXELS_GREY8, 16, 4, 16, 0, 2, 0);
            },
            [](int p, const char *) {
                return uniPrintPixels(p, GradientPixels(), VELMORA_PIXELS_GREY8, 16, 4, 16, 0, 3, 0);
            },
        };
        const PictureCall labelTones[4] = {
            [](int p, const char *) { return TSPL_DrawPixels(p, 3, 4, 0, GradientPixels(), 0, 16, 4, 16, 0, 0, 0); },
            [](int p, const char *) { return TSPL_DrawPixels(p, 3, 4, 0, GradientPixels(), 0, 16, 4, 16, 0, 1, 0); },
            [](int p, const char *) { return TSPL_DrawPixels(p, 3, 4, 0, GradientPixels(), 0, 16, 4, 16, 0, 2, 0); },
            [](int p, const char *) { return TSPL_DrawPixels(p, 3, 4, 0, GradientPixels(), 0, 16, 4, 16, 0, 3, 0); },
        };
        const char *const tones[4] = {"threshold", "Floyd-Steinberg", "Atkinson", "ordered"};
        for (int t = 0; t < 4; ++t) {
            v.push_back({std::string("pixels raster ") + tones[t], "", rasterTones[t],
                         RasterBands(gradient::kDots[t], 2, 4, 0)});
            v.push_back({std::string("pixels label ") + tones[t], "", labelTones[t],
                         LabelBands(gradient::kDots[t], 2, 4, 0, 3, 4, 0)});
        }
        // Bands: one row, three (the last band holds what is left), the
        // whole height, more than the height; labels move down by each band.
        const Bytes &fs = gradient::kDots[1];
        v.push_back({"band 1", "",
                     [](int p, const char *) { return uniPrintPixels(p, GradientPixels(), 0, 16, 4, 16, 0, 1, 1); },
                     RasterBands(fs, 2, 4, 1)});
        v.push_back({"band 3", "",
                     [](int p, const char *) { return uniPrintPixels(p, GradientPixels(), 0, 16, 4, 16, 0, 1, 3); },
                     RasterBands(fs, 2, 4, 3)});
        v.push_back({"band 4", "",
                     [](int p, const char *) { return uniPrintPixels(p, GradientPixels(), 0, 16, 4, 16, 0, 1, 4); },
                     RasterBands(fs, 2, 4, 4)});
        v.push_back({"band 9", "",
                     [](int p, const char *) { return uniPrintPixels(p, GradientPixels(), 0, 16, 4, 16, 0, 1, 9); },
                     RasterBands(fs, 2, 4, 0)});
        v.push_back(
            {"label band 3", "",
             [](int p, const char *) { return TSPL_DrawPixels(p, -2, -1, 1, GradientPixels(), 0, 16, 4, 16, 0, 1, 3); },
             LabelBands(fs, 2, 4, 3, -2, -1, 1)});
        // Bottom row first: `pixels` at the top row, which is the last in
        // memory.
        v.push_back({"negative stride", "",
                     [](int p, const char *) { return uniPrintPixels(p, kBlackOverWhite + 8, 0, 8, 2, -8, 0, 0, 0); },
                     Concat({RasterHead(1, 2), B({0x00, 0xFF})})});
        // Transparency on white.
        v.push_back(
            {"RGBA transparency", "",
             [](int p, const char *) { return uniPrintPixels(p, kRgba8x1, VELMORA_PIXELS_RGBA32, 8, 1, 32, 0, 0, 0); },
             Concat({RasterHead(1, 1), B({0x62})})});
        v.push_back({"RGBA transparency label", "",
                     [](int p, const char *) { return TSPL_DrawPixels(p, 0, 0, 0, kRgba8x1, 1, 8, 1, 32, 0, 0, 0); },
                     Concat({B("BITMAP 0,0,1,1,0,"), B({0x9D})})});
        // Pixels refused.
        v.push_back({"pixels null",
                     "",
                     [](int p, const char *) { return uniPrintPixels(p, nullptr, 0, 16, 4, 16, 0, 0, 0); },
                     {},
                     kBad});
        v.push_back({"pixels format 2",
                     "",
                     [](int p, const char *) { return uniPrintPixels(p, GradientPixels(), 2, 8, 4, 16, 0, 0, 0); },
                     {},
                     kBad});
        v.push_back({"pixels stride short",
                     "",
                     [](int p, const char *) { return uniPrintPixels(p, GradientPixels(), 0, 16, 4, 15, 0, 0, 0); },
                     {},
                     kBad});
        v.push_back({"pixels RGBA stride short",
                     "",
                     [](int p, const char *) { return uniPrintPixels(p, kRgba8x1, 1, 8, 1, 31, 0, 0, 0); },
                     {},
                     kBad});
        v.push_back({"pixels width 0",
                     "",
                     [](int p, const char *) { return uniPrintPixels(p, GradientPixels(), 0, 0, 4, 16, 0, 0, 0); },
                     {},
                     kBad});
        v.push_back(
            {"pixels height -1",
             "",
             [](int p, const char *) { return TSPL_DrawPixels(p, 0, 0, 0, GradientPixels(), 0, 16, -1, 16, 0, 0, 0); },
             {},
             kBad});
        v.push_back(
            {"pixels tone 9",
             "",
             [](int p, const char *) { return TSPL_DrawPixels(p, 0, 0, 0, GradientPixels(), 0, 16, 4, 16, 0, 9, 0); },
             {},
             kBad});
        v.push_back({"pixels band -3",
                     "",
                     [](int p, const char *) { return uniPrintPixels(p, GradientPixels(), 0, 16, 4, 16, 0, 0, -3); },
                     {},
                     kBad});
        // 1 x 16 pixels to 4096 dots make 65536 rows: too many for one GS v 0.
        v.push_back({"raster band over 65535 rows",
                     "",
                     [](int p, const char *) { return uniPrintPixels(p, GradientPixels(), 0, 1, 16, 1, 4096, 0, 0); },
                     {},
                     kBad});
        // The limits of a decoded picture hold for the caller's pixels:
        // 131072 either way (-7, nothing read); an output beyond 2^28 dots
        // (one pixel at 46336 dots is 46336 x 46336) is refused before any
        // work.
        v.push_back({"pixels 131073 rows",
                     "",
                     [](int p, const char *) { return uniPrintPixels(p, LimitPixels(), 0, 1, 131073, 1, 8, 0, 0); },
                     {},
                     VELMORA_ERR_NO_MEMORY});
        v.push_back({"pixels 131073 wide",
                     "",
                     [](int p, const char *) {
                         return TSPL_DrawPixels(p, 0, 0, 0, LimitPixels(), 0, 131073, 1, 131073, 8, 0, 0);
                     },
                     {},
                     VELMORA_ERR_NO_MEMORY});
        v.push_back(
            {"pixels 131072 wide", "",
             [](int p, const char *) { return uniPrintPixels(p, LimitPixels(), 0, 131072, 1, 131072, 8, 0, 0); },
             Concat({RasterHead(1, 1), B({0xFF})})});
        v.push_back({"one pixel at 46336 dots",
                     "",
                     [](int p, const char *) { return uniPrintPixels(p, kBlackOverWhite, 0, 1, 1, 1, 46336, 0, 0); },
                     {},
                     VELMORA_ERR_NO_MEMORY});
        // 2 MiB of commands: written in pieces of kStreamPiece bytes.
        v.push_back({"one pixel at 4096 dots, streamed",
                     "",
                     [](int p, const char *) { return uniPrintPixels(p, kBlackOverWhite, 0, 1, 1, 1, 4096, 0, 4096); },
                     {},
                     kSent,
                     RasterHead(512, 4096),
                     8 + std::size_t{512} * 4096});
        return v;
    }();
    return table;
}

}  // namespace cases

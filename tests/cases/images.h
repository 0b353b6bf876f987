// The image exports: bitmap files and caller-held pixels, and the whole
// command each sends (from the picture of tests/data/pattern.h, built dot
// by dot), or the code that refused it (nothing sent).
#pragma once
#include <string>
#include <vector>

#include "../data/pattern.h"
#include "../data/refusals.h"
#include "common.h"

namespace cases {

inline std::uint8_t Lo(int v) { return static_cast<std::uint8_t>(v); }
inline std::uint8_t Hi(int v) { return static_cast<std::uint8_t>(v >> 8); }

// GS v 0 raster image, ESC * 33 band, GS * logo and TSPL BITMAP of the
// pattern of w x h dots.
inline Bytes Raster(int w, int h) {
    const int rb = (w + 7) / 8;
    return Concat({B({0x1D, 0x76, 0x30, 0x00, Lo(rb), Hi(rb), Lo(h), Hi(h)}), pattern::Mono(w, h)});
}
inline Bytes Band(int w, int h) {
    return Concat({B({0x1B, 0x2A, 0x21, Lo(w), Hi(w)}), pattern::Band(w, h), B({0x0D})});
}
inline Bytes Logo(int w, int h) { return Concat({B({0x1D, 0x2A, Lo(w / 8), Lo(h / 8)}), pattern::Logo(w, h)}); }
inline Bytes Label(int w, int h, int x, int y, int mode) {
    return Concat({B("BITMAP " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string((w + 7) / 8) + "," +
                     std::to_string(h) + "," + std::to_string(mode) + ","),
                   pattern::Mono(w, h, true)});
}

using FileCall = int (*)(int printer, const char *path);

// One call of an export that reads a bitmap file (tests/data/<file>, or a
// null name): what it sends, or its result when it sends nothing.  `head`,
// when given, is what the command must begin with.
struct FileCase {
    std::string what;
    const char *file;
    FileCall call;
    Bytes sent;
    int result = kSent;
    Bytes head = {};
};

// The four file exports, in the column order of fixtures::ImageRefusal.
struct FileExport {
    const char *name;
    FileCall call;
    int fixtures::ImageRefusal::*refusal;
};
inline const FileExport kFileExports[] = {
    {"uniPrintImg1d76", [](int p, const char *f) { return uniPrintImg1d76(p, f, 0); }, &fixtures::ImageRefusal::raster},
    {"uniPrintImg1b2a", [](int p, const char *f) { return uniPrintImg1b2a(p, f); }, &fixtures::ImageRefusal::band},
    {"uniDownLogo", [](int p, const char *f) { return uniDownLogo(p, f); }, &fixtures::ImageRefusal::logo},
    {"TSPL_DrawBitmapFromDisk", [](int p, const char *f) { return TSPL_DrawBitmapFromDisk(p, 0, 0, 0, f); },
     &fixtures::ImageRefusal::label},
};

// The 77 x 19 pattern in every format the library converts.
inline const char *const kPatternFiles[] = {
    "pat_1bit.bmp",          "pat_1bit_white_first.bmp",
    "pat_1bit_v4.bmp",       "pat_1bit_topdown.bmp",
    "pat_8gray.bmp",         "pat_8colour.bmp",
    "pat_8short.bmp",        "pat_8short_noclrused.bmp",
    "pat_8gray_v4.bmp",      "pat_16_555.bmp",
    "pat_16_565_fields.bmp", "pat_16_555_v5.bmp",
    "pat_16_565_v5.bmp",     "pat_24.bmp",
    "pat_24_v5.bmp",         "pat_24_topdown.bmp",
    "pat_24_offbits0.bmp",   "pat_32.bmp",
    "pat_32_v5fields.bmp",   "pat_32_101010.bmp",
    "pat_32_rgbx.bmp",
};

// Files that are composed and sent.
inline const std::vector<FileCase> &ImageFiles() {
    static const std::vector<FileCase> files = [] {
        const FileCall raster = [](int p, const char *f) { return uniPrintImg1d76(p, f, 0); };
        const FileCall band = [](int p, const char *f) { return uniPrintImg1b2a(p, f); };
        const FileCall logo = [](int p, const char *f) { return uniDownLogo(p, f); };
        std::vector<FileCase> v;
        // Every format through each export.
        for (const char *file : kPatternFiles) {
            const int w = 77, h = 19;
            v.push_back({std::string("raster ") + file, file, raster, Raster(w, h)});
            v.push_back({std::string("band ") + file, file, band, Band(w, h)});
            v.push_back({std::string("logo ") + file, file, logo, Logo(w, h)});
            v.push_back({std::string("label ") + file, file,
                         [](int p, const char *f) { return TSPL_DrawBitmapFromDisk(p, 12, 34, 1, f); },
                         Label(w, h, 12, 34, 1)});
        }
        // Raster sizes and headers; the same pictures as label bitmaps.
        const struct {
            const char *file;
            int w, h;
            Bytes head;
        } rasters[] = {
            {"pat_384x100.bmp", 384, 100, B({0x1D, 0x76, 0x30, 0x00, 0x30, 0x00, 0x64, 0x00})},
            {"pat_10x4.bmp", 10, 4, B({0x1D, 0x76, 0x30, 0x00, 0x02, 0x00, 0x04, 0x00})},
            {"pat_24x300.bmp", 24, 300, B({0x1D, 0x76, 0x30, 0x00, 0x03, 0x00, 0x2C, 0x01})},
            {"pat_1x3.bmp", 1, 3, B({0x1D, 0x76, 0x30, 0x00, 0x01, 0x00, 0x03, 0x00})},
            {"pat_33x5.bmp", 33, 5, B({0x1D, 0x76, 0x30, 0x00, 0x05, 0x00, 0x05, 0x00})},
            // 1-bit rows as long as the dot rows, turned in place in the command
            {"mono_95x7_white_first.bmp", 95, 7, B({0x1D, 0x76, 0x30, 0x00, 0x0C, 0x00, 0x07, 0x00})},
            {"mono_96x7_topdown.bmp", 96, 7, B({0x1D, 0x76, 0x30, 0x00, 0x0C, 0x00, 0x07, 0x00})},
            {"pat_2047x9.bmp", 2047, 9, B({0x1D, 0x76, 0x30, 0x00, 0x00, 0x01, 0x09, 0x00})},
        };
        for (const auto &r : rasters) {
            v.push_back({std::string("raster size ") + r.file, r.file, raster, Raster(r.w, r.h), kSent, r.head});
            v.push_back({std::string("label size ") + r.file, r.file,
                         [](int p, const char *f) { return TSPL_DrawBitmapFromDisk(p, 3, 4, 0, f); },
                         Label(r.w, r.h, 3, 4, 0)});
        }
        // Bit-image bands: 8 rows fill the bottom 8 dots of each column.
        v.push_back({"band 576x24", "pat_576x24.bmp", band, Band(576, 24), kSent, B({0x1B, 0x2A, 0x21, 0x40, 0x02})});
        v.push_back({"band 40x8", "pat_40x8.bmp", band, Band(40, 8)});
        v.push_back({"band 100x24", "pat_100x24_24.bmp", band, Band(100, 24)});
        // Logos: the right width % 8 columns and bottom height % 8 rows are not sent.
        const struct {
            const char *file;
            int w, h;
            Bytes head;
        } logos[] = {
            {"pat_64x32.bmp", 64, 32, B({0x1D, 0x2A, 0x08, 0x04})},
            {"pat_70x20.bmp", 70, 20, B({0x1D, 0x2A, 0x08, 0x02})},
            {"pat_16x7.bmp", 16, 7, B({0x1D, 0x2A, 0x02, 0x00})},
            {"pat_7x16.bmp", 7, 16, B({0x1D, 0x2A, 0x00, 0x02})},
            {"pat_2047x9.bmp", 2047, 9, B({0x1D, 0x2A, 0xFF, 0x01})},
        };
        for (const auto &l : logos)
            v.push_back({std::string("logo ") + l.file, l.file, logo, Logo(l.w, l.h), kSent, l.head});
        // 25 rows: too tall for a band (refused there), whole elsewhere.
        v.push_back({"raster 576x25", "pat_576x25.bmp", raster, Raster(576, 25)});
        v.push_back({"logo 576x25", "pat_576x25.bmp", logo, Logo(576, 25)});
        v.push_back({"label 576x25", "pat_576x25.bmp",
                     [](int p, const char *f) { return TSPL_DrawBitmapFromDisk(p, 0, 0, 0, f); },
                     Label(576, 25, 0, 0, 0)});
        // Label bitmaps: all white is every byte FF, the padding bits
        // included; no terminator.
        v.push_back({"label 9x2", "pat_9x2.bmp",
                     [](int p, const char *f) { return TSPL_DrawBitmapFromDisk(p, 10, 20, 0, f); },
                     Label(9, 2, 10, 20, 0)});
        v.push_back({"label all white", "white_9x2.bmp",
                     [](int p, const char *f) { return TSPL_DrawBitmapFromDisk(p, -5, 0, 2, f); },
                     Concat({B("BITMAP -5,0,2,2,2,"), Bytes(4, 0xFF)})});
        return v;
    }();
    return files;
}

// Files and names refused (or, bit count 0, taken with nothing to send):
// every file of fixtures::kImageRefusals through each export (those it
// sends are in ImageFiles), and a null name.  Tests of the file come before the handle is looked at.
inline const std::vector<FileCase> &ImageRefusals() {
    static const std::vector<FileCase> refusals = [] {
        std::vector<FileCase> v;
        for (const FileExport &e : kFileExports) {
            for (const fixtures::ImageRefusal &r : fixtures::kImageRefusals) {
                const int result = r.*e.refusal;
                if (result == kSent) continue;
                v.push_back({std::string(e.name) + " " + r.file, r.file, e.call, {}, result});
            }
            v.push_back({std::string(e.name) + " null name", nullptr, e.call, {}, VELMORA_ERR_ARGUMENT});
        }
        return v;
    }();
    return refusals;
}

inline constexpr unsigned char kStream8x1[] = {0x00, 0xFF, 0x00, 0xFF, 0x80, 0x7F, 0x00, 0x00};
inline constexpr unsigned char kStream3x2[] = {0, 0, 0, 0x55, 0xFF, 0xFF, 0xFF, 0x00};
inline constexpr unsigned char kStream10x1[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
inline constexpr unsigned char kStreamBlank[4] = {};

// The image commands without a file: pixels held by the caller (8-bit
// levels, rows of (width + 3) / 4 * 4 bytes, bottom row first) and the
// print of the stored logo.
inline const std::vector<Command> &ImageCommands() {
    constexpr int kBad = VELMORA_ERR_ARGUMENT, kMemory = VELMORA_ERR_NO_MEMORY;
    static const std::vector<Command> commands = {
        {"stream 8x1", [](int h) { return uniPrintImgStream(h, 8, 1, kStream8x1); },
         B({0x1D, 0x76, 0x30, 0x00, 0x01, 0x00, 0x01, 0x00, 0xA7})},
        {"stream 3x2", [](int h) { return uniPrintImgStream(h, 3, 2, kStream3x2); },
         B({0x1D, 0x76, 0x30, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0xE0})},
        {"stream 10x1", [](int h) { return uniPrintImgStream(h, 10, 1, kStream10x1); },
         B({0x1D, 0x76, 0x30, 0x00, 0x02, 0x00, 0x01, 0x00, 0xFF, 0xC0})},
        {"stream 4x0", [](int h) { return uniPrintImgStream(h, 4, 0, kStreamBlank); },
         B({0x1D, 0x76, 0x30, 0x00, 0x01, 0x00, 0x00, 0x00})},
        {"stream 1x1 black", [](int h) { return uniPrintImgStream(h, 1, 1, kStreamBlank); },
         B({0x1D, 0x76, 0x30, 0x00, 0x01, 0x00, 0x01, 0x00, 0x80})},
        {"stream null pixels", [](int h) { return uniPrintImgStream(h, 8, 1, nullptr); }, {}, kBad},
        {"stream width 0", [](int h) { return uniPrintImgStream(h, 0, 1, kStreamBlank); }, {}, kBad},
        {"stream width -3", [](int h) { return uniPrintImgStream(h, -3, 1, kStreamBlank); }, {}, kBad},
        {"stream height -1", [](int h) { return uniPrintImgStream(h, 4, -1, kStreamBlank); }, {}, kBad},
        {"stream too wide", [](int h) { return uniPrintImgStream(h, 524281, 1, kStreamBlank); }, {}, kBad},
        {"stream too tall", [](int h) { return uniPrintImgStream(h, 8, 65536, kStreamBlank); }, {}, kBad},
        {"stream beyond the largest command",
         [](int h) { return uniPrintImgStream(h, 524280, 65535, kStreamBlank); },
         {},
         kMemory},
        {"print stored logo", [](int h) { return uniprintBmpInFlash(h, 0, 99); }, B({0x1D, 0x2F, 0x00})},
        {"print stored logo 7", [](int h) { return uniprintBmpInFlash(h, 7, 99); }, B({0x1D, 0x2F, 0x00})},
        {"print stored logo -1", [](int h) { return uniprintBmpInFlash(h, -1, 99); }, B({0x1D, 0x2F, 0x00})},
    };
    return commands;
}

}  // namespace cases

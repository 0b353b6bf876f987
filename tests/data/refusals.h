// Bitmap files and what each image command gives for them: the refusal
// codes in their order of precedence, 0 for bit count 0, 1 for a file that
// is composed and sent.  Shared by the native and the Windows tests.
#pragma once

namespace fixtures {

struct ImageRefusal {
    const char *file;
    int raster, band, logo, label;
};

inline constexpr ImageRefusal kImageRefusals[] = {
    {"missing.bmp", -3, -3, -3, -3},
    {"empty.bmp", -5, -5, -5, -5},
    {"not_bmp.bmp", -5, -5, -5, -5},
    {"not_bmp_height30.bmp", -5, -4, -5, -5},  // the band's height test comes first
    {"bits0.bmp", 0, 0, 0, 0},
    {"bits4.bmp", -6, -6, -6, -6},
    {"bits2.bmp", -5, -5, -5, -5},
    {"jpeg.bmp", -5, -5, -5, -5},
    {"png.bmp", -5, -5, -5, -5},
    {"rle8.bmp", -5, -5, -5, -5},
    {"core_header.bmp", -5, -5, -5, -5},
    {"width0.bmp", -5, -5, -5, -5},
    {"height0.bmp", -5, -5, -5, -5},
    {"negative_width.bmp", -5, -5, -5, -5},
    {"short_24.bmp", -5, -5, -5, -5},
    {"short_8.bmp", -5, -5, -5, -5},
    {"pat_576x25.bmp", 1, -4, 1, 1},
    {"huge_1x1g.bmp", -4, -4, -4, -7},
    {"wide_524280x65535.bmp", -7, -4, -4, -7},
    {"tall_8x70000.bmp", -4, -4, -4, -5},
    {"wide_65536x8.bmp", -5, -4, -4, -5},
    {"label_524288x8192.bmp", -4, -4, -4, -7},
    {"logo_2048x8.bmp", -5, -5, -4, -5},
};

}  // namespace fixtures

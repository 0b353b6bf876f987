// The black-and-white picture drawn into the pattern fixtures by
// make_images.py (pat_*.bmp), and the layouts it must come out in, built
// dot by dot as the command formats describe them.
#pragma once
#include <cstdint>
#include <vector>

namespace pattern {

// Dot (x, y), y = 0 the top row: black or white.
inline bool Black(int x, int y) { return (x / 4 + y / 3) % 3 == 0 || x == 2 * y + 1 || (x * 5 + y * 3) % 11 == 0; }

// Rows of dots, top first, (w + 7) / 8 bytes each, leftmost dot in the top
// bit, a set bit black; with `invert` every byte complemented.
inline std::vector<std::uint8_t> Mono(int w, int h, bool invert = false) {
    const int rowBytes = (w + 7) / 8;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(rowBytes) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (Black(x, y))
                out[static_cast<std::size_t>(y) * rowBytes + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    if (invert)
        for (auto &b : out) b = static_cast<std::uint8_t>(~b);
    return out;
}

// One band of 24-dot columns, 3 bytes per column, top byte first; the
// picture (at most 24 rows) on the bottom edge of the band.
inline std::vector<std::uint8_t> Band(int w, int h) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(3) * w, 0);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            int dot = 24 - h + y;
            if (Black(x, y)) out[3 * x + dot / 8] |= static_cast<std::uint8_t>(0x80 >> (dot % 8));
        }
    return out;
}

// Columns of h / 8 bytes, top byte first, for the first w / 8 * 8 columns;
// the bottom h % 8 rows dropped.
inline std::vector<std::uint8_t> Logo(int w, int h) {
    const int cols = w / 8 * 8, colBytes = h / 8;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(cols) * colBytes, 0);
    for (int x = 0; x < cols; ++x)
        for (int y = 0; y < colBytes * 8; ++y)
            if (Black(x, y))
                out[static_cast<std::size_t>(x) * colBytes + y / 8] |= static_cast<std::uint8_t>(0x80 >> (y % 8));
    return out;
}

}  // namespace pattern

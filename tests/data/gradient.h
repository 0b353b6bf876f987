// A tiny gradient and the dots each tone method gives it, worked out from
// the methods' definitions (exact fractions, row by row).  Shared by the
// core's tone tests and the export cases.
#pragma once
#include <cstdint>
#include <vector>

namespace gradient {

constexpr int kWidth = 16, kHeight = 4;

// 16 x 4, level 16 x + 4 y, rows `w` apart.
inline std::vector<std::uint8_t> Levels(int w = kWidth, int h = kHeight) {
    std::vector<std::uint8_t> g(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) g[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(x * 16 + y * 4);
    return g;
}

// Rows of dots (# black), by tone method (threshold, Floyd-Steinberg,
// Atkinson, ordered):
//   threshold          Floyd-Steinberg     Atkinson            ordered
//   ########........   ######.#.#......    #######..#......    ####.#.#........
//   ########........   ####.##.#.#.#...    #####.##..#.....    #####.#.#.#.#.#.
//   ########........   ###.#.#.#.......    #####..##...#...    ##.#.#.#.#......
//   ########........   ######.#.#.#....    ####.##..#......    #######.#.#.#...
inline const std::vector<std::uint8_t> kDots[4] = {
    {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00},
    {0xFD, 0x40, 0xF6, 0xA8, 0xEA, 0x80, 0xFD, 0x50},
    {0xFE, 0x40, 0xFB, 0x20, 0xF9, 0x88, 0xF6, 0x40},
    {0xF5, 0x00, 0xFA, 0xAA, 0xD5, 0x40, 0xFE, 0xA8},
};

}  // namespace gradient

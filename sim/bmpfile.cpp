/*
 * Turns the bytes of a BMP file into a one-bit picture by thresholding each pixel's luminance.
 * DecodeBmp checks the header, dimensions, pixel data and palette first, because the pixel loop
 * then indexes the string without checks. The output is replaced after the last of these checks,
 * so a failed call leaves it as it was.
 */
#include "bmpfile.h"

#include <cstdint>
#include <cstdlib>

namespace velmora::sim {

namespace {
// Reads low byte first. The casts keep bytes above 0x7F from being sign-extended, and the caller
// must make sure both bytes exist.
std::uint32_t U16(const std::string &f, size_t at) {
    return static_cast<unsigned char>(f[at]) | static_cast<unsigned char>(f[at + 1]) << 8;
}
std::uint32_t U32(const std::string &f, size_t at) { return U16(f, at) | U16(f, at + 2) << 16; }
// Returns false so that a check can report and leave in one statement; the error pointer may be
// null.
bool Fail(std::string *error, const char *text) {
    if (error) *error = text;
    return false;
}
// The weights add up to 1000, so a gray keeps its value: 127 is dark, 128 is not.
bool Dark(int r, int g, int b) { return (299 * r + 587 * g + 114 * b) / 1000 < 128; }
}  // namespace

bool DecodeBmp(const std::string &f, Bitmap &out, std::string *error) {
    // 54 bytes are the file header of 14 and an info header of 40, which covers every fixed field
    // read below.
    if (f.size() < 54 || f[0] != 'B' || f[1] != 'M') return Fail(error, "not a BMP file");
    const std::uint32_t off = U32(f, 10), info = U32(f, 14);
    const std::int32_t width = static_cast<std::int32_t>(U32(f, 18));
    const std::int32_t height_raw = static_cast<std::int32_t>(U32(f, 22));
    const std::uint32_t bits = U16(f, 28), compression = U32(f, 30);
    if (info < 40 || compression != 0) return Fail(error, "compressed or unknown BMP header");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return Fail(error, "unsupported bit count");
    const bool top_down = height_raw < 0;
    // Widened before the sign changes, since the lowest 32-bit value has no positive counterpart.
    const long long height = top_down ? -static_cast<long long>(height_raw) : height_raw;
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return Fail(error, "bad picture size");
    // Rows are padded to four bytes: 3 pixels at 24 bits are 72 bits, stored in 12 bytes.
    const size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    // Testing off first keeps the subtraction from wrapping, and dividing avoids a product that
    // could overflow.
    if (off > f.size() || (f.size() - off) / stride < static_cast<size_t>(height)) return Fail(error, "truncated BMP");

    // Palette of 2^bits entries (or biClrUsed) in B, G, R, 0 order.
    size_t colours = 0;
    const size_t palette_at = 14 + static_cast<size_t>(info);
    if (bits <= 8) {
        colours = U32(f, 46) ? U32(f, 46) : (1u << bits);
        if (colours > 256) colours = 256;
        if (palette_at > f.size() || (f.size() - palette_at) / 4 < colours) return Fail(error, "truncated palette");
    }
    out = Bitmap(width, static_cast<int>(height));
    for (long long row = 0; row < height; ++row) {
        const size_t base = off + static_cast<size_t>(row) * stride;
        // In a bottom-up file, row 0 is the lowest line of the picture.
        const int y = static_cast<int>(top_down ? row : height - 1 - row);
        for (int x = 0; x < width; ++x) {
            int r, g, b;
            if (bits <= 8) {
                const size_t bit = static_cast<size_t>(x) * bits;
                const unsigned byte = static_cast<unsigned char>(f[base + bit / 8]);
                // The leftmost pixel sits in the high bits. At 4 bits, x = 3 starts at bit 12:
                // byte 1, shift 0, the low half.
                const unsigned index = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // An index past a short palette leaves its dot white.
                if (index >= colours) continue;
                const size_t p = palette_at + 4 * index;
                b = static_cast<unsigned char>(f[p]);
                g = static_cast<unsigned char>(f[p + 1]);
                r = static_cast<unsigned char>(f[p + 2]);
            } else {
                // At 32 bits the fourth byte of each pixel is skipped.
                const size_t p = base + static_cast<size_t>(x) * (bits / 8);
                b = static_cast<unsigned char>(f[p]);
                g = static_cast<unsigned char>(f[p + 1]);
                r = static_cast<unsigned char>(f[p + 2]);
            }
            if (Dark(r, g, b)) out.Set(x, y, true);
        }
    }
    return true;
}

}  // namespace velmora::sim

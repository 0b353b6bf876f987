// libFuzzer target: the input is a bitmap file.  Each layout is composed
// with the best kernels and read in one chunk, and again with the scalar
// kernels and small chunks; both must give the same result and bytes, and a
// finished command must have the shape its header announces.  The input's
// bytes also feed the image stream, checked dot by dot.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bmp.h"
#include "images.h"

namespace {

using velmora::images::Command;
using velmora::images::Options;
using velmora::mono::Isa;

// A trap stops the process even in builds where assert is compiled out, and libFuzzer records it
// as a crash.
void Check(bool ok) {
    if (!ok) __builtin_trap();
}

enum Layout { kRaster, kBand, kLogo, kLabel };

// Builds a new source on each call, so nothing one composition does to its source can reach the
// next one over the same input.
Command Compose(Layout layout, const std::uint8_t *data, std::size_t size, const Options &opt) {
    velmora::bmp::MemorySource src(data, size);
    switch (layout) {
    case kRaster: return velmora::images::Raster(src, opt);
    case kBand: return velmora::images::BitImage(src, opt);
    case kLogo: return velmora::images::Logo(src, opt);
    // CheckShape looks for this same position, -3 and 7, in the label's text head, so the two must
    // change together.
    default: return velmora::images::LabelBitmap(src, -3, 7, 1, opt);
    }
}

// Rows of dots: the bits past the width clear (raster) or set (label).
void CheckRows(const std::uint8_t *rows, std::size_t rowBytes, std::size_t count, std::size_t width, bool set) {
    // A width that fills its last byte has no spare bits. This also returns for width 0, where
    // rowBytes - 1 would index before the row.
    if (width % 8 == 0) return;
    // Width 10 uses two bits of its second byte, so the mask is 0xFF >> 2 = 0x3F, the six bits
    // left over.
    const std::uint8_t pad = static_cast<std::uint8_t>(0xFF >> (width % 8));
    for (std::size_t y = 0; y < count; ++y) {
        std::uint8_t last = rows[y * rowBytes + rowBytes - 1] & pad;
        Check(set ? last == pad : last == 0);
    }
}

// Reads the header again from the input and derives the expected sizes from it. Call it after a
// result of 1, since it reads through the command's bytes.
void CheckShape(Layout layout, const Command &c, const std::uint8_t *data, std::size_t size) {
    velmora::bmp::MemorySource src(data, size);
    const velmora::bmp::Header h = velmora::bmp::ReadHeader(src);
    const std::size_t width = static_cast<std::size_t>(h.width), rows = static_cast<std::size_t>(h.Rows());
    const std::size_t rowBytes = (width + 7) / 8;
    const std::uint8_t *b = c.bytes.get();
    switch (layout) {
    case kRaster:
        Check(c.size == 8 + rowBytes * rows);
        Check(b[0] == 0x1D && b[1] == 0x76 && b[2] == 0x30 && b[3] == 0);
        // Both counts are stored low byte first: bytes per row, then rows.
        Check(static_cast<std::size_t>(b[4] | (b[5] << 8)) == rowBytes &&
              static_cast<std::size_t>(b[6] | (b[7] << 8)) == rows);
        CheckRows(b + 8, rowBytes, rows, width, false);
        break;
    case kBand:
        // Five head bytes, three bytes for each column and a closing 0x0D make 6 + 3 * width;
        // column x therefore starts at 5 + 3 * x.
        Check(rows <= 24 && c.size == 6 + 3 * width && b[c.size - 1] == 0x0D);
        Check(static_cast<std::size_t>(b[3] | (b[4] << 8)) == width);
        for (std::size_t x = 0; x < width; ++x) {  // dots above the picture stay white
            // The first byte of a column holds its top dots, so the picture sits in the low bits.
            // With 10 rows it uses bits 9 to 0, and col >> 10 must be zero.
            std::uint32_t col = (b[5 + 3 * x] << 16) | (b[6 + 3 * x] << 8) | b[7 + 3 * x];
            Check((col >> rows) == 0 || rows == 24);
        }
        break;
    // A picture of 16 x 24 dots gives 2 and 3 in the head and 4 + 2 * 3 * 8 = 52 bytes.
    case kLogo: Check(c.size == 4 + (width / 8) * (rows / 8) * 8 && b[2] == width / 8 && b[3] == rows / 8); break;
    case kLabel: {
        const char *head = reinterpret_cast<const char *>(b);
        Check(c.size > rowBytes * rows && std::memcmp(head, "BITMAP -3,7,", 12) == 0);
        // The head is decimal text of varying length, so its end is found by taking the dots off
        // the total. The size test above keeps this unsigned subtraction from wrapping.
        const std::size_t headLen = c.size - rowBytes * rows;
        Check(head[headLen - 1] == ',');
        CheckRows(b + headLen, rowBytes, rows, width, true);
        break;
    }
    }
}

void FuzzFile(const std::uint8_t *data, std::size_t size) {
    Options best, scalar;
    scalar.isa = Isa::kScalar;
    // Gives chunks of 1 to 61 bytes that vary with the input's size, so chunk borders fall in
    // different places of the header, palette and rows.
    scalar.chunkBytes = 1 + size % 61;
    Options sse2, ssse3;
    sse2.isa = Isa::kSse2;
    sse2.chunkBytes = 64 + size % 500;
    ssse3.isa = Isa::kSsse3;
    ssse3.chunkBytes = 200 + size % 1000;
    for (Layout layout : {kRaster, kBand, kLogo, kLabel}) {
        Command a = Compose(layout, data, size, best);
        Check(a.result == 1 || a.result == 0 || a.result == -4 || a.result == -5 || a.result == -6 || a.result == -7);
        // Bytes must be present exactly when the result is 1; the comparison and CheckShape below
        // read through the pointer on that basis.
        Check((a.result == 1) == (a.bytes != nullptr));
        for (const Options *o : {&scalar, &sse2, &ssse3}) {
            Command b = Compose(layout, data, size, *o);
            // Sizes are compared first, so the memcmp below stays inside both buffers.
            Check(b.result == a.result && b.size == a.size);
            if (a.result == 1) Check(std::memcmp(a.bytes.get(), b.bytes.get(), a.size) == 0);
        }
        if (a.result == 1) CheckShape(layout, a, data, size);
    }
}

// The stream: width and height from the first two bytes, levels after them.
void FuzzStream(const std::uint8_t *data, std::size_t size) {
    // Two bytes give the dimensions, and at least one must remain as a level.
    if (size < 3) return;
    const int width = 1 + data[0] % 97;
    // Rows of levels are padded to a multiple of four bytes: width 5 has stride 8, width 97 has
    // stride 100.
    const std::size_t stride = (static_cast<std::size_t>(width) + 3) / 4 * 4;
    int height = data[1] % 23;
    const std::uint8_t *levels = data + 2;
    const std::size_t avail = size - 2;
    // Lowers the height until the levels fit. The last row needs its width, not a full stride: at
    // width 5 with 20 bytes, three rows need 2 * 8 + 5 = 21, so two remain. Height can reach 0,
    // and composing must still return 1.
    while (height > 0 && (static_cast<std::size_t>(height) - 1) * stride + static_cast<std::size_t>(width) > avail)
        --height;
    for (Isa isa : {Isa::kScalar, Isa::kSse2, Isa::kSsse3, Isa::kAvx2}) {
        Options o;
        o.isa = isa;
        Command c = velmora::images::RasterFromLevels(width, height, levels, o);
        Check(c.result == 1);
        const std::size_t rowBytes = (static_cast<std::size_t>(width) + 7) / 8;
        Check(c.size == 8 + rowBytes * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y)
            for (std::size_t x = 0; x < rowBytes * 8; ++x) {
                // Bit 7 is the leftmost dot, so x = 10 is byte 1 shifted right by 5. The loop runs
                // to rowBytes * 8 to cover the padding bits too.
                bool dot = (c.bytes[8 + static_cast<std::size_t>(y) * rowBytes + x / 8] >> (7 - x % 8)) & 1;
                // Levels are stored bottom row first: at height 3, output row 0 comes from row 2.
                // The width test comes first, so padding columns count as white and no level is
                // read for them.
                bool black = x < static_cast<std::size_t>(width) &&
                             levels[static_cast<std::size_t>(height - 1 - y) * stride + x] < 128;
                Check(dot == black);
            }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzFile(data, size);
    FuzzStream(data, size);
    return 0;
}

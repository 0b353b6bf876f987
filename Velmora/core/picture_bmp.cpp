/*
 * Turns a BMP into picture rows for a sink, top row first. DecodeBmp reads the header, settles the
 * pixel layout, masks and palette, then takes one of two paths. RLE data is expanded whole into
 * palette indices by ExpandRle, which pulls bytes through Reader, and only then sent on as levels.
 * Other pixels are read in chunks of whole rows and passed on as stored or converted row by row,
 * IndexRow serving the palette depths. On both paths the sink's Begin comes after the header
 * checks and buffer allocations, and any result other than 1 from the sink ends the decoding with
 * that code.
 */
#include "picture_bmp.h"

#include <cstring>
#include <new>

#include "mono.h"

namespace velmora::picture {

namespace {

// kTooLarge is returned both for a picture beyond the limits and for a failed allocation, so
// callers cannot tell the two apart.
constexpr int kNotPicture = Error::kNotBitmap, kTooLarge = Error::kNoMemory;

std::uint16_t U16(const std::uint8_t *p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
// Assembled byte by byte, so neither alignment nor the machine's byte order matters. The casts
// come before the shifts because a byte promoted to int could be shifted into the sign bit.
std::uint32_t U32(const std::uint8_t *p) {
    return p[0] | (static_cast<std::uint32_t>(p[1]) << 8) | (static_cast<std::uint32_t>(p[2]) << 16) |
           (static_cast<std::uint32_t>(p[3]) << 24);
}

// A bit field: absent (0) or one run of consecutive bits inside the pixel.
bool ValidMask(std::uint32_t mask, int bits) {
    // This return also protects the loop below, which would never end on a zero mask.
    if (mask == 0) return true;
    if (bits == 16 && mask > 0xFFFFu) return false;
    while ((mask & 1u) == 0) mask >>= 1;
    // After the shift a single run has the form 2^k - 1, which shares no bit with its successor:
    // 0x7C00 becomes 0x1F, and 0x1F & 0x20 is 0. A mask with a gap such as 5 fails, since 5 & 6 is
    // 4. A full 32-bit mask wraps to 0 and passes.
    return (mask & (mask + 1)) == 0;
}

// The bytes of the file one after another, a block at a time.
class Reader {
public:
    Reader(bmp::Source &src, std::uint64_t start) : src_(src), pos_(start) {}
    bool Byte(std::uint8_t &b) {
        if (at_ == have_) {
            // A short block is not taken as the end; only a read of 0 bytes is. pos_ runs ahead of
            // the bytes handed out by what is still in the buffer.
            have_ = src_.ReadAt(pos_, buf_, sizeof buf_);
            pos_ += have_;
            at_ = 0;
            if (have_ == 0) return false;
        }
        b = buf_[at_++];
        return true;
    }

private:
    bmp::Source &src_;
    std::uint64_t pos_;
    std::uint8_t buf_[4096];
    std::size_t have_ = 0, at_ = 0;
};

// Expands RLE8 (bits 8) or RLE4 (bits 4) data into one index per pixel,
// stored row 0 (the bottom one) first.  Pixels the data skips keep index 0;
// runs past the end of a row are cut there.
int ExpandRle(bmp::Source &src, std::uint64_t start, int bits, std::size_t width, std::size_t rows,
              std::uint8_t *index) {
    Reader in(src, start);
    std::size_t x = 0, y = 0;
    // x keeps counting past the row's end while nothing is stored, so excess pixels never spill
    // into the next row. The row y is not checked here: callers must make sure y < rows first.
    auto put = [&](std::uint8_t v) {
        if (x < width) index[y * width + x] = v;
        ++x;
    };
    for (;;) {
        std::uint8_t n, c;
        if (!in.Byte(n) || !in.Byte(c)) return kNotPicture;  // no end marker
        if (n > 0) {
            if (y >= rows) return kNotPicture;
            // RLE4 runs alternate the two halves of c, high half first: the bytes 05 3A give 3, A,
            // 3, A, 3.
            for (int i = 0; i < n && x < width; ++i)
                put(bits == 8 ? c : static_cast<std::uint8_t>(i % 2 == 0 ? c >> 4 : c & 15));
            continue;
        }
        switch (c) {
        case 0:  // end of the row
            x = 0;
            ++y;
            break;
        case 1: return 1;  // end of the picture
        case 2: {          // move right and up
            std::uint8_t dx, dy;
            if (!in.Byte(dx) || !in.Byte(dy)) return kNotPicture;
            // Only the row is bounded here. Landing exactly on y == rows is accepted, because an
            // end marker may follow; pixels at that position are refused by the checks before each
            // run.
            x += dx;
            y += dy;
            if (y > rows) return kNotPicture;
            break;
        }
        default: {  // c pixels stored as they are, padded to a 16-bit boundary
            if (y >= rows) return kNotPicture;
            const std::size_t bytes = bits == 8 ? c : (static_cast<std::size_t>(c) + 1) / 2;
            std::uint8_t b = 0;
            // Goes through all c pixels even when the row is already full, since their bytes must
            // be consumed for the next code to be read at the right place.
            for (std::size_t i = 0; i < c; ++i) {
                if (bits == 8 || i % 2 == 0)
                    if (!in.Byte(b)) return kNotPicture;
                put(bits == 8 ? b : static_cast<std::uint8_t>(i % 2 == 0 ? b >> 4 : b & 15));
            }
            // Five RLE4 pixels take 3 bytes, so one fill byte follows; seven take 4 and need none.
            if (bytes % 2 && !in.Byte(b)) return kNotPicture;
            break;
        }
        }
    }
}

// One stored row of palette indices (1, 2, 4 or 8 bits) into levels.
void IndexRow(const std::uint8_t *row, std::size_t width, int bits, const std::uint8_t *levelOf, std::uint8_t *out) {
    if (bits == 8) {
        for (std::size_t x = 0; x < width; ++x) out[x] = levelOf[row[x]];
        return;
    }
    const unsigned mask = (1u << bits) - 1, perByte = 8 / static_cast<unsigned>(bits);
    for (std::size_t x = 0; x < width; ++x) {
        // The leftmost pixel sits in the top bits. With 2 bits and x = 5 the pixel is in byte 1 at
        // shift 8 - 2 * 2 = 4.
        const unsigned shift = 8 - static_cast<unsigned>(bits) * (1 + static_cast<unsigned>(x % perByte));
        out[x] = levelOf[(row[x / perByte] >> shift) & mask];
    }
}

}  // namespace

int DecodeBmp(bmp::Source &src, const DecodeOptions &options, RowSink &sink) {
    std::uint8_t h[14 + 124] = {};
    const std::size_t got = src.ReadAt(0, h, sizeof h);
    // 26 bytes are the 14-byte file header plus the 12-byte core header, the shortest form
    // accepted.
    if (got < 26 || h[0] != 'B' || h[1] != 'M') return kNotPicture;
    const std::uint32_t offBits = U32(h + 10), infoSize = U32(h + 14);

    // The header: the OS/2 core form or one of the info forms.
    std::int64_t width, height;
    int bits;
    std::uint32_t compression = 0, clrUsed = 0;
    const bool core = infoSize == 12;
    if (core) {
        width = U16(h + 18);
        height = U16(h + 20);
        bits = U16(h + 24);
    } else if (infoSize == 40 || infoSize == 52 || infoSize == 56 || infoSize == 64 || infoSize == 108 ||
               infoSize == 124) {
        if (got < 14 + 40) return kNotPicture;
        width = static_cast<std::int32_t>(U32(h + 18));
        height = static_cast<std::int32_t>(U32(h + 22));
        bits = U16(h + 28);
        compression = U32(h + 30);
        clrUsed = U32(h + 46);
        if (infoSize == 64 && compression > 2) return kNotPicture;  // OS/2 Huffman and RLE24
    } else {
        return kNotPicture;
    }
    const bool topDown = height < 0;
    // Held in 64 bits, so that negating the most negative 32-bit height does not overflow.
    const std::int64_t rows = topDown ? -height : height;
    if (width <= 0 || rows == 0) return kNotPicture;
    // Both sides are tested before the product is formed, so the multiplication works on bounded
    // numbers.
    if (width > options.limits.maxSide || rows > options.limits.maxSide || width * rows > options.limits.maxPixels)
        return kTooLarge;

    // The pixel format.
    std::uint64_t headersEnd = 14 + static_cast<std::uint64_t>(infoSize);
    std::uint32_t masks[4] = {};  // red, green, blue, alpha
    const bool rle = compression == bmp::kRle8 || compression == bmp::kRle4;
    if (rle) {
        if (bits != (compression == bmp::kRle8 ? 8 : 4) || topDown) return kNotPicture;
    } else if (compression == bmp::kBitFields || compression == bmp::kAlphaBitFields) {
        if (bits != 16 && bits != 32) return kNotPicture;
        const int count = compression == bmp::kAlphaBitFields || infoSize >= 56 ? 4 : 3;
        std::uint8_t m[16] = {};
        // After a 40-byte header the masks are extra data that push back whatever follows: three
        // masks give 14 + 40 + 12 = 66. Longer headers hold them at the same offset 54 but already
        // count them in infoSize.
        if (infoSize == 40) headersEnd += 4 * count;
        if (src.ReadAt(54, m, 4 * count) != 4 * static_cast<std::size_t>(count)) return kNotPicture;
        for (int i = 0; i < count; ++i) {
            masks[i] = U32(m + 4 * i);
            if (!ValidMask(masks[i], bits)) return kNotPicture;
        }
        if ((masks[0] | masks[1] | masks[2]) == 0) return kNotPicture;
    } else if (compression == bmp::kRgb) {
        if (bits == 16) {
            masks[0] = 0x7C00u, masks[1] = 0x03E0u, masks[2] = 0x001Fu;
        } else if (bits == 32) {
            masks[0] = 0xFF0000u, masks[1] = 0xFF00u, masks[2] = 0xFFu;
        }
    } else {
        return kNotPicture;  // embedded JPEG or PNG, OS/2 forms
    }
    // Must precede the palette code, which shifts by bits, and IndexRow, which divides by it.
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return kNotPicture;

    // The palette's levels; entries the file does not hold are black.
    const std::uint64_t size = src.Size();
    std::uint8_t levelOf[256] = {};
    std::uint64_t dataStart = headersEnd;
    if (bits <= 8) {
        const std::uint32_t full = 1u << bits;
        std::uint32_t count = clrUsed == 0 || clrUsed > full ? full : clrUsed;
        const std::size_t entry = core ? 3 : 4;
        // A palette cannot reach into the pixel data. With 8 bits, clrUsed 0 and offBits 118, only
        // (118 - 54) / 4 = 16 entries are read instead of 256.
        if (offBits > headersEnd && offBits < size && (offBits - headersEnd) / entry < count)
            count = static_cast<std::uint32_t>((offBits - headersEnd) / entry);
        std::uint8_t pal[256 * 4] = {};
        // The division drops a partly read last entry. Entries are stored blue, green, red, hence
        // the reversed offsets below.
        const std::size_t have = src.ReadAt(headersEnd, pal, count * entry) / entry;
        for (std::size_t i = 0; i < have; ++i)
            levelOf[i] = Level(pal[i * entry + 2], pal[i * entry + 1], pal[i * entry]);
        dataStart = headersEnd + static_cast<std::uint64_t>(count) * entry;
    }
    // The header's offset wins when it lies past the headers and inside the file; otherwise the
    // pixels are taken to follow the palette directly.
    if (offBits >= headersEnd && offBits < size) dataStart = offBits;

    const std::size_t w = static_cast<std::size_t>(width), n = static_cast<std::size_t>(rows);
    SourceInfo info;
    info.width = info.fullWidth = static_cast<int>(width);
    info.height = info.fullHeight = static_cast<int>(rows);

    if (rle) {
        const std::uint64_t held = static_cast<std::uint64_t>(w) * n;
        if (held > options.limits.maxHeldBytes) return kTooLarge;
        std::unique_ptr<std::uint8_t[]> index(new (std::nothrow) std::uint8_t[held]);
        std::unique_ptr<std::uint8_t[]> line(new (std::nothrow) std::uint8_t[w]);
        if (!index || !line) return kTooLarge;
        // Needed because RLE data may skip pixels, and those must read as index 0.
        std::memset(index.get(), 0, held);
        // Expansion finishes before Begin, so damaged RLE data is refused without the sink having
        // seen a row.
        if (int r = ExpandRle(src, dataStart, bits, w, n, index.get()); r != 1) return r;
        info.format = PixelFormat::kGrey8;
        if (int r = sink.Begin(info); r != 1) return r;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t *row = index.get() + (n - 1 - i) * w;
            for (std::size_t x = 0; x < w; ++x) line[x] = levelOf[row[x]];
            if (int r = sink.Rows(line.get(), 0, 1); r != 1) return r;
        }
        return 1;
    }

    // Uncompressed: the rows must all lie within the file (the last one
    // needs only its pixels, not its fill).
    const std::uint64_t stride = (static_cast<std::uint64_t>(w) * bits + 31) / 32 * 4;
    // A row of 3 pixels at 24 bits uses 9 bytes but has a stride of 12, being filled to a multiple
    // of 4.
    const std::uint64_t rowUsed = (static_cast<std::uint64_t>(w) * bits + 7) / 8;
    // A source of unknown size is refused, as the end of the rows could not be checked in advance.
    if (size == bmp::kUnknownSize || dataStart + (n - 1) * stride + rowUsed > size) return kNotPicture;

    // How the stored rows reach the sink: as they are, or converted a row
    // at a time into `line`.
    enum class Way { kDirect, kIndex, kTable16, kMasked32 } way;
    // Plain 32-bit pixels have no alpha mask, so they go out as kBgrx32 and their fourth byte is
    // ignored.
    const bool alpha = masks[3] != 0;
    if (bits <= 8) {
        way = Way::kIndex;
        info.format = PixelFormat::kGrey8;
    } else if (bits == 24) {
        way = Way::kDirect;
        info.format = PixelFormat::kBgr24;
    } else if (bits == 16) {
        way = Way::kTable16;
        info.format = PixelFormat::kGrey8;
    } else if (masks[0] == 0xFF0000u && masks[1] == 0xFF00u && masks[2] == 0xFFu &&
               (masks[3] == 0 || masks[3] == 0xFF000000u)) {
        way = Way::kDirect;
        info.format = alpha ? PixelFormat::kBgra32 : PixelFormat::kBgrx32;
    } else {
        way = Way::kMasked32;
        info.format = alpha ? PixelFormat::kRgba32 : PixelFormat::kRgbx32;
    }

    std::unique_ptr<std::uint8_t[]> table, line;
    mono::Channel ch[4];
    for (int i = 0; i < 4; ++i) ch[i] = mono::Channel::FromMask(masks[i]);
    if (way == Way::kTable16) {
        // Every 16-bit pixel value's level, alpha composited.
        table.reset(new (std::nothrow) std::uint8_t[65536]);
        if (!table) return kTooLarge;
        for (std::uint32_t v = 0; v < 65536; ++v) {
            int r = ch[0].Value8(v), g = ch[1].Value8(v), b = ch[2].Value8(v);
            // Compositing happens per channel before Level, and the sink then receives plain grey.
            // Black with alpha 128 becomes 127 in each channel.
            if (alpha) {
                const int a = ch[3].Value8(v);
                r = OnWhite(r, a), g = OnWhite(g, a), b = OnWhite(b, a);
            }
            table[v] = Level(r, g, b);
        }
    }
    if (way != Way::kDirect) {
        // Sized for the widest output, 4 bytes per pixel; the palette and 16-bit ways fill only
        // the first w bytes.
        line.reset(new (std::nothrow) std::uint8_t[4 * w]);
        if (!line) return kTooLarge;
    }

    // Chunks of whole rows of about 256 KiB.
    std::uint64_t perChunk = (std::uint64_t{1} << 18) / stride;
    // A stride above 256 KiB would give no rows at all, and the loop below would never advance. At
    // stride 3000 a chunk is 87 rows.
    if (perChunk == 0) perChunk = 1;
    if (perChunk > n) perChunk = n;
    std::unique_ptr<std::uint8_t[]> chunk(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(perChunk * stride)]);
    if (!chunk) return kTooLarge;

    if (int r = sink.Begin(info); r != 1) return r;
    const std::ptrdiff_t s = static_cast<std::ptrdiff_t>(stride);
    for (std::uint64_t done = 0; done < n;) {
        // Bottom-up files are read from the end backwards: with 10 rows and 4 per chunk, stored
        // rows 6 to 9 come first, then 2 to 5, then 0 and 1.
        const std::uint64_t count = n - done < perChunk ? n - done : perChunk;
        // Stored rows [lo, lo + count): the next `count` picture rows.
        const std::uint64_t lo = topDown ? done : n - done - count;
        // When the chunk includes the last stored row, only that row's pixels are requested,
        // because the size check did not promise its fill bytes.
        const std::uint64_t bytes = (count - 1) * stride + (lo + count == n ? rowUsed : stride);
        if (src.ReadAt(dataStart + lo * stride, chunk.get(), static_cast<std::size_t>(bytes)) != bytes)
            return kNotPicture;
        // The first picture row of the chunk and the step to the next.
        const std::uint8_t *first = chunk.get() + (topDown ? 0 : static_cast<std::ptrdiff_t>(count - 1) * s);
        // In a bottom-up chunk the top picture row is the last one stored, so the walk starts
        // there and steps backwards.
        const std::ptrdiff_t step = topDown ? s : -s;
        if (way == Way::kDirect) {
            // The rows point into chunk, which the next read overwrites, so the sink has to use or
            // copy them during the call. The same holds for line.
            if (int r = sink.Rows(first, step, static_cast<int>(count)); r != 1) return r;
        } else {
            for (std::uint64_t i = 0; i < count; ++i) {
                const std::uint8_t *row = first + static_cast<std::ptrdiff_t>(i) * step;
                std::uint8_t *out = line.get();
                if (way == Way::kIndex) {
                    IndexRow(row, w, bits, levelOf, out);
                } else if (way == Way::kTable16) {
                    for (std::size_t x = 0; x < w; ++x) out[x] = table[U16(row + 2 * x)];
                } else {
                    for (std::size_t x = 0; x < w; ++x) {
                        const std::uint32_t v = U32(row + 4 * x);
                        out[4 * x] = ch[0].Value8(v);
                        out[4 * x + 1] = ch[1].Value8(v);
                        out[4 * x + 2] = ch[2].Value8(v);
                        out[4 * x + 3] = alpha ? ch[3].Value8(v) : 255;
                    }
                }
                // The stride of 0 is never applied, since one row is passed at a time.
                if (int r = sink.Rows(out, 0, 1); r != 1) return r;
            }
        }
        done += count;
    }
    return 1;
}

}  // namespace velmora::picture

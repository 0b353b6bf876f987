// Picture sizes read from the headers of PNG, JPEG, GIF and BMP files.
#include <cstring>

#include "picture_decode.h"

namespace velmora::picture {

namespace {

// One code covers short reads, malformed structure and unknown kinds, so a caller cannot tell
// these apart from the result.
constexpr int kNotPicture = Error::kNotBitmap;

// Each high byte is widened before its shift: left as it is, p[0] would be promoted to int, and
// 0x80 << 24 does not fit int's positive range.
std::uint32_t Be32(const std::uint8_t *p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}
std::uint16_t Be16(const std::uint8_t *p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
std::uint16_t Le16(const std::uint8_t *p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const std::uint8_t *p) {
    return p[0] | (static_cast<std::uint32_t>(p[1]) << 8) | (static_cast<std::uint32_t>(p[2]) << 16) |
           (static_cast<std::uint32_t>(p[3]) << 24);
}

int Png(bmp::Source &src, PictureHeader *h) {
    // Signature, then the IHDR chunk: length 13, "IHDR", width, height,
    // depth, colour type, compression, filter, interlace.
    std::uint8_t b[29];
    // The 29 bytes run from the signature to IHDR's last field at offset 28, so one read is
    // enough. The signature is not compared here: ReadPictureHeader picks the reader from Sniff's
    // answer.
    if (src.ReadAt(0, b, sizeof b) != sizeof b || std::memcmp(b + 12, "IHDR", 4) != 0) return kNotPicture;
    h->width = Be32(b + 16);
    h->height = Be32(b + 20);
    h->held = b[28] != 0;
    return 1;
}

int Jpeg(bmp::Source &src, PictureHeader *h) {
    // Markers from the start of the file up to the frame header.
    std::uint64_t pos = 2;
    // The bound counts fill bytes as well as segments, so a very long run of 0xFF ends in failure.
    for (int guard = 0; guard < 4096; ++guard) {
        std::uint8_t m[2];
        if (src.ReadAt(pos, m, 2) != 2) return kNotPicture;
        if (m[0] != 0xFF) return kNotPicture;
        if (m[1] == 0xFF) {  // fill byte
            // Moves one byte, not two: in FF FF C0 the second FF opens the marker FF C0.
            ++pos;
            continue;
        }
        pos += 2;
        if (m[1] == 0x01 || (m[1] >= 0xD0 && m[1] <= 0xD7)) continue;  // markers without a length
        if (m[1] == 0xD9 || m[1] == 0xDA) return kNotPicture;          // end, or scan before a frame
        std::uint8_t len[2];
        // The length includes its own two bytes, so less than 2 is malformed. pos stands on the
        // length field, so adding the length lands on the next marker.
        if (src.ReadAt(pos, len, 2) != 2 || Be16(len) < 2) return kNotPicture;
        // C4, C8 and CC lie inside the range but do not start a frame, so they are skipped by
        // length like other segments.
        const bool frame = m[1] >= 0xC0 && m[1] <= 0xCF && m[1] != 0xC4 && m[1] != 0xC8 && m[1] != 0xCC;
        if (frame) {
            std::uint8_t f[7];
            // Length, precision, height and width take 7 bytes; the component count is the eighth,
            // hence the minimum of 8.
            if (Be16(len) < 8 || src.ReadAt(pos, f, sizeof f) != sizeof f) return kNotPicture;
            h->height = Be16(f + 3);
            h->width = Be16(f + 5);
            // Progressive and lossless frames: the decoder keeps the whole
            // picture's coefficients.
            h->held = m[1] != 0xC0 && m[1] != 0xC1;
            return 1;
        }
        pos += Be16(len);
    }
    return kNotPicture;
}

int Gif(bmp::Source &src, PictureHeader *h) {
    std::uint8_t b[13];
    if (src.ReadAt(0, b, sizeof b) != sizeof b) return kNotPicture;
    std::int64_t sw = Le16(b + 6), sh = Le16(b + 8);
    std::uint64_t pos = 13;
    // Three bytes for each of 2^(n + 1) colours: n = 7 gives 3 << 8 = 768 bytes.
    if (b[10] & 0x80) pos += 3u << ((b[10] & 7) + 1);  // the screen's colour table
    for (int guard = 0; guard < 65536; ++guard) {
        std::uint8_t t;
        if (src.ReadAt(pos, &t, 1) != 1) return kNotPicture;
        if (t == 0x21) {  // extension: label, then sub-blocks
            pos += 2;
            for (;;) {
                std::uint8_t n;
                if (src.ReadAt(pos, &n, 1) != 1) return kNotPicture;
                // Steps over the size byte and its data; the zero-size terminator is stepped over
                // too, leaving pos on the next block.
                pos += 1 + n;
                if (n == 0) break;
            }
            continue;
        }
        if (t != 0x2C) return kNotPicture;
        std::uint8_t d[9];
        if (src.ReadAt(pos + 1, d, sizeof d) != sizeof d) return kNotPicture;
        // A first frame that reaches past the screen enlarges the picture: screen width 100, left
        // 90 and frame width 20 give 110.
        const std::int64_t right = Le16(d) + static_cast<std::int64_t>(Le16(d + 4));
        const std::int64_t bottom = Le16(d + 2) + static_cast<std::int64_t>(Le16(d + 6));
        h->width = right > sw ? right : sw;
        h->height = bottom > sh ? bottom : sh;
        h->frameLeft = Le16(d);
        h->frameTop = Le16(d + 2);
        h->frameWidth = Le16(d + 4);
        h->frameHeight = Le16(d + 6);
        h->held = (d[8] & 0x40) != 0;
        return 1;
    }
    return kNotPicture;
}

int Bmp(bmp::Source &src, PictureHeader *h) {
    std::uint8_t b[34];
    if (src.ReadAt(0, b, sizeof b) != sizeof b) return kNotPicture;
    // A 12-byte info header stores 16-bit sizes and has no compression field, so held keeps its
    // initial value.
    if (Le32(b + 14) == 12) {
        h->width = Le16(b + 18);
        h->height = Le16(b + 20);
        return 1;
    }
    const std::int32_t width = static_cast<std::int32_t>(Le32(b + 18)),
                       height = static_cast<std::int32_t>(Le32(b + 22));
    h->width = width;
    // A negative height marks rows stored top down. Widening before the negation lets -2^31 become
    // 2^31 without overflow.
    h->height = height < 0 ? -static_cast<std::int64_t>(height) : height;
    const std::uint32_t compression = Le32(b + 30);
    h->held = compression == bmp::kRle8 || compression == bmp::kRle4;
    return 1;
}

}  // namespace

// Fills a local header and copies it out on success, so *header is untouched when the result is
// kNotPicture.
int ReadPictureHeader(bmp::Source &src, PictureHeader *header) {
    std::uint8_t head[8] = {};
    const std::size_t got = src.ReadAt(0, head, sizeof head);
    PictureHeader h;
    h.kind = Sniff(head, got);
    int r = kNotPicture;
    switch (h.kind) {
    case FileKind::kPng: r = Png(src, &h); break;
    case FileKind::kJpeg: r = Jpeg(src, &h); break;
    case FileKind::kGif: r = Gif(src, &h); break;
    case FileKind::kBmp: r = Bmp(src, &h); break;
    default: break;
    }
    // Gif has set its own frame rectangle; for the other kinds the frame is the whole picture.
    if (r == 1 && h.kind != FileKind::kGif) {
        h.frameWidth = h.width;
        h.frameHeight = h.height;
    }
    if (r == 1) *header = h;
    return r;
}

}  // namespace velmora::picture

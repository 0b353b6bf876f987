#include "bmp.h"

#include <climits>
#include <cstring>
#include <new>

#include "errors.h"

namespace velmora::bmp {

FileSource::FileSource(const char *path) {
    file_ = std::fopen(path, "rb");
    // Rows are read in large blocks straight into the chunk buffer; a stdio
    // buffer would only add a copy.
    if (file_) std::setvbuf(file_, nullptr, _IONBF, 0);
}

FileSource::~FileSource() { Close(); }

void FileSource::Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

std::size_t FileSource::ReadAt(std::uint64_t offset, void *dst, std::size_t n) {
    if (!file_ || n == 0) return 0;
    if (offset + n <= sizeof head_) {
        // Served from the first bytes; short only where the file is.
        if (!headRead_) {
            headRead_ = true;
            headBytes_ = RawRead(0, head_, sizeof head_);
        }
        std::size_t k = offset >= headBytes_ ? 0 : headBytes_ - static_cast<std::size_t>(offset);
        if (k > n) k = n;
        if (k) std::memcpy(dst, head_ + offset, k);
        return k;
    }
    return RawRead(offset, dst, n);
}

std::size_t FileSource::RawRead(std::uint64_t offset, void *dst, std::size_t n) {
    if (offset != pos_) {
        // Offsets stay below 2^31 (the intake refuses larger pictures), so
        // a long reaches them in every build.
        if (offset > static_cast<std::uint64_t>(LONG_MAX) ||
            std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) {
            pos_ = kUnknownSize;
            return 0;
        }
        pos_ = offset;
    }
    std::size_t got = std::fread(dst, 1, n, file_);
    pos_ = got == n ? pos_ + got : kUnknownSize;
    return got;
}

std::uint64_t FileSource::Size() {
    if (!file_) return 0;
    if (sized_) return size_;
    sized_ = true;
    pos_ = kUnknownSize;
    if (std::fseek(file_, 0, SEEK_END) != 0) return size_;
    long n = std::ftell(file_);  // fails beyond 2^31 - 1 where long has 32 bits
    if (n >= 0) size_ = static_cast<std::uint64_t>(n);
    return size_;
}

std::size_t MemorySource::ReadAt(std::uint64_t offset, void *dst, std::size_t n) {
    if (offset >= size_) return 0;
    std::size_t k = static_cast<std::size_t>(size_ - offset) < n ? static_cast<std::size_t>(size_ - offset) : n;
    if (k) std::memcpy(dst, data_ + offset, k);
    return k;
}

namespace {

std::uint16_t U16(const std::uint8_t *p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t U32(const std::uint8_t *p) {
    return p[0] | (static_cast<std::uint32_t>(p[1]) << 8) | (static_cast<std::uint32_t>(p[2]) << 16) |
           (static_cast<std::uint32_t>(p[3]) << 24);
}

// A bit field: a nonzero run of consecutive bits inside the pixel.
bool ValidMask(std::uint32_t mask, int bits) {
    if (mask == 0) return true;  // the channel is absent and reads as 0
    if (bits == 16 && mask > 0xFFFFu) return false;
    while ((mask & 1u) == 0) mask >>= 1;
    return (mask & (mask + 1)) == 0;
}

}  // namespace

Header ReadHeader(Source &src) {
    std::uint8_t b[66] = {};
    src.ReadAt(0, b, sizeof b);
    Header h;
    h.type = U16(b);
    h.offBits = U32(b + 10);
    h.infoSize = U32(b + 14);
    h.width = static_cast<std::int32_t>(U32(b + 18));
    h.height = static_cast<std::int32_t>(U32(b + 22));
    h.bitCount = U16(b + 28);
    h.compression = U32(b + 30);
    h.clrUsed = U32(b + 46);
    for (int i = 0; i < 3; ++i) h.masks[i] = U32(b + 54 + 4 * i);
    return h;
}

int Inspect(Source &src, const Header &h, Picture *pic) {
    if (h.type != kSignature) return kNotBitmap;
    if (h.bitCount == 0) return h.compression == kJpeg || h.compression == kPng ? kNotBitmap : kNothingToSend;
    if (h.bitCount == 4) return kSixteenColour;

    // The format: a full info header, a bit count with a converter, and no
    // compression beyond bit-field masks for 16 and 32 bits.
    const int bits = h.bitCount;
    if (h.infoSize < 40) return kNotBitmap;
    if (bits != 1 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return kNotBitmap;
    const bool fields = h.compression == kBitFields || h.compression == kAlphaBitFields;
    if (h.compression != kRgb && !(fields && (bits == 16 || bits == 32))) return kNotBitmap;
    if (h.width <= 0 || h.height == 0) return kNotBitmap;
    if (h.width > kMaxWidth || h.Rows() > kMaxRows) return kNoMemory;

    Picture p;
    p.width = h.width;
    p.rows = static_cast<int>(h.Rows());
    p.topDown = h.height < 0;
    p.bits = bits;
    p.stride = (static_cast<std::uint64_t>(p.width) * bits + 31) / 32 * 4;
    p.rowUsed = (static_cast<std::uint64_t>(p.width) * bits + 7) / 8;

    if (bits == 16 || bits == 32) {
        if (!fields) {
            p.masks[0] = bits == 16 ? 0x7C00u : 0xFF0000u;
            p.masks[1] = bits == 16 ? 0x03E0u : 0x00FF00u;
            p.masks[2] = bits == 16 ? 0x001Fu : 0x0000FFu;
        } else {
            for (int i = 0; i < 3; ++i) {
                if (!ValidMask(h.masks[i], bits)) return kNotBitmap;
                p.masks[i] = h.masks[i];
            }
            if ((p.masks[0] | p.masks[1] | p.masks[2]) == 0) return kNotBitmap;
        }
    }

    // Where the rows start.  A 40-byte info header is followed by the masks
    // when it announces bit fields; larger headers hold them.
    std::uint64_t headersEnd = 14 + static_cast<std::uint64_t>(h.infoSize);
    if (h.infoSize == 40 && h.compression == kBitFields) headersEnd += 12;
    if (h.infoSize == 40 && h.compression == kAlphaBitFields) headersEnd += 16;
    const std::uint64_t size = src.Size();
    const std::uint64_t fixed = bits == 1 ? 62 : bits == 8 ? 1078 : bits == 24 ? 54 : headersEnd;
    p.offset = h.offBits >= headersEnd && h.offBits < size ? h.offBits : fixed;

    // The whole pixel array must lie within the file, and within 2^31 - 1
    // bytes so that every offset fits a long in each build.
    const std::uint64_t end = p.offset + p.DataBytes();
    if (end > static_cast<std::uint64_t>(INT_MAX)) return kNoMemory;
    if (end > size) return kNotBitmap;

    if (bits <= 8) {
        // The palette follows the headers: entries of blue, green, red and a
        // reserved byte; biClrUsed of them, or 2^bits when it is 0 or more
        // than that.  When the rows begin earlier, only the entries before
        // them count.  Entries the file does not hold read as black.
        const std::uint32_t full = 1u << bits;
        std::uint32_t count = h.clrUsed == 0 || h.clrUsed > full ? full : h.clrUsed;
        const std::uint64_t start = 14 + static_cast<std::uint64_t>(h.infoSize);
        if (p.offset > start && (p.offset - start) / 4 < count)
            count = static_cast<std::uint32_t>((p.offset - start) / 4);
        std::uint8_t pal[256 * 4] = {};
        std::size_t got = src.ReadAt(start, pal, count * 4);
        count = static_cast<std::uint32_t>(got / 4);
        for (std::uint32_t i = 0; i < full; ++i)
            p.black[i] = i < count ? mono::IsBlack(pal[4 * i + 2], pal[4 * i + 1], pal[4 * i]) : true;
    }
    *pic = p;
    return kDone;
}

mono::RowPacker MakePacker(const Picture &pic) {
    const std::size_t w = static_cast<std::size_t>(pic.width);
    switch (pic.bits) {
    case 1: return mono::RowPacker::Bits1(w, pic.black[0], pic.black[1]);
    case 8: return mono::RowPacker::Index8(w, pic.black);
    case 24: return mono::RowPacker::Bgr24(w);
    default:
        return mono::RowPacker::Masked(w, pic.bits, pic.masks[0], pic.masks[1], pic.masks[2],
                                       static_cast<std::uint64_t>(pic.width) * pic.rows);
    }
}

int ReadRows(Source &src, const Picture &pic, RowSink &sink, std::size_t chunkBytes) {
    const std::uint64_t stride = pic.stride;
    std::uint64_t perChunk = chunkBytes / stride;
    if (perChunk == 0) perChunk = 1;
    if (perChunk > static_cast<std::uint64_t>(pic.rows)) perChunk = static_cast<std::uint64_t>(pic.rows);
    const std::size_t bufferBytes = static_cast<std::size_t>(perChunk * stride);
    std::uint8_t *buffer = new (std::nothrow) std::uint8_t[bufferBytes];
    if (!buffer) return kNoMemory;

    int result = kDone;
    const std::uint64_t rows = static_cast<std::uint64_t>(pic.rows);
    for (std::uint64_t first = 0; first < rows; first += perChunk) {
        std::uint64_t n = rows - first < perChunk ? rows - first : perChunk;
        if (ReadData(src, pic, first, n, buffer) != kDone) {
            result = kNotBitmap;
            break;
        }
        for (std::uint64_t k = 0; k < n; ++k)
            sink.Row(pic.PictureRow(static_cast<int>(first + k)), buffer + k * stride);
    }
    delete[] buffer;
    return result;
}

int ReadData(Source &src, const Picture &pic, std::uint64_t first, std::uint64_t count, std::uint8_t *dst) {
    if (count == 0) return kDone;
    const std::uint64_t rows = static_cast<std::uint64_t>(pic.rows);
    const std::uint64_t bytes = first + count == rows ? (count - 1) * pic.stride + pic.rowUsed : count * pic.stride;
    return src.ReadAt(pic.offset + first * pic.stride, dst, static_cast<std::size_t>(bytes)) == bytes ? kDone
                                                                                                      : kNotBitmap;
}

}  // namespace velmora::bmp

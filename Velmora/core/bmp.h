// Windows bitmap (BMP) intake: the header fields, the checks that accept or
// refuse a file, the palette's black-or-white decisions and a reader that
// hands out the stored pixel rows a chunk at a time.
//
// Accepted: an info header of 40 bytes or more (40, 52, 56, 108, 124);
// 1 and 8 bits per pixel with a palette, 16 and 32 bits per pixel plain or
// with bit-field masks, 24 bits per pixel; bottom-up (positive height) and
// top-down (negative height) row order.  Pixel rows start at bfOffBits when
// it lies inside the file past the headers, else at the customary fixed
// position (62 for 1 bit, 1078 for 8 bits, 54 for 24 bits, right after the
// headers for 16 and 32 bits).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "mono.h"

namespace velmora::bmp {

// Where the bytes of a bitmap come from.
class Source {
public:
    virtual ~Source() = default;
    // Copies up to `n` bytes starting at `offset` into `dst`; returns how
    // many it copied (fewer only at the end of the data or on a read error).
    virtual std::size_t ReadAt(std::uint64_t offset, void *dst, std::size_t n) = 0;
    // The number of bytes, or kUnknownSize.
    virtual std::uint64_t Size() = 0;
};

constexpr std::uint64_t kUnknownSize = ~std::uint64_t{0};

// A file opened with fopen(path, "rb"), the name passed on unchanged;
// closed by Close() or the destructor.
class FileSource final : public Source {
public:
    explicit FileSource(const char *path);
    ~FileSource() override;
    FileSource(const FileSource &) = delete;
    FileSource &operator=(const FileSource &) = delete;

    bool IsOpen() const { return file_ != nullptr; }
    void Close();
    std::size_t ReadAt(std::uint64_t offset, void *dst, std::size_t n) override;
    std::uint64_t Size() override;

private:
    std::size_t RawRead(std::uint64_t offset, void *dst, std::size_t n);

    std::FILE *file_ = nullptr;
    std::uint64_t pos_ = 0;  // where the next fread reads; kUnknownSize when not known
    std::uint64_t size_ = kUnknownSize;
    bool sized_ = false;
    // The file's first bytes, read once: the headers and the palette come
    // from here without further system calls.
    std::uint8_t head_[1280] = {};
    std::size_t headBytes_ = 0;
    bool headRead_ = false;
};

// Bytes the caller already holds.
class MemorySource final : public Source {
public:
    MemorySource(const void *data, std::size_t size) : data_(static_cast<const std::uint8_t *>(data)), size_(size) {}
    std::size_t ReadAt(std::uint64_t offset, void *dst, std::size_t n) override;
    std::uint64_t Size() override { return size_; }

private:
    const std::uint8_t *data_;
    std::size_t size_;
};

// The header fields the intake uses, little-endian; zero where the file is
// too short to hold them.
struct Header {
    std::uint16_t type = 0;         // bytes 0-1: "BM"
    std::uint32_t offBits = 0;      // bytes 10-13
    std::uint32_t infoSize = 0;     // bytes 14-17
    std::int32_t width = 0;         // bytes 18-21
    std::int32_t height = 0;        // bytes 22-25; negative: top row stored first
    std::uint16_t bitCount = 0;     // bytes 28-29
    std::uint32_t compression = 0;  // bytes 30-33
    std::uint32_t clrUsed = 0;      // bytes 46-49
    std::uint32_t masks[3] = {};    // bytes 54-65: red, green, blue bit fields

    // Rows of the picture: the height without its sign.
    std::int64_t Rows() const { return height < 0 ? -static_cast<std::int64_t>(height) : height; }
};

Header ReadHeader(Source &src);

constexpr std::uint16_t kSignature = 0x4D42;  // "BM"

enum Compression : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kJpeg = 4,
    kPng = 5,
    kAlphaBitFields = 6
};

// Limits of a picture the library takes, far beyond any printer: wider
// pictures are refused before anything is allocated.
constexpr std::int64_t kMaxWidth = std::int64_t{1} << 19;
constexpr std::int64_t kMaxRows = std::int64_t{1} << 20;

// An accepted picture: where its rows lie and how its pixels are judged.
struct Picture {
    int width = 0, rows = 0;
    bool topDown = false;
    int bits = 0;
    std::uint64_t offset = 0;     // first stored row
    std::uint64_t stride = 0;     // bytes from one stored row to the next
    std::uint64_t rowUsed = 0;    // bytes of a row that hold pixels
    bool black[256] = {};         // 1 and 8 bits: the palette entries that are black
    std::uint32_t masks[3] = {};  // 16 and 32 bits: red, green, blue

    // Row of the picture (0 = top) that stored row `i` shows.
    int PictureRow(int i) const { return topDown ? i : rows - 1 - i; }
    // Bytes the pixel rows take: the last row needs only its pixels.
    std::uint64_t DataBytes() const { return (static_cast<std::uint64_t>(rows) - 1) * stride + rowUsed; }
};

// Checks a file whose header has been read, in this order: signature
// (kNotBitmap); bit count 0 (kNothingToSend) unless the file holds an
// embedded JPEG or PNG (kNotBitmap); bit count 4 (kSixteenColour); then
// kNotBitmap for an info header under 40 bytes, another bit count, a
// compressed or malformed format, a width of 0 or less, a height of 0, or
// pixel data shorter than its rows; kNoMemory for a picture beyond the
// limits above or whose pixel data would end past 2^31 - 1.  Returns kDone
// and fills `pic` when the picture can be read.
int Inspect(Source &src, const Header &h, Picture *pic);

// The row packer for an accepted picture.
mono::RowPacker MakePacker(const Picture &pic);

// Receives the stored rows in file order.
class RowSink {
public:
    virtual ~RowSink() = default;
    // `y` is the picture row (0 = top); `pixels` holds the stored row (at
    // least rowUsed bytes, valid until the call returns).
    virtual void Row(int y, const std::uint8_t *pixels) = 0;
};

// Reads the pixel rows in chunks of about `chunkBytes` (whole rows, at least
// one) into one buffer and hands each row to `sink`.  Returns kDone;
// kNotBitmap when the data ends early (the sink has then seen only some
// rows); kNoMemory when the chunk buffer cannot be allocated.
constexpr std::size_t kDefaultChunkBytes = std::size_t{1} << 20;
int ReadRows(Source &src, const Picture &pic, RowSink &sink, std::size_t chunkBytes = kDefaultChunkBytes);

// Reads `count` stored rows from stored row `first` on, as stored, straight
// into `dst` (the last row of the picture only as far as its pixels go).
// Returns kDone, or kNotBitmap when the data ends early.
int ReadData(Source &src, const Picture &pic, std::uint64_t first, std::uint64_t count, std::uint8_t *dst);

}  // namespace velmora::bmp

// The bitmap intake: header fields, where the rows start, the palette's
// decisions, and the chunked row reader.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bmp.h"

namespace bmp = velmora::bmp;
using Bytes = std::vector<std::uint8_t>;

namespace {

std::string Data(const std::string &name) { return std::string(VELMORA_TEST_DATA) + "/" + name; }

int InspectFile(const std::string &name, bmp::Picture *pic) {
    bmp::FileSource src(Data(name).c_str());
    EXPECT_TRUE(src.IsOpen()) << name;
    return bmp::Inspect(src, bmp::ReadHeader(src), pic);
}

void Put32(Bytes &b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put16(Bytes &b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// A bitmap made in memory: headers of `infoSize` bytes, then `palette`
// entries, then `data`.
Bytes Make(int width, int height, int bits, std::uint32_t compression, const Bytes &palette, const Bytes &data,
           std::uint32_t infoSize = 40, std::uint32_t clrUsed = 0) {
    Bytes b(14 + infoSize, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 10, static_cast<std::uint32_t>(14 + infoSize + palette.size()));
    Put32(b, 14, infoSize);
    Put32(b, 18, static_cast<std::uint32_t>(width));
    Put32(b, 22, static_cast<std::uint32_t>(height));
    Put16(b, 26, 1);
    Put16(b, 28, static_cast<std::uint16_t>(bits));
    Put32(b, 30, compression);
    Put32(b, 46, clrUsed);
    b.insert(b.end(), palette.begin(), palette.end());
    b.insert(b.end(), data.begin(), data.end());
    Put32(b, 2, static_cast<std::uint32_t>(b.size()));
    return b;
}

struct Collect : bmp::RowSink {
    std::vector<std::pair<int, Bytes>> rows;
    std::size_t used = 0;
    void Row(int y, const std::uint8_t *p) override { rows.emplace_back(y, Bytes(p, p + used)); }
};

}  // namespace

TEST(BmpHeader, FieldsAndRowStart) {
    struct Case {
        const char *file;
        std::uint32_t infoSize;
        int bits;
        std::uint64_t offset;
        bool topDown;
    } cases[] = {
        {"pat_1bit.bmp", 40, 1, 62, false},
        {"pat_1bit_v4.bmp", 108, 1, 14 + 108 + 8, false},
        {"pat_1bit_topdown.bmp", 40, 1, 62, true},
        {"pat_8short.bmp", 40, 8, 14 + 40 + 64, false},
        {"pat_8gray_v4.bmp", 108, 8, 14 + 108 + 1024, false},
        {"pat_24_v5.bmp", 124, 24, 138, false},
        {"pat_24_offbits0.bmp", 40, 24, 54, false},          // bfOffBits inside the headers
        {"pat_24_offbits_past_end.bmp", 40, 24, 54, false},  // bfOffBits past the end of the file
        {"pat_16_565_fields.bmp", 40, 16, 66, false},        // masks after a 40-byte header
        {"pat_16_555.bmp", 40, 16, 54, false},
    };
    for (const Case &c : cases) {
        bmp::Picture pic;
        ASSERT_EQ(InspectFile(c.file, &pic), 1) << c.file;
        EXPECT_EQ(pic.bits, c.bits) << c.file;
        EXPECT_EQ(pic.offset, c.offset) << c.file;
        EXPECT_EQ(pic.topDown, c.topDown) << c.file;
        EXPECT_EQ(pic.width, 77);
        EXPECT_EQ(pic.rows, 19);
        bmp::FileSource src(Data(c.file).c_str());
        EXPECT_EQ(bmp::ReadHeader(src).infoSize, c.infoSize) << c.file;
    }
}

TEST(BmpHeader, StridesAndUsedBytes) {
    bmp::Picture pic;
    ASSERT_EQ(InspectFile("pat_33x5.bmp", &pic), 1);
    EXPECT_EQ(pic.stride, 8u);  // 33 one-bit dots take two 32-bit words
    EXPECT_EQ(pic.rowUsed, 5u);
    ASSERT_EQ(InspectFile("pat_24.bmp", &pic), 1);
    EXPECT_EQ(pic.stride, 232u);  // 77 * 3 = 231, filled to 232
    EXPECT_EQ(pic.rowUsed, 231u);
    EXPECT_EQ(pic.DataBytes(), 18u * 232 + 231);
}

TEST(BmpPalette, ColoursDecideNotIndices) {
    bmp::Picture pic;
    ASSERT_EQ(InspectFile("pat_1bit.bmp", &pic), 1);
    EXPECT_TRUE(pic.black[0]);
    EXPECT_FALSE(pic.black[1]);
    ASSERT_EQ(InspectFile("pat_1bit_white_first.bmp", &pic), 1);
    EXPECT_FALSE(pic.black[0]);
    EXPECT_TRUE(pic.black[1]);
    ASSERT_EQ(InspectFile("pat_8gray.bmp", &pic), 1);  // a gray ramp: index 127 black, 128 white
    for (int i = 0; i < 256; ++i) EXPECT_EQ(pic.black[i], i < 128) << i;
    ASSERT_EQ(InspectFile("pat_8colour.bmp", &pic), 1);
    EXPECT_FALSE(pic.black[127]);
    EXPECT_TRUE(pic.black[128]);
}

TEST(BmpPalette, ShortPalettes) {
    // 16 entries, by biClrUsed and by the row offset alone; the indices past
    // the palette read as black.
    for (const char *file : {"pat_8short.bmp", "pat_8short_noclrused.bmp"}) {
        bmp::Picture pic;
        ASSERT_EQ(InspectFile(file, &pic), 1) << file;
        for (int i = 0; i < 16; ++i) EXPECT_EQ(pic.black[i], i % 2 == 1) << file << " " << i;
        for (int i = 16; i < 256; ++i) EXPECT_TRUE(pic.black[i]) << file << " " << i;
    }
    // biClrUsed above 2^bits counts as 2^bits, and rows that start after
    // one entry leave room for that one only.
    Bytes file = Make(8, 1, 8, 0, {0xFF, 0xFF, 0xFF, 0}, {0, 1, 2, 0, 0, 0, 0, 1}, 40, 1000);
    bmp::MemorySource src(file.data(), file.size());
    bmp::Picture pic;
    ASSERT_EQ(bmp::Inspect(src, bmp::ReadHeader(src), &pic), 1);
    EXPECT_EQ(pic.offset, 14u + 40 + 4);
    EXPECT_FALSE(pic.black[0]);
    EXPECT_TRUE(pic.black[1]);
    EXPECT_TRUE(pic.black[255]);
}

TEST(BmpInspect, MasksAndFormats) {
    Bytes px(8, 0);
    struct Case {
        int bits;
        std::uint32_t compression;
        std::uint32_t masks[3];
        int result;
    } cases[] = {
        {16, 3, {0xF800, 0x07E0, 0x001F}, 1},
        {16, 3, {0xF0F0, 0x0F00, 0x000F}, -5},    // a mask with a gap
        {16, 3, {0x1F0000, 0x07E0, 0x001F}, -5},  // a mask past 16 bits
        {16, 3, {0, 0, 0}, -5},                   // no channel at all
        {32, 6, {0xFF0000, 0xFF00, 0xFF}, 1},     // with an alpha mask
        {32, 3, {0xFF, 0, 0}, 1},                 // one channel; the others read 0
        {24, 3, {0, 0, 0}, -5},                   // bit fields only for 16 and 32 bits
        {8, 1, {0, 0, 0}, -5},                    // run-length encoded
        {32, 2, {0, 0, 0}, -5},
    };
    for (const Case &c : cases) {
        Bytes file = Make(2, 1, c.bits, c.compression, {}, px, 56);
        for (int i = 0; i < 3; ++i) Put32(file, 54 + 4 * i, c.masks[i]);
        bmp::MemorySource src(file.data(), file.size());
        bmp::Picture pic;
        EXPECT_EQ(bmp::Inspect(src, bmp::ReadHeader(src), &pic), c.result) << c.bits << " " << std::hex << c.masks[0];
    }
}

TEST(BmpInspect, PixelDataMustReachItsLastRowsPixels) {
    // 3 rows of 5 one-byte pixels: stride 8; the last row needs only its 5.
    Bytes gray;
    for (int i = 0; i < 256; ++i)
        gray.insert(gray.end(),
                    {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), 0});
    for (std::size_t n : {std::size_t{21}, std::size_t{24}, std::size_t{20}}) {
        Bytes file = Make(5, 3, 8, 0, gray, Bytes(n, 0x40));
        bmp::MemorySource src(file.data(), file.size());
        bmp::Picture pic;
        EXPECT_EQ(bmp::Inspect(src, bmp::ReadHeader(src), &pic), n >= 21 ? 1 : -5) << n;
    }
}

TEST(BmpRows, ReadInChunksInFileOrderWithPictureRows) {
    // Rows hold their stored index; bottom-up stored row i is picture row 3 - i.
    Bytes gray;
    for (int i = 0; i < 256; ++i)
        gray.insert(gray.end(),
                    {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), 0});
    Bytes data;
    for (int i = 0; i < 4; ++i)
        data.insert(data.end(), {static_cast<std::uint8_t>(i), 9, 9, 9, 0xEE, 0xEE, 0xEE, 0xEE});
    for (bool topDown : {false, true})
        for (std::size_t chunk : {std::size_t{1}, std::size_t{16}, std::size_t{1000}}) {
            Bytes file = Make(5, topDown ? -4 : 4, 8, 0, gray, data);
            bmp::MemorySource src(file.data(), file.size());
            bmp::Picture pic;
            ASSERT_EQ(bmp::Inspect(src, bmp::ReadHeader(src), &pic), 1);
            Collect sink;
            sink.used = 5;
            ASSERT_EQ(bmp::ReadRows(src, pic, sink, chunk), 1);
            ASSERT_EQ(sink.rows.size(), 4u);
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(sink.rows[i].first, topDown ? i : 3 - i);
                EXPECT_EQ(sink.rows[i].second, Bytes({static_cast<std::uint8_t>(i), 9, 9, 9, 0xEE}));
            }
        }
}

TEST(BmpRows, DataEndingEarlyIsReported) {
    // A source that cannot tell its size: the reader itself finds the end.
    struct Unsized : bmp::Source {
        bmp::MemorySource inner;
        Unsized(const Bytes &b) : inner(b.data(), b.size()) {}
        std::size_t ReadAt(std::uint64_t o, void *d, std::size_t n) override { return inner.ReadAt(o, d, n); }
        std::uint64_t Size() override { return bmp::kUnknownSize; }
    };
    Bytes file = Make(4, 100, 24, 0, {}, Bytes(12 * 60, 0));  // 60 of 100 rows
    Unsized src(file);
    bmp::Picture pic;
    ASSERT_EQ(bmp::Inspect(src, bmp::ReadHeader(src), &pic), 1);
    Collect sink;
    EXPECT_EQ(bmp::ReadRows(src, pic, sink, 12 * 25), -5);
    EXPECT_EQ(sink.rows.size(), 50u);  // two whole chunks, never a partial one
}

TEST(BmpSource, FileAndMemoryReads) {
    bmp::FileSource missing(Data("missing.bmp").c_str());
    EXPECT_FALSE(missing.IsOpen());
    bmp::FileSource f(Data("pat_1bit.bmp").c_str());
    ASSERT_TRUE(f.IsOpen());
    const std::uint64_t size = f.Size();
    EXPECT_EQ(size, 62u + 12 * 19);
    std::uint8_t b[4] = {};
    EXPECT_EQ(f.ReadAt(0, b, 2), 2u);
    EXPECT_EQ(std::memcmp(b, "BM", 2), 0);
    EXPECT_EQ(f.ReadAt(size - 1, b, 4), 1u);  // only what is left
    EXPECT_EQ(f.ReadAt(size + 10, b, 4), 0u);
    EXPECT_EQ(f.ReadAt(0, b, 2), 2u);  // after a short read
    const std::uint8_t mem[3] = {1, 2, 3};
    bmp::MemorySource m(mem, 3);
    EXPECT_EQ(m.ReadAt(1, b, 4), 2u);
    EXPECT_EQ(b[0], 2);
    EXPECT_EQ(m.ReadAt(3, b, 1), 0u);
}

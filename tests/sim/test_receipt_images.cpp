// Pictures on the receipt printer: the raster image, the 24-dot column
// image and the downloaded image come out dot for dot as the thresholded
// picture the host sent.
#include "sim_test_util.h"

using namespace simtest;

namespace {

// GS v 0: rows top first, ceil(w/8) bytes each, leftmost dot in bit 7.
Bytes RasterCommand(const Bitmap &pic, int mode = 0) {
    const int row_bytes = (pic.Width() + 7) / 8, h = pic.Height();
    Bytes b = B({0x1D, 0x76, 0x30, mode, row_bytes & 0xFF, row_bytes >> 8, h & 0xFF, h >> 8});
    for (int y = 0; y < h; ++y)
        for (int k = 0; k < row_bytes; ++k) {
            int byte = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (pic.Get(k * 8 + bit, y)) byte |= 0x80 >> bit;
            b.push_back(static_cast<std::uint8_t>(byte));
        }
    return b;
}

// ESC * 33 and CR: one 24-dot band, 3 bytes a column, top byte first; a
// picture lower than 24 rows sits on the bottom edge of the band.
Bytes ColumnCommand(const Bitmap &pic) {
    const int w = pic.Width(), top = 24 - pic.Height();
    Bytes b = B({0x1B, 0x2A, 0x21, w & 0xFF, w >> 8});
    for (int x = 0; x < w; ++x)
        for (int k = 0; k < 3; ++k) {
            int byte = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (pic.Get(x, k * 8 + bit - top)) byte |= 0x80 >> bit;
            b.push_back(static_cast<std::uint8_t>(byte));
        }
    b.push_back(0x0D);
    return b;
}

// GS * x y: the first (w/8)*8 columns, each (h/8) bytes from the top.
Bytes DownloadCommand(const Bitmap &pic) {
    const int x = pic.Width() / 8, y = pic.Height() / 8;
    Bytes b = B({0x1D, 0x2A, x & 0xFF, y & 0xFF});
    for (int col = 0; col < x * 8; ++col)
        for (int k = 0; k < y; ++k) {
            int byte = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (pic.Get(col, k * 8 + bit)) byte |= 0x80 >> bit;
            b.push_back(static_cast<std::uint8_t>(byte));
        }
    return b;
}

const Bytes kPrintStored = B({0x1D, 0x2F, 0x00});

}  // namespace

TEST(SimReceiptImage, RasterImageComesOutDotForDot) {
    struct Case {
        int w, h, paper;
    } cases[] = {{384, 100, 576}, {203, 37, 576}, {10, 3, 384}, {576, 300, 576}, {384, 24, 384}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        velmora::sim::Settings s;
        s.receipt_width = c.paper;
        const Bitmap pic = Noise(c.w, c.h, c.w * 31 + c.h);
        const auto out = RunJob(RasterCommand(pic), s);
        const Bitmap paper = OnlyPage(out);
        EXPECT_EQ(paper.Width(), c.paper);
        EXPECT_EQ(paper.Height(), c.h);
        EXPECT_EQ(Differences(paper, pic, 0, 0), 0);
        EXPECT_EQ(InkOutside(paper, 0, 0, c.w, c.h), 0);
        EXPECT_EQ(Skipped(out), 0u) << LogText(out);
    }
}

TEST(SimReceiptImage, RasterModesMagnifyEveryDot) {
    const Bitmap pic = Noise(40, 12, 7);
    const struct {
        int mode, fx, fy;
    } cases[] = {{0, 1, 1}, {1, 2, 1}, {2, 1, 2}, {3, 2, 2}, {0x31, 2, 1}, {0x33, 2, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        const Bitmap paper = OnlyPage(RunJob(RasterCommand(pic, c.mode)));
        const Bitmap big = pic.Scaled(c.fx, c.fy);
        EXPECT_EQ(paper.Height(), big.Height());
        EXPECT_EQ(Differences(paper, big, 0, 0), 0);
    }
}

TEST(SimReceiptImage, ColumnImageComesOutDotForDot) {
    // Full paper width, an odd width, and a picture of 8 rows that prints
    // in the bottom 8 dots of the band.
    const struct { int w, h; } cases[] = {{576, 24}, {203, 24}, {50, 8}, {1, 20}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const Bitmap pic = Noise(c.w, c.h, c.w + 1000 * c.h);
        const auto out = RunJob(ColumnCommand(pic));
        const Bitmap paper = OnlyPage(out);
        const int top = 24 - c.h;
        EXPECT_EQ(Differences(paper, pic, 0, top), 0);
        EXPECT_EQ(InkOutside(paper, 0, top, c.w, c.h), 0);
        EXPECT_GE(paper.Height(), 24);
        EXPECT_EQ(Skipped(out), 0u) << LogText(out);
    }
}

TEST(SimReceiptImage, DownloadedImagePrintsDotForDotAndStaysInThePrinter) {
    velmora::sim::Printer printer(velmora::sim::Settings{}, SharedFonts());
    // 70 x 20 keeps 64 x 16: the right 6 columns and the bottom 4 rows are
    // not part of the download.
    const struct { int w, h; } cases[] = {{64, 32}, {70, 20}, {8, 8}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const Bitmap pic = Noise(c.w, c.h, c.w * c.h);
        const Bitmap sent = pic.Cropped(0, 0, c.w / 8 * 8, c.h / 8 * 8);
        const auto first = RunJobOn(printer, DownloadCommand(pic) + kPrintStored);
        const Bitmap paper = OnlyPage(first);
        EXPECT_EQ(paper.Height(), sent.Height());
        EXPECT_EQ(Differences(paper, sent, 0, 0), 0);
        EXPECT_EQ(InkOutside(paper, 0, 0, sent.Width(), sent.Height()), 0);
        // A later job prints the stored image with the three bytes alone.
        const Bitmap again = OnlyPage(RunJobOn(printer, kPrintStored));
        EXPECT_EQ(Differences(again, sent, 0, 0), 0);
        EXPECT_EQ(InkOutside(again, 0, 0, sent.Width(), sent.Height()), 0);
    }
}

TEST(SimReceiptImage, PrintingWithoutADownloadedImageIsLoggedAndPrintsNothing) {
    const auto out = RunJob(kPrintStored);
    EXPECT_TRUE(out.pages.empty());
    EXPECT_EQ(Skipped(out), 1u);
    EXPECT_NE(LogText(out).find("no downloaded image"), std::string::npos) << LogText(out);
}

TEST(SimReceiptImage, ImagesFollowTheAlignment) {
    // A raster image is its whole bytes wide: 100 dots take 13 bytes, 104 dots.
    const Bitmap pic = Noise(100, 10, 3);
    const Bitmap centred = OnlyPage(RunJob(B({0x1B, 0x61, 0x01}) + RasterCommand(pic)));
    EXPECT_EQ(Differences(centred, pic, (576 - 104) / 2, 0), 0);
    EXPECT_EQ(InkOutside(centred, (576 - 104) / 2, 0, 100, 10), 0);
    const Bitmap right = OnlyPage(RunJob(B({0x1B, 0x61, 0x02}) + RasterCommand(pic)));
    EXPECT_EQ(Differences(right, pic, 576 - 104, 0), 0);
}

TEST(SimReceiptImage, AnImageWiderThanThePaperIsCutAtItsEdge) {
    velmora::sim::Settings s;
    s.receipt_width = 384;
    const Bitmap pic = Noise(576, 5, 9);
    const Bitmap paper = OnlyPage(RunJob(RasterCommand(pic), s));
    EXPECT_EQ(paper.Width(), 384);
    EXPECT_EQ(Differences(paper, pic.Cropped(0, 0, 384, 5), 0, 0), 0);
}

TEST(SimReceiptImage, EmptyImagesOnlyMoveThePaper) {
    // No bytes per row but 3 rows, magnified: 6 rows; a download 0 wide
    // and 32 high, printed at quadruple size: 64 rows.
    const auto out = RunJob(B({0x1D, 0x76, 0x30, 0x03, 0, 0, 3, 0, 0x1D, 0x2A, 0, 4, 0x1D, 0x2F, 0x03}));
    const Bitmap paper = OnlyPage(out);
    EXPECT_EQ(paper.Height(), 6 + 64);
    EXPECT_EQ(paper.CountBlack(), 0);
    EXPECT_EQ(Skipped(out), 0u) << LogText(out);
}

// From the library to the paper: commands composed by the library's core
// from bitmap files and label arguments, printed by the virtual printer.
#include "sim_test_util.h"

#include <string>

#include "escpos.h"
#include "images.h"
#include "tspl.h"
#include "velmora.h"

using namespace simtest;

namespace {

// An 8-bit BMP with a gray ramp palette (index = level); rows bottom first.
// Its thresholded picture: a dot is black when its level is below 128.
struct GrayBmp {
    std::string file;
    Bitmap thresholded;
};

// The pixels start at byte 1078, after 14 bytes of file header, 40 of info header and 256 palette
// entries of 4 bytes. The string starts as zeros, so header fields not written here stay 0, among
// them compression (none) and the color count (the full palette). The same seed gives the same
// picture.
GrayBmp MakeGrayBmp(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    // BMP rows are padded to a multiple of 4 bytes: 10 dots take 12 bytes, 203 take 204.
    const int stride = (w + 3) / 4 * 4;
    GrayBmp out{std::string(1078 + static_cast<std::size_t>(stride) * h, '\0'), Bitmap(w, h)};
    std::string &f = out.file;
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        // BMP numbers are little-endian; the cast keeps the low 8 bits of each shift.
        for (int i = 0; i < 4; ++i) f[at + i] = static_cast<char>(v >> (8 * i));
    };
    f[0] = 'B', f[1] = 'M';
    put32(2, static_cast<std::uint32_t>(f.size()));
    put32(10, 1078);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(w));
    put32(22, static_cast<std::uint32_t>(h));
    f[26] = 1, f[28] = 8;
    for (int i = 0; i < 256; ++i) f[54 + 4 * i] = f[55 + 4 * i] = f[56 + 4 * i] = static_cast<char>(i);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int level = static_cast<int>(rng() % 256);
            // A positive height means bottom row first. In a 10 x 8 picture with stride 12, y = 0
            // is stored at 1078 + 7 * 12 = 1162.
            f[1078 + static_cast<std::size_t>(h - 1 - y) * stride + x] = static_cast<char>(level);
            out.thresholded.Set(x, y, level < 128);
        }
    return out;
}

// Copies the bytes out before the command that holds them goes away. A failed command fails the
// test but yields an empty piece, so the remaining checks still run.
Bytes Composed(velmora::images::Command c) {
    EXPECT_EQ(c.result, 1);
    return c.result == 1 ? Bytes(c.bytes.get(), c.bytes.get() + c.size) : Bytes();
}

Bytes Composed(const velmora::tspl::Command &c) {
    EXPECT_TRUE(c.ok());
    return S(c.bytes);
}

}  // namespace

TEST(SimFromLibrary, RasterColumnAndLogoImagesComeOutAsTheThresholdedPicture) {
    // uniPrintImg1d76, uniPrintImg1b2a, and uniDownLogo followed by
    // uniprintBmpInFlash, composed from the same file.
    const struct { int w, h; } cases[] = {{203, 100}, {576, 24}, {64, 32}, {10, 8}, {70, 20}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const GrayBmp bmp = MakeGrayBmp(c.w, c.h, static_cast<unsigned>(c.w * 7 + c.h));
        const Bitmap &pic = bmp.thresholded;
        velmora::bmp::MemorySource raster_src(bmp.file.data(), bmp.file.size());
        const Bitmap raster = OnlyPage(RunJob(Composed(velmora::images::Raster(raster_src))));
        EXPECT_EQ(raster.Height(), c.h);
        EXPECT_EQ(Differences(raster, pic, 0, 0), 0);
        EXPECT_EQ(InkOutside(raster, 0, 0, c.w, c.h), 0);

        // The column image is one band of 24 dots, so taller pictures are left out.
        if (c.h <= 24) {
            velmora::bmp::MemorySource column_src(bmp.file.data(), bmp.file.size());
            const Bitmap band = OnlyPage(RunJob(Composed(velmora::images::BitImage(column_src))));
            // A lower picture sits at the bottom of the band: 20 rows start at y = 4, 8 rows at y
            // = 16.
            EXPECT_EQ(Differences(band, pic, 0, 24 - c.h), 0);
            EXPECT_EQ(InkOutside(band, 0, 24 - c.h, c.w, c.h), 0);
        }

        velmora::bmp::MemorySource logo_src(bmp.file.data(), bmp.file.size());
        const Bytes print(std::begin(velmora::images::kPrintLogo), std::end(velmora::images::kPrintLogo));
        const Bitmap logo = OnlyPage(RunJob(Composed(velmora::images::Logo(logo_src)) + print));
        // The logo keeps only whole groups of 8 dots both ways: 203 x 100 becomes 200 x 96, and 70
        // x 20 becomes 64 x 16. The cut-off dots must not print at all.
        const Bitmap kept = pic.Cropped(0, 0, c.w / 8 * 8, c.h / 8 * 8);
        EXPECT_EQ(Differences(logo, kept, 0, 0), 0);
        EXPECT_EQ(InkOutside(logo, 0, 0, kept.Width(), kept.Height()), 0);
    }
}

TEST(SimFromLibrary, LabelBitmapFromAFileComesOutAtItsPlace) {
    const GrayBmp bmp = MakeGrayBmp(77, 40, 99);
    velmora::bmp::MemorySource src(bmp.file.data(), bmp.file.size());
    const auto out =
        RunJob(Composed(velmora::tspl::PageSize(40, 30, 2, 0)) + Composed(velmora::tspl::Clear()) +
               Composed(velmora::tspl::PrintParam(3, 12, 1)) + Composed(velmora::images::LabelBitmap(src, 30, 20, 0)) +
               Composed(velmora::tspl::Print(1, 1)));
    EXPECT_EQ(Skipped(out), 0u) << LogText(out);
    const Bitmap label = OnlyPage(out);
    EXPECT_EQ(Differences(label, bmp.thresholded, 30, 20), 0);
    // 77 dots need 10 bytes a row, which leaves 3 spare dots; they must stay white too.
    EXPECT_EQ(InkOutside(label, 30, 20, 77, 40), 0);
}

TEST(SimFromLibrary, DemoLabelComposedByTheLibraryScansBack) {
    namespace t = velmora::tspl;
    // The label is 320 x 240 dots at 8 dots per mm, so the bar spans its full width. Clear comes
    // before the drawing commands, as it would wipe what they had drawn.
    const Bytes job = Composed(t::PageSize(40, 30, 2, 0)) + Composed(t::Clear()) + Composed(t::PrintParam(3, 12, 1)) +
                      Composed(t::Bar(0, 130, 320, 5)) + Composed(t::Box(170, 0, 320, 50, 5)) +
                      Composed(t::Text(180, 10, "1", 0, 3, 3, "54321")) +
                      Composed(t::Barcode(50, 140, "EAN13", 60, 1, 0, 2, 4, "123456789012")) +
                      Composed(t::QrCode(10, 0, "L", 6, "A", 0, "M1", "S0", "123456789")) + Composed(t::Print(1, 1));
    const auto out = RunJob(job);
    EXPECT_EQ(Skipped(out), 0u) << LogText(out);
    const Bitmap label = OnlyPage(out);
    EXPECT_EQ(InkIn(label, 0, 130, 320, 5), 320 * 5);
    EXPECT_EQ(InkIn(label, 170, 0, 150, 5), 150 * 5);
    // Five 8 x 12 characters magnified 3 x 3 cover 120 x 36 dots. The area's last row, 45, may
    // touch the lower edge of the box, but that adds at most 120 dots, so more than 200 needs the
    // text itself.
    EXPECT_GT(InkIn(label, 180, 10, 120, 36), 200);
    auto found = Scan(WritePictures(out)[0]);
    // Sorting makes the comparison independent of the order in which the codes are found. The
    // barcode was given 12 digits; the 13th, 8, is the check digit.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"EAN-13:1234567890128", "QR-Code:123456789"}));
}

// What the virtual printer answers to the four real-time status requests
// under each condition, read by the library's decoder: each condition
// reports itself and nothing else (a paper jam stops the autocutter).
TEST(SimFromLibrary, RealTimeStatusAnswersDecodeToTheirCondition) {
    const struct {
        const char *status;
        unsigned n1, n2, n3, n4;
    } cases[] = {
        {"ready", 0, 0, 0, 0},
        {"cover-open", VELMORA_STATUS_OFFLINE, VELMORA_STATUS_COVER_OPEN, 0, 0},
        {"paper-out", VELMORA_STATUS_OFFLINE, VELMORA_STATUS_PAPER_OUT, 0, VELMORA_STATUS_PAPER_OUT},
        {"paper-near-end", 0, 0, 0, VELMORA_STATUS_PAPER_NEAR_END},
        {"paper-jam", VELMORA_STATUS_OFFLINE, VELMORA_STATUS_ERROR, VELMORA_STATUS_CUTTER_ERROR, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        // Fresh settings for each case keep one condition from carrying over into the next.
        velmora::sim::Settings s;
        ASSERT_TRUE(velmora::sim::ParseStatus(c.status, s.status));
        // Four DLE EOT n requests, n = 1 to 4, each answered by one byte in the order asked.
        const Bytes replies = RunJob(B({0x10, 4, 1, 0x10, 4, 2, 0x10, 4, 3, 0x10, 4, 4}), s).replies;
        // The loop below indexes the replies, so a wrong count has to end the test here.
        ASSERT_EQ(replies.size(), 4u);
        const unsigned expected[] = {c.n1, c.n2, c.n3, c.n4};
        for (int n = 1; n <= 4; ++n) {
            ASSERT_TRUE(velmora::escpos::IsRealTimeStatus(replies[n - 1])) << n;
            EXPECT_EQ(velmora::escpos::DecodeRealTimeStatus(n, replies[n - 1]), expected[n - 1]) << "n = " << n;
        }
    }
}

// Barcodes and QR codes on the receipt printer, read back from the PNG by
// zbar; status answers; and the printer's conduct on faulty input.
#include "sim_test_util.h"

using namespace simtest;

namespace {
// Centred (so the symbol has its quiet zone), 80 dots high, module 2.
const Bytes kBarcodeSetup = B({0x1B, 0x61, 0x01, 0x1D, 0x68, 80, 0x1D, 0x77, 2});

// Symbologies 0 to 6 in the tests use this form: a 00 byte ends the data, so the data must not
// hold a zero itself.
Bytes Nul(int m, const std::string &data) { return B({0x1D, 0x6B, m}) + S(data) + B({0}); }
// The length stands in one byte before the data, so at most 255 bytes fit, but a zero among them
// ends nothing. That suits set C of CODE128, where the digit pair 00 is a zero byte.
Bytes Counted(int m, const Bytes &data) { return B({0x1D, 0x6B, m, static_cast<int>(data.size())}) + data; }
}  // namespace

// zbar reports both UPC forms as EAN-13 with a leading 0, and the scanned text includes the check
// digit. For UPC-A 01234567890 the digits in odd places sum to 20, times 3 is 60, plus 25 for the
// others is 85, so the check digit is 5. UPC-E 0123456 expands to 01234500006 and gets 5 as well.
// In set C each byte stands for two digits.
TEST(SimReceiptCodes, BarcodesAndQrCodesScanBack) {
    const struct {
        const char *name;
        Bytes command;
        const char *scanned;
    } cases[] = {
        {"UPC-A", Nul(0, "01234567890"), "EAN-13:0012345678905"},
        {"UPC-E", Nul(1, "0123456"), "EAN-13:0012345000065"},
        {"EAN-13", Nul(2, "123456789012"), "EAN-13:1234567890128"},
        {"EAN-13 counted, check digit given", Counted(67, S("4006381333931")), "EAN-13:4006381333931"},
        {"EAN-8", Nul(3, "1234567"), "EAN-8:12345670"},
        {"CODE39", Nul(4, "ABC123"), "CODE-39:ABC123"},
        {"ITF", Nul(5, "12345678"), "I2/5:12345678"},
        {"CODABAR", Nul(6, "A1234B"), "Codabar:A1234B"},
        {"CODE93", Counted(72, S("HELLO93")), "CODE-93:HELLO93"},
        {"CODE128 set B", Counted(73, S("{BABC123")), "CODE-128:ABC123"},
        {"CODE128 set C", Counted(73, S("{C") + B({12, 34, 56})), "CODE-128:123456"},
        {"QR, 00-ended", B({0x1D, 0x6B, 0x20, 0, 2}) + S("hello receipt") + B({0}), "QR-Code:hello receipt"},
        {"QR, counted", B({0x1D, 0x6B, 0x61, 3, 2, 2, 0}) + S("AB"), "QR-Code:AB"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = RunJob(kBarcodeSetup + c.command + S("\n"));
        EXPECT_EQ(Skipped(out), 0u) << LogText(out);
        const auto pngs = WritePictures(out);
        ASSERT_EQ(pngs.size(), 1u);
        // The whole list is compared, so a second symbol found in the picture fails the test as
        // well.
        EXPECT_EQ(Scan(pngs[0]), std::vector<std::string>{c.scanned});
    }
}

TEST(SimReceiptCodes, HeightModuleWidthAndTextPositionShapeTheBarcode) {
    const std::string data = "123456789012";  // EAN-13: 95 modules
    for (int module : {1, 2, 3, 4}) {
        const Bitmap paper = OnlyPage(RunJob(B({0x1D, 0x68, 50, 0x1D, 0x77, module, 0x1D, 0x48, 0}) + Nul(2, data)));
        // Both corners of the box lie on ink, hence the + 1 below. EAN-13 begins and ends with a
        // black guard bar, so the ink spans all 95 modules: 380 dots at module 4.
        const Box box = InkBox(paper);
        EXPECT_EQ(box.x1 - box.x0 + 1, 95 * module);
        EXPECT_EQ(box.y1 - box.y0 + 1, 50);
    }
    // Text below: ink under the bars; above: ink over them; both: both.
    const struct {
        int position;
        bool above, below;
    } cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.position);
        const Bitmap paper =
            OnlyPage(RunJob(B({0x1D, 0x68, 50, 0x1D, 0x77, 2, 0x1D, 0x48, c.position}) + Nul(2, data)));
        // A text line takes 26 dots and pushes the bars down when it stands above them: position 3
        // gives 26 + 50 + 26 = 102 dots.
        const int text = 26, top = c.above ? text : 0;
        EXPECT_EQ(paper.Height(), 50 + (c.above ? text : 0) + (c.below ? text : 0));
        // The bars: the first guard bar is black from top to bottom.
        EXPECT_EQ(InkIn(paper, 0, top, 2, 50), 100);
        if (c.above) EXPECT_GT(InkIn(paper, 0, 0, 576, text), 0);
        if (c.below) EXPECT_GT(InkIn(paper, 0, top + 50, 576, text), 0);
    }
}

TEST(SimReceiptCodes, QrModuleSizeScalesTheSymbol) {
    for (int cell : {1, 3, 8}) {
        const Bitmap paper = OnlyPage(RunJob(B({0x1D, 0x57, cell, 0x1D, 0x6B, 0x20, 1, 1}) + S("1") + B({0})));
        // Finder patterns touch the left and right edges of the symbol, so its ink is as wide as
        // the symbol: 168 dots at cell 8.
        const Box box = InkBox(paper);
        EXPECT_EQ(box.x1 - box.x0 + 1, 21 * cell);  // version 1: 21 modules
        EXPECT_EQ(paper.Height(), 21 * cell);
    }
}

TEST(SimReceiptCodes, StatusRequestsAreAnsweredWithTheConfiguredCondition) {
    const struct {
        const char *status;
        int esc_v, dle_eot_4;
    } cases[] = {{"ready", 0x00, 0x12},
                 {"paper-out", 0x0C, 0x72},
                 {"paper-near-end", 0x03, 0x1E},
                 {"cover-open", 0x10, 0x12},
                 {"paper-out,cover-open", 0x1C, 0x72},
                 {"0x5A", 0x5A, 0x5A}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        velmora::sim::Settings s;
        ASSERT_TRUE(velmora::sim::ParseStatus(c.status, s.status));
        // ESC v and DLE EOT 4 in one job, answered with one byte each in that order. Conditions
        // combine: 0C for paper-out and 10 for cover-open give 1C, while the second answer stays
        // at 72.
        const auto out = RunJob(B({0x1B, 0x76, 0x10, 0x04, 0x04}), s);
        EXPECT_EQ(out.replies, B({c.esc_v, c.dle_eot_4}));
        EXPECT_TRUE(out.pages.empty());  // a status request prints nothing
    }
    velmora::sim::Status st;
    EXPECT_FALSE(velmora::sim::ParseStatus("on-fire", st));
    EXPECT_FALSE(velmora::sim::ParseStatus("300", st));
}

TEST(SimReceiptRobustness, UnknownAndFaultyCommandsAreLoggedAndSkipped) {
    const struct {
        const char *name;
        Bytes bytes;
    } cases[] = {
        {"unknown ESC", B({0x1B, 0x7F})},
        {"unknown GS", B({0x1D, 0x99})},
        {"unknown FS", B({0x1C, 0xFF})},
        {"stray control bytes", B({0x00, 0x01, 0x02})},
        {"no such symbology", B({0x1D, 0x6B, 0x09})},
        {"barcode data cut by a line feed", B({0x1D, 0x6B, 0x02, '1', '2', 0x0A})},
        {"EAN-13 with letters", Nul(2, "ABC")},
        {"bit image mode 5", B({0x1B, 0x2A, 0x05, 0x01, 0x00})},
        {"generic function frame", B({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x43, 0x03})},
        {"alignment 7", B({0x1B, 0x61, 0x07})},
        {"position beyond the paper", B({0x1B, 0x24, 0xFF, 0x0F})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = RunJob(c.bytes + S("\nH\n"));
        EXPECT_GE(Skipped(out), 1u) << LogText(out);
        // The printer carries on: the text after the fault prints.
        EXPECT_EQ(out.pages.size(), 1u);
        EXPECT_NE(LogText(out).find("ok text \"H\""), std::string::npos) << LogText(out);
    }
}

TEST(SimReceiptRobustness, ACommandCutOffByTheEndOfTheJobIsLogged) {
    // The header announces 16 rows of 16 bytes, 256 in all, but the job ends after 3.
    const auto out = RunJob(B({0x1D, 0x76, 0x30, 0x00, 0x10, 0x00, 0x10, 0x00, 1, 2, 3}));
    EXPECT_EQ(Skipped(out), 1u);
    EXPECT_NE(LogText(out).find("incomplete command"), std::string::npos) << LogText(out);
    EXPECT_TRUE(out.pages.empty());
}

TEST(SimReceiptRobustness, AnEndlessCommandIsDroppedInsteadOfHeldForever) {
    // A raster image announcing 65535 x 65535 bytes, more than the printer
    // takes: it is passed over by its declared length as the bytes come,
    // so nothing inside it is read as commands and nothing is held.
    velmora::sim::Settings s;
    s.max_command_bytes = 4096;
    // The 65535 x 65535 data bytes and the 8 of the header make the 4294836233 in the log. Of
    // these only 5000 come before the H, so it still counts as image data: no text and no page.
    const auto out = RunJob(B({0x1D, 0x76, 0x30, 0, 0xFF, 0xFF, 0xFF, 0xFF}) + Bytes(5000, 0x55) + S("\nH\n"), s, 100);
    EXPECT_NE(LogText(out).find("0 skip GS v 0 0: 4294836233 bytes, more than the printer takes (4096): skipped"),
              std::string::npos)
        << LogText(out);
    EXPECT_EQ(LogText(out).find("text \"H\""), std::string::npos) << LogText(out);
    EXPECT_TRUE(out.pages.empty());
}

TEST(SimReceiptRobustness, RandomBytesNeverBreakTheInterpreters) {
    // The fixed seed gives the same bytes in every run, so a failure can be repeated.
    std::mt19937 rng(1234);
    for (int round = 0; round < 12; ++round) {
        Bytes junk(1000 + rng() % 3000);
        // About one byte in four is ESC, GS, FS or a line feed, so the noise often starts
        // commands.
        for (auto &b : junk) b = static_cast<std::uint8_t>(rng() % 4 ? rng() : "\x1b\x1d\x1c\n"[rng() % 4]);
        velmora::sim::Settings s;
        s.language = round % 2 ? velmora::sim::Language::EscPos : velmora::sim::Language::Tspl;
        const auto out = RunJob(junk, s, 1 + rng() % 64);
        EXPECT_FALSE(out.log.empty());
    }
}

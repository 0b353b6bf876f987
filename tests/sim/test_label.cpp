// The label printer: the command lines as the library sends them (each
// ended by LF CR), drawn at their coordinates on the page SIZE sets.
#include "sim_test_util.h"

#include <cstring>

#include "sim/tspl.h"

using namespace simtest;

namespace {

// The usual start of a label job: 320 x 240 dots by default, printed in the direction in which
// coordinates count from the top left, and an empty image. Tests add their elements and a PRINT,
// without which no page comes out.
Bytes Page(const std::string &size = "SIZE 40mm,30mm") { return L(size) + L("DIRECTION 1") + L("CLS"); }

// For tests that only look at the picture; those that also check the log or the skipped count keep
// the whole result of RunJob.
Bitmap Label(const Bytes &job) { return OnlyPage(RunJob(job)); }

// Compares the ink count with the full area, so one white dot is enough to fail.
bool AllBlack(const Bitmap &b, int x, int y, int w, int h) { return InkIn(b, x, y, w, h) == 1LL * w * h; }

// A 1-bit BMP file: palette index 0 black, 1 white; rows bottom first.
std::string Bmp1(const Bitmap &pic) {
    // BMP rows are padded to whole groups of 4 bytes: a width of 21 gives (21 + 31) / 32 = 1
    // group, so 4 bytes. The 62 bytes in front are the 14-byte file header, the 40-byte picture
    // header and two palette entries of 4.
    const int w = pic.Width(), h = pic.Height(), stride = ((w + 31) / 32) * 4;
    std::string f(62 + stride * h, '\0');
    // Numbers in a BMP are stored low byte first, whatever the machine running the test uses.
    auto put32 = [&](size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + i] = static_cast<char>(v >> (8 * i));
    };
    f[0] = 'B', f[1] = 'M';
    put32(2, static_cast<std::uint32_t>(f.size()));
    // Where the dots begin, straight after the palette; the next field is the size of the picture
    // header.
    put32(10, 62);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(w));
    // A positive height means that the bottom row comes first, which the loop below follows with h
    // - 1 - y.
    put32(22, static_cast<std::uint32_t>(h));
    // One colour plane and one bit per dot. Both are 16-bit fields whose high bytes stay 0.
    f[26] = 1, f[28] = 1;
    put32(58, 0x00FFFFFF);  // entry 1 white, entry 0 stays black
    // The file starts as all zeros, which is black here, so only white dots set a bit. The spare
    // bits at the end of a row stay black and would show up if a reader drew past the width.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!pic.Get(x, y)) f[62 + (h - 1 - y) * stride + x / 8] |= static_cast<char>(0x80 >> (x % 8));
    return f;
}

}  // namespace

TEST(SimLabel, DemoLabelShowsEveryElementAtItsCoordinates) {
    const auto out = RunJob(DemoLabel());
    EXPECT_EQ(Skipped(out), 0u) << LogText(out);
    EXPECT_EQ(out.log.size(), 12u);
    const Bitmap label = OnlyPage(out);
    // Fatal on purpose: all coordinates below assume this page size.
    ASSERT_EQ(label.Width(), 320);
    ASSERT_EQ(label.Height(), 240);
    // BAR 0,130,320,5.
    EXPECT_TRUE(AllBlack(label, 0, 130, 320, 5));
    // The rows just above and below the bar, which covers 130 to 134.
    EXPECT_EQ(InkIn(label, 0, 129, 320, 1) + InkIn(label, 0, 135, 320, 1), 0);
    // BOX 170,0,320,50,5: a 5-dot frame inside [170,320) x [0,50).
    EXPECT_TRUE(AllBlack(label, 170, 0, 150, 5));
    // The lower side starts at 50 - 5 = 45 and the right one at 320 - 5 = 315, since the line lies
    // inside the given corners.
    EXPECT_TRUE(AllBlack(label, 170, 45, 150, 5));
    EXPECT_TRUE(AllBlack(label, 170, 0, 5, 50));
    EXPECT_TRUE(AllBlack(label, 315, 0, 5, 50));
    // Strips to the left of the frame and under it stay white, so the line did not grow outwards.
    EXPECT_EQ(InkIn(label, 166, 0, 4, 50) + InkIn(label, 170, 50, 150, 4), 0);
    // TEXT: font 1 (8 x 12) three times larger, five digits: 120 x 36 at 180,10.
    EXPECT_GT(InkIn(label, 180, 10, 120, 36), 200);
    EXPECT_EQ(InkIn(label, 176, 6, 4, 39), 0);
    EXPECT_EQ(InkIn(label, 175, 5, 140, 5), 0);
    // QRCODE 10,0 with 6-dot cells: the top-left finder pattern.
    EXPECT_TRUE(AllBlack(label, 10, 0, 42, 6));
    EXPECT_TRUE(AllBlack(label, 10, 0, 6, 42));
    EXPECT_EQ(InkIn(label, 16, 6, 30, 6), 0);
    EXPECT_TRUE(AllBlack(label, 22, 12, 18, 18));
    EXPECT_EQ(InkIn(label, 0, 0, 10, 130), 0);
    // BARCODE 50,140, EAN-13 with 2-dot modules, 60 high: the start guard
    // 1 0 1 and the human-readable line below.
    EXPECT_TRUE(AllBlack(label, 50, 140, 2, 60));
    EXPECT_EQ(InkIn(label, 52, 140, 2, 60), 0);
    EXPECT_TRUE(AllBlack(label, 54, 140, 2, 60));
    EXPECT_EQ(InkIn(label, 46, 140, 4, 60), 0);
    // The digits start a little below the bars, which end at row 199; nothing may reach row 225.
    EXPECT_GT(InkIn(label, 50, 202, 190, 20), 100);
    EXPECT_EQ(InkIn(label, 0, 225, 320, 15), 0);

    const auto pngs = WritePictures(out);
    ASSERT_EQ(pngs.size(), 1u);
    auto found = Scan(pngs[0]);
    // The order in which the reader reports the two symbols is of no interest, so it is taken out
    // before comparing.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"EAN-13:1234567890128", "QR-Code:123456789"}));
}

TEST(SimLabel, TheTwentyEightCodeTypesOfTheDemoAreDrawn) {
    // zbar reads the symbologies it knows; every one must be drawn.
    const struct {
        const char *type;
        const char *content;
        // What the reader reports can differ from the content. Check digits are added: for 39C, A
        // + B + 1 + 2 is 10 + 11 + 1 + 2 = 24, the value of "O". The "!104" of 128M is a start
        // code and is not text. UPC codes come back as EAN-13 with a leading 0, UPCE expanded to
        // its long form, and the 2 or 5 add-on digits are not reported.
        const char *scanned;  // "" when zbar does not read that symbology
    } cases[] = {
        {"128", "ABC-123", "CODE-128:ABC-123"},
        {"128M", "!104ABC", "CODE-128:ABC"},
        {"EAN128", "(01)12345678901231", ""},
        {"25", "1234567890", "I2/5:1234567890"},
        {"39", "AB-12", "CODE-39:AB-12"},
        {"39C", "AB12", "CODE-39:AB12O"},
        {"39S", "AB12", "CODE-39:AB12"},
        {"93", "HELLO93", "CODE-93:HELLO93"},
        {"EAN13", "123456789012", "EAN-13:1234567890128"},
        {"EAN13+2", "12345678901212", "EAN-13:1234567890128"},
        {"EAN13+5", "12345678901212345", "EAN-13:1234567890128"},
        {"EAN8", "1234567", "EAN-8:12345670"},
        {"EAN8+2", "123456712", "EAN-8:12345670"},
        {"EAN8+5", "123456712345", "EAN-8:12345670"},
        {"CODA", "A1234B", "Codabar:A1234B"},
        {"POST", "12345", ""},
        {"ChinaPost Code", "12345678", ""},
        {"UPCA", "01234567890", "EAN-13:0012345678905"},
        {"UPCA+2", "0123456789012", "EAN-13:0012345678905"},
        {"UPCA+5", "0123456789012345", "EAN-13:0012345678905"},
        {"UPCE", "0123456", "EAN-13:0012345000065"},
        {"UPCE+2", "012345612", "EAN-13:0012345000065"},
        {"UPCE+5", "012345612345", "EAN-13:0012345000065"},
        {"CPOST", "1234", ""},
        {"MSI", "1234", ""},
        {"MSIC", "1234", ""},
        {"PLESSEY", "1234", ""},
        {"ITF14", "1234567890123", "I2/5:12345678901231"},
    };
    ASSERT_EQ(std::size(cases), 28u);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        const auto out =
            RunJob(Page("SIZE 80mm,40mm") +
                   L(std::string("BARCODE 40,20,\"") + c.type + "\",100,2,0,2,5,\"" + c.content + "\"") + L("PRINT 1"));
        EXPECT_EQ(Skipped(out), 0u) << LogText(out);
        const Bitmap label = OnlyPage(out);
        // Holds for all types, also those the reader can't read: the narrow bar is 2 dots, so the
        // first bar covers at least 2 x 100 dots at the anchor.
        EXPECT_TRUE(AllBlack(label, 40, 20, 2, 100)) << "the first bar starts at 40,20";
        // An empty expectation skips the scan; the zero skipped count and the bar above are then
        // the proof that the symbol was drawn.
        if (*c.scanned) EXPECT_EQ(Scan(WritePictures(out)[0]), std::vector<std::string>{c.scanned});
    }
}

TEST(SimLabel, BarcodeAndQrRotationsTurnAboutTheAnchor) {
    const struct {
        const char *command;  // %d stands for the rotation
        const char *scanned;
    } symbols[] = {{"QRCODE 240,240,M,4,A,%d,M2,S3,\"turned\"", "QR-Code:turned"},
                   {"BARCODE 240,240,\"128\",60,0,%d,2,4,\"R90\"", "CODE-128:R90"}};
    for (const auto &symbol : symbols)
        for (int rotation : {0, 90, 180, 270}) {
            SCOPED_TRACE(std::string(symbol.command) + " " + std::to_string(rotation));
            // The command serves as the format string and must therefore hold exactly one %d and
            // no other percent sign.
            char line[128];
            std::snprintf(line, sizeof line, symbol.command, rotation);
            // 60 mm are 480 dots, so the anchor at 240,240 leaves the same room on all sides,
            // whichever way the symbol turns.
            const auto out = RunJob(Page("SIZE 60mm,60mm") + L(line) + L("PRINT 1"));
            EXPECT_EQ(Skipped(out), 0u) << LogText(out);
            const Bitmap label = OnlyPage(out);
            // The anchor is the symbol's first dark module; the symbol lies
            // on the side the rotation turns it to.
            EXPECT_TRUE(label.Get(240, 240));
            const Box box = InkBox(label);
            // At 0 degrees the symbol runs right and down from the anchor, at 90 left and down, at
            // 180 left and up, at 270 right and up.
            const bool left = rotation == 90 || rotation == 180, up = rotation == 180 || rotation == 270;
            // The last inked column is part of the box, so a symbol that runs to the left has x1 =
            // 240, not 239.
            EXPECT_EQ(left ? box.x1 : box.x0, 240);
            EXPECT_EQ(up ? box.y1 : box.y0, 240);
            EXPECT_EQ(Scan(WritePictures(out)[0]), std::vector<std::string>{symbol.scanned});
        }
}

TEST(SimLabel, ABarcodeWithItsTextTurnsAsOnePicture) {
    // Bars and text below them, every text position and alignment: turned
    // by 90, 180 or 270 degrees the label is the unturned one turned about
    // the anchor (240, 240).
    const int a = 240;
    for (int readable : {1, 2, 3})
        for (int align : {1, 2, 3}) {
            auto label = [&](int rotation) {
                return OnlyPage(
                    RunJob(Page("SIZE 60mm,60mm") +
                           L("BARCODE 240,240,\"128\",40," + std::to_string(readable) + "," + std::to_string(rotation) +
                             ",1,2," + std::to_string(align) + ",\"AB12345678\"") +
                           L("PRINT 1")));
            };
            const Bitmap flat = label(0);
            // Without ink in the unturned label, blank turned labels would match it.
            ASSERT_GT(flat.CountBlack(), 0);
            for (int rotation : {90, 180, 270}) {
                SCOPED_TRACE(testing::Message() << "text " << readable << " align " << align << " turned " << rotation);
                const Bitmap turned = label(rotation);
                long long wrong = 0;
                for (int y = 0; y < turned.Height(); ++y)
                    for (int x = 0; x < turned.Width(); ++x) {
                        // Finds the dot each turned dot came from. At 90 degrees the turned dot
                        // 240,250 is read from column 250, row 480 - 240 = 240: a dot 10 to the
                        // right of the anchor has moved to 10 below it. The anchor maps onto
                        // itself in every case.
                        const bool expected = rotation == 90    ? flat.Get(y, 2 * a - x)
                                              : rotation == 180 ? flat.Get(2 * a - x, 2 * a - y)
                                                                : flat.Get(2 * a - y, x);
                        // Mismatches are summed and checked once, so a wrong turn gives one number
                        // instead of thousands of failure lines.
                        wrong += turned.Get(x, y) != expected;
                    }
                EXPECT_EQ(wrong, 0);
            }
        }
}

TEST(SimLabel, NumberedFontsUseTheirCellSizes) {
    const struct {
        const char *font;
        int w, h;
    } cases[] = {{"1", 8, 12},  {"2", 12, 20}, {"3", 16, 24}, {"4", 24, 32},         {"5", 32, 48},
                 {"6", 14, 19}, {"7", 21, 27}, {"8", 14, 25}, {"TSS24.BF2", 12, 24}, {"TST24.BF2", 12, 24}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.font);
        const Bitmap one = Label(Page() + L(std::string("TEXT 20,30,\"") + c.font + "\",0,1,1,\"H\"") + L("PRINT 1"));
        // The single letter, cut out at its expected cell, is the pattern for the two checks that
        // follow.
        const Bitmap cell = one.Cropped(20, 30, c.w, c.h);
        EXPECT_GT(cell.CountBlack(), 0);
        EXPECT_EQ(InkOutside(one, 20, 30, c.w, c.h), 0);
        // "HH": the second H is the first one moved by one cell.
        const Bitmap two = Label(Page() + L(std::string("TEXT 20,30,\"") + c.font + "\",0,1,1,\"HH\"") + L("PRINT 1"));
        // A wrong cell width can go unseen with one letter, because its ink may be narrower than
        // the cell; the second letter then lands in the wrong place.
        EXPECT_EQ(Differences(two, cell, 20 + c.w, 30), 0);
        // Multiplication 2 x 3.
        const Bitmap big = Label(Page() + L(std::string("TEXT 20,30,\"") + c.font + "\",0,2,3,\"H\"") + L("PRINT 1"));
        // The first factor is the width and the second the height, and using different values
        // shows a mix-up.
        EXPECT_EQ(Differences(big, cell.Scaled(2, 3), 20, 30), 0);
    }
}

TEST(SimLabel, ChineseFontsDrawDoubleByteTextInTwentyFourDotSquares) {
    // GBK C4 E3 BA C3 and Big5 A7 41 A6 6E are both "ni hao".
    const struct {
        const char *font;
        Bytes text;
    } cases[] = {{"TSS24.BF2", B({0xC4, 0xE3, 0xBA, 0xC3})}, {"TST24.BF2", B({0xA7, 0x41, 0xA6, 0x6E})}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.font);
        // The text is joined from raw pieces because it isn't ASCII, so the closing quote and the
        // LF CR have to be written by hand.
        const Bitmap label = Label(Page() + S(std::string("TEXT 10,10,\"") + c.font + "\",0,1,1,\"") + c.text +
                                   S("H\"\n\r") + L("PRINT 1"));
        // The second byte of A7 41 is also an ASCII "A"; it must be taken as half of the first
        // character and not drawn by itself.
        EXPECT_GT(InkIn(label, 10, 10, 24, 24), 40);
        EXPECT_GT(InkIn(label, 34, 10, 24, 24), 40);
        // Two squares of 24 dots put the Latin letter at 10 + 48 = 58, still 12 dots wide. A label
        // with the letter alone at that place supplies the pattern.
        const Bitmap h = Label(Page() + L(std::string("TEXT 58,10,\"") + c.font + "\",0,1,1,\"H\"") + L("PRINT 1"));
        EXPECT_EQ(Differences(label, h.Cropped(58, 10, 12, 24), 58, 10), 0);
        // 24 + 24 + 12 = 60 dots is the whole width of the line.
        EXPECT_EQ(InkOutside(label, 10, 10, 60, 24), 0);
    }
}

TEST(SimLabel, TextRotationTurnsAboutTheAnchor) {
    const Bitmap flat = Label(Page() + L("TEXT 100,100,\"3\",0,1,1,\"AB\"") + L("PRINT 1"));
    // Two cells of 16 x 24 dots.
    const Bitmap strip = flat.Cropped(100, 100, 32, 24);
    const struct {
        // The top left corner of the turned strip. The anchor dot stays part of it, hence the + 1:
        // at 90 degrees the strip is 24 wide and covers columns 77 to 100, at 180 degrees it
        // covers columns 69 to 100 and rows 77 to 100.
        int rotation, x, y;
    } cases[] = {{90, 100 - 24 + 1, 100}, {180, 100 - 32 + 1, 100 - 24 + 1}, {270, 100, 100 - 32 + 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rotation);
        const Bitmap label =
            Label(Page() + L("TEXT 100,100,\"3\"," + std::to_string(c.rotation) + ",1,1,\"AB\"") + L("PRINT 1"));
        const Bitmap turned = strip.Rotated(c.rotation / 90);
        EXPECT_EQ(Differences(label, turned, c.x, c.y), 0);
        EXPECT_EQ(InkOutside(label, c.x, c.y, turned.Width(), turned.Height()), 0);
    }
}

TEST(SimLabel, BitmapModesUseTheLabelPolarity) {
    // A 16 x 1 picture over a background whose left half is black:
    // bytes 0F F0 print dots 0-3 and 12-15 (a 0 bit prints).
    const Bytes data = B({0x0F, 0xF0});
    const struct {
        int mode;
        // The bar has blackened dots 0 to 7. Mode 0 replaces them, so 4 to 7 turn white; mode 1
        // adds to them; mode 2 inverts where the picture prints, so 0 to 3 turn white while 12 to
        // 15 turn black.
        const char *expected;  // the 16 dots after the command, # = black
    } cases[] = {{0, "####........####"}, {1, "########....####"}, {2, "....####....####"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        // The empty L("") only supplies the line end after the two data bytes.
        const auto out = RunJob(Page() + L("BAR 0,0,8,1") + S("BITMAP 0,0,2,1," + std::to_string(c.mode) + ",") + data +
                                L("") + L("PRINT 1"));
        EXPECT_EQ(Skipped(out), 0u) << LogText(out);
        const Bitmap label = OnlyPage(out);
        std::string row;
        for (int x = 0; x < 16; ++x) row += label.Get(x, 0) ? '#' : '.';
        EXPECT_EQ(row, c.expected);
    }
}

TEST(SimLabel, BitmapFromThePictureComesOutDotForDot) {
    // The library's form: the monochrome image complemented, rowBytes wide,
    // no line end after the data.
    const Bitmap pic = Noise(77, 40, 5);
    // 77 dots need 10 bytes, which leaves 3 dots of each row unused.
    const int row_bytes = (77 + 7) / 8;
    Bytes data;
    for (int y = 0; y < 40; ++y)
        for (int k = 0; k < row_bytes; ++k) {
            int byte = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (pic.Get(k * 8 + bit, y)) byte |= 0x80 >> bit;
            // The complement turns printing dots into 0 bits. The 3 unused dots must become 1, or
            // each row would end in black dots outside the picture, which the last check would
            // catch.
            data.push_back(static_cast<std::uint8_t>(~byte));
        }
    // With no line end after the data, only the count of 10 x 40 = 400 bytes tells the printer
    // where PRINT begins.
    const auto out = RunJob(Page() + S("BITMAP 30,20," + std::to_string(row_bytes) + ",40,0,") + data + L("PRINT 1"));
    EXPECT_EQ(Skipped(out), 0u) << LogText(out);
    const Bitmap label = OnlyPage(out);
    EXPECT_EQ(Differences(label, pic, 30, 20), 0);
    EXPECT_EQ(InkOutside(label, 30, 20, 77, 40), 0);
}

TEST(SimLabel, AreasReferenceShiftAndDirection) {
    const struct {
        const char *name;
        Bytes job;
        // ERASE clears the upper 20 rows and leaves 40 to 59. REVERSE covers 60 rows of which 40
        // are black, so only the lower 20 end up black. REFERENCE adds 5,6 to the position and
        // SHIFT 7 moves it down by 7. Of a bar from -5, 5 columns remain. DIRECTION 0 is a half
        // turn: 320 - 10 = 310 and 240 - 20 = 220.
        int x, y, w, h;  // the only black area expected
    } cases[] = {
        {"BAR", L("BAR 10,20,30,40"), 10, 20, 30, 40},
        {"ERASE", L("BAR 10,20,30,40") + L("ERASE 10,20,30,20"), 10, 40, 30, 20},
        {"REVERSE", L("BAR 10,20,30,40") + L("REVERSE 10,20,30,60"), 10, 60, 30, 20},
        {"REFERENCE", L("REFERENCE 5,6") + L("BAR 10,20,30,40") + L("REFERENCE 0,0"), 15, 26, 30, 40},
        {"SHIFT", L("SHIFT 7") + L("BAR 10,20,30,40") + L("PRINT 1") + L("SHIFT 0"), 10, 27, 30, 40},
        {"negative x", L("BAR -5,0,10,10"), 0, 0, 5, 10},
        {"DIRECTION 0", L("DIRECTION 0") + L("BAR 0,0,10,20") + L("PRINT 1") + L("DIRECTION 1"), 310, 220, 10, 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new printer for each case, so that a reference, shift or direction can't carry over to
        // the next one.
        velmora::sim::Printer printer(velmora::sim::Settings{}, SharedFonts());
        const auto out = RunJobOn(printer, Page() + c.job + L("PRINT 1"));
        EXPECT_EQ(Skipped(out), 0u) << LogText(out);
        // At least one page, because some jobs print once themselves before they restore their
        // setting; the first page is the one that shows the effect.
        ASSERT_GE(out.pages.size(), 1u);
        const Bitmap &label = out.pages[0].image;
        EXPECT_TRUE(AllBlack(label, c.x, c.y, c.w, c.h));
        EXPECT_EQ(InkOutside(label, c.x, c.y, c.w, c.h), 0);
    }
}

TEST(SimLabel, StoredBmpFilesArePlacedByPutbmp) {
    const Bitmap pic = Noise(21, 9, 11);
    const std::string file = Bmp1(pic);
    // The size, 62 + 9 x 4 = 98 bytes, comes before the data, as binary data may hold quotes and
    // line breaks that would otherwise end it.
    const auto out = RunJob(Page() + S("DOWNLOAD \"LOGO.BMP\"," + std::to_string(file.size()) + ",") + S(file) + L("") +
                            L("PUTBMP 40,50,\"LOGO.BMP\"") + L("PRINT 1"));
    EXPECT_EQ(Skipped(out), 0u) << LogText(out);
    const Bitmap label = OnlyPage(out);
    EXPECT_EQ(Differences(label, pic, 40, 50), 0);
    EXPECT_EQ(InkOutside(label, 40, 50, 21, 9), 0);
}

TEST(SimLabel, DownloadedFilesStayInThePrinterUntilKilled) {
    velmora::sim::Printer printer(velmora::sim::Settings{}, SharedFonts());
    // The library's form: the data between double quotes.
    auto first = RunJobOn(printer, L("DOWNLOAD \"A.TXT\",5,\"ABCDE\"") + L("DOWNLOAD \"P.BAS\"") + L("CLS") + L("EOP"));
    EXPECT_EQ(Skipped(first), 0u) << LogText(first);
    EXPECT_EQ(printer.memory.files["A.TXT"], "ABCDE");
    // The line arrives ended by LF CR but is kept with CR LF.
    EXPECT_EQ(printer.memory.files["P.BAS"], "CLS\r\n");
    auto second = RunJobOn(printer, L("KILL \"A.TXT\"") + L("PUTBMP 0,0,\"A.TXT\""));
    EXPECT_EQ(printer.memory.files.count("A.TXT"), 0u);
    // KILL succeeds, so the one skipped command is PUTBMP, which no longer finds its file.
    EXPECT_EQ(Skipped(second), 1u) << LogText(second);
}

TEST(SimLabel, PrintHandsOutSetsTimesCopiesLabels) {
    const auto out = RunJob(Page() + L("BAR 0,0,5,5") + L("PRINT 2,3"));
    ASSERT_EQ(out.pages.size(), 1u);
    // The picture is kept once with a count, 2 sets x 3 copies; WritePictures then writes one file
    // per copy, up to the limit given as its second argument.
    EXPECT_EQ(out.pages[0].copies, 6);
    EXPECT_EQ(WritePictures(out).size(), 6u);
    EXPECT_EQ(WritePictures(out, 4).size(), 4u);
    // The image stays until CLS: a second PRINT prints it again.
    const auto twice = RunJob(Page() + L("BAR 0,0,5,5") + L("PRINT 1") + L("PRINT 1") + L("CLS") + L("PRINT 1"));
    ASSERT_EQ(twice.pages.size(), 3u);
    // The 5 x 5 bar is still there on the second page and gone on the third, which follows CLS.
    EXPECT_EQ(twice.pages[1].image.CountBlack(), 25);
    EXPECT_EQ(twice.pages[2].image.CountBlack(), 0);
}

TEST(SimLabel, SizeUnitsAndThePageKeptBetweenJobs) {
    const struct {
        const char *size;
        // 8 dots to the millimetre, 203 to the inch, and blanks around the numbers are allowed.
        int w, h;
    } cases[] = {{"SIZE 40mm,30mm", 320, 240},
                 {"SIZE 100 mm, 50 mm", 800, 400},
                 {"SIZE 2,1", 406, 203},
                 {"SIZE 200 dot,100 dot", 200, 100}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        velmora::sim::Printer printer(velmora::sim::Settings{}, SharedFonts());
        const Bitmap label = OnlyPage(RunJobOn(printer, L(c.size) + L("PRINT 1")));
        EXPECT_EQ(label.Width(), c.w);
        EXPECT_EQ(label.Height(), c.h);
        // The second job has no SIZE line and must still come out at the width set by the first,
        // because the page belongs to the printer and not to the job.
        const Bitmap later = OnlyPage(RunJobOn(printer, L("PRINT 1")));
        EXPECT_EQ(later.Width(), c.w);
    }
}

TEST(SimLabel, StatusQueryIsAnswered) {
    for (const char *status : {"ready", "paper-out", "cover-open", "ribbon-out,paused"}) {
        SCOPED_TRACE(status);
        velmora::sim::Settings s;
        ASSERT_TRUE(velmora::sim::ParseStatus(status, s.status));
        // The query has no line end, so it must be recognised and answered from its three bytes
        // alone.
        const auto out = RunJob(S("\x1b!?"), s);
        EXPECT_EQ(out.language, velmora::sim::Language::Tspl);
        // This only shows that the reply is the byte the status computes; the fixed values are
        // checked at the end of the test.
        EXPECT_EQ(out.replies, Bytes{s.status.TsplByte()});
    }
    velmora::sim::Status st;
    velmora::sim::ParseStatus("paper-out", st);
    EXPECT_EQ(st.TsplByte(), 0x04);
    // The same object is used again, so 0x01 instead of 0x05 also shows that parsing a new status
    // clears the old one.
    velmora::sim::ParseStatus("cover-open", st);
    EXPECT_EQ(st.TsplByte(), 0x01);
}

TEST(SimLabel, UnknownOrFaultyLinesAreLoggedAndTheRestIsDrawn) {
    // Nine lines are wrong, each in its own way: an unknown command, too few arguments, an unknown
    // font, an unknown code type, letters in an EAN-13, a bad QR level, a rotation of 45, a
    // missing file and a broken BITMAP header. The BAR after them must still be drawn.
    const auto out = RunJob(Page() + L("FROBNICATE 1,2") + L("BAR 1,2") + L("TEXT 0,0,\"Z9\",0,1,1,\"x\"") +
                            L("BARCODE 0,0,\"NOPE\",10,0,0,2,2,\"1\"") + L("BARCODE 0,0,\"EAN13\",10,0,0,2,2,\"ABC\"") +
                            L("QRCODE 0,0,X,4,A,0,\"q\"") + L("TEXT 0,0,\"3\",45,1,1,\"x\"") +
                            L("PUTBMP 0,0,\"NONE.BMP\"") + S("BITMAP 1,2,x") + L("") + L("BAR 0,0,4,4") + L("PRINT 1"));
    EXPECT_EQ(Skipped(out), 9u) << LogText(out);
    const Bitmap label = OnlyPage(out);
    EXPECT_TRUE(AllBlack(label, 0, 0, 4, 4));
    // None of the faulty lines may leave a partial drawing behind.
    EXPECT_EQ(InkOutside(label, 0, 0, 4, 4), 0);
}

TEST(SimLabel, ContentWithQuotesAndLineBreaksStaysInsideItsText) {
    // Sent unchanged by the library: a quote and LF CR inside the content.
    const Bitmap a = Label(Page() + L("TEXT 0,0,\"3\",0,1,1,\"a\"b\"") + L("PRINT 1"));
    // The same text with its quote written as \["], which must give the same picture as the bare
    // quote.
    const Bitmap b = Label(Page() + L("TEXT 0,0,\"3\",0,1,1,\"a\\[\"]b\"") + L("PRINT 1"));
    // The third 16-dot cell covers dots 32 to 47, and any last inked column in that range divides
    // to 2.
    EXPECT_EQ(InkBox(a).x1 / 16, 2);  // three characters
    EXPECT_EQ(Differences(a, b, 0, 0), 0);
    const auto broken = RunJob(Page() + L("TEXT 0,0,\"3\",0,1,1,\"a\n\rb\"") + L("PRINT 1"));
    // If the line break ended the command, the rest of the text would be read as an unknown line
    // and counted as skipped.
    EXPECT_EQ(Skipped(broken), 0u) << LogText(broken);
    const Bitmap empty = Label(Page() + L("TEXT 0,0,\"3\",0,1,1,\"\"") + L("PRINT 1"));
    EXPECT_EQ(empty.CountBlack(), 0);
}

TEST(SimLabelParsing, ArgumentsSplitAtCommasOutsideQuotes) {
    using velmora::sim::SplitTsplArgs;
    const struct {
        const char *text;
        // Blanks around an argument are dropped, but a comma inside quotes is kept. An empty pair
        // of quotes is an empty argument, while an empty line has no arguments.
        std::vector<std::string> args;
    } cases[] = {
        {"1,2,3", {"1", "2", "3"}}, {" 10 , 20 ,\"a,b\"", {"10", "20", "a,b"}},
        {"\"x\",\"\"", {"x", ""}},  {"\"say \"hi\"\"", {"say \"hi\""}},
        {"\"a\\[\"]b\"", {"a\"b"}}, {"", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> got;
        for (const auto &a : SplitTsplArgs(c.text)) got.push_back(a.text);
        EXPECT_EQ(got, c.args);
    }
}

TEST(SimJob, TheLanguageIsToldByHowTheJobStarts) {
    using velmora::sim::Detected;
    const struct {
        const char *name;
        Bytes start;
        // True when no more bytes will follow. It decides unfinished words: "SIZ" may still become
        // SIZE and stays undecided, while "CLS" at the end of the job counts as a command.
        bool end;
        Detected expected;
    } cases[] = {
        {"SIZE line", S("SIZE 40mm,30mm\n\r"), false, Detected::Tspl},
        {"blank lines then CLS", S("\r\n\r\nCLS\n\r"), false, Detected::Tspl},
        {"status query", S("\x1b!?"), false, Detected::Tspl},
        {"ESC @", B({0x1B, 0x40}), false, Detected::EscPos},
        {"ESC v", B({0x1B, 0x76}), true, Detected::EscPos},
        {"plain text", S("Hello\n"), false, Detected::EscPos},
        {"word not yet ended", S("SIZ"), false, Detected::Undecided},
        {"word ended by the job", S("CLS"), true, Detected::Tspl},
        {"capital word that is no command", S("TOTAL 5\n"), false, Detected::EscPos},
        {"GBK text", B({0xC4, 0xE3}), false, Detected::EscPos},
        {"nothing yet", S(""), false, Detected::Undecided},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(velmora::sim::DetectLanguage(c.start.data(), c.start.size(), c.end), c.expected);
    }
}

TEST(SimJob, PiecesOfAnySizeGiveTheSamePictures) {
    const Bitmap pic = Noise(40, 30, 2);
    // 5 bytes a row and 30 rows, for the 40 x 30 picture, followed by exactly 150 data bytes.
    Bytes raster = B({0x1D, 0x76, 0x30, 0, 5, 0, 30, 0});
    for (int y = 0; y < 30; ++y)
        for (int k = 0; k < 5; ++k) {
            int byte = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (pic.Get(k * 8 + bit, y)) byte |= 0x80 >> bit;
            raster.push_back(static_cast<std::uint8_t>(byte));
        }
    // Mixes text, a double-byte character, a raster and barcodes, so that a piece can end inside
    // each of them, and closes with ESC 7F, which is not a known command.
    const Bytes receipt = B({0x1B, 0x40}) + S("Line one\n") + B({0xC4, 0xE3, 0x1B, 0x61, 1}) + S("centre\r\n") +
                          raster + B({0x1D, 0x6B, 0x02}) + S("123456789012") + B({0, 0x1D, 0x6B, 0x61, 0, 2, 3, 0}) +
                          S("abc") + B({0x1B, 0x76, 0x00, 0x01, 0x02, 0x03, 0x1B, 0x7F});
    const Bytes label = DemoLabel() + S("BITMAP 0,0,2,2,0,") + B({0x00, 0xFF, 0x0F, 0xF0}) + L("PRINT 1") +
                        S("\x1b!?") + L("DOWNLOAD \"F\",3,\"xyz\"") + L("FOO 1,2");
    for (const Bytes *job : {&receipt, &label}) {
        const auto whole = RunJob(*job);
        ASSERT_FALSE(whole.pages.empty());
        // Both jobs hold something to skip, so the later comparison of skipped counts is not just
        // 0 against 0.
        EXPECT_GT(whole.skipped, 0u) << LogText(whole);
        // With pieces of 1 byte every command is cut at every place; 2 and 7 shift the cuts, and
        // 64 mixes whole and cut commands in one piece.
        for (std::size_t piece : {1u, 2u, 7u, 64u}) {
            SCOPED_TRACE(piece);
            const auto split = RunJob(*job, {}, piece);
            // Fatal, because the loop below uses the page numbers of the whole job to index the
            // split one.
            ASSERT_EQ(split.pages.size(), whole.pages.size());
            for (std::size_t i = 0; i < whole.pages.size(); ++i)
                EXPECT_EQ(split.pages[i].image.Dots(), whole.pages[i].image.Dots());
            EXPECT_EQ(split.replies, whole.replies);
            EXPECT_EQ(split.skipped, whole.skipped) << LogText(split);
        }
    }
}

TEST(SimJob, LabelLinesReadInPiecesAreTheSameLines) {
    // Quotes followed by blanks, commas and line breaks inside a content:
    // whether a quote ends the text is only known from the bytes after it,
    // which may come later.
    const Bytes label = Page() + L("TEXT 0,0,\"3\",0,1,1,\"a\"   b\"") + L("TEXT 0,30,\"3\",0,1,1,\"x\"  ,\"y\"") +
                        L("TEXT 0,60,\"3\",0,1,1,\"c\n\rd\"") + S("TEXT 0,90,\"3\",0,1,1,\"e\"   \n\r") +
                        L("TEXT 0,120,\"3\",0,1,1,\"f\" \"g\"   ") + L("PRINT 1");
    const auto whole = RunJob(label);
    ASSERT_EQ(whole.pages.size(), 1u);
    for (std::size_t piece : {1u, 2u, 3u, 5u}) {
        SCOPED_TRACE(piece);
        const auto split = RunJob(label, {}, piece);
        // The logs are compared as well as the pictures, since a line that was split differently
        // could still draw the same dots.
        EXPECT_EQ(LogText(split), LogText(whole));
        ASSERT_EQ(split.pages.size(), 1u);
        EXPECT_EQ(split.pages[0].image.Dots(), whole.pages[0].image.Dots());
    }
}

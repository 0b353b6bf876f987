// The common receipt command set (--profile common), the cut, drawer and
// real-time status commands of both sets, and the character tables.
// Streams are written from the public command references: each one is a
// short command sequence and what the picture must show.
#include <chrono>
#include <thread>

#include "sim_test_util.h"

using namespace simtest;
using velmora::sim::Profile;
using velmora::sim::Settings;
using velmora::sim::Typeface;

namespace {

// Everything but the profile keeps its default, so when a test runs one job with and without
// Common(), the command set alone explains a difference.
Settings Common() {
    Settings s;
    s.profile = Profile::Common;
    return s;
}

// Symbols zxing-cpp reads from a PNG ("FORMAT:text"); sets `missing`
// when the reader is not installed.
std::vector<std::string> ZxingScan(const std::string &png, bool *missing) {
    std::string out;
    // Each path stands in single quotes for the shell, so blanks in a path do no harm, but a
    // single quote inside one would break the command. Exit status 3 alone sets `missing`; after
    // another failure the caller sees an empty or short list and its own check fails.
    const int rc =
        Shell(std::string("'") + VELMORA_SYSTEM_PYTHON + "' '" + VELMORA_ZXING_READ + "' '" + png + "'", &out);
    *missing = rc == 3;
    std::vector<std::string> found;
    std::size_t at = 0;
    // Splits the output into lines and drops empty ones. With "A\nB", at = 0 finds the break at 1
    // and keeps "A"; at = 2 finds none, so nl becomes the size 3, "B" is kept and at = 4 ends the
    // loop. A last line without a line break is therefore not lost.
    while (at < out.size()) {
        std::size_t nl = out.find('\n', at);
        if (nl == std::string::npos) nl = out.size();
        if (nl > at) found.push_back(out.substr(at, nl - at));
        at = nl + 1;
    }
    return found;
}

// The expected picture of one character, 12 x 24 unless told otherwise. It is drawn from
// SharedFonts(), which also serves the printers built in these tests, so comparisons check which
// character is chosen and where it lands, not how the font looks.
Bitmap Glyph(char32_t cp, int w = 12, int h = 24, Typeface face = Typeface::Latin) {
    return SharedFonts().Glyph(face, cp, w, h);
}

// GS ( k with its two length bytes.
Bytes Gs2d(int cn, int fn, const Bytes &rest) {
    // The length counts cn and fn as well as the data, low byte first. Gs2d(49, 67, B({6})) has
    // length 3 and gives 1D 28 6B 03 00 31 43 06. Two bytes hold at most 65535.
    const std::size_t len = 2 + rest.size();
    return B({0x1D, '(', 'k', static_cast<int>(len & 0xFF), static_cast<int>(len >> 8), cn, fn}) + rest;
}

}  // namespace

TEST(SimCommonProfile, TheJobLogNamesTheCommandSetAndTables) {
    EXPECT_NE(RunJob(S("A\n"), Common()).setup.find("commands: common"), std::string::npos);
    EXPECT_NE(RunJob(S("A\n")).setup.find("commands: own"), std::string::npos);
    // The table name and the switch are separate settings; the log must show both, which is why
    // the search text ends in "on".
    Settings big5 = Common();
    big5.double_byte = "BIG5";
    big5.double_byte_on = true;
    EXPECT_NE(RunJob(S("A\n"), big5).setup.find("double-byte BIG5 on"), std::string::npos);
}

TEST(SimCommonProfile, AlignmentCentresAndRightAlignsText) {
    // ESC a n, then 4 characters of 12 dots on 576-dot paper.
    const struct {
        // n may be the number or its ASCII digit: '1' is 0x31 and must centre just as 1 does. The
        // left edges are 0, 264 and 528 dots.
        int n;
        int left;
    } cases[] = {{0, 0}, {1, (576 - 48) / 2}, {2, 576 - 48}, {'1', (576 - 48) / 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.n);
        const Bitmap paper = OnlyPage(RunJob(B({0x1B, 'a', c.n}) + S("HHHH\n"), Common()));
        const Box box = InkBox(paper);
        ASSERT_FALSE(box.Empty());
        // The ink of "HHHH" lies within its four cells.
        EXPECT_GE(box.x0, c.left);
        // With the two bounds on x0 this pins the position to half a cell: centred text must start
        // in 264 to 269 and end before 312.
        EXPECT_LT(box.x1, c.left + 48);
        EXPECT_LT(box.x0, c.left + 6);
    }
}

TEST(SimCommonProfile, UnderlineLiesUnderTheText) {
    // ESC - 1: a line under the cells; in our own set the same bytes draw
    // the line over them.
    const Bitmap common = OnlyPage(RunJob(B({0x1B, '-', 1}) + S("ab\n"), Common()));
    // Row 23 is the last of the 24-dot cell, and two cells of 12 dots make a full line of 24. Row
    // 0 must stay white, or the line would also have been drawn on top.
    EXPECT_EQ(InkIn(common, 0, 23, 24, 1), 24);
    EXPECT_EQ(InkIn(common, 0, 0, 24, 1), 0);
    const Bitmap own = OnlyPage(RunJob(B({0x1B, '-', 1}) + S("ab\n")));
    EXPECT_EQ(InkIn(own, 0, 0, 24, 1), 24);
    // ESC ! 0x80 underlines too; ESC - 2 draws two dots.
    EXPECT_EQ(InkIn(OnlyPage(RunJob(B({0x1B, '!', 0x80}) + S("ab\n"), Common())), 0, 23, 24, 1), 24);
    // Rows 22 and 23, each 24 dots wide, give 48.
    EXPECT_EQ(InkIn(OnlyPage(RunJob(B({0x1B, '-', 2}) + S("ab\n"), Common())), 0, 22, 24, 2), 48);
}

// The sizes follow from two characters side by side: font A has 12 x 24 cells, so at most 24 x 24
// dots; font B has 9 x 17 cells, so 18 x 17; double and triple size multiply font A to 48 x 48 and
// 72 x 72.
TEST(SimCommonProfile, PrintModesChangeTheCells) {
    const struct {
        const char *name;
        Bytes cmd;
        int max_w, max_h;  // ink of "AB" fits in this box
        int min_w, min_h;  // and reaches beyond this one
    } cases[] = {
        {"font A", B({}), 24, 24, 13, 12},
        {"ESC M 1 font B", B({0x1B, 'M', 1}), 18, 17, 10, 9},
        {"ESC ! 01 font B", B({0x1B, '!', 0x01}), 18, 17, 10, 9},
        {"ESC ! 30 double size", B({0x1B, '!', 0x30}), 48, 48, 25, 25},
        {"GS ! 11 double size", B({0x1D, '!', 0x11}), 48, 48, 25, 25},
        {"GS ! 22 triple size", B({0x1D, '!', 0x22}), 72, 72, 49, 40},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Box box = InkBox(OnlyPage(RunJob(c.cmd + S("AB\n"), Common())));
        ASSERT_FALSE(box.Empty());
        // x1 and y1 are the last inked column and row, so one is added to get an extent. It is
        // measured from the paper's corner and so also fails when the text has been moved right or
        // down.
        EXPECT_LE(box.x1 + 1, c.max_w);
        EXPECT_LE(box.y1 + 1, c.max_h);
        // The lower bounds keep a smaller size from passing for a larger one: double size must be
        // wider than 25 dots while font A ends at 24, and triple size wider than 49 while double
        // size ends at 48.
        EXPECT_GT(box.x1 - box.x0 + 1, c.min_w);
        EXPECT_GT(box.y1 - box.y0 + 1, c.min_h);
    }
}

TEST(SimCommonProfile, RotationUpsideDownEmphasisAndReverse) {
    // The unmodified letter is the measure for the ink counts of emphasis and reverse below. "L"
    // suits the turns because no quarter or half turn maps it onto itself.
    const Bitmap plain = OnlyPage(RunJob(S("L\n"), Common()));
    // ESC V 1: the cell turned by 90 degrees clockwise.
    const Bitmap turned = OnlyPage(RunJob(B({0x1B, 'V', 1}) + S("L\n"), Common()));
    // Rotated() counts quarter turns, so 1 is 90 degrees and the 12 x 24 glyph becomes 24 x 12,
    // still at the left edge.
    EXPECT_EQ(Differences(turned, Glyph('L').Rotated(1), 0, 0), 0);
    // ESC { 1: the line upside down (the glyph turned by 180 degrees at
    // the right end of the paper).
    const Bitmap upside = OnlyPage(RunJob(B({0x1B, '{', 1}) + S("L\n"), Common()));
    // Turning the whole line moves its first cell from the left edge to the right one: 576 - 12 =
    // 564.
    EXPECT_EQ(Differences(upside, Glyph('L').Rotated(2), 576 - 12, 0), 0);
    // ESC E 1 and ESC G 1: emphasized, more ink in the same cell.
    for (int c : {'E', 'G'}) {
        const Bitmap bold = OnlyPage(RunJob(B({0x1B, c, 1}) + S("L\n"), Common()));
        // The bold count takes in 13 columns instead of 12, leaving room for strokes that grow one
        // dot past the cell. The letter is streamed so that a failure tells which of the two
        // commands it was.
        EXPECT_GT(InkIn(bold, 0, 0, 13, 24), InkIn(plain, 0, 0, 12, 24)) << static_cast<char>(c);
    }
    // GS B 1: white on black.
    const Bitmap reverse = OnlyPage(RunJob(B({0x1D, 'B', 1}) + S("L\n"), Common()));
    // Reversing swaps every dot of the cell, so both pictures together must fill its 288 dots
    // exactly; a white gap or an unfilled background changes the sum.
    EXPECT_EQ(InkIn(reverse, 0, 0, 12, 24), 12 * 24 - InkIn(plain, 0, 0, 12, 24));
}

TEST(SimCommonProfile, PositionsSpacingAndPrintArea) {
    const Bitmap H = Glyph('H');
    // Positions follow from 12-dot cells: one character and +50 is 62; two spaces and FA FF, which
    // is -6 low byte first, is 24 - 6 = 18; tab stop 8 is 96 and stop 3 is 36. Centring in a
    // 100-dot area adds (100 - 12) / 2 = 44 to the margin of 40. Two lines fed at pitch 40 make
    // 80.
    const struct {
        const char *name;
        Bytes job;
        int x, y;  // where the last H is drawn
    } cases[] = {
        {"ESC $ 100", B({0x1B, '$', 100, 0}) + S("H\n"), 100, 0},
        {"ESC \\ +50 after one character", S("H") + B({0x1B, '\\', 50, 0}) + S("H\n"), 62, 0},
        {"ESC \\ -6 after two spaces", S("  ") + B({0x1B, '\\', 0xFA, 0xFF}) + S("H\n"), 18, 0},
        {"HT to the default stop 8", S("\tH\n"), 96, 0},
        {"ESC D 3 0 then HT", B({0x1B, 'D', 3, 0, 0x09}) + S("H\n"), 36, 0},
        {"GS L 40", B({0x1D, 'L', 40, 0}) + S("H\n"), 40, 0},
        {"GS L 40, GS W 100, centred", B({0x1D, 'L', 40, 0, 0x1D, 'W', 100, 0, 0x1B, 'a', 1}) + S("H\n"), 40 + 44, 0},
        {"ESC 3 50 line pitch", B({0x1B, '3', 50}) + S("\nH\n"), 0, 50},
        {"ESC 2 default pitch", B({0x1B, '3', 50, 0x1B, '2'}) + S("\nH\n"), 0, 30},
        {"ESC d 2 after ESC 3 40", B({0x1B, '3', 40, 0x1B, 'd', 2}) + S("H\n"), 0, 80},
        {"ESC J 77", B({0x1B, 'J', 77}) + S("H\n"), 0, 77},
        {"GS FF to the next label (240-dot pitch)", B({0x1D, 0x0C}) + S("H\n"), 0, 240},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Bitmap paper = OnlyPage(RunJob(c.job, Common()));
        // Where a job prints an earlier H, as in the +50 case, that one lies outside the compared
        // cell and doesn't count.
        EXPECT_EQ(Differences(paper, H, c.x, c.y), 0);
        EXPECT_EQ(InkIn(paper, c.x, c.y, 12, 24), InkIn(H, 0, 0, 12, 24));
    }
}

TEST(SimCommonProfile, CommandsNotCarriedOutNeverPrintTheirParameters) {
    // Each is passed over whole: the picture is that of "H" alone.
    const Bitmap expected = OnlyPage(RunJob(S("H\n"), Common()));
    // The parameters are printable letters on purpose: if a command were read one byte short, the
    // leftover letter would appear in front of the H. Commands with a length field carry exactly
    // as many letters as it says, 3 for GS ( E and 2 for GS 8. FS 2 takes 72 bytes, a 24 x 24 dot
    // pattern at 8 dots a byte.
    const struct {
        const char *name;
        Bytes bytes;
    } cases[] = {
        {"ESC c 5 n panel keys", B({0x1B, 'c', '5', 'A'})},
        {"ESC W page area", B({0x1B, 'W', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'})},
        {"ESC U n", B({0x1B, 'U', 'A'})},
        {"ESC = n", B({0x1B, '=', 'A'})},
        {"GS P x y", B({0x1D, 'P', 'A', 'B'})},
        {"GS T n", B({0x1D, 'T', 'A'})},
        {"GS ^ r t m", B({0x1D, '^', 'A', 'B', 'C'})},
        {"GS ( E function", B({0x1D, '(', 'E', 3, 0, 'A', 'B', 'C'})},
        {"GS 8 x function", B({0x1D, '8', 'X', 2, 0, 0, 0, 'A', 'B'})},
        {"FS ( A font", B({0x1C, '(', 'A', 2, 0, '0', 'A'})},
        {"FS ! n", B({0x1C, '!', 'A'})},
        {"FS S n1 n2", B({0x1C, 'S', 'A', 'B'})},
        {"FS 2 user character", B({0x1C, '2', 'A', 'B'}) + Bytes(72, 'C')},
        {"GS f n", B({0x1D, 'f', 'A'})},
        {"GS a n", B({0x1D, 'a', 'A'})},
        {"ESC R 9 then nothing drawn with it", B({0x1B, 'R', 'A'})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = RunJob(c.bytes + S("H\n"), Common());
        EXPECT_EQ(Differences(OnlyPage(out), expected, 0, 0), 0) << LogText(out);
        // The height is compared too, because a command that only fed paper after the H would
        // leave the compared dots unchanged.
        EXPECT_EQ(OnlyPage(out).Height(), expected.Height());
    }
    // A command whose length is not known is logged with its offset.
    const auto out = RunJob(S("H\n") + B({0x1B, 0x7F}) + S("H\n"), Common());
    EXPECT_NE(LogText(out).find("2 skip unknown command ESC 7F (its length is not known"), std::string::npos)
        << LogText(out);
}

TEST(SimCommonProfile, QrCodeAndPdf417AreReadBack) {
    const std::string url = "https://example.com/r/12345";
    Bytes data = S(url);
    // For both symbols the settings come first, function 80 then stores the data and function 81
    // prints what is stored, so the order of the last two matters. The first argument chooses the
    // symbol: 49 for the QR code, 48 for PDF417. The byte 48 before the text belongs to function
    // 80 and is not part of the content.
    const Bytes job = Gs2d(49, 65, B({50, 0})) + Gs2d(49, 67, B({6})) + Gs2d(49, 69, B({49})) +
                      Gs2d(49, 80, B({48}) + data) + Gs2d(49, 81, B({48})) + S("\n") + Gs2d(48, 65, B({4})) +
                      Gs2d(48, 67, B({3})) + Gs2d(48, 68, B({4})) + Gs2d(48, 69, B({48, 50})) +
                      Gs2d(48, 80, B({48}) + S("PDF417 TEST 0042")) + Gs2d(48, 81, B({48})) + S("\n");
    // ESC a 1 stands before the whole job, so it applies to both symbols.
    const auto out = RunJob(B({0x1B, 'a', 1}) + job, Common());
    ASSERT_EQ(out.pages.size(), 1u) << LogText(out);
    const auto pngs = WritePictures(out);
    ASSERT_EQ(pngs.size(), 1u);
    const auto found = Scan(pngs[0]);
    EXPECT_NE(std::find(found.begin(), found.end(), "QR-Code:" + url), found.end()) << LogText(out);
    // The QR code of 6-dot modules is centred.
    const Box box = InkBox(out.pages[0].image);
    // 288 is the middle of 576-dot paper. InkBox spans all ink on the page, hence both symbols,
    // and the wide tolerance of 40 still tells centred from left-aligned.
    EXPECT_NEAR((box.x0 + box.x1) / 2, 288, 40);
    bool missing = false;
    const auto read = ZxingScan(pngs[0], &missing);
    // The skip leaves the test at once. It comes after the QR checks so that those still count on
    // a machine without the second reader.
    if (missing) GTEST_SKIP() << "zxing-cpp (python3-zxing-cpp) is not installed: PDF417 not read back";
    EXPECT_NE(std::find(read.begin(), read.end(), "PDF417:PDF417 TEST 0042"), read.end()) << LogText(out);
}

TEST(SimCommonProfile, BarcodesInBothFormsAreReadBack) {
    // GS h 80, GS w 2, GS H 2, GS f 0, then GS k m d... NUL and GS k m n d...
    const Bytes setup = B({0x1D, 'h', 80, 0x1D, 'w', 2, 0x1D, 'H', 2, 0x1D, 'f', 0});
    // The first form ends at the NUL; the other two state a count. The 10 of CODE128 is "{B",
    // which selects code set B and is not read back, plus the 8 characters of "Hello123".
    const Bytes job = setup + B({0x1D, 'k', 4}) + S("ABC-123") + B({0}) + B({0x1D, 'k', 73, 10, '{', 'B'}) +
                      S("Hello123") + B({0x1D, 'k', 67, 12}) + S("400638133393");
    const auto out = RunJob(job, Common());
    const auto pngs = WritePictures(out);
    ASSERT_EQ(pngs.size(), 1u);
    const auto found = Scan(pngs[0]);
    // EAN-13 gets 12 digits and the printer adds the check digit: the odd places sum to 20, the
    // even ones to 23, and 20 + 3 x 23 = 89 needs 1 to reach 90.
    for (const char *want : {"CODE-39:ABC-123", "CODE-128:Hello123", "EAN-13:4006381333931"})
        EXPECT_NE(std::find(found.begin(), found.end(), want), found.end()) << want << "\n" << LogText(out);
}

TEST(SimCommonProfile, StoredGraphicsPrintInOnePiece) {
    // A 40 x 30 picture: a frame with a diagonal.
    const int w = 40, h = 30, row = (w + 7) / 8;
    // The diagonal starts in the top left corner and ends at 29,29, so a mirrored or upside-down
    // picture would not match as a plain frame would.
    Bitmap picture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) picture.Set(x, y, x == 0 || y == 0 || x == w - 1 || y == h - 1 || x == y);
    Bytes raster;
    for (int y = 0; y < h; ++y)
        for (int b = 0; b < row; ++b) {
            // The highest bit is the leftmost dot. Row 1 has dots 0, 1 and 39, which gives C0 00
            // 00 00 01.
            int v = 0;
            for (int k = 0; k < 8; ++k)
                if (b * 8 + k < w && picture.Get(b * 8 + k, y)) v |= 0x80 >> k;
            raster.push_back(static_cast<std::uint8_t>(v));
        }
    // Width and height take two bytes each, low byte first; the high ones can be a plain 0 because
    // both sizes are below 256. Ten parameter bytes and 5 x 30 raster bytes make a length of 160.
    const Bytes params = B({48, 112, 48, 1, 1, 49, w, 0, h, 0}) + raster;
    const std::size_t len = params.size();
    const Bytes paren = B({0x1D, '(', 'L', static_cast<int>(len & 0xFF), static_cast<int>(len >> 8)}) + params;
    // This form carries the same parameters but a length of four bytes instead of two.
    const Bytes eight = B({0x1D, '8', 'L', static_cast<int>(len & 0xFF), static_cast<int>(len >> 8), 0, 0}) + params;
    // Storing alone draws nothing; this second command, with a length of just 2, prints the stored
    // picture.
    const Bytes print = B({0x1D, '(', 'L', 2, 0, 48, 50});
    for (const Bytes &store : {paren, eight}) {
        const Bitmap paper = OnlyPage(RunJob(store + print, Common()));
        EXPECT_EQ(Differences(paper, picture, 0, 0), 0);
        EXPECT_EQ(InkOutside(paper, 0, 0, w, h), 0);
    }
    // Double size (bx = by = 2).
    Bytes twice = params;
    // Bytes 3 and 4 are the scale factors. The raster stays as it is, so the length computed above
    // still holds and only the printed size grows, to 80 x 60.
    twice[3] = twice[4] = 2;
    const Bitmap big = OnlyPage(RunJob(
        B({0x1D, '(', 'L', static_cast<int>(len & 0xFF), static_cast<int>(len >> 8)}) + twice + print, Common()));
    EXPECT_EQ(Differences(big, picture.Scaled(2, 2), 0, 0), 0);
}

TEST(SimCommonProfile, CodePagesAndInternationalSetsDrawTheirCharacters) {
    // ESC t n, then a byte above 7F: the character of that code page.
    const struct {
        // Different bytes can mean one character: U+20AC is 80 in page 16 and D5 in page 19, while
        // 9B gives U+00F8 in both 2 and 5. A table mixed up with its neighbour shows here.
        int n;
        int byte;
        char32_t cp;
    } pages[] = {{0, 0x81, 0x00FC},  {2, 0x9B, 0x00F8},  {3, 0x84, 0x00E3},  {4, 0x84, 0x00C2}, {5, 0x9B, 0x00F8},
                 {16, 0x80, 0x20AC}, {17, 0x80, 0x0410}, {18, 0xA5, 0x0105}, {19, 0xD5, 0x20AC}};
    // The code pages are common to both command sets, so each case runs with both.
    for (const auto &c : pages)
        for (const Settings &s : {Settings(), Common()}) {
            SCOPED_TRACE("ESC t " + std::to_string(c.n));
            const auto out = RunJob(B({0x1B, 't', c.n, c.byte, 0x0A}), s);
            EXPECT_EQ(Differences(OnlyPage(out), Glyph(c.cp), 0, 0), 0) << LogText(out);
            // Guards the comparison above, which two blank cells would also pass.
            EXPECT_GT(InkIn(OnlyPage(out), 0, 0, 12, 24), 10);
        }
    // ESC R n replaces some ASCII characters.
    const struct {
        // Set 2 replaces both "[" and "~"; the last case, set 0, must leave "[" as plain ASCII.
        int n;
        char ascii;
        char32_t cp;
    } sets[] = {{2, '[', 0x00C4}, {2, '~', 0x00DF},  {3, '#', 0x00A3},
                {1, '@', 0x00E0}, {8, '\\', 0x00A5}, {0, '[', '['}};
    for (const auto &c : sets) {
        SCOPED_TRACE("ESC R " + std::to_string(c.n));
        const auto out = RunJob(B({0x1B, 'R', c.n, c.ascii, 0x0A}), Common());
        EXPECT_EQ(Differences(OnlyPage(out), Glyph(c.cp), 0, 0), 0) << LogText(out);
    }
}

TEST(SimCommonProfile, DoubleByteTablesAndModes) {
    // U+4E2D is D6 D0 in GBK and GB18030 and A4 A4 in Big5, so every case below is measured
    // against this one 24 x 24 picture.
    const Bitmap zhong = Glyph(0x4E2D, 24, 24, Typeface::Cjk);
    const struct {
        const char *name;
        const char *table;
        bool on;
        Bytes job;
        bool wide;
    } cases[] = {
        {"common: off until FS &", "GBK", false, B({0xD6, 0xD0, 0x0A}), false},
        {"common: FS & GBK", "GBK", false, B({0x1C, '&', 0xD6, 0xD0, 0x0A}), true},
        {"common: --double-byte big5", "BIG5", true, B({0xA4, 0xA4, 0x0A}), true},
        {"common: FS . turns it off", "BIG5", true, B({0x1C, '.', 0xA4, 0xA4, 0x0A}), false},
        {"common: GB18030", "GB18030", true, B({0xD6, 0xD0, 0x0A}), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Settings s = Common();
        s.double_byte = c.table;
        s.double_byte_on = c.on;
        const auto out = RunJob(c.job, s);
        // Checked in both directions: with double-byte text off, the same two bytes are single
        // characters and must not match the wide glyph.
        EXPECT_EQ(Differences(OnlyPage(out), zhong, 0, 0) == 0, c.wide) << LogText(out);
    }
    // A four-byte GB18030 character (U+00C4).
    Settings s = Common();
    s.double_byte = "GB18030";
    s.double_byte_on = true;
    // The last two bytes count 10 x (87 - 81) + (32 - 30) = 62 places, in hexadecimal bytes, from
    // U+0080. Six characters on the way (A4, A7, A8, B0, B1, B7) have two-byte codes and are not
    // counted, so the result is 0x80 + 62 + 6 = 0xC4.
    const auto out = RunJob(B({0x81, 0x30, 0x87, 0x32, 0x0A}), s);
    EXPECT_EQ(Differences(OnlyPage(out), Glyph(0xC4, 24, 24, Typeface::Cjk), 0, 0), 0) << LogText(out);
}

TEST(SimCutAndDrawer, ACutEndsTheReceiptPictureAndMarksIt) {
    const struct {
        const char *name;
        // "GS V 66" has one more parameter than the others, the feed; if the 3 were left over it
        // would be taken as text of the next receipt.
        Bytes cut;
    } cuts[] = {{"GS V 0", B({0x1D, 'V', 0})},
                {"GS V 1", B({0x1D, 'V', 1})},
                {"GS V 66 3", B({0x1D, 'V', 66, 3})},
                {"GS V '0'", B({0x1D, 'V', '0'})}};
    for (const Settings &s : {Settings(), Common()})
        for (const auto &c : cuts) {
            SCOPED_TRACE(c.name);
            // Each half ends with its own cut, so two pictures are expected, not three.
            const auto out = RunJob(S("first\n") + c.cut + S("second\n") + c.cut, s);
            ASSERT_EQ(out.pages.size(), 2u) << LogText(out);
            for (const auto &page : out.pages) {
                const Bitmap &p = page.image;
                // The dashed line across the bottom: half the dots of a row.
                const int row = p.Height() - 2;
                // The row above the last one is measured; between 276 and 300 black dots pass, so
                // neither a solid line nor a blank row does.
                EXPECT_NEAR(InkIn(p, 0, row, 576, 1), 576 / 2, 12);
                EXPECT_GT(InkIn(p, 0, 0, 576, 24), 0);  // the text at the top
            }
        }
    // Nothing after the last cut: no third picture; nothing before a cut:
    // no empty picture.
    EXPECT_EQ(RunJob(B({0x1D, 'V', 0}) + S("x\n") + B({0x1D, 'V', 0})).pages.size(), 1u);
}

TEST(SimCutAndDrawer, TheDrawerKickShowsInTheStatusForAMoment) {
    for (const Settings &base : {Settings(), Common()}) {
        Settings s = base;
        s.drawer_ms = 300;
        // One printer serves all the jobs of a profile, because the open drawer is a state that
        // must last from one job to the next.
        velmora::sim::Printer printer(s, SharedFonts());
        const Bytes ask = B({0x10, 0x04, 1});
        // 0x12 is the resting answer; an open drawer adds bit 0x04 and makes it 0x16.
        EXPECT_EQ(RunJobOn(printer, ask).replies, B({0x12}));
        for (const Bytes &kick : {B({0x1B, 'p', 0, 25, 250}), B({0x10, 0x14, 1, 0, 3})}) {
            // Kick and queries travel in one job, so they are answered well within the 300 ms the
            // drawer stays open.
            const auto kicked = RunJobOn(printer, kick + ask + B({0x1D, 'r', 2}));
            EXPECT_EQ(kicked.replies.at(0), 0x16) << LogText(kicked);
            if (base.profile == Profile::Common) EXPECT_EQ(kicked.replies.at(1), 0x01);
            EXPECT_NE(LogText(kicked).find("drawer kick"), std::string::npos);
            // The wait must be longer than drawer_ms, here by 100 ms. It also brings the drawer
            // back to rest before the next kind of kick is tried.
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            EXPECT_EQ(RunJobOn(printer, ask).replies, B({0x12}));
        }
    }
}

TEST(SimCutAndDrawer, RealTimeStatusBitsFollowTheCondition) {
    const struct {
        const char *status;
        // Every answer is 0x12 plus the bits of the condition. An open cover adds 08 to n1 and 04
        // to n2; missing paper adds 08, 20 and, in n4, 60; a jam adds 08, 40 and, in n3, 08. Paper
        // near its end adds only 0C in n4, so n1 still says ready.
        int n1, n2, n3, n4;
    } cases[] = {
        {"ready", 0x12, 0x12, 0x12, 0x12},     {"cover-open", 0x1A, 0x16, 0x12, 0x12},
        {"paper-out", 0x1A, 0x32, 0x12, 0x72}, {"paper-near-end", 0x12, 0x12, 0x12, 0x1E},
        {"paper-jam", 0x1A, 0x52, 0x1A, 0x12},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        Settings s = Common();
        ASSERT_TRUE(velmora::sim::ParseStatus(c.status, s.status));
        // All four queries go out in one job, so the order of the answers is checked as well.
        const auto out = RunJob(B({0x10, 4, 1, 0x10, 4, 2, 0x10, 4, 3, 0x10, 4, 4}), s);
        EXPECT_EQ(out.replies, B({c.n1, c.n2, c.n3, c.n4}));
    }
}

TEST(SimCommonLabels, ALabelWithoutDirectionReadsUpright) {
    // The text at 10,10 stays in the top left corner of the picture.
    const Bytes job = L("SIZE 40 mm,30 mm") + L("CLS") + L("TEXT 10,10,\"3\",0,1,1,\"TOP\"") + L("PRINT 1");
    const Box box = InkBox(OnlyPage(RunJob(job, Common())));
    EXPECT_LT(box.y0, 40);
    EXPECT_LT(box.x0, 40);
}

TEST(SimCommonLabels, SizesInInchesAndDots) {
    const struct {
        const char *size;
        // Inches count 203 dots and millimetres 8, so 2 inches give 406 and 50 mm give 400. The
        // label is left blank, since its size alone matters.
        int w, h;
    } cases[] = {{"SIZE 2,1", 406, 203}, {"SIZE 400 dot,240 dot", 400, 240}, {"SIZE 50 mm,25 mm", 400, 200}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        const Bitmap label = OnlyPage(RunJob(L(c.size) + L("CLS") + L("PRINT 1"), Common()));
        EXPECT_EQ(label.Width(), c.w);
        EXPECT_EQ(label.Height(), c.h);
    }
}

TEST(SimCommonLabels, CirclesAndEllipsesFillTheirBoxes) {
    const struct {
        const char *cmd;
        // x and y are the top left corner of the surrounding box, not the centre; a circle's
        // single size is its diameter.
        int x, y, w, h, t;
    } cases[] = {{"CIRCLE 40,30,100,4", 40, 30, 100, 100, 4}, {"ELLIPSE 20,50,200,80,3", 20, 50, 200, 80, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cmd);
        const Bitmap label = OnlyPage(RunJob(L("SIZE 40 mm,30 mm") + L("CLS") + L(c.cmd) + L("PRINT 1"), Common()));
        const Box box = InkBox(label);
        EXPECT_NEAR(box.x0, c.x, 1);
        EXPECT_NEAR(box.y0, c.y, 1);
        EXPECT_NEAR(box.x1 + 1, c.x + c.w, 1);
        EXPECT_NEAR(box.y1 + 1, c.y + c.h, 1);
        // A ring: the centre is white, the middle of each side is t dots thick.
        EXPECT_EQ(InkIn(label, c.x + c.w / 2 - 5, c.y + c.h / 2 - 5, 10, 10), 0);
        // The strip runs from the edge of the box only to its middle, so it crosses the ring once;
        // a full-height strip would count both sides.
        EXPECT_NEAR(InkIn(label, c.x + c.w / 2, c.y, 1, c.h / 2), c.t, 1);
        EXPECT_NEAR(InkIn(label, c.x, c.y + c.h / 2, c.w / 2, 1), c.t, 1);
    }
}

TEST(SimCommonLabels, DataMatrixAndPdf417AreReadBack) {
    // The optional arguments, such as x6 or W3,H9,E4, stand between the sizes and the content, and
    // the quoted text must be found with and without them.
    const struct {
        const char *cmd;
        const char *expected;
    } cases[] = {
        {"DMATRIX 40,40,200,200,x6,\"DM-12345\"", "DataMatrix:DM-12345"},
        {"DMATRIX 40,40,150,150,\"Box 7 / shelf 3\"", "DataMatrix:Box 7 / shelf 3"},
        {"PDF417 20,20,400,200,0,\"LABEL PDF417 0042\"", "PDF417:LABEL PDF417 0042"},
        {"PDF417 20,20,400,200,0,W3,H9,E4,\"wider modules\"", "PDF417:wider modules"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cmd);
        const auto out = RunJob(L("SIZE 60 mm,40 mm") + L("CLS") + L(c.cmd) + L("PRINT 1"), Common());
        const auto pngs = WritePictures(out);
        ASSERT_EQ(pngs.size(), 1u) << LogText(out);
        bool missing = false;
        const auto read = ZxingScan(pngs[0], &missing);
        if (missing) GTEST_SKIP() << "zxing-cpp (python3-zxing-cpp) is not installed";
        EXPECT_NE(std::find(read.begin(), read.end(), c.expected), read.end()) << LogText(out);
    }
}

TEST(SimCommonLabels, BlockTextWrapsAndAligns) {
    // Font 3 has 16 x 24 cells: 10 characters fit a 160-dot block.
    const std::string text = "\"aaaa bbbb cccc dddd\"";
    const struct {
        int align;
        // A third word would need 14 cells, 224 dots, so the line breaks after the second. The 16
        // dots left over are put after the text, split 8 and 8, or put before it: left edges 100,
        // 108 and 116.
        int left;  // of the first line "aaaa bbbb" (9 cells, 144 dots)
    } cases[] = {{1, 100}, {2, 100 + (160 - 144) / 2}, {3, 100 + 160 - 144}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.align);
        const auto out =
            RunJob(L("SIZE 60 mm,40 mm") + L("CLS") +
                       L("BLOCK 100,20,160,200,\"3\",0,1,1,6," + std::to_string(c.align) + "," + text) + L("PRINT 1"),
                   Common());
        const Bitmap label = OnlyPage(out);
        // Two lines of 24 dots, 6 dots apart.
        const Box first = InkBox(label.Cropped(0, 20, label.Width(), 24));
        const Box second = InkBox(label.Cropped(0, 50, label.Width(), 24));
        ASSERT_FALSE(first.Empty()) << LogText(out);
        ASSERT_FALSE(second.Empty()) << LogText(out);
        // A third line would start at row 80, so no ink from there down means all four words
        // fitted into two lines.
        EXPECT_EQ(InkIn(label, 0, 80, label.Width(), label.Height() - 80), 0);
        EXPECT_GE(first.x0, c.left);
        EXPECT_LT(first.x0, c.left + 4);
        EXPECT_LE(first.x1, c.left + 144);
    }
}

TEST(SimCommonProfile, PicturesSentInBandsOrChunksComeOutInOnePiece) {
    // A 48 x 72 picture: a frame and a diagonal.
    const int w = 48, h = 72;
    // The diagonal moves one dot right every two rows and so runs through all three bands; a band
    // that is swapped, repeated or shifted breaks it.
    Bitmap picture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) picture.Set(x, y, x == 0 || y == 0 || x == w - 1 || y == h - 1 || x == y / 2);
    // Bit-image bands of 24 dots (ESC * 33) with a 24-dot line pitch in
    // between, then the default pitch again.
    Bytes bands = B({0x1B, '3', 24});
    for (int top = 0; top < h; top += 24) {
        bands = bands + B({0x1B, '*', 33, w, 0});
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k) {
                // Bit images run column by column, three bytes from top to bottom, with the
                // highest bit uppermost, unlike the raster below, which runs row by row.
                int v = 0;
                for (int bit = 0; bit < 8; ++bit)
                    if (picture.Get(x, top + k * 8 + bit)) v |= 0x80 >> bit;
                bands.push_back(static_cast<std::uint8_t>(v));
            }
        bands = bands + S("\n");
    }
    bands = bands + B({0x1B, '2'});
    // Raster chunks of 24 rows (GS v 0), one after the other.
    Bytes chunks;
    for (int top = 0; top < h; top += 24) {
        // The width is given in bytes, 48 / 8 = 6, and the height in rows. No line feed follows a
        // chunk, so the next one must join on by itself.
        chunks = chunks + B({0x1D, 'v', '0', 0, w / 8, 0, 24, 0});
        for (int y = top; y < top + 24; ++y)
            for (int b = 0; b < w / 8; ++b) {
                int v = 0;
                for (int bit = 0; bit < 8; ++bit)
                    if (picture.Get(b * 8 + bit, y)) v |= 0x80 >> bit;
                chunks.push_back(static_cast<std::uint8_t>(v));
            }
    }
    for (const Bytes &job : {bands, chunks}) {
        const Bitmap paper = OnlyPage(RunJob(job + S("H\n"), Common()));
        EXPECT_EQ(Differences(paper, picture, 0, 0), 0);
        // The allowed area reaches 30 rows below the picture because the H is printed there, at
        // row 72; ink to the right of the picture or further down is an error.
        EXPECT_EQ(InkOutside(paper, 0, 0, w, h + 30), 0);
    }
}

TEST(SimCommonLabels, CodePagesIncludingUtf8DrawTheSameCharacter) {
    // "é" as UTF-8, as code page 1252 and as code page 850.
    auto label = [](const std::string &codepage, const std::string &bytes) {
        return OnlyPage(RunJob(L("SIZE 40 mm,30 mm") + L("CODEPAGE " + codepage) + L("CLS") +
                                   L("TEXT 10,10,\"3\",0,1,1,\"" + bytes + "\"") + L("PRINT 1"),
                               Common()));
    };
    const Bitmap utf8 = label("UTF-8", "\xC3\xA9");
    // Makes sure something is drawn at all, as three blank labels would also be equal.
    EXPECT_GT(InkIn(utf8, 10, 10, 16, 24), 10);
    EXPECT_EQ(utf8.Dots(), label("1252", "\xE9").Dots());
    EXPECT_EQ(utf8.Dots(), label("850", "\x82").Dots());
    // A plain "e" must look different, so dropping the accent in all three code pages would not go
    // unnoticed.
    EXPECT_NE(utf8.Dots(), label("UTF-8", "e").Dots());
}

// Text on the receipt printer: the modes and layout commands of the
// printer's dialect, each checked against plain text printed the same way.
#include "sim_test_util.h"

using namespace simtest;

namespace {
constexpr int W = 12, H = 24;  // font A cell

Bitmap Paper(const Bytes &job, velmora::sim::Settings s = {}) { return OnlyPage(RunJob(job, s)); }

// The 12 x 24 cell of "H" printed plainly at the top left.
Bitmap PlainH() { return Paper(S("H\n")).Cropped(0, 0, W, H); }
}  // namespace

TEST(SimReceiptText, PlainTextUsesTwelveByTwentyFourCellsAndThirtyDotLines) {
    const Bitmap paper = Paper(S("HH\nH\n"));
    const Bitmap h = PlainH();
    // Other tests compare with this H; a blank cell would match blank paper and prove nothing.
    EXPECT_GT(h.CountBlack(), 20);
    EXPECT_EQ(Differences(paper, h, W, 0), 0);   // the second H of the line
    EXPECT_EQ(Differences(paper, h, 0, 30), 0);  // 24 dots and 6 of spacing
    EXPECT_EQ(paper.Height(), 60);
    EXPECT_EQ(paper.Width(), 576);
}

TEST(SimReceiptText, MagnificationsScaleTheCell) {
    const Bitmap h = PlainH();
    const struct {
        const char *name;
        Bytes prefix;
        int fx, fy;
    } cases[] = {
        {"ESC X 2 3", B({0x1B, 0x58, 2, 3}), 2, 3},
        {"ESC U 4", B({0x1B, 0x55, 4}), 4, 1},
        {"ESC V 5", B({0x1B, 0x56, 5}), 1, 5},
        {"ESC ! double width", B({0x1B, 0x21, 0x20}), 2, 1},
        {"ESC ! double height", B({0x1B, 0x21, 0x10}), 1, 2},
        {"ESC ! both", B({0x1B, 0x21, 0x30}), 2, 2},
        {"ESC X 8 8", B({0x1B, 0x58, 8, 8}), 8, 8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Bitmap paper = Paper(c.prefix + S("H\n"));
        const Bitmap big = h.Scaled(c.fx, c.fy);
        // Differences looks only at the area of the picture it is given, here the scaled cell, so
        // the next check is needed to catch ink beside or below it. ESC X 8 8 makes that cell 96 x
        // 192 dots.
        EXPECT_EQ(Differences(paper, big, 0, 0), 0);
        EXPECT_EQ(InkOutside(paper, 0, 0, big.Width(), big.Height()), 0);
    }
}

TEST(SimReceiptText, LineModesChangeTheCellAsExpected) {
    const Bitmap h = PlainH();
    {
        const Bitmap cell = Paper(B({0x1B, 0x2E, 0x01}) + S("H\n")).Cropped(0, 0, W, H);
        EXPECT_EQ(InkIn(cell, 0, H - 1, W, 1), W) << "underline: the bottom row of the cell";
        // The 23 rows above must be those of the plain H: underlining shifts nothing.
        EXPECT_EQ(Differences(cell.Cropped(0, 0, W, H - 1), h.Cropped(0, 0, W, H - 1), 0, 0), 0);
    }
    {
        const Bitmap cell = Paper(B({0x1B, 0x2D, 0x01}) + S("H\n")).Cropped(0, 0, W, H);
        EXPECT_EQ(InkIn(cell, 0, 0, W, 1), W) << "overline: the top row of the cell";
    }
    {
        Bitmap inverted = h;
        // Inverts the copy, background included; h itself stays plain for the blocks below.
        inverted.Invert(0, 0, W, H);
        const Bitmap paper = Paper(B({0x1D, 0x42, 0x01}) + S("H\n"));
        EXPECT_EQ(Differences(paper, inverted, 0, 0), 0) << "highlight: white on black";
    }
    {
        const Bitmap paper = Paper(B({0x1C, 0x49, 0x01}) + S("H\n"));
        EXPECT_EQ(Differences(paper, h.Rotated(1), 0, 0), 0) << "rotation 90 degrees";
        const Bitmap upside = Paper(B({0x1C, 0x49, 0x02}) + S("H\n"));
        EXPECT_EQ(Differences(upside, h.Rotated(2), 0, 0), 0) << "rotation 180 degrees";
    }
    {
        const Bitmap plain = Paper(S("Hx\n"));
        const Bitmap bold = Paper(B({0x1B, 0x21, 0x08}) + S("Hx\n"));
        EXPECT_GT(bold.CountBlack(), plain.CountBlack()) << "emphasized";
        // Holds only when bold keeps each black dot of the plain text. If plain has 100 dots and
        // bold adds 30, then 30 differ and 130 - 100 is 30. If bold also lost one, 31 would differ
        // and the surplus would be 29.
        EXPECT_EQ(Differences(bold, plain, 0, 0), bold.CountBlack() - plain.CountBlack());
    }
    {
        const Bitmap sup = Paper(B({0x1C, 0x72, 0x01}) + S("H\n"));
        EXPECT_GT(InkIn(sup, 0, 0, W, H / 2), 0);
        EXPECT_EQ(InkIn(sup, 0, H / 2, W, H / 2), 0) << "superscript: upper half only";
        const Bitmap sub = Paper(B({0x1C, 0x72, 0x02}) + S("H\n"));
        EXPECT_EQ(InkIn(sub, 0, 0, W, H / 2), 0) << "subscript: lower half only";
        EXPECT_GT(InkIn(sub, 0, H / 2, W, H / 2), 0);
    }
}

TEST(SimReceiptText, ReversePrintingTurnsTheWholeLine) {
    const Bitmap plain = Paper(S("AB\n"));
    const Bitmap turned = Paper(B({0x1B, 0x63, 0x01}) + S("AB\n"));
    // The crop keeps the full 576 dots of width but leaves out the 6 rows of spacing: the line
    // turns within its own 24 rows, and text from the left edge ends up at the right.
    EXPECT_EQ(Differences(turned, plain.Cropped(0, 0, 576, H).Rotated(2), 0, 0), 0);
}

TEST(SimReceiptText, PositionsAlignmentIndentsTabsAndSpacing) {
    const Bitmap h = PlainH();
    // Two-byte positions come low byte first: 7F 01 is 127 + 256 = 383. Indents and tab stops
    // count 12-dot characters, so stop 8 is dot 96. Line spacing is added to the 24 dots of the
    // cell: 10 puts the next line at 34, even after an empty one.
    const struct {
        const char *name;
        Bytes job;
        int x, y;
    } cases[] = {
        {"ESC $ 100", B({0x1B, 0x24, 100, 0}) + S("H\n"), 100, 0},
        {"ESC $ 383", B({0x1B, 0x24, 0x7F, 0x01}) + S("H\n"), 383, 0},
        {"centre", B({0x1B, 0x61, 0x01}) + S("H\n"), (576 - W) / 2, 0},
        {"right", B({0x1B, 0x61, 0x02}) + S("H\n"), 576 - W, 0},
        {"left indent 2", B({0x1B, 0x6C, 2}) + S("H\n"), 2 * W, 0},
        {"right indent 2, right", B({0x1B, 0x51, 2, 0x1B, 0x61, 2}) + S("H\n"), 576 - 2 * W - W, 0},
        {"HT: default stop 8", S("\tH\n"), 8 * W, 0},
        {"ESC D 3 0, HT", B({0x1B, 0x44, 3, 0, 0x09}) + S("H\n"), 3 * W, 0},
        {"char spacing 4", B({0x1B, 0x20, 4}) + S("xH\n"), W + 4, 0},
        {"line spacing 10", B({0x1B, 0x31, 10}) + S("\nH\n"), 0, H + 10},
        {"line spacing 0", B({0x1B, 0x31, 0}) + S("x\nH\n"), 0, H},
        {"ESC J 50", B({0x1B, 0x4A, 50}) + S("H\n"), 0, 50},
        {"CR LF is one line", S("x\r\nH\n"), 0, 30},
        {"ESC @ resets modes", B({0x1B, 0x58, 3, 3, 0x1B, 0x40}) + S("H\n"), 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = RunJob(c.job);
        const Bitmap paper = OnlyPage(out);
        // Only the cell at x, y is compared, so a letter printed before H does not matter.
        // Magnification that survived ESC @ would leave a 36 x 72 H, which does not match.
        EXPECT_EQ(Differences(paper, h, c.x, c.y), 0);
        EXPECT_EQ(Skipped(out), 0u) << LogText(out);
    }
}

TEST(SimReceiptText, LongLinesWrapAtThePaperEdge) {
    for (int width : {576, 384}) {
        velmora::sim::Settings s;
        s.receipt_width = width;
        const int per_line = width / W;
        // One H more than fits: 48 on 576 dots, 32 on 384. On the wide paper the last that fits
        // starts at 47 * 12 = 564 and the extra one opens the second line.
        const Bitmap paper = Paper(S(std::string(per_line, 'H') + "H\n"), s);
        EXPECT_EQ(Differences(paper, PlainH(), (per_line - 1) * W, 0), 0);
        EXPECT_EQ(Differences(paper, PlainH(), 0, 30), 0);
        EXPECT_EQ(paper.Height(), 60);
    }
}

TEST(SimReceiptText, DoubleByteTextTakesTwentyFourDotCells) {
    // GBK C4 E3 is U+4F60; the ASCII letter after it starts 24 dots on.
    const auto out = RunJob(B({0xC4, 0xE3}) + S("H\n"));
    const Bitmap paper = OnlyPage(out);
    EXPECT_GT(InkIn(paper, 0, 0, 24, 24), 40);
    EXPECT_EQ(Differences(paper, PlainH(), 24, 0), 0);
    // Two byte halves are never drawn as two Latin characters.
    const Bitmap single = OnlyPage(RunJob(B({0x1C, 0x2E, 0xC4, 0xE3}) + S("H\n")));
    // With double-byte mode ended by FS . the two bytes take 12 dots each, so H starts at 24 again
    // and only the picture before it differs.
    EXPECT_EQ(Differences(single, PlainH(), 24, 0), 0);
    EXPECT_NE(Differences(single, paper, 0, 0), 0);
}

TEST(SimReceiptText, FeedsAndLabelMovesChangeWhereTheNextLinePrints) {
    velmora::sim::Settings s;
    // The next label starts at 240, although the line with the x ended at 30. Back feed distances
    // are low byte first: 40, 0 takes 40 from the 100 dots fed and leaves 60, while FF FF asks for
    // 65535.
    s.label_pitch = 240;
    const Bitmap h = PlainH();
    // ESC i goes to the start of the next label.
    EXPECT_EQ(Differences(Paper(S("x\n") + B({0x1B, 0x69}) + S("H\n"), s), h, 0, 240), 0);
    // Back feed: 100 dots down, 40 back.
    EXPECT_EQ(Differences(Paper(B({0x1B, 0x4A, 100, 0x12, 0x21, 40, 0}) + S("H\n"), s), h, 0, 60), 0);
    // A back feed beyond the top stops there.
    EXPECT_EQ(Differences(Paper(B({0x12, 0x21, 0xFF, 0xFF}) + S("H\n"), s), h, 0, 0), 0);
}

TEST(SimReceiptText, AnUnterminatedLineIsPrintedAtTheEndOfTheJob) {
    // No line feed follows, so the line has to be printed when the job ends; the log entry tells
    // this apart from an ordinary line.
    const auto out = RunJob(S("H"));
    EXPECT_EQ(Differences(OnlyPage(out), PlainH(), 0, 0), 0);
    EXPECT_NE(LogText(out).find("unterminated line"), std::string::npos);
}

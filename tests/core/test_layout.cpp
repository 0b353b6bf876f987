// Layout in character cells and the receipt blocks, natively: tables of
// text and the lines (or bytes) it must give.  GBK bytes of the Chinese
// texts are written out (苹 C6 BB, 果 B9 FB, 汁 D6 AD), as the GBK table
// gives them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blocks.h"
#include "layout.h"

namespace {

using namespace velmora;
using layout::Align;
using Lines = std::vector<std::string>;

const std::string kPing = "\xC6\xBB", kGuo = "\xB9\xFB", kZhi = "\xD6\xAD";  // 苹 果 汁 in GBK
// The count becomes an unsigned size, so n must not be negative: -1 would ask for a huge string.
std::string Sp(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

TEST(Layout, CellsOfALine) {
    struct Case {
        int dots, scale, cells;
    };
    // A cell is 12 dots times the scale, rounded down: 576 dots at scale 8 give 576 / 96 = 6. Zero
    // marks a width or scale that is refused: 95 dots would hold seven cells and still give 0.
    const Case cases[] = {{384, 1, 32}, {576, 1, 48}, {384, 2, 16}, {576, 2, 24}, {576, 3, 16},  {576, 8, 6},
                          {95, 1, 0},   {2401, 1, 0}, {384, 0, 0},  {384, 9, 0},  {2400, 1, 200}};
    for (const Case &c : cases) EXPECT_EQ(layout::LineCells(c.dots, c.scale), c.cells) << c.dots << "x" << c.scale;
}

TEST(Layout, CellsOfEncodedText) {
    struct Case {
        const char *what;
        std::string text;
        int codePage, cells, glyphs;
    };
    // Width and glyph count differ once a character takes two cells: A and two GBK characters are
    // 5 cells in 3 glyphs. A four-byte GB18030 character also takes two cells, not four, and a
    // lead byte with nothing after it counts as one. The literal before the a is split because a
    // hex escape would take the a as another digit.
    const Case cases[] = {
        {"ASCII", "Total", 437, 5, 5},
        {"high bytes of a single-byte page", "\xC6\xBB\x80", 437, 3, 3},
        {"GBK characters", "A" + kPing + kGuo, 936, 5, 3},
        {"Big5 characters", "\xA5\x40\xA5\x41", 950, 4, 2},
        {"GB18030 four-byte character",
         "\x81\x30\x81\x30"
         "a",
         54936, 3, 2},
        {"GBK lead byte at the end", "a\xC6", 936, 2, 2},
        {"digit after a GBK lead is two bytes in GBK", "\x81\x30", 936, 2, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(layout::Cells(c.text, c.codePage), c.cells) << c.what;
        // Checked apart from the width, since a wrong split can give the right cells: 81 30 taken
        // as two single bytes is 2 cells as well.
        EXPECT_EQ(layout::Glyphs(c.text, c.codePage).size(), static_cast<std::size_t>(c.glyphs)) << c.what;
    }
}

TEST(Layout, Wrap) {
    struct Case {
        const char *what;
        std::string text;
        int codePage, cells;
        Lines lines;
    };
    const std::string fruit = kPing + kGuo + kPing + kGuo + kPing + kGuo;
    // Empty text yields one empty line, not an empty list. CR LF ends a line once, so the empty
    // line comes from the line feed after it. Two Chinese characters take 4 of 5 cells and the
    // fifth stays empty. A character of two cells is put out even in a line of one, as the wrap
    // could not get past it otherwise. In page 437 the same bytes are single characters and may be
    // parted.
    const Case cases[] = {
        {"at the last blank that fits", "the quick brown fox", 437, 10, {"the quick", "brown fox"}},
        {"blanks at the break dropped", "hello   world", 437, 5, {"hello", "world"}},
        {"a word longer than the line", "abcdefghijkl", 437, 5, {"abcde", "fghij", "kl"}},
        {"exactly full", "abcde", 437, 5, {"abcde"}},
        {"empty text", "", 437, 5, {""}},
        {"line feeds", "a\nb\r\n\nc", 437, 5, {"a", "b", "", "c"}},
        {"leading blanks kept", "  ab", 437, 5, {"  ab"}},
        {"Chinese never split: 2 characters in 5 cells", fruit, 936, 5, {kPing + kGuo, kPing + kGuo, kPing + kGuo}},
        {"Chinese after a word", "Apple " + kPing + kGuo + kZhi, 936, 8, {"Apple", kPing + kGuo + kZhi}},
        {"Chinese in a single-byte page is two bytes", kPing + kGuo, 437, 3, {kPing + "\xB9", "\xFB"}},
        {"a character wider than the line on its own", kPing + "a", 936, 1, {kPing, "a"}},
        {"48 cells at 576 dots", std::string(50, 'x'), 437, 48, {std::string(48, 'x'), "xx"}},
    };
    for (const Case &c : cases) EXPECT_EQ(layout::Wrap(c.text, c.codePage, c.cells), c.lines) << c.what;
}

TEST(Layout, ColumnLists) {
    struct Case {
        const char *columnList;
        bool ok;
        std::size_t fault;
    };
    // Faults are offsets from 0: a zero is reported after its alignment sign, a missing column at
    // the end of the list, a number too large at its first digit. Sixteen columns are accepted;
    // the seventeenth star stands at 16 * 2 = 32.
    const Case cases[] = {
        {"<*,>4,>9", true, 0},
        {" < * , ^50% ", true, 0},
        {"", false, 0},
        {"x", false, 0},
        {"<0", false, 1},
        {"256", false, 0},
        {"101%", false, 0},
        {"*,*,", false, 4},
        {"4 4", false, 2},
        {"*,*,*,*,*,*,*,*,*,*,*,*,*,*,*,*", true, 0},
        {"*,*,*,*,*,*,*,*,*,*,*,*,*,*,*,*,*", false, 32},
    };
    for (const Case &c : cases) {
        // An offset no case expects, so a refusal that leaves the fault unwritten fails the
        // comparison below.
        std::size_t fault = 99;
        const auto columns = layout::ParseColumns(c.columnList, &fault);
        EXPECT_EQ(columns.has_value(), c.ok) << c.columnList;
        if (!c.ok) EXPECT_EQ(fault, c.fault) << c.columnList;
    }
    const auto parsed = layout::ParseColumns("<*,^50%,>12");
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->size(), 3u);
    EXPECT_EQ((*parsed)[1].align, Align::kCentre);
    EXPECT_EQ((*parsed)[1].unit, layout::Column::Unit::kPercent);
    EXPECT_EQ((*parsed)[2].align, Align::kRight);
    EXPECT_EQ((*parsed)[2].value, 12);
}

TEST(Layout, ColumnWidths) {
    struct Case {
        const char *columnList;
        int cells;
        std::vector<int> widths;  // empty: refused
    };
    // One blank cell between neighbours comes off first: 32 - 2 - 4 - 8 leaves 18 for the star.
    // Percentages are of what remains after these blanks, so 50% of 31 is 15, and the last column
    // takes the rest, 16. Stars share evenly, a spare cell going to the first: 31 gives 11, 10,
    // 10. 1% of 15 is raised to one cell. A list is refused when its columns cannot fit: 31,*
    // needs 31 + 1 + 1 = 33.
    const Case cases[] = {
        {"<*,>4,>8", 32, {18, 4, 8}},
        {"<*,>4,>8", 48, {34, 4, 8}},
        {"50%,50%", 32, {15, 16}},
        {"*,*,*", 32, {10, 10, 10}},
        {"*,*,*", 33, {11, 10, 10}},
        {"10,10", 32, {10, 21}},
        {"10,10,10,10", 32, {}},
        {"31,*", 32, {}},
        {"*", 1, {1}},
        {"1%,*", 16, {1, 14}},
        {"*,*", 2, {}},
    };
    for (const Case &c : cases) {
        // The list is dereferenced unchecked, so each case needs one that ParseColumns accepts; an
        // empty expectation tests a refusal by ColumnWidths.
        const auto widths = layout::ColumnWidths(*layout::ParseColumns(c.columnList), c.cells);
        if (c.widths.empty()) {
            EXPECT_FALSE(widths) << c.columnList << " at " << c.cells;
        } else {
            ASSERT_TRUE(widths) << c.columnList << " at " << c.cells;
            EXPECT_EQ(*widths, c.widths) << c.columnList << " at " << c.cells;
        }
    }
}

TEST(Layout, TableRows) {
    struct Case {
        const char *what;
        const char *columnList;
        int cells, codePage;
        Lines row;
        Lines lines;
    };
    // Nothing is padded after the last text of a line: a wrapped line is just orange. With
    // <10,>4,>* at 32 cells the last column is 32 - 2 - 14 = 16 wide, so 11 blanks precede 12.50.
    // Centring three letters in ten cells puts three blanks before and four after.
    const Case cases[] = {
        {"item, count, price at 32 cells",
         "<*,>4,>8",
         32,
         437,
         {"Apple", "2", "3.00"},
         {"Apple" + Sp(13) + Sp(1) + "   2" + Sp(1) + "    3.00"}},
        {"the same at 48 cells",
         "<*,>4,>8",
         48,
         437,
         {"Apple", "2", "3.00"},
         {"Apple" + Sp(29) + Sp(1) + "   2" + Sp(1) + "    3.00"}},
        {"Chinese item: two cells a character",
         "<*,>4,>8",
         32,
         936,
         {kPing + kGuo + kZhi, "2", "3.00"},
         {kPing + kGuo + kZhi + Sp(12) + Sp(1) + "   2" + Sp(1) + "    3.00"}},
        {"a long item wraps in its column",
         "<10,>4,>*",
         32,
         437,
         {"Fresh orange juice", "1", "12.50"},
         {"Fresh" + Sp(5) + Sp(1) + "   1" + Sp(1) + Sp(16 - 5) + "12.50", "orange", "juice"}},
        {"Chinese wraps in its column",
         "<5,>*",
         16,
         936,
         {kPing + kGuo + kZhi, "9"},
         {kPing + kGuo + Sp(1) + Sp(1) + Sp(9) + "9", kZhi}},
        {"centred column", "^10,*", 32, 437, {"mid", "x"}, {Sp(3) + "mid" + Sp(4) + Sp(1) + "x"}},
        {"missing cells are empty", "<*,>4,>8", 32, 437, {"Only"}, {"Only"}},
        {"more cells than columns", "<*", 32, 437, {"a", "b"}, {}},
    };
    for (const Case &c : cases) {
        const auto columns = *layout::ParseColumns(c.columnList);
        const auto widths = *layout::ColumnWidths(columns, c.cells);
        const auto lines = layout::Row(c.row, columns, widths, c.codePage);
        if (c.lines.empty()) {
            EXPECT_FALSE(lines) << c.what;
            continue;
        }
        ASSERT_TRUE(lines) << c.what;
        EXPECT_EQ(*lines, c.lines) << c.what;
        for (const std::string &l : *lines) EXPECT_LE(layout::Cells(l, c.codePage), c.cells) << c.what;
    }
}

TEST(Layout, LeftAndRight) {
    struct Case {
        const char *what;
        std::string left, right;
        int codePage, cells;
        char fill;
        Lines lines;
    };
    // A leader keeps a blank on each side: 20 - 5 - 5 leaves 10 cells, 8 of them dots. The left
    // text wraps early enough to leave a blank before the right one, which stands on the last
    // line: 26 + 1 + 6 would be 33 cells, so the word "of" moves down. Note and 28 letters would
    // fill 32 cells with no blank between, so the right text gets its own line.
    const Case cases[] = {
        {"one line", "Total", "12.40", 437, 32, ' ', {"Total" + Sp(22) + "12.40"}},
        {"at 48 cells", "Total", "12.40", 437, 48, ' ', {"Total" + Sp(38) + "12.40"}},
        {"a leader", "Total", "12.40", 437, 20, '.', {"Total ........ 12.40"}},
        {"Chinese left", kPing + kGuo, "1.00", 936, 16, ' ', {kPing + kGuo + Sp(8) + "1.00"}},
        {"the left wraps beside the right",
         "A very long description of the item",
         "123.45",
         437,
         32,
         ' ',
         {"A very long description", "of the item" + Sp(15) + "123.45"}},
        {"a right text too wide goes below",
         "Note",
         std::string(28, 'r'),
         437,
         32,
         ' ',
         {"Note", Sp(4) + std::string(28, 'r')}},
    };
    for (const Case &c : cases) {
        const Lines lines = layout::LeftRight(c.left, c.right, c.codePage, c.cells, c.fill);
        EXPECT_EQ(lines, c.lines) << c.what;
        for (const std::string &l : lines) EXPECT_LE(layout::Cells(l, c.codePage), c.cells) << c.what;
    }
}

TEST(Blocks, StyledLines) {
    struct Case {
        const char *what;
        blocks::Style style;
        Align align;
        std::string bytes;
        CommandSet set = CommandSet::kNative;
    };
    // Settings other than plain are switched on in the order bold, underline, size, alignment and
    // undone in reverse, so the next block starts plain. The explicit lengths keep the zero bytes,
    // at which a plain literal would end: bold is 3 + 3 + 3 = 9. The literals break before AB
    // because a hex escape would take the A as a digit.
    const Case cases[] = {
        {"plain", {}, Align::kLeft, "AB\n"},
        {"bold",
         {true, false, 1, 1},
         Align::kLeft,
         std::string("\x1B\x21\x08"
                     "AB\n\x1B\x21\x00",
                     9)},
        {"underline",
         {false, true, 1, 1},
         Align::kLeft,
         std::string("\x1B\x2E\x01"
                     "AB\n\x1B\x2E\x00",
                     9)},
        {"double width, centred",
         {false, false, 2, 1},
         Align::kCentre,
         std::string("\x1B\x58\x02\x01\x1B\x61\x01"
                     "AB\n\x1B\x61\x00\x1B\x58\x01\x01",
                     17)},
        {"everything, right",
         {true, true, 3, 2},
         Align::kRight,
         std::string("\x1B\x21\x08\x1B\x2E\x01\x1B\x58\x03\x02\x1B\x61\x02"
                     "AB\n"
                     "\x1B\x61\x00\x1B\x58\x01\x01\x1B\x2E\x00\x1B\x21\x00",
                     29)},
        // The common set: ESC - for underline, GS ! (width - 1, height - 1
        // in the two nibbles) for the size; ESC ! and ESC a as above.
        {"common: bold",
         {true, false, 1, 1},
         Align::kLeft,
         std::string("\x1B\x21\x08"
                     "AB\n\x1B\x21\x00",
                     9),
         CommandSet::kCommon},
        {"common: everything, right",
         {true, true, 3, 2},
         Align::kRight,
         std::string("\x1B\x21\x08\x1B\x2D\x01\x1D\x21\x21\x1B\x61\x02"
                     "AB\n"
                     "\x1B\x61\x00\x1D\x21\x00\x1B\x2D\x00\x1B\x21\x00",
                     27),
         CommandSet::kCommon},
        {"common: double width, centred",
         {false, false, 2, 1},
         Align::kCentre,
         std::string("\x1D\x21\x10\x1B\x61\x01"
                     "AB\n\x1B\x61\x00\x1D\x21\x00",
                     15),
         CommandSet::kCommon},
    };
    for (const Case &c : cases) EXPECT_EQ(blocks::Lines({c.set, 384}, c.style, c.align, {"AB"}), c.bytes) << c.what;
    EXPECT_EQ(blocks::LineCells({CommandSet::kNative, 576}, {false, false, 2, 2}), 24);
    EXPECT_EQ(blocks::LineCells({CommandSet::kNative, 0}, {}), 0);
}

TEST(Blocks, RuleAcrossThePaper) {
    // 100 is no multiple of 8: its rows take 13 bytes, or 104 dots, and the 4 spare ones must stay
    // white.
    for (const int dots : {384, 576, 100}) {
        const auto rule = blocks::Rule(dots, 2);
        ASSERT_TRUE(rule);
        const std::size_t rowBytes = static_cast<std::size_t>(dots + 7) / 8;
        const std::string head{
            '\x1D', '\x76', '\x30', '\x00', static_cast<char>(rowBytes & 0xFF), static_cast<char>(rowBytes >> 8),
            '\x06', '\x00'};
        ASSERT_EQ(rule->size(), 8 + rowBytes * 6);
        EXPECT_EQ(rule->substr(0, 8), head);
        for (std::size_t row = 0; row < 6; ++row) {
            const std::string r = rule->substr(8 + row * rowBytes, rowBytes);
            // A rule is three bands of its thickness, white, black, white, so thickness 2 makes
            // rows 2 and 3 black.
            const bool black = row == 2 || row == 3;
            int dotsSet = 0;
            // The cast matters where char is signed: FF would widen to -1 and count 32 bits
            // instead of 8.
            for (char b : r) dotsSet += __builtin_popcount(static_cast<unsigned char>(b));
            EXPECT_EQ(dotsSet, black ? dots : 0) << dots << " row " << row;
        }
    }
    EXPECT_FALSE(blocks::Rule(384, 0));
    EXPECT_FALSE(blocks::Rule(384, 25));
    EXPECT_FALSE(blocks::Rule(0, 2));
}

}  // namespace

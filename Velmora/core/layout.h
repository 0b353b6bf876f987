// Text laid out on the paper: wrapped lines, table rows, text left and
// right on one line, all in character cells of the printer's font.  Pure:
// text in, lines out.
//
// Layout works on text already in the printer's code page (the exports
// and the markup convert the caller's UTF-8 first), because what decides
// a character's width is what the printer draws for its bytes: in a
// single-byte code page every byte is one cell (a character the page
// cannot show became one '?'), in the double-byte pages (936 GBK, 54936
// GB18030, 950 Big5) a byte below 80 is one cell and every double-byte
// (or GB18030 four-byte) character two cells, as the printer draws them
// in 24 x 24 cells.  So a Chinese character counts two cells, a character
// the page lacks counts as the one '?' it prints, and a line is never cut
// inside a multi-byte character.
//
// Cells: Font A is 12 dots wide, so a line holds paperDots / 12 cells (32
// on 384-dot paper, 48 on 576), and text magnified n times across holds
// paperDots / (12 n).
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::layout {

constexpr int kCellDots = 12;        // Font A
constexpr int kMaxScale = 8;         // the largest magnification
constexpr int kMaxColumns = 16;      // columns of one table row
constexpr int kMinPaperDots = 96;    // 8 cells
constexpr int kMaxPaperDots = 2400;  // 300 mm at 8 dots per millimetre

enum class Align : int { kLeft = 0, kCentre = 1, kRight = 2 };

// Whether the code page writes characters in one or two (or four) bytes.
bool IsDoubleByte(int codePage);

// The cells of a line for paper of `paperDots` at horizontal magnification
// `scale` (1..8); 0 for a paper width or scale out of range.
int LineCells(int paperDots, int scale);

// One character of encoded text: where it starts, its bytes and cells.
struct Glyph {
    std::size_t offset;
    int bytes;
    int cells;
};
std::vector<Glyph> Glyphs(std::string_view encoded, int codePage);
int Cells(std::string_view encoded, int codePage);

// Encoded text broken into lines of at most `cells` cells: a line breaks
// after the last blank that lets the line fit (the blanks at the break
// are dropped) and, in a word longer than the line, before the character
// that would not fit.  A line feed in the text ends a line; a carriage
// return is dropped.  Empty text (or a line feed alone) gives one empty
// line.  `cells` at least 1.
std::vector<std::string> Wrap(std::string_view encoded, int codePage, int cells);

// A line of `lineCells` cells placed in `width` cells: blanks before it
// (right: all the room; centre: half of it, rounded down) and, unless it
// is the last thing on the line (`trailing` false), after it.
std::string Place(std::string_view line, int lineCells, int width, Align align, bool trailing);

// A table column: its alignment and width, in cells, in per cent of the
// line, or a share of what the others leave (`*`).
struct Column {
    enum class Unit { kCells, kPercent, kRest };
    Align align = Align::kLeft;
    Unit unit = Unit::kRest;
    int value = 0;
};

// A column list as text: columns separated by commas (blanks around them
// are ignored), each an optional alignment ('<' left, '^' centre, '>'
// right; left by default), then a width: a number of cells (1..255), a
// number of per cent (1..100) followed by '%', or '*' for an equal share
// of the rest.  "<*,>4,>9" is a wide left column and two right-aligned
// ones of 4 and 9 cells.  nullopt (and the byte offset of the fault in
// `fault`, when given) for anything else, or more than kMaxColumns.
std::optional<std::vector<Column>> ParseColumns(std::string_view list, std::size_t *fault = nullptr);

// The widths of the columns on a line of `lineCells` cells, with one blank
// between neighbouring columns: cells as given, per cent of the line less
// the blanks (rounded down, at least 1), the rest shared by the '*'
// columns (the first ones get the odd cells), or added to the last column
// when there is none.  nullopt when the columns do not fit the line or a
// '*' column would get no cell.
std::optional<std::vector<int>> ColumnWidths(const std::vector<Column> &columns, int lineCells);

// A table row: each cell wrapped in its column and aligned there; the row
// has as many lines as its tallest cell.  Cells beyond the columns are
// refused (nullopt); missing ones are empty.
std::optional<std::vector<std::string>> Row(const std::vector<std::string> &cells, const std::vector<Column> &columns,
                                            const std::vector<int> &widths, int codePage);

// `left` at the left and `right` at the right of lines of `lineCells`
// cells, with at least one blank between them: the left text wraps in
// the room the right one leaves, and the right text sits on the left
// text's last line; a right text that would leave the left less than a
// quarter of the line goes on a line of its own, right-aligned, below
// the left text wrapped at the full line.  `fill` (a single-byte
// character, or blank) fills the room between them.
std::vector<std::string> LeftRight(std::string_view left, std::string_view right, int codePage, int lineCells,
                                   char fill = ' ');

}  // namespace velmora::layout

// Text laid out in character cells (layout.h).
#include "layout.h"

#include <algorithm>

namespace velmora::layout {

// A number other than these three, known or not, counts as a single-byte page, so Glyphs gives
// each of its bytes one cell.
bool IsDoubleByte(int codePage) { return codePage == 936 || codePage == 54936 || codePage == 950; }

int LineCells(int paperDots, int scale) {
    // The narrowest paper still holds one cell at the largest scale (96 / (12 * 8) = 1), so 0
    // comes back only as a refusal. Dots that fill no cell are dropped: 384 dots at scale 3 give
    // 384 / 36 = 10 cells.
    if (paperDots < kMinPaperDots || paperDots > kMaxPaperDots || scale < 1 || scale > kMaxScale) return 0;
    return paperDots / (kCellDots * scale);
}

std::vector<Glyph> Glyphs(std::string_view encoded, int codePage) {
    std::vector<Glyph> glyphs;
    glyphs.reserve(encoded.size());
    const bool wide = IsDoubleByte(codePage);
    // Where char is signed, a lead byte such as 0xB0 would compare as negative without the cast
    // and miss the range test below.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(encoded[i]); };
    for (std::size_t i = 0; i < encoded.size();) {
        int bytes = 1;
        int cells = 1;
        // A lead byte with nothing after it falls through as one byte and one cell, so a text cut
        // short does not send the index past the end.
        if (wide && byte(i) >= 0x81 && byte(i) <= 0xFE && i + 1 < encoded.size()) {
            // GB18030 writes its four-byte characters with a digit second.
            const bool four = codePage == 54936 && byte(i + 1) >= 0x30 && byte(i + 1) <= 0x39 && i + 3 < encoded.size();
            // In page 54936 the bytes 81 30 81 30 make one glyph of 4 bytes and 2 cells. With
            // fewer than four bytes left, the pair is taken as a two-byte glyph.
            bytes = four ? 4 : 2;
            cells = 2;
        }
        glyphs.push_back({i, bytes, cells});
        i += static_cast<std::size_t>(bytes);
    }
    return glyphs;
}

int Cells(std::string_view encoded, int codePage) {
    int cells = 0;
    for (const Glyph &g : Glyphs(encoded, codePage)) cells += g.cells;
    return cells;
}

namespace {

// One line of a paragraph (no line feed in it) broken to `cells`.
void WrapParagraph(std::string_view text, int codePage, int cells, std::vector<std::string> &lines) {
    const std::vector<Glyph> glyphs = Glyphs(text, codePage);
    const auto isBlank = [&](std::size_t k) { return glyphs[k].bytes == 1 && text[glyphs[k].offset] == ' '; };
    const auto cut = [&](std::size_t from, std::size_t to) {  // glyphs [from, to), blanks at the end dropped
        while (to > from && isBlank(to - 1)) --to;
        // An index equal to the glyph count stands for the end of the text; there is no glyph to
        // take an offset from, hence text.size().
        const std::size_t begin = from < glyphs.size() ? glyphs[from].offset : text.size();
        const std::size_t end = to < glyphs.size() ? glyphs[to].offset : text.size();
        lines.emplace_back(text.substr(begin, end > begin ? end - begin : 0));
    };
    std::size_t start = 0;
    const std::size_t n = glyphs.size();
    // An empty paragraph still gives a line. So blank lines survive and Wrap returns at least one
    // line, which LeftRight needs for lines.back().
    if (n == 0) {
        lines.emplace_back();
        return;
    }
    while (start < n) {
        int used = 0;
        std::size_t k = start;
        std::size_t lastBreak = start;  // a glyph after a blank where the line may end
        // With "ab cd ef" and 4 cells, k stops at the 'd' and lastBreak is 3, so the line is "ab"
        // and the next begins at 'c'. With 5 cells k stops on the blank itself and the line is "ab
        // cd".
        while (k < n && used + glyphs[k].cells <= cells) {
            used += glyphs[k].cells;
            ++k;
            if (k < n && isBlank(k - 1) && !isBlank(k)) lastBreak = k;
        }
        if (k >= n) {
            cut(start, n);
            break;
        }
        // The next glyph does not fit: break at a blank if there is one.
        std::size_t end = k;
        if (isBlank(k)) {
            end = k;
        } else if (lastBreak > start) {
            end = lastBreak;
        } else if (k == start) {
            end = start + 1;  // a glyph wider than the line goes on a line of its own
        }
        cut(start, end);
        // The line just cut holds at least one glyph, so start moves forward and the loop ends.
        // Blanks are skipped only after a cut; those that open the paragraph stay as an indent.
        start = end;
        while (start < n && isBlank(start)) ++start;
    }
}

}  // namespace

std::vector<std::string> Wrap(std::string_view encoded, int codePage, int cells) {
    std::vector<std::string> lines;
    if (cells < 1) cells = 1;
    std::size_t from = 0;
    for (;;) {
        // A byte search cannot split a character here, because the later bytes of a character in
        // the double-byte pages are 0x30 or above.
        const std::size_t lf = encoded.find('\n', from);
        std::string paragraph(encoded.substr(from, lf == std::string_view::npos ? std::string_view::npos : lf - from));
        paragraph.erase(std::remove(paragraph.begin(), paragraph.end(), '\r'), paragraph.end());
        WrapParagraph(paragraph, codePage, cells, lines);
        if (lf == std::string_view::npos) break;
        from = lf + 1;
        // A line feed at the very end closes its line and opens no other: "a\n" gives one line,
        // "a\n\n" gives "a" and an empty one.
        if (from == encoded.size()) break;
    }
    return lines;
}

std::string Place(std::string_view line, int lineCells, int width, Align align, bool trailing) {
    // The line may be wider than its column, as when a two-cell glyph stands in one cell; room is
    // then 0 and the line goes out uncut. Five cells centred in ten leave room 5: 2 blanks before
    // and, with trailing set, 3 after.
    const int room = std::max(0, width - lineCells);
    const int before = align == Align::kRight ? room : align == Align::kCentre ? room / 2 : 0;
    std::string out(static_cast<std::size_t>(before), ' ');
    out.append(line);
    if (trailing) out.append(static_cast<std::size_t>(room - before), ' ');
    return out;
}

std::optional<std::vector<Column>> ParseColumns(std::string_view list, std::size_t *fault) {
    std::vector<Column> columns;
    std::size_t i = 0;
    const auto fail = [&](std::size_t at) -> std::optional<std::vector<Column>> {
        if (fault) *fault = at;
        return std::nullopt;
    };
    const auto skipBlanks = [&] {
        while (i < list.size() && (list[i] == ' ' || list[i] == '\t')) ++i;
    };
    for (;;) {
        skipBlanks();
        // Tested before a column is read, so the fault points at the first character of the column
        // that is one too many.
        if (columns.size() == static_cast<std::size_t>(kMaxColumns)) return fail(i);
        Column c;
        if (i < list.size() && (list[i] == '<' || list[i] == '^' || list[i] == '>')) {
            c.align = list[i] == '<' ? Align::kLeft : list[i] == '^' ? Align::kCentre : Align::kRight;
            ++i;
            skipBlanks();
        }
        if (i < list.size() && list[i] == '*') {
            c.unit = Column::Unit::kRest;
            ++i;
        } else {
            const std::size_t numberAt = i;
            // Digits stop being read once v passes 1000, which keeps a long number from
            // overflowing. Such a value fails the range tests below, and they report the number's
            // first digit.
            long long v = 0;
            while (i < list.size() && list[i] >= '0' && list[i] <= '9' && v <= 1000) v = v * 10 + (list[i++] - '0');
            if (i == numberAt) return fail(i);
            if (i < list.size() && list[i] == '%') {
                ++i;
                if (v < 1 || v > 100) return fail(numberAt);
                c.unit = Column::Unit::kPercent;
            } else {
                if (v < 1 || v > 255) return fail(numberAt);
                c.unit = Column::Unit::kCells;
            }
            c.value = static_cast<int>(v);
        }
        columns.push_back(c);
        skipBlanks();
        if (i == list.size()) return columns;
        if (list[i] != ',') return fail(i);
        // Another column must follow a comma: "4," comes round to the end of the list and fails as
        // a missing number, as an empty list does.
        ++i;
    }
}

std::optional<std::vector<int>> ColumnWidths(const std::vector<Column> &columns, int lineCells) {
    if (columns.empty() || lineCells < 1) return std::nullopt;
    const int gaps = static_cast<int>(columns.size()) - 1;
    const int content = lineCells - gaps;
    if (content < static_cast<int>(columns.size())) return std::nullopt;
    std::vector<int> widths(columns.size(), 0);
    long long fixed = 0;
    int rest = 0;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const Column &c = columns[k];
        if (c.unit == Column::Unit::kCells) widths[k] = c.value;
        // Two columns of 50% on 48 cells: content is 47, each gets 23, and the cell left over goes
        // to the last one, giving 23 and 24.
        if (c.unit == Column::Unit::kPercent) widths[k] = std::max(1, content * c.value / 100);
        if (c.unit == Column::Unit::kRest) ++rest;
        fixed += widths[k];
    }
    if (fixed > content) return std::nullopt;
    const int left = content - static_cast<int>(fixed);
    if (rest == 0) {
        widths.back() += left;
        return widths;
    }
    if (left < rest) return std::nullopt;
    // Three '*' columns on 48 cells share 46: 15 each and one odd cell, so 16, 15 and 15.
    int share = left / rest, odd = left % rest;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        if (columns[k].unit != Column::Unit::kRest) continue;
        widths[k] = share + (odd > 0 ? 1 : 0);
        if (odd > 0) --odd;
    }
    return widths;
}

std::optional<std::vector<std::string>> Row(const std::vector<std::string> &cells, const std::vector<Column> &columns,
                                            const std::vector<int> &widths, int codePage) {
    if (cells.size() > columns.size() || widths.size() != columns.size()) return std::nullopt;
    std::vector<std::vector<std::string>> wrapped(columns.size());
    std::size_t height = 1;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        // A missing cell wraps as empty text into one empty line, so the loops below need no
        // special case for it.
        wrapped[k] = Wrap(k < cells.size() ? std::string_view(cells[k]) : std::string_view(), codePage, widths[k]);
        height = std::max(height, wrapped[k].size());
    }
    std::vector<std::string> lines;
    for (std::size_t row = 0; row < height; ++row) {
        std::string line;
        // Up to the last column with text on this line: nothing trails the line.
        std::size_t last = 0;
        for (std::size_t k = 0; k < columns.size(); ++k)
            if (row < wrapped[k].size() && !wrapped[k][row].empty()) last = k;
        for (std::size_t k = 0; k <= last; ++k) {
            if (k > 0) line += ' ';
            const std::string_view text = row < wrapped[k].size() ? std::string_view(wrapped[k][row]) : "";
            // Columns before the last one with text are padded to their full width, so that the
            // next column starts at the same cell on each line of the row.
            line += Place(text, Cells(text, codePage), widths[k], columns[k].align, k < last);
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<std::string> LeftRight(std::string_view left, std::string_view right, int codePage, int lineCells,
                                   char fill) {
    const int rightCells = Cells(right, codePage);
    // One cell is held back for the blank between the texts. On 32 cells a right text of 23 leaves
    // room 8, just a quarter of the line, and stays; one of 24 goes below.
    const int room = lineCells - rightCells - 1;
    if (room < std::max(1, lineCells / 4)) {
        std::vector<std::string> lines = Wrap(left, codePage, lineCells);
        for (const std::string &r : Wrap(right, codePage, lineCells))
            lines.push_back(Place(r, Cells(r, codePage), lineCells, Align::kRight, false));
        return lines;
    }
    std::vector<std::string> lines = Wrap(left, codePage, room);
    std::string &last = lines.back();
    // "Tea" and "4.50" on 16 cells with '.' as fill: gap is 16 - 3 - 4 = 9, which becomes seven
    // dots between two blanks.
    const int gap = lineCells - Cells(last, codePage) - rightCells;
    last.append(static_cast<std::size_t>(gap), fill);
    if (gap > 0 && fill != ' ') last[last.size() - static_cast<std::size_t>(gap)] = ' ';  // a blank after the text
    if (gap > 1 && fill != ' ') last.back() = ' ';                                        // and before the right one
    last.append(right);
    return lines;
}

}  // namespace velmora::layout

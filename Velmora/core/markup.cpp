// The receipt markup's reader and composer (markup.h; grammar in
// docs/markup.md).
#include "markup.h"

#include <optional>
#include <vector>

#include "blocks.h"
#include "errors.h"
#include "escpos.h"
#include "layout.h"
#include "receipt_sets.h"
#include "text.h"

namespace velmora::markup {

namespace {

namespace esc = velmora::escpos;
using layout::Align;

// A fault at a byte offset of the line being read; turned into a column
// when it leaves the composer.
struct Stop {
    // Counted in bytes from the start of the whole line, so code that looks at a part of the line
    // must add where that part begins.
    std::size_t offset;
    std::string message;
};

// The characters before `offset` in a line that is UTF-8 up to there.
int Column(std::string_view line, std::size_t offset) {
    int column = 1;
    // Continuation bytes (10xxxxxx) are not counted: in "é|" the bar has byte offset 2 and column
    // 2.
    for (std::size_t i = 0; i < offset && i < line.size(); ++i)
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++column;
    return column;
}

// The offset of the first byte that is not well-formed UTF-8 or is a
// control character (a tab is allowed), or npos.
std::size_t FirstFault(std::string_view line, std::string &why) {
    // Line runs this before anything else reads the line, so the parsers can go byte by byte and
    // look for ASCII marks without mistaking part of a longer character for one.
    for (std::size_t i = 0; i < line.size();) {
        const auto c = static_cast<unsigned char>(line[i]);
        if ((c < 0x20 && c != '\t') || c == 0x7F) {
            why = "control character";
            return i;
        }
        const int length = text::SequenceAt(line, i);
        if (length < 0) {
            why = "not UTF-8";
            return i;
        }
        i += static_cast<std::size_t>(length);
    }
    return std::string_view::npos;
}

// A word of a directive's arguments and where it starts in the line.
struct Word {
    // A view into the caller's markup, not a copy, so it must not outlive that text.
    std::string_view text;
    std::size_t offset;
};

bool Blank(char c) { return c == ' ' || c == '\t'; }

std::vector<Word> Words(std::string_view line, std::size_t from) {
    std::vector<Word> words;
    std::size_t i = from;
    while (i < line.size()) {
        while (i < line.size() && Blank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !Blank(line[i])) ++i;
        // Blanks at the end of the line leave i equal to start, and no empty word is added for
        // them.
        if (i > start) words.push_back({line.substr(start, i - start), start});
    }
    return words;
}

// The rest of the line after the keyword, without the blanks around it.
Word Rest(std::string_view line, std::size_t from) {
    // For arguments that may hold blanks themselves, such as a path or QR data. If nothing
    // follows, the word is empty and its offset is the end of the line.
    std::size_t start = from;
    while (start < line.size() && Blank(line[start])) ++start;
    std::size_t end = line.size();
    while (end > start && Blank(line[end - 1])) --end;
    return {line.substr(start, end - start), start};
}

int Number(const Word &w, int low, int high) {
    long long v = 0;
    bool digits = !w.text.empty();
    for (char c : w.text) {
        if (c < '0' || c > '9') {
            digits = false;
            break;
        }
        v = v * 10 + (c - '0');
        // Stopping at the first value above the limit keeps v from overflowing. It also decides
        // the message: with a limit of 255, "12x" is no number, but "300x" is out of range, since
        // the x is not reached.
        if (v > high) break;
    }
    if (!digits) throw Stop{w.offset, "a number is expected"};
    if (v < low || v > high)
        throw Stop{w.offset, "the number must be " + std::to_string(low) + ".." + std::to_string(high)};
    return static_cast<int>(v);
}

// Only the first argument is folded, and only its ASCII letters, so the second must be in lower
// case to match.
bool Is(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (x != b[i]) return false;
    }
    return true;
}

// Picks one of the names (lower case) and returns its index.
int OneOf(const Word &w, std::initializer_list<const char *> names) {
    // The order of the names is part of each call: callers send the index to the printer or
    // compute with it, so reordering a list changes what is printed.
    int k = 0;
    std::string list;
    for (const char *n : names) {
        if (Is(w.text, n)) return k;
        list += (k ? ", " : "") + std::string(n);
        ++k;
    }
    throw Stop{w.offset, "expected one of: " + list};
}

bool OnOff(const std::vector<Word> &args, std::size_t keywordEnd) {
    // Without an argument the fault is placed right after the keyword, with too many at the second
    // one.
    if (args.size() != 1) throw Stop{args.empty() ? keywordEnd : args[1].offset, "expected on or off"};
    return OneOf(args[0], {"off", "on"}) == 1;
}

void NoMore(const std::vector<Word> &args, std::size_t count) {
    if (args.size() > count) throw Stop{args[count].offset, "unexpected text"};
}

// The names are compared through Is and so must be in lower case. The number goes unchanged into
// the barcode command, and Barcode tests it for 73 to recognise Code 128.
struct BarcodeType {
    const char *name;
    int symbology;
};
constexpr BarcodeType kBarcodes[] = {
    {"upc-a", 65}, {"upc-e", 66},   {"ean13", 67},  {"ean8", 68},    {"code39", 69},
    {"itf", 70},   {"codabar", 71}, {"code93", 72}, {"code128", 73},
};

// One Composer serves one Compose call. Directives change its state and later lines read it; the
// commands gather in out_ in the order of the markup and reach the caller only if no line throws
// Stop.
class Composer {
public:
    // The profile is copied, but the services are kept by reference and must live until Run
    // returns.
    Composer(const PrinterProfile &profile, const Services &services) : profile_(profile), services_(services) {}

    Result Run(std::string_view text);

private:
    void Line(std::string_view line);
    void Directive(std::string_view line);
    void Text(std::string_view utf8, std::size_t offset);
    void TableRow(std::string_view line);
    void LeftRightLine(std::string_view line, std::size_t from);
    void RuleLine(int thickness);
    void Barcode(const std::vector<Word> &args, std::string_view line);
    void Qr(const Word &data);
    void Picture(std::string_view line, std::size_t from);
    void Cut(const std::vector<Word> &args);
    void Drawer(const std::vector<Word> &args);

    // Encoded text in the current code page, selecting that page first
    // when the printer is not in it yet.
    std::string Encode(std::string_view utf8, std::size_t offset);
    // Worked out anew at each use, because @size changes the style between lines.
    int Cells() const { return blocks::LineCells(profile_, style_); }
    void Emit(const std::string &bytes);
    // The command of the table for the profile's command set; a refusal
    // (the set has no command for it) stops at `offset`.
    std::string Command(receipt::Intent intent, const receipt::Args &args, std::size_t offset) {
        std::optional<std::string> bytes = blocks::Command(profile_, intent, args);
        if (!bytes) throw Stop{offset, "not supported by the printer's command set"};
        return std::move(*bytes);
    }
    // The printer is set back to left after the block, so the alignment does not carry over into
    // the commands of the next line.
    void EmitBlock(const std::string &bytes) {  // a block printed at the markup's alignment
        if (align_ != Align::kLeft) Emit(blocks::AlignCommand(profile_, align_));
        Emit(bytes);
        if (align_ != Align::kLeft) Emit(blocks::AlignCommand(profile_, Align::kLeft));
    }

    const PrinterProfile profile_;
    const Services &services_;
    std::string out_;
    blocks::Style style_;
    Align align_ = Align::kLeft;
    // The page wanted for the next text; selected_ catches up with it in Encode. As selected_
    // starts at 0, the first text selects its page even if that is 437.
    int codePage_ = 437;
    int selected_ = 0;  // the code page the printer was switched to; 0: none yet
    std::optional<std::vector<layout::Column>> columns_;
    int qrSize_ = 3, qrEcc_ = 2;
};

Result Composer::Run(std::string_view text) {
    Result r;
    // The line and its number are declared outside the try so that the handler can still turn the
    // byte offset into a position.
    int lineNumber = 0;
    std::string_view line;
    try {
        if (text.size() > kMaxBytes) {
            r.result = kMarkup;
            r.fault = {0, 0, "the markup is longer than 1 MiB"};
            return r;
        }
        std::size_t from = 0;
        // A line feed at the end of the text starts no further line, and a last line without one
        // is still read. Empty text succeeds with no bytes.
        while (from < text.size()) {
            ++lineNumber;
            const std::size_t lf = text.find('\n', from);
            const std::size_t end = lf == std::string_view::npos ? text.size() : lf;
            line = text.substr(from, end - from);
            // Removed here because FirstFault would refuse it as a control character, as it does a
            // carriage return elsewhere in the line.
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            Line(line);
            from = end + 1;
        }
    } catch (const Stop &stop) {
        r.result = kMarkup;
        r.fault = {lineNumber, Column(line, stop.offset), stop.message};
        return r;
    }
    r.result = kDone;
    r.bytes = std::move(out_);
    return r;
}

void Composer::Emit(const std::string &bytes) {
    // Tested before appending, so out_ does not pass the limit. Offset 0 reports the line that
    // went over, at column 1.
    if (out_.size() + bytes.size() > kMaxOutput) throw Stop{0, "the receipt's commands exceed 64 MiB"};
    out_ += bytes;
}

void Composer::Line(std::string_view line) {
    std::string why;
    // This comes before the test for "//", so a comment line must be well-formed too.
    const std::size_t bad = FirstFault(line, why);
    if (bad != std::string_view::npos) throw Stop{bad, why};
    if (line.empty()) {
        Emit(std::string("\n"));
        return;
    }
    if (line.substr(0, 2) == "//") return;
    if (line[0] == '@') return Directive(line);
    if (line[0] == '|') return TableRow(line);
    // The backslash lets text start with a character that would otherwise be read as a mark:
    // "\@home" prints "@home". Offset 1 accounts for the dropped byte.
    if (line[0] == '\\') return Text(line.substr(1), 1);
    // No position found means that the line holds nothing but that character. Fewer than three of
    // them, such as "--", print as text.
    const std::size_t dashes = line.find_first_not_of('-'), equals = line.find_first_not_of('=');
    if (line.size() >= 3 && (dashes == std::string_view::npos || equals == std::string_view::npos))
        return RuleLine(line[0] == '-' ? 2 : 4);
    Text(line, 0);
}

std::string Composer::Encode(std::string_view utf8, std::size_t offset) {
    std::string encoded;
    std::string plain = text::Clean(utf8);  // C1 controls as '?'
    for (char &c : plain)
        if (c == '\t') c = ' ';
    const int converted = services_.encode(codePage_, plain, encoded);
    if (converted != kDone)
        throw Stop{offset, "the text cannot be converted to code page " + std::to_string(codePage_)};
    // The page is selected only once there is text for it, so @codepage alone sends nothing. Since
    // this writes to out_, callers must finish encoding before they emit the text itself.
    if (selected_ != codePage_) {
        // The result is used unchecked: codePage_ is either the initial 437 or a page that
        // @codepage has accepted as a receipt page.
        Emit(*text::SelectTable(codePage_, -1));
        selected_ = codePage_;
    }
    return encoded;
}

void Composer::Text(std::string_view utf8, std::size_t offset) {
    const std::string encoded = Encode(utf8, offset);
    Emit(blocks::Lines(profile_, style_, align_, layout::Wrap(encoded, codePage_, Cells())));
}

// Cells of a row: split at each '|' not written "\|" ("\\" is one
// backslash), the blanks around each cell dropped; a '|' at the end of
// the line closes the last cell.
void Composer::TableRow(std::string_view line) {
    std::vector<std::string> cells;
    std::vector<std::size_t> starts;
    std::string cell;
    // The offset just after the bar that opens the cell, kept for fault columns; blanks trimmed
    // from the cell do not move it.
    std::size_t start = 1;
    const auto close = [&] {
        if (cells.size() == static_cast<std::size_t>(layout::kMaxColumns))
            throw Stop{start, "more than 16 cells in a row"};
        std::size_t b = 0, e = cell.size();
        while (b < e && Blank(cell[b])) ++b;
        while (e > b && Blank(cell[e - 1])) --e;
        cells.push_back(cell.substr(b, e - b));
        starts.push_back(start);
        cell.clear();
    };
    for (std::size_t i = 1; i < line.size(); ++i) {
        // A backslash before any other character is ordinary text and stays in the cell.
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '|' || line[i + 1] == '\\')) {
            cell += line[++i];
        } else if (line[i] == '|') {
            close();
            start = i + 1;
        } else {
            cell += line[i];
        }
    }
    // "|a|b|" and "|a|b" both give two cells, since after a closing bar start equals the line's
    // length. A lone "|" gives one empty cell.
    if (start < line.size() || cells.empty()) close();
    std::vector<layout::Column> columns;
    if (columns_) {
        columns = *columns_;
        if (cells.size() > columns.size()) throw Stop{starts[columns.size()], "more cells than @columns gives"};
    } else {
        // A default column is a left-aligned '*', so without @columns the cells share the line
        // equally.
        columns.assign(cells.size(), layout::Column{});
    }
    const std::optional<std::vector<int>> widths = layout::ColumnWidths(columns, Cells());
    if (!widths) throw Stop{0, "the columns do not fit the paper at this size"};
    std::vector<std::string> encoded;
    for (std::size_t k = 0; k < cells.size(); ++k) encoded.push_back(Encode(cells[k], starts[k]));
    // Row refuses only more cells than columns or a different number of widths. Both are ruled out
    // above, so the result is used without a test.
    const auto lines = layout::Row(encoded, columns, *widths, codePage_);
    // Always left: the cells are already aligned inside their columns, and @align has no effect on
    // a table row.
    Emit(blocks::Lines(profile_, style_, Align::kLeft, *lines));
}

void Composer::LeftRightLine(std::string_view line, std::size_t from) {
    // While no bar has been found, characters go to the left text. The first unescaped bar
    // switches to the right one, and later bars are part of that text.
    std::size_t bar = std::string_view::npos;
    std::string left, right;
    for (std::size_t i = from; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '|' || line[i + 1] == '\\')) {
            (bar == std::string_view::npos ? left : right) += line[++i];
        } else if (line[i] == '|' && bar == std::string_view::npos) {
            bar = i;
        } else {
            (bar == std::string_view::npos ? left : right) += line[i];
        }
    }
    if (bar == std::string_view::npos) throw Stop{line.size(), "expected left text | right text"};
    const auto trim = [](std::string &s) {
        while (!s.empty() && Blank(s.back())) s.pop_back();
        std::size_t b = 0;
        while (b < s.size() && Blank(s[b])) ++b;
        s.erase(0, b);
    };
    trim(left);
    trim(right);
    // Two separate statements, so that a failure in the left text is reported before one in the
    // right. The offsets are where each part begins, before its blanks were trimmed.
    const std::string l = Encode(left, from), r = Encode(right, bar + 1);
    Emit(blocks::Lines(profile_, style_, Align::kLeft, layout::LeftRight(l, r, codePage_, Cells())));
}

// The rule spans the whole paper, whatever @size and @align say. Callers pass 2 for a thin rule
// and 4 for a thick one.
void Composer::RuleLine(int thickness) { Emit(*blocks::Rule(profile_.paperDots, thickness)); }

void Composer::Barcode(const std::vector<Word> &args, std::string_view line) {
    if (args.size() < 2) throw Stop{line.size(), "expected a barcode type and its data"};
    int symbology = -1;
    for (const BarcodeType &b : kBarcodes)
        if (Is(args[0].text, b.name)) symbology = b.symbology;
    if (symbology < 0)
        throw Stop{args[0].offset,
                   "unknown barcode type (UPC-A, UPC-E, EAN13, EAN8, CODE39, ITF, CODABAR, CODE93, CODE128)"};
    // The data runs to the end of the line and may contain blanks: "@barcode code39 AB 12" encodes
    // "AB 12".
    const Word data = Rest(line, args[1].offset);
    std::string bytes(data.text);
    // Code 128 data starts with its code set; plain data is code set B.
    if (symbology == 73 && (bytes.empty() || bytes[0] != '{')) bytes.insert(0, "{B");
    for (char c : bytes)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            throw Stop{data.offset, "barcode data must be printable ASCII"};
    // The "{B" put in front counts as well, so plain Code 128 data may have at most 253
    // characters.
    if (bytes.size() > esc::kMaxCountedBarCode) throw Stop{data.offset, "barcode data longer than 255 bytes"};
    EmitBlock(Command(receipt::Intent::kBarcode, {1, symbology, static_cast<int>(bytes.size()), 0, bytes.c_str()},
                      data.offset));
}

void Composer::Qr(const Word &data) {
    if (data.text.empty()) throw Stop{data.offset, "expected the QR code's data"};
    // The bytes go out as they stand in the markup, in UTF-8; unlike printed text they are not
    // converted to the code page.
    const std::string bytes(data.text);
    // The module size is sent again with each code, so @qr-size only has to store its value.
    EmitBlock(
        Command(receipt::Intent::kQrModuleSize, {qrSize_}, data.offset) +
        Command(receipt::Intent::kQrCode, {1, 0, qrEcc_, static_cast<int>(bytes.size()), bytes.c_str()}, data.offset));
}

// @picture [width=N] PATH: a picture file, at most the paper's width
// (a wider one is scaled down to it).
void Composer::Picture(std::string_view line, std::size_t from) {
    Word rest = Rest(line, from);
    int width = 0;
    // The option is recognised only in lower case and only ahead of the path; anywhere else it is
    // part of the path.
    if (rest.text.substr(0, 6) == "width=") {
        std::size_t end = 6;
        while (end < rest.text.size() && !Blank(rest.text[end])) ++end;
        width = Number({rest.text.substr(6, end - 6), rest.offset + 6}, 1, profile_.paperDots);
        rest = Rest(line, rest.offset + end);
    }
    if (rest.text.empty()) throw Stop{line.size(), "expected a picture file's path"};
    const std::string path(rest.text);
    picture::Output pic = services_.picture(path.c_str(), width);
    // The first call uses the width asked for, or 0 when none was given. Only a result too wide
    // for the paper is made again, at exactly the paper's width.
    if (pic.result == kDone && pic.width > profile_.paperDots)
        pic = services_.picture(path.c_str(), profile_.paperDots);
    if (pic.result != kDone) {
        const char *why = pic.result == kNoFile      ? "the picture file cannot be opened"
                          : pic.result == kNotBitmap ? "the file is no picture this library reads"
                          : pic.result == kNoMemory  ? "the picture is beyond the library's limits"
                                                     : "the picture cannot be printed at that width";
        throw Stop{rest.offset, why};
    }
    EmitBlock(std::string(reinterpret_cast<const char *>(pic.bytes.get()), pic.size));
}

void Composer::Cut(const std::vector<Word> &args) {
    std::size_t k = 0;
    int partial = 0, feed = 0;
    // Both arguments are optional but their order is fixed: "@cut", "@cut 40", "@cut partial" and
    // "@cut partial 40" are accepted, "@cut 40 partial" is not.
    if (k < args.size() && Is(args[k].text, "partial")) partial = 1, ++k;
    if (k < args.size()) feed = Number(args[k++], 0, 255);
    NoMore(args, k);
    Emit(Command(receipt::Intent::kCut, {partial, feed}, 0));
}

void Composer::Drawer(const std::vector<Word> &args) {
    int connector = 0;
    // The command gets the index, not the number written: "2" gives 0, as does leaving it out, and
    // "5" gives 1.
    if (!args.empty()) connector = OneOf(args[0], {"2", "5"});
    NoMore(args, 1);
    Emit(Command(receipt::Intent::kCashDrawer, {connector, 25, 250}, 0));  // a 50 ms pulse, 500 ms rest
}

void Composer::Directive(std::string_view line) {
    std::size_t end = 1;
    while (end < line.size() && !Blank(line[end])) ++end;
    const std::string_view name = line.substr(1, end - 1);
    const std::vector<Word> args = Words(line, end);
    // Demands exactly this many arguments: a missing one is reported at the end of the line, an
    // extra one where it stands.
    const auto need = [&](std::size_t count) {
        if (args.size() < count) throw Stop{line.size(), "missing value"};
        NoMore(args, count);
    };
    if (Is(name, "align")) {
        need(1);
        const int a = OneOf(args[0], {"left", "centre", "center", "right"});
        // Indexes 1 and 2 are the two spellings of centre, so only 0 and 3 need a test.
        align_ = a == 0 ? Align::kLeft : a == 3 ? Align::kRight : Align::kCentre;
    } else if (Is(name, "bold")) {
        style_.bold = OnOff(args, end);
    } else if (Is(name, "underline")) {
        style_.underline = OnOff(args, end);
    } else if (Is(name, "size")) {
        need(1);
        const std::string_view v = args[0].text;
        const std::size_t x = v.find_first_of("xX");
        // "2x3" is width 2 and height 3, while "2" sets both. A missing side, as in "2x", reaches
        // Number as an empty word and is refused there.
        if (x == std::string_view::npos) {
            style_.width = style_.height = Number(args[0], 1, layout::kMaxScale);
        } else {
            style_.width = Number({v.substr(0, x), args[0].offset}, 1, layout::kMaxScale);
            style_.height = Number({v.substr(x + 1), args[0].offset + x + 1}, 1, layout::kMaxScale);
        }
    } else if (Is(name, "normal")) {
        need(0);
        // Only the style and the alignment go back; the code page, the @columns list and the QR
        // settings stay.
        style_ = blocks::Style{};
        align_ = Align::kLeft;
    } else if (Is(name, "codepage")) {
        need(1);
        const int cp = Number(args[0], 1, 65535);
        const text::CodePage *page = text::Find(cp);
        if (!page || !page->receipt)
            throw Stop{args[0].offset,
                       "no receipt code page of that number (437, 850, 852, 858, 860, 863, 865, 866, "
                       "1252, 936, 950, 54936)"};
        // Only noted here; Encode sends the selection when the next text is printed.
        codePage_ = cp;
    } else if (Is(name, "columns")) {
        const Word list = Rest(line, end);
        // A bare @columns returns to equal shares for the rows that follow.
        if (list.text.empty()) {
            columns_.reset();
            return;
        }
        std::size_t fault = 0;
        // Only the syntax is checked. Whether the columns fit is decided at each row, since a
        // later @size changes the number of cells.
        columns_ = layout::ParseColumns(list.text, &fault);
        if (!columns_) throw Stop{list.offset + fault, "not a column list (for example <*,>4,>9 or <50%,>50%)"};
    } else if (Is(name, "lr")) {
        LeftRightLine(line, end);
    } else if (Is(name, "feed")) {
        need(1);
        Emit(Command(receipt::Intent::kFeedDots, {Number(args[0], 0, 255)}, args[0].offset));
    } else if (Is(name, "rule")) {
        NoMore(args, 1);
        // Without an argument the rule is thin, and OneOf is not called, which would read a word
        // that is not there.
        RuleLine(args.empty() || OneOf(args[0], {"thin", "thick"}) == 0 ? 2 : 4);
    } else if (Is(name, "barcode")) {
        Barcode(args, line);
    } else if (Is(name, "barcode-height")) {
        need(1);
        // Sent at once, unlike the QR settings, so it must stand before the barcodes it is meant
        // for.
        Emit(Command(receipt::Intent::kBarcodeHeight, {Number(args[0], 1, 127)}, args[0].offset));
    } else if (Is(name, "barcode-width")) {
        need(1);
        Emit(Command(receipt::Intent::kBarcodeWidth, {Number(args[0], 1, 4)}, args[0].offset));
    } else if (Is(name, "barcode-text")) {
        need(1);
        Emit(Command(receipt::Intent::kBarcodeText, {OneOf(args[0], {"none", "above", "below"})}, args[0].offset));
    } else if (Is(name, "qr")) {
        Qr(Rest(line, end));
    } else if (Is(name, "qr-size")) {
        need(1);
        qrSize_ = Number(args[0], 1, 8);
    } else if (Is(name, "qr-ecc")) {
        need(1);
        // The letters l, m, q and h become 1 to 4; the initial value 2 is therefore m.
        qrEcc_ = OneOf(args[0], {"l", "m", "q", "h"}) + 1;
    } else if (Is(name, "picture")) {
        Picture(line, end);
    } else if (Is(name, "cut")) {
        Cut(args);
    } else if (Is(name, "drawer")) {
        Drawer(args);
    } else {
        // Offset 1 is the first character after the '@'. A lone '@' has an empty name and ends
        // here as well.
        throw Stop{1, "unknown directive"};
    }
}

}  // namespace

std::string Describe(const Fault &fault) {
    if (fault.line <= 0) return fault.message;
    return "line " + std::to_string(fault.line) + ", column " + std::to_string(fault.column) + ": " + fault.message;
}

Result Compose(std::string_view text, const PrinterProfile &profile, const Services &services) {
    // LineCells gives 0 at scale 1 only for a width outside 96..2400 dots. Refusing that here lets
    // the composer rely on a usable width throughout.
    if (layout::LineCells(profile.paperDots, 1) == 0) {
        Result r;
        r.result = kBadArgument;
        r.fault = {0, 0, "the printer's paper width is not known"};
        return r;
    }
    // A new Composer for each call, so no style, code page or column list carries over from one
    // receipt to the next.
    return Composer(profile, services).Run(text);
}

}  // namespace velmora::markup

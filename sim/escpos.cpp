/*
 * Interprets a receipt printer's byte stream and draws it as pictures. Parse cuts the stream into
 * commands through Step. Text and bit images gather as pieces of a pending line, which PrintLine
 * puts on a paper bitmap that grows downwards with y_, while rasters, barcodes and logos go there
 * as blocks of their own. A handler returns the bytes it took, or 0 to be called again with more
 * input, so it must know that its command is complete before it changes state or logs. Cut and
 * Finish pass the paper to the sink. Drawer, logo and stored graphics live in the Printer's memory
 * and outlast a reset.
 */
#include "escpos.h"

#include <zint.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "symbols.h"

namespace velmora::sim {

namespace {
constexpr std::uint8_t ESC = 0x1B, GS = 0x1D, FS = 0x1C, DLE = 0x10, DC2 = 0x12;
constexpr int kCellW = 12, kCellH = 24;  // font A
constexpr int kWideW = 24;               // double-byte characters
constexpr int kDefaultGap = 6;           // 24 + 6 dots = 30 dots per line
// A pending line of more pieces than this is flattened into one picture,
// so a line that never wraps (positions set back again and again) stays
// the size of one line.
constexpr std::size_t kMaxLineItems = 256;
// SkipKnown: a command whose length cannot be told.
constexpr std::size_t kUnsized = static_cast<std::size_t>(-1);
// A run of stray control bytes is logged in pieces of at most this many.
constexpr std::size_t kMaxStrayRun = 4096;

// Parameters given either as a number or as its ASCII digit ('0'..'9').
int Digit(std::uint8_t v) { return (v >= '0' && v <= '9') ? v - '0' : v; }

std::string Num(int v) { return std::to_string(v); }

// Values other than 1 and 2 read as left, the same choice PrintLine and Block make when they place
// dots.
const char *AlignName(int a) { return a == 1 ? "centre" : a == 2 ? "right" : "left"; }

// Code pages of ESC t n: the printer's number, iconv's name.
struct CodePage {
    int n;
    // SelectCodePage logs this name from its third character on, so it has to start with a
    // two-letter prefix: "CP437" is logged as 437.
    const char *name;
};
// A number that is not in this table leaves the selected page as it is. Number 0 has to stay
// CP437, because Reset loads that converter and then sets codepage_ to 0.
constexpr CodePage kCodePages[] = {{0, "CP437"},   {2, "CP850"},  {3, "CP860"},  {4, "CP863"}, {5, "CP865"},
                                   {16, "CP1252"}, {17, "CP866"}, {18, "CP852"}, {19, "CP858"}};

// International character sets of ESC R n: the characters at
// 23 24 40 5B 5C 5D 5E 60 7B 7C 7D 7E.
constexpr std::uint8_t kIntlBytes[12] = {0x23, 0x24, 0x40, 0x5B, 0x5C, 0x5D, 0x5E, 0x60, 0x7B, 0x7C, 0x7D, 0x7E};
// The row is n of ESC R and the column is the index in kIntlBytes, so each string needs twelve
// characters in that order. In set 2 byte 5B has index 3 and prints as A umlaut. A new row also
// needs a name in kIntlNames and a higher limit in the ESC R handler.
const char32_t *const kIntlSets[] = {
    U"#$@[\\]^`{|}~",                                                        // 0 USA
    U"#$\u00E0\u00B0\u00E7\u00A7^`\u00E9\u00F9\u00E8\u00A8",                 // 1 France
    U"#$\u00A7\u00C4\u00D6\u00DC^`\u00E4\u00F6\u00FC\u00DF",                 // 2 Germany
    U"\u00A3$@[\\]^`{|}~",                                                   // 3 UK
    U"#$@\u00C6\u00D8\u00C5^`\u00E6\u00F8\u00E5~",                           // 4 Denmark I
    U"#\u00A4\u00C9\u00C4\u00D6\u00C5\u00DC\u00E9\u00E4\u00F6\u00E5\u00FC",  // 5 Sweden
    U"#$@\u00B0\\\u00E9^\u00F9\u00E0\u00F2\u00E8\u00EC",                     // 6 Italy
    U"\u20A7$@\u00A1\u00D1\u00BF^`\u00A8\u00F1}~",                           // 7 Spain I
    U"#$@[\u00A5]^`{|}~",                                                    // 8 Japan
    U"#\u00A4\u00C9\u00C6\u00D8\u00C5\u00DC\u00E9\u00E6\u00F8\u00E5\u00FC",  // 9 Norway
    U"#$\u00C9\u00C6\u00D8\u00C5\u00DC\u00E9\u00E6\u00F8\u00E5\u00FC",       // 10 Denmark II
};
const char *const kIntlNames[] = {"USA",   "France",  "Germany", "UK",     "Denmark I", "Sweden",
                                  "Italy", "Spain I", "Japan",   "Norway", "Denmark II"};

// An unset table means GBK. The resulting name opens the converter, appears in the log, and is
// compared with "GB18030" in Text to allow four-byte characters.
std::string DoubleByteName(const std::string &table) { return table.empty() ? "GBK" : table; }
}  // namespace

// The width is held to 8..4096 dots, so the `paper_width_ - 8` of the area calculations cannot
// become negative. paper_ is built from paper_width_ and starts with no rows, which relies on
// paper_width_ being the earlier member. The CP437 converter is made here because Reset makes one
// only when another page was selected.
EscPos::EscPos(Printer &printer, Sink &sink)
    : printer_(printer),
      sink_(sink),
      common_(printer.settings.profile == Profile::Common),
      gbk_(std::make_unique<Charset>(DoubleByteName(printer.settings.double_byte))),
      cp437_(std::make_unique<Charset>("CP437")),
      dbcs_name_(DoubleByteName(printer.settings.double_byte)),
      paper_width_(std::clamp(printer.settings.receipt_width, 8, 4096)),
      paper_(paper_width_, 0) {
    Reset();
}

// Puts the settings back to their defaults, for the constructor and for ESC @. The paper, y_, the
// pending line and pen_ are not touched, so an ESC @ in the middle of a receipt goes on printing
// on the same picture. Stored symbol data is cleared, but not the logo or the graphics in printer
// memory.
void EscPos::Reset() {
    emphasized_ = double_height_ = double_width_ = false;
    hmag_ = vmag_ = 1;
    underline_ = overline_ = 0;
    highlight_ = upside_down_ = false;
    rotation_ = script_ = align_ = 0;
    left_indent_ = right_indent_ = 0;
    line_gap_ = kDefaultGap;
    char_space_ = 0;
    tabs_.clear();
    // Default stops at columns 8, 16 and so on up to 64. They must ascend, because HT takes the
    // first stop beyond the pen.
    for (int c = 8; c <= 64; c += 8) tabs_.push_back(c);
    // The own set starts with double-byte characters on. In the common set the setting decides,
    // and FS & and FS . switch them later.
    cjk_mode_ = !common_ || printer_.settings.double_byte_on;
    // The test needs the old codepage_, so it comes before the assignment below. A job that sends
    // ESC @ again and again does not open a new converter each time.
    if (codepage_ != 0) cp437_ = std::make_unique<Charset>("CP437");
    codepage_ = 0;
    intl_ = 0;
    font_b_ = false;
    // A negative pitch means that none is set, and a line then feeds its own height plus
    // line_gap_. Zero is a real pitch, so tests have to compare with 0 and not check for truth.
    pitch_ = -1;
    // -1 marks a margin or width that was not given. While both are unset the area comes from the
    // character indents.
    area_left_ = area_width_ = -1;
    qr_ecc_ = 1;
    qr_size_ = 3;
    qr_data_.clear();
    pdf_cols_ = pdf_rows_ = 0;
    pdf_w_ = pdf_h_ = 3;
    // -1 means that no level was chosen. It is handed to the PDF417 encoder as it is.
    pdf_ecc_ = -1;
    pdf_data_.clear();
    bar_height_ = 162;
    bar_width_ = 3;
    hri_ = 0;
    qr_cell_ = 3;
}

// Left edge of the print area, in dots from the paper's edge. In the common set a margin or width
// from GS L or GS W replaces the indents. Otherwise the indents count in font A cells: on 576
// dots, a left indent of 4 and a right indent of 2 give 48 to 552. Indents that leave less than
// one cell are ignored.
int EscPos::AreaLeft() const {
    if (common_ && (area_left_ >= 0 || area_width_ >= 0)) return std::min(std::max(area_left_, 0), paper_width_ - 8);
    const int left = left_indent_ * kCellW, right = paper_width_ - right_indent_ * kCellW;
    return right - left >= kCellW ? left : 0;
}

// Has to make the same choices as AreaLeft, or edge and width would describe two different areas.
// With 576 dots and indents of 4 and 2 the width is 552 - 48 = 504.
int EscPos::AreaWidth() const {
    if (common_ && (area_left_ >= 0 || area_width_ >= 0)) {
        const int left = AreaLeft();
        const int w = area_width_ >= 0 ? area_width_ : paper_width_;
        // AreaLeft stays at least 8 dots short of the right edge, so the upper bound is never
        // below 8. std::clamp needs its bounds in order.
        return std::clamp(w, 8, paper_width_ - left);
    }
    const int left = left_indent_ * kCellW, right = paper_width_ - right_indent_ * kCellW;
    return right - left >= kCellW ? right - left : paper_width_;
}

// The magnification and the double-width flag multiply, up to 8: magnification 3 with double width
// gives 6, and 5 with double width gives 8 instead of 10.
int EscPos::WidthFactor() const { return std::min(8, hmag_ * (double_width_ ? 2 : 1)); }
int EscPos::HeightFactor() const { return std::min(8, vmag_ * (double_height_ ? 2 : 1)); }

// Runs commands until the input is used up, a command needs more bytes or the sink halts. `offset`
// is the position of p[0] in the job and is used for the log. The caller must present unconsumed
// bytes again at the start of the next call. A result above n means that the following input has
// to be passed over by the difference.
std::size_t EscPos::Parse(const std::uint8_t *p, std::size_t n, std::size_t offset, bool end) {
    std::size_t i = 0;
    while (i < n) {
        const bool after_cr = cr_printed_;
        std::size_t used = Step(p + i, n - i, offset + i, end);
        if (used == 0) {
            // Step clears the flag before it knows whether the command is complete. Putting it
            // back lets the repeated call start from the same state.
            cr_printed_ = after_cr;
            break;
        }
        i += used;  // beyond n for a command dropped for its size
        // Tested after the command was counted, so the result includes the command that halted the
        // job.
        if (sink_.Halted()) break;
    }
    return i;
}

// Returns the whole declared size, even when the data has not arrived. Callers test the limit
// before they wait for data, so a huge length is dropped at once and not collected first. The
// limit applies to the data without the head, while `size` includes both.
std::size_t EscPos::Oversized(std::size_t off, const std::string &name, std::size_t size) {
    sink_.Log(off, false,
              name + ": " + std::to_string(size) + " bytes, more than the printer takes (" +
                  std::to_string(printer_.settings.max_command_bytes) + "): skipped");
    return size;
}

// Shared answer for a command that is cut off by the end of the buffer. Before the end of the job,
// 0 asks for the same bytes again with more behind them. At the end nothing more will come, so the
// rest is logged and consumed, which lets Parse finish.
std::size_t EscPos::Short(const std::uint8_t *p, std::size_t n, std::size_t off, bool end) {
    if (!end) return 0;
    sink_.Log(off, false, "incomplete command at the end of the job: " + Hex(p, n));
    return n;
}

// Carries out the one command that starts at p[0]; n must be at least 1. Bytes from 20 up, except
// 7F, are text, and the others are chosen by their lead byte. Returns the bytes taken, or 0 when
// more are needed.
std::size_t EscPos::Step(const std::uint8_t *p, std::size_t n, std::size_t off, bool end) {
    offset_ = off;
    // The flag holds for the very next command only, so it is saved and cleared here before the
    // dispatch. Any command between CR and LF makes the LF count on its own again.
    const bool after_cr = cr_printed_;
    cr_printed_ = false;
    const std::uint8_t b = p[0];
    if (b >= 0x20 && b != 0x7F) return Text(p, n, off, end);
    switch (b) {
    case 0x0A:
        // CR LF must not advance twice: the CR has printed the line, so the LF does nothing. A CR
        // with nothing pending leaves the flag false, and the LF after it feeds an empty line.
        if (after_cr && line_.empty()) {
            sink_.Log(off, true, "LF (ends the line the CR printed)");
        } else if (!PrintLine(true)) {
            // PrintLine feeds nothing for an empty line, so the blank line is fed here: the fixed
            // pitch if there is one, else cell height times magnification plus the gap. Double
            // height in font A gives 24 x 2 + 6 = 54 dots.
            Feed(pitch_ >= 0 ? pitch_ : static_cast<long long>(CellH()) * HeightFactor() + line_gap_);
            sink_.Log(off, true, "LF: empty line");
        } else {
            sink_.Log(off, true, "LF: print line");
        }
        return 1;
    case 0x0D:
        cr_printed_ = PrintLine(true);
        sink_.Log(off, true, cr_printed_ ? "CR: print line" : "CR");
        return 1;
    case 0x09: {
        const int step = CellW() + char_space_;
        // Stops count in cells of the current font plus character spacing, without magnification.
        // In font A without spacing and with the pen at 100, stop 8 lies at 96 and is passed, so
        // stop 16 at 192 is taken.
        auto stop = std::find_if(tabs_.begin(), tabs_.end(), [&](int c) { return c * step > pen_; });
        if (stop != tabs_.end() && *stop * step <= AreaWidth()) {
            pen_ = *stop * step;
            sink_.Log(off, true, "HT: to column " + Num(*stop));
        } else {
            sink_.Log(off, true, "HT: no further tab stop");
        }
        return 1;
    }
    case 0x0C:
        NextLabel();
        sink_.Log(off, true, "FF: to the next label");
        return 1;
    case ESC: return Esc(p, n, off, end);
    case GS: return Gs(p, n, off, end);
    case FS: return Fs(p, n, off, end);
    case DC2:
        if (n < 2) return Short(p, n, off, end);
        if (p[1] == '!') {
            if (n < 4) return Short(p, n, off, end);
            const int dots = p[2] | p[3] << 8;
            PrintLine(true);
            // Going back stops at the top of the receipt. The paper keeps its height, so what
            // follows is drawn over rows that are already there.
            y_ = std::max(0LL, y_ - dots);
            printed_ = true;
            sink_.Log(off, true, "DC2 ! " + Num(dots) + ": back feed " + Num(dots) + " dots");
            return 4;
        }
        sink_.Log(off, false, "unknown command DC2 " + Hex(p + 1, 1));
        return 2;
    case DLE:
        if (n < 2) return Short(p, n, off, end);
        if (p[1] == 0x04 || p[1] == 0x05) {
            if (n < 3) return Short(p, n, off, end);
            if (p[1] == 0x04) {
                // The drawer reads open until the deadline set by ESC p or DLE DC4 1. The steady
                // clock keeps that time right when the system clock is changed.
                const bool drawer = std::chrono::steady_clock::now() < printer_.memory.drawer_until;
                const std::uint8_t answer = printer_.settings.status.RealtimeByte(p[2], drawer);
                // The answer goes out when the parser reaches the request, in the order of the
                // stream, not ahead of commands that still wait.
                sink_.Reply(answer);
                sink_.Log(off, true, "DLE EOT " + Num(p[2]) + ": real-time status, answered " + Hex(&answer, 1));
            } else {
                sink_.Log(off, true, "DLE ENQ " + Num(p[2]) + ": real-time request (nothing to do)");
            }
            return 3;
        }
        if (p[1] == 0x14) {
            // DLE DC4 fn: 1 m t real-time drawer pulse, 2 a b power off.
            if (n < 3) return Short(p, n, off, end);
            if (p[2] == 1 || p[2] == 2) {
                // Functions 1 and 2 both take five bytes in all, so one length check serves the
                // two.
                if (n < 5) return Short(p, n, off, end);
                if (p[2] == 1) {
                    printer_.memory.drawer_until =
                        std::chrono::steady_clock::now() + std::chrono::milliseconds(printer_.settings.drawer_ms);
                    sink_.Log(off, true,
                              "DLE DC4 1 " + Num(p[3]) + " " + Num(p[4]) + ": real-time drawer kick, " +
                                  Num(p[4] * 100) + " ms");
                } else {
                    sink_.Log(off, false, "DLE DC4 2: power off is not carried out");
                }
                return 5;
            }
            sink_.Log(off, false,
                      "DLE DC4 " + Num(p[2]) + ": not carried out (its length is not known; 3 bytes taken)");
            return 3;
        }
        // With any other second byte the DLE itself is the stray byte. Stray takes p[0] without
        // testing it, so a lead byte may be passed in.
        return Stray(p, n, off, end);
    default: return Stray(p, n, off, end);
    }
}

// Feeds to the next label boundary, after printing what is pending. Boundaries are multiples of
// label_pitch counted from the top of the current receipt.
void EscPos::NextLabel() {
    PrintLine(true);
    Feed(0);
    // Always moves on to a later boundary: with a pitch of 240, y 100 goes to 240, and y 240 goes
    // to 480. The lower limit of 1 prevents a division by zero. y_ is set directly here, so the
    // Feed(0) that follows makes the paper grow and checks the length limit.
    y_ = (y_ / std::max(1, printer_.settings.label_pitch) + 1) * std::max(1, printer_.settings.label_pitch);
    Feed(0);
}

// Takes p[0], whatever it is, and the stray bytes behind it as one run with one log entry. Line
// controls and command lead bytes end the run, because they have a meaning of their own.
std::size_t EscPos::Stray(const std::uint8_t *p, std::size_t n, std::size_t off, bool end) {
    auto stray = [](std::uint8_t b) {
        return (b < 0x20 && b != 0x0A && b != 0x0D && b != 0x09 && b != 0x0C && b != ESC && b != GS && b != FS &&
                b != DC2 && b != DLE) ||
               b == 0x7F;
    };
    std::size_t i = 1;
    while (i < n && i < kMaxStrayRun && stray(p[i])) ++i;
    // A run that has reached kMaxStrayRun is logged without waiting, so an endless run does not
    // pile up in the caller's buffer.
    if (i == n && i < kMaxStrayRun && !end) return 0;  // the run may go on: one log line for all of it
    sink_.Log(off, false, "stray control bytes " + Hex(p, i));
    return i;
}

// Takes characters up to the next control byte and adds them to the pending line, which may wrap
// and print on the way. It can stop before a character whose later bytes are missing. The
// characters before it are already in the line, so they must be reported as taken or they would
// print twice.
std::size_t EscPos::Text(const std::uint8_t *p, std::size_t n, std::size_t off, bool end) {
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t b = p[i];
        if (b >= 0x20 && b < 0x7F) {
            AddChar(intl_ ? International(b) : b, false);
            ++i;
        } else if (b >= 0x80) {
            if (cjk_mode_ && IsDoubleByteLead(b)) {
                // When this is the first character of the call, i is 0 and the result asks for
                // more input. At the end of the job the lone lead byte goes on to the code page
                // below.
                if (i + 1 >= n && !end) break;  // wait for the second byte
                // A second byte of 30..39 marks a four-byte character. Trail bytes of two-byte
                // characters start at 40, so the two forms cannot be confused.
                if (dbcs_name_ == "GB18030" && i + 1 < n && p[i + 1] >= 0x30 && p[i + 1] <= 0x39) {
                    // A four-byte character.
                    if (i + 3 >= n && !end) break;
                    // If the job ends inside a four-byte character, the trail test below fails as
                    // well, and its first byte prints from the code page.
                    if (i + 3 < n) {
                        AddChar(gbk_->DecodeOne(p + i, 4), true);
                        i += 4;
                        continue;
                    }
                }
                // A lead byte without a valid trail byte is taken alone as a single-byte
                // character. The byte after it is then read afresh and not lost.
                if (i + 1 < n && IsDoubleByteTrail(p[i + 1])) {
                    AddChar(gbk_->DecodeOne(p + i, 2), true);
                    i += 2;
                    continue;
                }
            }
            AddChar(cp437_->DecodeOne(p + i, 1), false);
            ++i;
        } else {
            break;
        }
    }
    if (i > 0) sink_.Log(off, true, "text \"" + Printable(p, i) + "\"");
    return i;
}

// Makes the picture of one character and adds it to the line. The order of the steps matters:
// rotation comes before magnification, so the width factor still acts across the paper. The lines
// and the highlight come after the spacing, so they run unbroken from one character to the next,
// and their thickness does not grow with the magnification.
void EscPos::AddChar(char32_t cp, bool wide) {
    const int cw = wide ? kWideW : CellW();
    // Hides the constant of the same name: within this function the cell height is that of the
    // selected font.
    const int kCellH = CellH();
    const Typeface face = wide ? Typeface::Cjk : Typeface::Latin;
    Bitmap cell;
    if (script_ == 1 || script_ == 2) {
        // Superscript and subscript: the character at half size, at the
        // top or the bottom of its cell.
        cell = Bitmap(cw, kCellH);
        Bitmap small = printer_.fonts.Glyph(face, cp, cw / 2 + 1, kCellH / 2);
        cell.Draw(small, (cw - small.Width()) / 2, script_ == 1 ? 0 : kCellH - small.Height());
    } else {
        cell = printer_.fonts.Glyph(face, cp, cw, kCellH);
    }
    if (emphasized_) {
        // The glyph is drawn a second time one dot to the right. The copy receives it, so that the
        // source stays the thin glyph while it is read.
        Bitmap bold = cell;
        bold.Draw(cell, 1, 0);
        cell = bold;
    }
    if (rotation_ != 0) cell = cell.Rotated(rotation_);
    if (WidthFactor() != 1 || HeightFactor() != 1) cell = cell.Scaled(WidthFactor(), HeightFactor());
    // The spacing grows with the character width: 4 dots at double width become 8. It is added on
    // the right, inside the piece, so it counts for the wrap.
    const int space = char_space_ * WidthFactor();
    Bitmap item;
    if (space == 0) {
        item = std::move(cell);
    } else {
        item = Bitmap(cell.Width() + space, cell.Height());
        item.Draw(cell, 0, 0);
    }
    if (underline_) item.Fill(0, item.Height() - underline_, item.Width(), underline_, true);
    // (the common set's underline is the same line under the cell)
    if (overline_) item.Fill(0, 0, item.Width(), overline_, true);
    // Inverted last, so the spacing turns black too, and an underline shows white on the black
    // cell.
    if (highlight_) item.Invert(0, 0, item.Width(), item.Height());
    AddItem(std::move(item));
}

// Appends one piece at the pen, whose position counts from the left edge of the print area. A
// piece that would pass the right edge first prints the line. At pen 0 a piece wider than the area
// is accepted, since a new line would not give it more room.
void EscPos::AddItem(Bitmap dots) {
    if (pen_ > 0 && pen_ + dots.Width() > AreaWidth()) PrintLine(true);  // wrap
    // The width is read before the bitmap is moved into the line, because a moved-from bitmap can
    // no longer be asked for it.
    const int w = dots.Width();
    line_.push_back({std::move(dots), pen_});
    pen_ += w;
    if (line_.size() > kMaxLineItems) FlattenLine();
}

// Replaces the pieces of the pending line by one. pen_ stays where it is, so the next piece lands
// at the same place as without the merge.
void EscPos::FlattenLine() {
    // The pieces are ORed onto the paper bottom-aligned at their x, so one
    // picture of them, bottom-aligned at x 0, prints the same dots.
    int h = 0, extent = 0;
    for (const Item &it : line_) {
        h = std::max(h, it.dots.Height());
        extent = std::max(extent, it.x + it.dots.Width());
    }
    Bitmap flat(extent, h);
    for (const Item &it : line_) flat.Draw(it.dots, it.x, h - it.dots.Height());
    line_.clear();
    line_.push_back({std::move(flat), 0});
}

// Prints the pending line and returns false when there was none. Alignment, margins and
// upside-down printing are read here, so the values in force when the line ends apply to the whole
// of it. Pieces of different heights stand on a common bottom edge. `gap` is false for ESC J,
// which adds its own feed.
bool EscPos::PrintLine(bool gap) {
    if (line_.empty()) {
        // A position set by ESC $ or HT without any character after it must not carry over to the
        // next line.
        pen_ = 0;
        return false;
    }
    int h = 0, extent = 0;
    for (const Item &it : line_) {
        h = std::max(h, it.dots.Height());
        extent = std::max(extent, it.x + it.dots.Width());
    }
    const int area = AreaWidth();
    // The extent reaches from the area's left edge to the rightmost dot column, so leading space
    // from positioning is centred along with the text. An extent of 200 in an area of 576 is
    // shifted by 188.
    int shift = align_ == 1 ? (area - extent) / 2 : align_ == 2 ? area - extent : 0;
    shift = std::max(shift, 0);
    // The row is built at full paper width with its margin and then turned as a whole. Both the
    // order of the pieces and the side of the margin are reversed that way, which turning the
    // pieces one by one would not do.
    if (upside_down_) {
        Bitmap row(paper_width_, h);
        for (const Item &it : line_) row.Draw(it.dots, AreaLeft() + shift + it.x, h - it.dots.Height());
        Put(row.Rotated(2), 0);
    } else {
        // Straight onto the paper: no line-sized copy.
        for (const Item &it : line_) Put(it.dots, AreaLeft() + shift + it.x, h - it.dots.Height());
    }
    line_.clear();
    pen_ = 0;
    // A fixed pitch is a minimum, so a tall line is not printed over by the next: pitch 30 with a
    // height of 48 feeds 48. Without a pitch the same line feeds 48 + 6 = 54.
    Feed(gap && pitch_ >= 0 ? std::max(h, pitch_) : h + (gap ? line_gap_ : 0));
    return true;
}

// Moves the paper on and makes the bitmap grow to match. y_ goes on counting beyond
// max_receipt_rows while the bitmap stops there, so a job of any length needs only limited memory.
// The limit is logged once per receipt. Even Feed(0) marks the receipt as printed.
void EscPos::Feed(long long dots) {
    printed_ = true;
    y_ = std::max(0LL, y_ + dots);
    const long long cap = printer_.settings.max_receipt_rows;
    if (y_ > cap && !capped_) {
        capped_ = true;
        sink_.Log(offset_, false, "paper longer than " + std::to_string(cap) + " dots: the rest is not drawn");
    }
    paper_.GrowHeight(static_cast<int>(std::min(y_, cap)));
}

// Draws at column x, dy rows below y_, and leaves y_ alone, so several pieces of one line can be
// put side by side. The caller feeds afterwards. A picture whose top lies at or beyond the length
// limit is not drawn at all.
void EscPos::Put(const Bitmap &dots, int x, int dy) {
    printed_ = true;
    const long long cap = printer_.settings.max_receipt_rows;
    paper_.GrowHeight(static_cast<int>(std::min(y_ + dy + dots.Height(), cap)));
    if (y_ + dy < cap) paper_.Draw(dots, x, static_cast<int>(y_ + dy));
}

// Prints a picture on rows of its own: the pending line goes out first, then the picture is
// aligned in the print area. The feed is exactly its height, without a line gap, so an image sent
// in strips joins without white rows between them.
void EscPos::Block(const Bitmap &dots, std::size_t /*off*/) {
    PrintLine(true);
    const int area = AreaWidth();
    int x = align_ == 1 ? (area - dots.Width()) / 2 : align_ == 2 ? area - dots.Width() : 0;
    // A picture wider than the area would get a negative offset from centring or right alignment.
    // It starts at the area's left edge instead.
    x = std::max(x, 0);
    if (upside_down_) {
        Bitmap row(paper_width_, dots.Height());
        row.Draw(dots, AreaLeft() + x, 0);
        Put(row.Rotated(2), 0);
    } else {
        Put(dots, AreaLeft() + x);
    }
    Feed(dots.Height());
}

// Draws text in font A whatever font is selected, one cell for each byte, with the byte's value as
// its character. It serves the readable text of barcodes.
Bitmap EscPos::TextLine(const std::string &text) {
    Bitmap line(static_cast<int>(text.size()) * kCellW, kCellH);
    for (std::size_t i = 0; i < text.size(); ++i)
        line.Draw(printer_.fonts.Glyph(Typeface::Latin, static_cast<unsigned char>(text[i]), kCellW, kCellH),
                  static_cast<int>(i) * kCellW, 0);
    return line;
}

// Commands that start with ESC. The common set's meanings are tried first, and what is not settled
// there falls through to the second switch, which holds the own set and the commands both share. A
// letter that differs between the sets needs a case in the first switch: ESC - underlines in the
// common set and overlines in the own set.
std::size_t EscPos::Esc(const std::uint8_t *p, std::size_t n, std::size_t off, bool end) {
    if (n < 2) return Short(p, n, off, end);
    const std::uint8_t c = p[1];
    auto one = [&](auto &&apply) { return OneParameter(p, n, off, end, apply); };
    if (common_) {
        switch (c) {
        case '-':
            return one([&](std::uint8_t v) {
                const int d = Digit(v);
                underline_ = (d == 1 || d == 2) ? d : 0;
                sink_.Log(
                    off, true,
                    "ESC - " + Num(v) + ": underline " + (underline_ ? Num(underline_) + " dot" : std::string("off")));
            });
        case 'V':
            return one([&](std::uint8_t v) {
                const int d = Digit(v);
                rotation_ = (d == 1 || d == 2) ? 1 : 0;
                sink_.Log(off, d <= 2, "ESC V " + Num(v) + ": 90 degree rotation " + (rotation_ ? "on" : "off"));
            });
        case '{':
            return one([&](std::uint8_t v) {
                upside_down_ = v & 1;
                sink_.Log(off, true,
                          std::string("ESC { ") + Num(v) + ": upside-down printing " + (upside_down_ ? "on" : "off"));
            });
        case 'G':
            return one([&](std::uint8_t v) {
                // Double-strike is drawn as emphasis and shares its flag, so an ESC E 0 or ESC !
                // sent later ends it as well.
                emphasized_ = v & 1;
                sink_.Log(off, true,
                          std::string("ESC G ") + Num(v) + ": double-strike " + (emphasized_ ? "on" : "off"));
            });
        case 'M':
            return one([&](std::uint8_t v) {
                const int d = Digit(v);
                font_b_ = d == 1;
                sink_.Log(off, d <= 2, "ESC M " + Num(v) + ": font " + (font_b_ ? "B (9 x 17)" : "A (12 x 24)"));
            });
        case '3':
            return one([&](std::uint8_t v) {
                pitch_ = v;
                sink_.Log(off, true, "ESC 3 " + Num(v) + ": line spacing " + Num(v) + " dots");
            });
        case '2':
            pitch_ = -1;
            line_gap_ = kDefaultGap;
            sink_.Log(off, true, "ESC 2: default line spacing (30 dots)");
            return 2;
        case '\\': {
            if (n < 4) return Short(p, n, off, end);
            // The offset is a signed 16-bit number, low byte first: FE FF means 2 dots to the
            // left. After a move to the left, new pieces are drawn over those already in the line.
            const int rel = static_cast<std::int16_t>(p[2] | p[3] << 8);
            const int pos = pen_ + rel;
            if (pos >= 0 && pos <= AreaWidth()) {
                pen_ = pos;
                sink_.Log(off, true, "ESC \\ " + Num(rel) + ": relative position, now " + Num(pos));
            } else {
                sink_.Log(off, false, "ESC \\ " + Num(rel) + ": position outside the print area");
            }
            return 4;
        }
        case '!':
            return one([&](std::uint8_t v) {
                // The byte states all of these attributes at once, so a clear bit switches off
                // what ESC M, ESC E or ESC - switched on. 31 selects font B with double height and
                // double width.
                font_b_ = v & 0x01;
                emphasized_ = v & 0x08;
                double_height_ = v & 0x10;
                double_width_ = v & 0x20;
                underline_ = (v & 0x80) ? 1 : 0;
                sink_.Log(off, true,
                          "ESC ! " + Hex(&v, 1) + ": print mode, font " + (font_b_ ? "B" : "A") +
                              (emphasized_ ? " emphasized" : "") + (double_height_ ? " double-height" : "") +
                              (double_width_ ? " double-width" : "") + (underline_ ? " underline" : ""));
            });
        case 'i':
        case 'm': Cut(off, std::string("ESC ") + static_cast<char>(c)); return 2;
        // The length must come from the common set. ESC c takes four bytes there but has a single
        // parameter in the own set, and with the wrong length the remaining byte would be read as
        // the next command.
        case '.':
        case '1':
        case 'c':
        case 'l':
        case 'Q':
        case 'U':
        case 'X': {
            // Not in the common set with our meaning: passed over by length.
            const std::size_t size = SkipKnown(p, n, off, end);
            if (size != kUnsized) return size;
            break;
        }
        default: break;
        }
    }
    switch (c) {
    case '@':
        if (!line_.empty())
            sink_.Log(off, true, "ESC @: initialise (the unprinted line is dropped)");
        else
            sink_.Log(off, true, "ESC @: initialise");
        // Reset leaves the line and the pen alone, so they are cleared here. What is already on
        // the paper stays.
        line_.clear();
        pen_ = 0;
        Reset();
        return 2;
    case 'J':
        return one([&](std::uint8_t v) {
            // Without the gap the line feeds just its own height, and the v dots come on top: a
            // font A line and ESC J 10 advance 34 dots.
            if (!PrintLine(false))
                sink_.Log(off, true, "ESC J " + Num(v) + ": feed " + Num(v) + " dots");
            else
                sink_.Log(off, true, "ESC J " + Num(v) + ": print line and feed " + Num(v) + " dots");
            Feed(v);
        });
    case 'd':
        return one([&](std::uint8_t v) {
            PrintLine(true);
            // The pending line has made its own feed by now, so these are additional lines,
            // counted in font A height whatever font is selected. With the default gap, v = 3
            // feeds 3 x 30 = 90 dots.
            Feed(static_cast<long long>(v) * (pitch_ >= 0 ? pitch_ : kCellH + line_gap_));
            sink_.Log(off, true, "ESC d " + Num(v) + ": feed " + Num(v) + " lines");
        });
    case 'c':
        return one([&](std::uint8_t v) {
            upside_down_ = Digit(v) & 1;
            sink_.Log(
                off, true,
                std::string("ESC c ") + Num(v) + ": reverse (upside-down) printing " + (upside_down_ ? "on" : "off"));
        });
    case '-':
    case '.':
        return one([&](std::uint8_t v) {
            const int d = Digit(v);
            const int thickness = (d == 1 || d == 2) ? d : 0;
            (c == '.' ? underline_ : overline_) = thickness;
            sink_.Log(off, true,
                      std::string("ESC ") + static_cast<char>(c) + " " + Num(v) + ": " +
                          (c == '.' ? "underline " : "overline ") +
                          (thickness ? Num(thickness) + " dot" : std::string("off")));
        });
    case '$': {
        if (n < 4) return Short(p, n, off, end);
        const int pos = p[2] | p[3] << 8;
        // The position counts from the left edge of the print area. The width itself is allowed,
        // and the next character then begins a new line. A position beyond it leaves the pen where
        // it was.
        if (pos <= AreaWidth()) {
            pen_ = pos;
            sink_.Log(off, true, "ESC $ " + Num(pos) + ": absolute position");
        } else {
            sink_.Log(off, false, "ESC $ " + Num(pos) + ": position beyond the print area");
        }
        return 4;
    }
    case 'l':
    case 'Q':
        return one([&](std::uint8_t v) {
            (c == 'l' ? left_indent_ : right_indent_) = std::min<int>(v, paper_width_ / kCellW);
            sink_.Log(off, true,
                      std::string("ESC ") + static_cast<char>(c) + " " + Num(v) + ": " + (c == 'l' ? "left" : "right") +
                          " indent " + Num(v) + " characters");
        });
    case '1':
        return one([&](std::uint8_t v) {
            line_gap_ = v;
            sink_.Log(off, true, "ESC 1 " + Num(v) + ": line spacing " + Num(v) + " dots");
        });
    case '2':
        line_gap_ = kDefaultGap;
        sink_.Log(off, true, "ESC 2: default line spacing");
        return 2;
    case ' ':
        return one([&](std::uint8_t v) {
            char_space_ = v;
            sink_.Log(off, true, "ESC SP " + Num(v) + ": character spacing " + Num(v) + " dots");
        });
    case 'a':
        return one([&](std::uint8_t v) {
            const int a = Digit(v);
            if (a >= 0 && a <= 2) {
                align_ = a;
                sink_.Log(off, true, "ESC a " + Num(v) + ": alignment " + AlignName(a));
            } else {
                sink_.Log(off, false, "ESC a " + Num(v) + ": no such alignment");
            }
        });
    case 'U':
    case 'V':
        return one([&](std::uint8_t v) {
            // The parameter is taken as a plain number here, not as an ASCII digit: the character
            // '2' is 50 and gives magnification 8.
            const int f = std::clamp<int>(v, 1, 8);
            (c == 'U' ? hmag_ : vmag_) = f;
            sink_.Log(off, true,
                      std::string("ESC ") + static_cast<char>(c) + " " + Num(v) + ": " +
                          (c == 'U' ? "horizontal" : "vertical") + " magnification " + Num(f));
        });
    case 'X': {
        if (n < 4) return Short(p, n, off, end);
        hmag_ = std::clamp<int>(p[2], 1, 8);
        vmag_ = std::clamp<int>(p[3], 1, 8);
        sink_.Log(off, true,
                  "ESC X " + Num(p[2]) + " " + Num(p[3]) + ": magnification " + Num(hmag_) + " x " + Num(vmag_));
        return 4;
    }
    case '!':
        return one([&](std::uint8_t v) {
            // Unlike the common set's version, this one leaves the font and the underline as they
            // are.
            emphasized_ = v & 0x08;
            double_height_ = v & 0x10;
            double_width_ = v & 0x20;
            sink_.Log(off, true,
                      "ESC ! " + Hex(&v, 1) + ": character format" + (emphasized_ ? " emphasized" : "") +
                          (double_height_ ? " double-height" : "") + (double_width_ ? " double-width" : ""));
        });
    case 'E':
        return one([&](std::uint8_t v) {
            emphasized_ = v & 1;
            sink_.Log(off, true, std::string("ESC E ") + Num(v) + ": emphasized " + (emphasized_ ? "on" : "off"));
        });
    case 'D': {
        // Tab stops in characters, ascending, up to a 00 (at most 32).
        std::size_t i = 2;
        while (i < n && p[i] != 0 && i - 2 < 32) ++i;
        // The byte after the last stop must have arrived as well, because it decides whether a
        // closing 00 belongs to the command.
        if (i >= n) return Short(p, n, off, end);
        std::vector<int> stops;
        // A stop that does not lie beyond the one before it is dropped, which keeps the list
        // ascending for HT: 8 20 12 32 becomes 8 20 32. A 00 right after ESC D leaves no stops.
        for (std::size_t k = 2; k < i; ++k)
            if (stops.empty() || p[k] > stops.back()) stops.push_back(p[k]);
        tabs_ = stops;
        std::string list;
        for (int s : stops) list += " " + Num(s);
        sink_.Log(off, true, "ESC D: tab stops" + (list.empty() ? std::string(" cleared") : list));
        // After 32 stops without a 00 the next byte is left alone and read as the start of the
        // next command.
        return p[i] == 0 ? i + 1 : i;
    }
    case '*': return BitImage(p, n, off, end);
    case 'i':
        NextLabel();
        sink_.Log(off, true, "ESC i: feed to the next label");
        return 2;
    case 'v': {
        const std::uint8_t answer = printer_.settings.status.EscPosByte();
        sink_.Reply(answer);
        sink_.Log(off, true, "ESC v: status request, answered " + Hex(&answer, 1));
        return 2;
    }
    case 'p': {
        if (n < 5) return Short(p, n, off, end);
        const int pin = Digit(p[2]);
        // The drawer reads open for the configured time, not for the length of the pulse in the
        // command. Times in the command count in units of 2 ms and are only logged.
        printer_.memory.drawer_until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(printer_.settings.drawer_ms);
        sink_.Log(off, pin <= 1,
                  "ESC p " + Num(p[2]) + " " + Num(p[3]) + " " + Num(p[4]) + ": drawer kick, pin " +
                      Num(pin == 1 ? 5 : 2) + ", on " + Num(p[3] * 2) + " ms, off " + Num(p[4] * 2) +
                      " ms (the drawer signal reads open for " + Num(printer_.settings.drawer_ms) + " ms)");
        return 5;
    }
    case 'S': sink_.Log(off, false, "ESC S: page mode is not emulated"); return 2;
    case 'T':
        return one([&](std::uint8_t v) { sink_.Log(off, false, "ESC T " + Num(v) + ": page mode is not emulated"); });
    case 't': return one([&](std::uint8_t v) { SelectCodePage(v, off, "ESC t " + Num(v)); });
    case 'R':
        return one([&](std::uint8_t v) {
            // The limit is the last row of kIntlSets and kIntlNames. A higher number selects set 0
            // and does not keep the previous set.
            if (v <= 10) {
                intl_ = v;
                sink_.Log(off, true, "ESC R " + Num(v) + ": international characters " + kIntlNames[v]);
            } else {
                intl_ = 0;
                sink_.Log(off, false, "ESC R " + Num(v) + ": international set not drawn (USA)");
            }
        });
    // The common set has dealt with 3, G, M and { before this point. The parameter is consumed
    // along with the command, so that it does not print as text.
    case '3':
    case '=':
    case 'G':
    case 'M':
    case '{':
    case '%':
        return one([&](std::uint8_t v) {
            sink_.Log(
                off, false,
                std::string("ESC ") + static_cast<char>(c) + " " + Num(v) + ": not part of this printer's command set");
        });
    default: {
        const std::size_t size = SkipKnown(p, n, off, end);
        if (size != kUnsized) return size;
        sink_.Log(off, false, "unknown command ESC " + Hex(p + 1, 1) + " (its length is not known; 2 bytes taken)");
        return 2;
    }
    }
}

// ESC * m nL nH and then the data, column by column from the left, with the top bit first. The
// band becomes a piece of the pending line like a character, so it can stand beside text, it
// wraps, and it is printed by the next line end.
std::size_t EscPos::BitImage(const std::uint8_t *p, std::size_t n, std::size_t off, bool end) {
    if (n < 5) return Short(p, n, off, end);
    const int m = p[2];
    const int columns = p[3] | p[4] << 8;
    // The length of the data depends on the mode. With an unknown mode only the head is taken, and
    // the bytes after it are read as ordinary input.
    if (m != 0 && m != 1 && m != 32 && m != 33) {
        sink_.Log(off, false, "ESC * " + Num(m) + ": no such bit-image mode");
        return 5;
    }
    const int rows = m >= 32 ? 24 : 8;
    const std::size_t per_column = rows / 8;
    // Mode 33 with 200 columns has 3 bytes for each column, so the whole command is 5 + 600 = 605
    // bytes.
    const std::size_t size = 5 + per_column * static_cast<std::size_t>(columns);
    if (size - 5 > printer_.settings.max_command_bytes) return Oversized(off, "ESC * " + Num(m), size);
    if (n < size) return end ? Short(p, n, off, end) : 0;
    // Single density (m 0 and 32) prints every column two dots wide.
    const int xs = (m == 0 || m == 32) ? 2 : 1;
    // Limits the bitmap to about the paper's width, whatever the command declares. All the data is
    // consumed even so.
    const int shown = std::min(columns, paper_width_ / xs + 1);
    Bitmap band(shown, rows);
    for (int x = 0; x < shown; ++x)
        for (std::size_t k = 0; k < per_column; ++k) {
            const std::uint8_t b = p[5 + static_cast<std::size_t>(x) * per_column + k];
            for (int bit = 0; bit < 8; ++bit)
                if (b & (0x80 >> bit)) band.Set(x, static_cast<int>(k) * 8 + bit, true);
        }
    AddItem(band.Scaled(xs, 1));
    sink_.Log(off, true, "ESC * " + Num(m) + ": bit image " + Num(columns) + " columns x " + Num(rows) + " dots");
    return size;
}

// Commands that start with GS, with the common set's meanings first as in Esc. GS W shows why: it
// is a print area width of two bytes in the common set, but a QR module size of one byte in the
// own set.
std::size_t EscPos::Gs(const std::uint8_t *p, std::size_t n, std::size_t off, bool end) {
    if (n < 2) return Short(p, n, off, end);
    const std::uint8_t c = p[1];
    auto one = [&](auto &&apply) { return OneParameter(p, n, off, end, apply); };
    if (common_) {
        switch (c) {
        case 'W':
        case 'L': {
            if (n < 4) return Short(p, n, off, end);
            const int v = p[2] | p[3] << 8;
            // The pending line still belongs to the old area. Its alignment is worked out when it
            // prints, so it has to go out before the change.
            PrintLine(true);
            // The margin is limited at once. The width is stored as given and limited in
            // AreaWidth, because a later GS L changes how much room there is.
            if (c == 'L')
                area_left_ = std::min(v, paper_width_ - 8);
            else
                area_width_ = v;
            sink_.Log(off, true,
                      std::string("GS ") + static_cast<char>(c) + " " + Num(v) + ": print area " +
                          (c == 'L' ? "left margin " : "width ") + Num(v) + " dots");
            return 4;
        }
        case 'f':
            return one([&](std::uint8_t v) {
                sink_.Log(off, true, "GS f " + Num(v) + ": barcode text font (drawn in font A)");
            });
        case 0x0C:
            NextLabel();
            sink_.Log(off, true, "GS FF: to the next label");
            return 2;
        default: break;
        }
    }
    switch (c) {
    case 'v': return Raster(p, n, off, end);
    case '8':
        if (n < 3) return Short(p, n, off, end);
        return Function(p, n, off, end);
    case '*':
    case '/': return Logo(p, n, off, end);
    case 'k': return BarcodeCommand(p, n, off, end);
    case 'B':
        return one([&](std::uint8_t v) {
            highlight_ = Digit(v) & 1;
            sink_.Log(off, true,
                      std::string("GS B ") + Num(v) + ": highlight (white on black) " + (highlight_ ? "on" : "off"));
        });
    case 'h':
        return one([&](std::uint8_t v) {
            // Height 0 is refused, and the log shows the height that stays in force.
            if (v >= 1) bar_height_ = v;
            sink_.Log(off, v >= 1, "GS h " + Num(v) + ": barcode height " + Num(bar_height_) + " dots");
        });
    case 'w':
        return one([&](std::uint8_t v) {
            const bool ok = v >= 1 && v <= 6;
            if (ok) bar_width_ = v;
            sink_.Log(off, ok,
                      "GS w " + Num(v) +
                          (ok ? ": barcode module width " + Num(v) + " dots" : std::string(": no such module width")));
        });
    case 'H':
        return one([&](std::uint8_t v) {
            const int d = Digit(v);
            const bool ok = d >= 0 && d <= 3;
            if (ok) hri_ = d;
            static const char *const where[] = {"none", "above", "below", "above and below"};
            sink_.Log(off, ok,
                      "GS H " + Num(v) +
                          (ok ? std::string(": barcode text ") + where[d] : std::string(": no such text position")));
        });
    case 'W':
        return one([&](std::uint8_t v) {
            const bool ok = v >= 1 && v <= 16;
            if (ok) qr_cell_ = v;
            sink_.Log(off, ok,
                      "GS W " + Num(v) +
                          (ok ? ": QR module size " + Num(v) + " dots" : std::string(": no such QR module size")));
        });
    case '!':
        return one([&](std::uint8_t v) {
            // The high four bits hold the width and the low four the height, each less one: 12
            // gives 2 wide and 3 high. Values above 7 are held at 8. The double flags of ESC ! are
            // separate and multiply with these.
            hmag_ = std::min(8, (v >> 4) + 1);
            vmag_ = std::min(8, (v & 0x0F) + 1);
            sink_.Log(off, true, "GS ! " + Hex(&v, 1) + ": character size " + Num(hmag_) + " x " + Num(vmag_));
        });
    case 'V': {
        if (n < 3) return Short(p, n, off, end);
        const int m = p[2];
        // These modes have a fourth byte, the feed before the cut; the other modes end after the
        // third. Odd numbers are logged as a cut and even ones as a partial cut.
        if (m == 65 || m == 66 || m == 97 || m == 98 || m == 103 || m == 104) {
            if (n < 4) return Short(p, n, off, end);
            // Printed here and not left to Cut, because the feed has to come between the last line
            // and the cut.
            PrintLine(true);
            Feed(p[3]);
            Cut(off, "GS V " + Num(m) + " " + Num(p[3]) + ": feed " + Num(p[3]) + " dots and " +
                         (m & 1 ? "cut" : "partial cut"));
            return 4;
        }
        const int d = Digit(static_cast<std::uint8_t>(m));
        Cut(off, "GS V " + Num(m) + ": " + (d == 0 ? "cut" : "partial cut"));
        return 3;
    }
    case 'r': {
        if (n < 3) return Short(p, n, off, end);
        // 1 (49): paper sensor, bits 0-1 near end, bits 2-3 paper out;
        // 2 (50): drawer, bit 0 the drawer signal.
        const int which = Digit(p[2]);
        const bool drawer = std::chrono::steady_clock::now() < printer_.memory.drawer_until;
        std::uint8_t answer = printer_.settings.status.RealtimeByte(4);
        // The own set answers with real-time status 4 whatever was asked. The common set builds
        // its own byte: a raw value from the settings wins, otherwise the drawer or the paper
        // sensors are reported. Paper near its end and paper out together give 0F.
        if (common_) {
            const Status &st = printer_.settings.status;
            if (st.raw >= 0)
                answer = static_cast<std::uint8_t>(st.raw);
            else if (which == 2)
                answer = drawer ? 1 : 0;
            else
                answer = (st.paper_near_end ? 0x03 : 0) | (st.paper_out ? 0x0C : 0);
        }
        sink_.Reply(answer);
        sink_.Log(off, true, "GS r " + Num(p[2]) + ": status, answered " + Hex(&answer, 1));
        return 3;
    }
    case '(': {
        if (n < 3) return Short(p, n, off, end);
        if (common_ && (p[2] == 'k' || p[2] == 'L')) return Function(p, n, off, end);
        // GS ( x pL pH data: the generic function frame; skipped whole.
        if (n < 5) return Short(p, n, off, end);
        // The two length bytes count the data after the five-byte head: 03 00 makes a command of 8
        // bytes. Knowing the length is enough to pass over a function that is not carried out.
        const std::size_t size = 5 + (p[3] | static_cast<std::size_t>(p[4]) << 8);
        if (size - 5 > printer_.settings.max_command_bytes) return Oversized(off, "GS (", size);
        if (n < size) return end ? Short(p, n, off, end) : 0;
        sink_.Log(off, false,
                  std::string("GS ( ") + static_cast<char>(p[2] >= 0x20 && p[2] < 0x7F ? p[2] : '?') +
                      ": function not in this printer's command set");
        return size;
    }
    case 'L':
    case 'P':
        if (n < 4) return Short(p, n, off, end);
        sink_.Log(off, false, std::string("GS ") + static_cast<char>(c) + ": not part of this printer's command set");
        return 4;
    case 'a':
        return one([&](std::uint8_t v) {
            sink_.Log(off, true, "GS a " + Num(v) + ": automatic status back noted (answers only when asked)");
        });
    case 'f':
    case 'I':
    case 'b':
        return one([&](std::uint8_t v) {
            sink_.Log(
                off, false,
                std::string("GS ") + static_cast<char>(c) + " " + Num(v) + ": not part of this printer's command set");
        });
    default: break;
    }
    const std::size_t size = SkipKnown(p, n, off, end);
    if (size != kUnsized) return size;
    sink_.Log(off, false, "unknown command GS " + Hex(p + 1, 1) + " (its length is not known; 2 bytes taken)");
    return 2;
}

// GS v 0 m, the width in bytes, the height in rows, then the rows from the top. 48 bytes by 100
// rows is a picture of 384 x 100 dots in a command of 8 + 4800 bytes.
std::size_t EscPos::Raster(const std::uint8_t *p, std::size_t n, std::size_t off, bool end) {
    if (n < 3) return Short(p, n, off, end);
    if (p[2] != '0') {
        sink_.Log(off, false, "unknown command GS v " + Hex(p + 2, 1));
        return 3;
    }
    if (n < 8) return Short(p, n, off, end);
    const int m = p[3];
    const int xbytes = p[4] | p[5] << 8, rows = p[6] | p[7] << 8;
    // Multiplied as size_t because two 16-bit numbers can give a product that does not fit an int.
    const std::size_t size = 8 + static_cast<std::size_t>(xbytes) * static_cast<std::size_t>(rows);
    if (size - 8 > printer_.settings.max_command_bytes) return Oversized(off, "GS v 0 " + Num(m), size);
    if (n < size) return end ? Short(p, n, off, end) : 0;
    const int mode = Digit(static_cast<std::uint8_t>(m));
    // Checked once the data is complete, so a bad mode drops the image together with its data,
    // which would otherwise print as text.
    if (mode < 0 || mode > 3) {
        sink_.Log(off, false, "GS v 0 " + Num(m) + ": no such raster mode (image dropped)");
        return size;
    }
    // Bit 0 of the mode doubles the width and bit 1 the height, so mode 3 doubles both.
    const int sx = (mode & 1) ? 2 : 1, sy = (mode & 2) ? 2 : 1;
    // Only the part that fits the paper and the paper length is drawn.
    const int width = std::min(xbytes * 8, paper_width_ / sx + 8);
    // Source rows that still fit above the length limit, with one more for the rounding of the
    // division. A declared height of 65535 rows then costs no more memory than the paper can take.
    const long long room = std::max(0LL, printer_.settings.max_receipt_rows - y_) / sy + 1;
    const int height = static_cast<int>(std::min<long long>(rows, room));
    Bitmap image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (p[8 + static_cast<std::size_t>(y) * xbytes + x / 8] & (0x80 >> (x % 8))) image.Set(x, y, true);
    image = image.Scaled(sx, sy);
    Block(image.Cropped(0, 0, std::min(image.Width(), paper_width_), image.Height()), off);
    // Rows that were not drawn are still fed, so y_ ends where the whole image would have ended.
    if (height < rows) Feed(static_cast<long long>(rows - height) * sy);
    sink_.Log(off, true,
              "GS v 0 " + Num(m) + ": raster image " + Num(xbytes * 8) + " x " + Num(rows) + " dots" +
                  (xbytes * 8 * sx > paper_width_ ? " (cut at the paper edge)" : ""));
    return size;
}

// GS * stores a picture and GS / prints it as often as wanted. It is kept in printer memory, so
// neither ESC @ nor a cut removes it, and a new GS * replaces it.
std::size_t EscPos::Logo(const std::uint8_t *p, std::size_t n, std::size_t off, bool end) {
    if (p[1] == '/') {
        if (n < 3) return Short(p, n, off, end);
        const int mode = Digit(p[2]);
        if (mode < 0 || mode > 3) {
            sink_.Log(off, false, "GS / " + Num(p[2]) + ": no such mode");
            return 3;
        }
        if (!printer_.memory.has_logo) {
            sink_.Log(off, false, "GS / " + Num(p[2]) + ": no downloaded image to print");
            return 3;
        }
        const Bitmap &logo = printer_.memory.logo;
        Bitmap image = logo.Scaled((mode & 1) ? 2 : 1, (mode & 2) ? 2 : 1);
        Block(image.Cropped(0, 0, std::min(image.Width(), paper_width_), image.Height()), off);
        sink_.Log(off, true,
                  "GS / " + Num(p[2]) + ": print downloaded image " + Num(logo.Width()) + " x " + Num(logo.Height()) +
                      " dots");
        return 3;
    }
    if (n < 4) return Short(p, n, off, end);
    const int x = p[2], y = p[3];
    // x and y count in units of 8 dots: x 10 and y 5 make a picture of 80 x 40 dots in 400 bytes.
    const std::size_t size = 4 + static_cast<std::size_t>(x) * y * 8;
    if (size - 4 > printer_.settings.max_command_bytes) return Oversized(off, "GS * " + Num(x) + " " + Num(y), size);
    if (n < size) return end ? Short(p, n, off, end) : 0;
    // Column after column from the left, y bytes each from the top,
    // most significant bit uppermost.
    Bitmap logo(x * 8, y * 8);
    std::size_t at = 4;
    for (int col = 0; col < x * 8; ++col)
        for (int k = 0; k < y; ++k, ++at)
            for (int bit = 0; bit < 8; ++bit)
                if (p[at] & (0x80 >> bit)) logo.Set(col, k * 8 + bit, true);
    printer_.memory.logo = logo;
    printer_.memory.has_logo = true;
    sink_.Log(off, true,
              "GS * " + Num(x) + " " + Num(y) + ": download image " + Num(x * 8) + " x " + Num(y * 8) + " dots");
    return size;
}

std::size_t EscPos::BarcodeCommand(const std::uint8_t *p, std::size_t n, std::size_t off, bool end) {
    if (n < 3) return Short(p, n, off, end);
    const int m = p[2];
    if (m <= 6) {
        // Data up to a 00; a byte outside the printable range ends the
        // command as faulty and is then read as an ordinary byte.
        std::size_t i = 3;
        while (i < n && p[i] >= 0x20 && p[i] < 0x7F && i - 3 < 255) ++i;
        if (i < n && p[i] == 0) {
            PrintBarcode(m, std::string(reinterpret_cast<const char *>(p + 3), i - 3), off);
            return i + 1;
        }
        // No 00 was found. If the buffer merely ran out, more input is awaited, up to 255 data
        // bytes. Otherwise a wrong byte or too long a run ended the search.
        if (i == n && i - 3 < 255 && !end) return 0;
        if (i == n && end) return Short(p, n, off, end);
        sink_.Log(off, false, "GS k " + Num(m) + ": barcode data not ended by 00 (command dropped)");
        // The byte that ended the search is not included, so a line feed or a command lead byte
        // there still works.
        return i;
    }
    if (m >= 65 && m <= 73) {
        if (n < 4) return Short(p, n, off, end);
        const std::size_t size = 4 + p[3];
        if (n < size) return end ? Short(p, n, off, end) : 0;
        PrintBarcode(m, std::string(reinterpret_cast<const char *>(p + 4), p[3]), off);
        return size;
    }
    if (m == 0x20) {
        if (n < 5) return Short(p, n, off, end);
        constexpr std::size_t kMaxQr = 7089;
        std::size_t i = 5;
        while (i < n && p[i] != 0 && i - 5 <= kMaxQr) ++i;
        if (i < n && p[i] == 0) {
            PrintQr(p[3], p[4], std::string(reinterpret_cast<const char *>(p + 5), i - 5), off);
            return i + 1;
        }
        // Without this limit a missing 00 would make the parser wait until the job ends. Only the
        // five head bytes are dropped, and the data after them is read as ordinary input.
        if (i - 5 > kMaxQr) {
            sink_.Log(off, false,
                      "GS k 20: QR data not ended by 00 within " + std::to_string(kMaxQr) + " bytes (command dropped)");
            return 5;
        }
        return Short(p, n, off, end);
    }
    if (m == 0x61) {
        if (n < 7) return Short(p, n, off, end);
        const std::size_t len = p[5] | static_cast<std::size_t>(p[6]) << 8;
        if (len > printer_.settings.max_command_bytes) return Oversized(off, "GS k 61", 7 + len);
        if (n < 7 + len) return end ? Short(p, n, off, end) : 0;
        PrintQr(p[3], p[4], std::string(reinterpret_cast<const char *>(p + 7), len), off);
        return 7 + len;
    }
    sink_.Log(off, false, "GS k " + Num(m) + ": no such symbology");
    return 3;
}

// Encodes the data, draws the bars, adds the readable text and prints it all as one block. When
// the encoder refuses the data or the bars are too wide, the reason is logged and the paper stays
// as it was.
void EscPos::PrintBarcode(int m, const std::string &data, std::size_t off) {
    // Both numberings lead to the same list: m 4 and m 69 are both CODE39. The caller lets through
    // only 0..6 and 65..73, which keeps the index within kNames.
    const int kind = m >= 65 ? m - 65 : m;  // 0..8
    static const char *const kNames[] = {"UPC-A", "UPC-E",   "EAN-13", "EAN-8",  "CODE39",
                                         "ITF",   "CODABAR", "CODE93", "CODE128"};
    std::string text = data;
    int symbology = 0;
    bool two_widths = false;
    switch (kind) {
    case 0: symbology = BARCODE_UPCA; break;
    case 1: symbology = BARCODE_UPCE; break;
    // Thirteen digits include the check digit, which the encoder then verifies. With twelve it
    // works the digit out itself. EAN-8 does the same with eight and seven.
    case 2: symbology = data.size() == 13 ? BARCODE_EANX_CHK : BARCODE_EANX; break;
    case 3: symbology = data.size() == 8 ? BARCODE_EANX_CHK : BARCODE_EANX; break;
    case 4:
        symbology = BARCODE_CODE39;
        two_widths = true;
        // The asterisks are the start and stop characters, which the encoder adds itself. *AB* is
        // therefore encoded as AB.
        if (text.size() >= 2 && text.front() == '*' && text.back() == '*') text = text.substr(1, text.size() - 2);
        break;
    case 5:
        symbology = BARCODE_C25INTER;
        two_widths = true;
        break;
    case 6:
        symbology = BARCODE_CODABAR;
        two_widths = true;
        break;
    case 7: symbology = BARCODE_CODE93; break;
    case 8: {
        // Code sets chosen by {A {B {C; in set C every byte is two digits.
        symbology = BARCODE_CODE128;
        // The code set commands are resolved here, and the encoder receives only the plain text.
        // {C followed by the bytes 0C and 22 becomes 1234, since 0C is 12 and 22 is 34.
        text.clear();
        char set = 'B';
        for (std::size_t i = 0; i < data.size(); ++i) {
            const unsigned char b = static_cast<unsigned char>(data[i]);
            if (b == '{' && i + 1 < data.size()) {
                const char next = data[i + 1];
                ++i;
                if (next == 'A' || next == 'B' || next == 'C')
                    set = next;
                else if (next == '{')
                    text.push_back('{');
                continue;  // shift and function characters carry no data
            }
            if (set == 'C') {
                // In set C a byte stands for a pair of digits, 00 to 99. Higher bytes add nothing
                // to the text.
                if (b < 100) {
                    text.push_back(static_cast<char>('0' + b / 10));
                    text.push_back(static_cast<char>('0' + b % 10));
                }
            } else {
                text.push_back(static_cast<char>(b));
            }
        }
        break;
    }
    default: break;
    }
    const std::string name = std::string("GS k ") + Num(m) + " " + kNames[kind] + " \"" + Printable(data) + "\"";
    LinearSymbol symbol = EncodeLinear(symbology, text);
    if (!symbol.ok) {
        sink_.Log(off, false, name + ": " + symbol.error);
        return;
    }
    // Wide bars are two and a half times the narrow ones, rounded down: 2 gives 5 and 3 gives 7.
    // They matter only for the symbologies that set two_widths.
    const int narrow = bar_width_, wide = bar_width_ * 5 / 2;
    Bitmap bars = RenderBars(symbol, narrow, wide, two_widths, bar_height_);
    if (bars.Width() > AreaWidth()) {
        sink_.Log(off, false, name + ": barcode of " + Num(bars.Width()) + " dots does not fit the print area");
        return;
    }
    // The encoder's own text is preferred over the data as it was sent. Text wider than the print
    // area is cut at the right, while bars that are too wide refuse the whole barcode.
    Bitmap hri = hri_ ? TextLine(symbol.text.empty() ? text : symbol.text) : Bitmap();
    if (hri.Width() > AreaWidth()) hri = hri.Cropped(0, 0, AreaWidth(), hri.Height());
    const int width = std::max(bars.Width(), hri.Width());
    // Bit 0 of hri_ asks for text above and bit 1 for text below, so 3 gives both. Two dots
    // separate text and bars: with the default height of 162 and text below, the block is 162 + 2
    // + 24 = 188 dots high.
    const int above = (hri_ & 1) ? hri.Height() + 2 : 0, below = (hri_ & 2) ? hri.Height() + 2 : 0;
    Bitmap block(width, above + bars.Height() + below);
    if (above) block.Draw(hri, (width - hri.Width()) / 2, 0);
    block.Draw(bars, (width - bars.Width()) / 2, above);
    if (below) block.Draw(hri, (width - hri.Width()) / 2, above + bars.Height() + 2);
    Block(block, off);
    sink_.Log(off, true, name + ": barcode " + Num(bars.Width()) + " x " + Num(bars.Height()) + " dots");
}

// Prints the QR codes of GS k. The module size is the one of GS W; the GS ( k functions keep a
// size and a level of their own, so the two ways do not disturb each other.
void EscPos::PrintQr(int version, int level, const std::string &data, std::size_t off) {
    // First parameter: symbol version (0 = smallest that fits); second:
    // error correction 1..4 = L, M, Q, H, also given as the letter.
    int ecc = 2;
    switch (level) {
    case 1:
    case 'L':
    case 'l': ecc = 1; break;
    case 2:
    case 'M':
    case 'm': ecc = 2; break;
    case 3:
    case 'Q':
    case 'q': ecc = 3; break;
    case 4:
    case 'H':
    case 'h': ecc = 4; break;
    // An unknown level keeps the M that was set at the start, and the code is still printed.
    default: break;
    }
    const std::string name =
        "GS k QR version " + Num(version) + " level " + "LMQH"[ecc - 1] + " \"" + Printable(data) + "\"";
    MatrixSymbol symbol = EncodeQr(data, ecc, version);
    if (!symbol.ok) {
        sink_.Log(off, false, name + ": " + symbol.error);
        return;
    }
    Bitmap dots = RenderMatrix(symbol, qr_cell_);
    if (dots.Width() > AreaWidth()) {
        sink_.Log(off, false, name + ": QR code of " + Num(dots.Width()) + " dots does not fit the print area");
        return;
    }
    Block(dots, off);
    sink_.Log(off, true, name + ": QR code " + Num(symbol.size) + " modules of " + Num(qr_cell_) + " dots");
}

// Commands that start with FS. One switch serves both command sets, because no letter here depends
// on common_.
std::size_t EscPos::Fs(const std::uint8_t *p, std::size_t n, std::size_t off, bool end) {
    if (n < 2) return Short(p, n, off, end);
    const std::uint8_t c = p[1];
    auto one = [&](auto &&apply) { return OneParameter(p, n, off, end, apply); };
    switch (c) {
    case 'I':
        return one([&](std::uint8_t v) {
            const int r = Digit(v);
            if (r >= 0 && r <= 3) {
                rotation_ = r;
                sink_.Log(off, true, "FS I " + Num(v) + ": character rotation " + Num(r * 90) + " degrees");
            } else {
                sink_.Log(off, false, "FS I " + Num(v) + ": no such rotation");
            }
        });
    case 'r':
        return one([&](std::uint8_t v) {
            const int s = Digit(v);
            script_ = (s == 1 || s == 2) ? s : 0;
            sink_.Log(off, true,
                      "FS r " + Num(v) + ": " +
                          (script_ == 1   ? "superscript"
                           : script_ == 2 ? "subscript"
                                          : "normal script"));
        });
    case '&':
        // Works from the next character on, since Text asks the flag for each lead byte. Which
        // table is used is fixed when the object is made, and FS C does not change it.
        cjk_mode_ = true;
        sink_.Log(off, true, "FS &: double-byte characters on (" + dbcs_name_ + ")");
        return 2;
    case '.':
        cjk_mode_ = false;
        sink_.Log(off, true, "FS .: double-byte characters off");
        return 2;
    case 'C':
        return one([&](std::uint8_t v) {
            sink_.Log(off, true,
                      "FS C " + Num(v) + ": double-byte code system (characters read as " + dbcs_name_ + ")");
        });
    case '(': {
        if (n < 5) return Short(p, n, off, end);
        const std::size_t size = 5 + (p[3] | static_cast<std::size_t>(p[4]) << 8);
        if (size - 5 > printer_.settings.max_command_bytes) return Oversized(off, "FS (", size);
        if (n < size) return end ? Short(p, n, off, end) : 0;
        if (p[2] == 'A')
            sink_.Log(off, true, "FS ( A: double-byte font selection (drawn with the " + dbcs_name_ + " font)");
        else
            sink_.Log(off, false,
                      std::string("FS ( ") + static_cast<char>(p[2] >= 0x20 && p[2] < 0x7F ? p[2] : '?') +
                          ": function not carried out");
        return size;
    }
    case '!':
    case '-':
    case 'W':
        return one([&](std::uint8_t v) {
            sink_.Log(
                off, false,
                std::string("FS ") + static_cast<char>(c) + " " + Num(v) + ": not part of this printer's command set");
        });
    case 'S':
    case 'p':
        if (n < 4) return Short(p, n, off, end);
        sink_.Log(off, false, std::string("FS ") + static_cast<char>(c) + ": not part of this printer's command set");
        return 4;
    default: break;
    }
    const std::size_t size = SkipKnown(p, n, off, end);
    if (size != kUnsized) return size;
    sink_.Log(off, false, "unknown command FS " + Hex(p + 1, 1) + " (its length is not known; 2 bytes taken)");
    return 2;
}

// Passes over a known command that is not carried out, so its parameters are not printed as text.
// It returns the size, 0 when bytes are missing, or kUnsized without logging when the length is
// unknown. Callers have to compare with kUnsized first, because as a count it would be enormous.
std::size_t EscPos::SkipKnown(const std::uint8_t *p, std::size_t n, std::size_t off, bool end) {
    // Lengths of the commands of the common set, whole, command bytes
    // included (0: not fixed or not known).
    auto fixed = [](std::uint8_t lead, std::uint8_t c) -> std::size_t {
        // The lead byte has to be part of the lookup, since one letter can have several lengths: W
        // takes 10 bytes after ESC, 4 after GS and 3 after FS.
        switch (lead) {
        case ESC:
            switch (c) {
            case '<':
            case 'L':
            case 'S':
            case 0x0C:
            case 'i':
            case 'm':
            case '2':
            case '@': return 2;
            case ' ':
            case '!':
            case '%':
            case '-':
            case '.':
            case '1':
            case '3':
            case '=':
            case '?':
            case 'E':
            case 'G':
            case 'J':
            case 'K':
            case 'M':
            case 'R':
            case 'T':
            case 'U':
            case 'V':
            case 'a':
            case 'd':
            case 'e':
            case 'l':
            case 'Q':
            case 'r':
            case 't':
            case 'u':
            case '{':
            case 'I': return 3;
            case '$':
            case '\\':
            case 'c':
            case 'B':
            case 'X': return 4;
            case 'p': return 5;
            case 'W': return 10;
            default: return 0;
            }
        case GS:
            switch (c) {
            case ':':
            case 'c': return 2;
            case '!':
            case 'B':
            case 'H':
            case 'I':
            case 'T':
            case 'a':
            case 'b':
            case 'f':
            case 'h':
            case 'r':
            case 'w':
            case 'j':
            case 'E':
            case 'W' + 0x100: return 3;
            case 'L':
            case 'W':
            case '$':
            case '\\':
            case 'P': return 4;
            case '^':
            case 'z': return 5;
            default: return 0;
            }
        case FS:
            switch (c) {
            case '&':
            case '.': return 2;
            case '!':
            case '-':
            case 'W':
            case 'C':
            case 'I':
            case 'r': return 3;
            case 'S':
            case 'p':
            case '?': return 4;
            case '2': return 76;
            default: return 0;
            }
        default: return 0;
        }
    };
    const std::size_t size = fixed(p[0], p[1]);
    const std::string name = std::string(p[0] == ESC  ? "ESC "
                                         : p[0] == GS ? "GS "
                                                      : "FS ") +
                             (p[1] > 0x20 && p[1] < 0x7F ? std::string(1, static_cast<char>(p[1])) : Hex(p + 1, 1));
    if (size == 0) return kUnsized;
    if (n < size) return Short(p, n, off, end);
    sink_.Log(off, false,
              name + " (" + Hex(p + 2, size - 2) + "): not carried out, " + Num(static_cast<int>(size)) +
                  " bytes passed over");
    return size;
}

// Ends the receipt: prints the pending line, draws a mark, emits the paper and starts an empty
// one. Settings such as alignment, font and margins carry over to the next receipt.
void EscPos::Cut(std::size_t off, const std::string &what) {
    PrintLine(true);
    // Two cuts in a row, or a cut before any output, would otherwise emit an empty page. Paper
    // that was only fed counts as printed, so a blank receipt can still be cut.
    if (!printed_) {
        sink_.Log(off, true, what + " (nothing printed to cut)");
        return;
    }
    // A dashed line across the paper where the knife went.
    Feed(4);
    Bitmap mark(paper_width_, 2);
    // Dashes of 6 dots start at every twelfth dot. The last one is shortened where the paper ends.
    for (int x = 0; x < paper_width_; x += 12) mark.Fill(x, 0, std::min(6, paper_width_ - x), 2, true);
    Put(mark, 0);
    Feed(2);
    Page page;
    page.kind = Page::Kind::Receipt;
    page.image = std::move(paper_);
    // The old bitmap was moved into the page, so a new one of the same width and no rows takes its
    // place before anything else is drawn. y_ and the two flags go back with it, and the length
    // limit can be logged again for the next receipt.
    paper_ = Bitmap(paper_width_, 0);
    y_ = 0;
    printed_ = false;
    capped_ = false;
    sink_.Emit(std::move(page));
    sink_.Log(off, true, what + ": the receipt ends here, the next one starts a new picture");
}

// Selects the converter for single-byte characters from 80 up. An unknown number keeps the current
// one.
void EscPos::SelectCodePage(int n, std::size_t off, const std::string &name) {
    for (const CodePage &cp : kCodePages)
        if (cp.n == n) {
            // A converter is opened only when the page really changes. It must be changed together
            // with codepage_, because Reset decides from that number whether CP437 has to be
            // loaded again.
            if (codepage_ != n) cp437_ = std::make_unique<Charset>(cp.name);
            codepage_ = n;
            sink_.Log(off, true, name + ": code page " + std::string(cp.name + 2));
            return;
        }
    sink_.Log(off, false, name + ": code page not drawn (" + std::string(cp437_->Name()) + " kept)");
}

// Text calls this only for bytes 20..7E and a set other than 0. Bytes that are not among the
// twelve replaceable ones print as themselves.
char32_t EscPos::International(std::uint8_t b) const {
    for (int i = 0; i < 12; ++i)
        if (kIntlBytes[i] == b) return kIntlSets[intl_][i];
    return b;
}

// Reads the frame around a function and consumes it whole, whether or not the function is carried
// out. The long form, GS 8, has a four-byte length and the short form a two-byte one. The
// functions get the data after the head and can rely on all `len` bytes being there.
std::size_t EscPos::Function(const std::uint8_t *p, std::size_t n, std::size_t off, bool end) {
    // GS ( k / GS ( L pL pH data, GS 8 L p1 p2 p3 p4 data.
    const bool wide = p[1] == '8';
    const std::size_t head = wide ? 7 : 5;
    if (n < head) return Short(p, n, off, end);
    // Widened before shifting, because a top byte of 80 or more shifted by 24 does not fit an int.
    const std::size_t len = wide ? (p[3] | static_cast<std::size_t>(p[4]) << 8 | static_cast<std::size_t>(p[5]) << 16 |
                                    static_cast<std::size_t>(p[6]) << 24)
                                 : (p[3] | static_cast<std::size_t>(p[4]) << 8);
    const std::string name = std::string(wide ? "GS 8 " : "GS ( ") + static_cast<char>(p[2]);
    if (len > printer_.settings.max_command_bytes) return Oversized(off, name, head + len);
    if (n < head + len) return end ? Short(p, n, off, end) : 0;
    if (common_ && p[2] == 'k' && !wide)
        Symbol2d(p + head, len, off);
    else if (common_ && p[2] == 'L')
        Graphics(p + head, len, off, name);
    else
        sink_.Log(off, false,
                  name + ": function not carried out, " + std::to_string(head + len) + " bytes passed over");
    return head + len;
}

// Settings, data and printing arrive as separate functions: fn 80 stores the data, and fn 81
// prints it with the settings in force by then. The data is kept after printing, so another fn 81
// prints the same symbol again. ESC @ clears it.
void EscPos::Symbol2d(const std::uint8_t *f, std::size_t len, std::size_t off) {
    // cn fn [parameters]: cn 49 QR code, 48 PDF417.
    if (len < 2) {
        sink_.Log(off, false, "GS ( k: too short");
        return;
    }
    const int cn = f[0], fn = f[1];
    // A missing parameter becomes -1, which the range checks below refuse like any other wrong
    // value.
    const int arg = len >= 3 ? f[2] : -1;
    const std::string name = "GS ( k " +
                             std::string(cn == 49   ? "QR"
                                         : cn == 48 ? "PDF417"
                                                    : "cn " + Num(cn)) +
                             " fn " + Num(fn);
    if (cn == 49) {
        switch (fn) {
        case 65: sink_.Log(off, true, name + ": model (drawn as model 2)"); return;
        case 67:
            if (arg >= 1 && arg <= 16) qr_size_ = arg;
            sink_.Log(off, arg >= 1 && arg <= 16, name + ": module size " + Num(qr_size_) + " dots");
            return;
        case 69:
            // 48..51 become levels 1..4, the numbering that EncodeQr takes from PrintQr as well:
            // 49 gives 2, which is M.
            if (arg >= 48 && arg <= 51) qr_ecc_ = arg - 48 + 1;
            sink_.Log(off, arg >= 48 && arg <= 51, name + ": error correction " + std::string(1, "LMQH"[qr_ecc_ - 1]));
            return;
        case 80:
            // The data starts after cn, fn and one more byte. The minimum keeps the start within
            // the command when only two bytes came, and the stored data is then empty.
            qr_data_.assign(reinterpret_cast<const char *>(f) + std::min<std::size_t>(3, len),
                            len - std::min<std::size_t>(3, len));
            sink_.Log(off, true, name + ": store " + Num(static_cast<int>(qr_data_.size())) + " bytes");
            return;
        case 81: {
            MatrixSymbol symbol = EncodeQr(qr_data_, qr_ecc_, 0);
            if (!symbol.ok) {
                sink_.Log(off, false, name + ": print: " + symbol.error);
                return;
            }
            Bitmap dots = RenderMatrix(symbol, qr_size_);
            if (dots.Width() > AreaWidth()) {
                sink_.Log(off, false, name + ": QR code of " + Num(dots.Width()) + " dots does not fit the print area");
                return;
            }
            Block(dots, off);
            sink_.Log(off, true,
                      name + ": print QR code \"" + Printable(qr_data_) + "\", " + Num(symbol.size) + " modules of " +
                          Num(qr_size_) + " dots");
            return;
        }
        default: sink_.Log(off, false, name + ": not carried out"); return;
        }
    }
    if (cn == 48) {
        switch (fn) {
        case 65:
            // A missing parameter arrives as -1 and becomes 0, the value after a reset.
            pdf_cols_ = std::clamp(arg, 0, 30);
            sink_.Log(off, true, name + ": columns " + Num(pdf_cols_));
            return;
        case 66:
            pdf_rows_ = arg;
            sink_.Log(off, true, name + ": rows " + Num(arg) + " (chosen by the encoder)");
            return;
        case 67:
            if (arg >= 1 && arg <= 8) pdf_w_ = arg;
            sink_.Log(off, arg >= 1 && arg <= 8, name + ": module width " + Num(pdf_w_) + " dots");
            return;
        case 68:
            if (arg >= 2 && arg <= 8) pdf_h_ = arg;
            sink_.Log(off, arg >= 2 && arg <= 8, name + ": row height " + Num(pdf_h_) + " x module width");
            return;
        case 69:
            // The level counts only when the first parameter is 48, and 48..56 stand for levels 0
            // to 8. Anything else keeps the earlier choice.
            if (len >= 4 && f[2] == 48 && f[3] >= 48 && f[3] <= 56) pdf_ecc_ = f[3] - 48;
            sink_.Log(off, true,
                      name + ": error correction " + (pdf_ecc_ >= 0 ? "level " + Num(pdf_ecc_) : "by ratio"));
            return;
        case 70: sink_.Log(off, true, name + ": standard symbol"); return;
        case 80:
            pdf_data_.assign(reinterpret_cast<const char *>(f) + std::min<std::size_t>(3, len),
                             len - std::min<std::size_t>(3, len));
            sink_.Log(off, true, name + ": store " + Num(static_cast<int>(pdf_data_.size())) + " bytes");
            return;
        case 81: {
            LinearSymbol symbol = EncodePdf417(pdf_data_, pdf_cols_, pdf_ecc_);
            if (!symbol.ok) {
                sink_.Log(off, false, name + ": print: " + symbol.error);
                return;
            }
            const int rows = static_cast<int>(symbol.rows.size());
            // The row height is a multiple of the module width: 10 rows with width 3 and factor 3
            // make bars 10 x 3 x 3 = 90 dots high.
            Bitmap bars = RenderBars(symbol, pdf_w_, pdf_w_, false, rows * pdf_w_ * pdf_h_);
            if (bars.Width() > AreaWidth()) {
                sink_.Log(off, false, name + ": PDF417 of " + Num(bars.Width()) + " dots does not fit the print area");
                return;
            }
            Block(bars, off);
            sink_.Log(off, true, name + ": print PDF417 \"" + Printable(pdf_data_) + "\", " + Num(rows) + " rows");
            return;
        }
        default: sink_.Log(off, false, name + ": not carried out"); return;
        }
    }
    sink_.Log(off, false, name + ": symbol not carried out");
}

// Storing and printing are two functions with one picture between them in printer memory. A second
// store replaces the first, and ESC @ does not clear it.
void EscPos::Graphics(const std::uint8_t *f, std::size_t len, std::size_t off, const std::string &name) {
    // m fn ...: fn 112 stores raster graphics in the print buffer, fn 50
    // prints them.
    if (len < 2) {
        sink_.Log(off, false, name + ": too short");
        return;
    }
    const int fn = f[1];
    if (fn == 112) {
        if (len < 10) {
            sink_.Log(off, false, name + " fn 112: too short");
            return;
        }
        const int bx = f[3] == 2 ? 2 : 1, by = f[4] == 2 ? 2 : 1, colour = f[5];
        const int w = f[6] | f[7] << 8, h = f[8] | f[9] << 8;
        const std::size_t row = (static_cast<std::size_t>(w) + 7) / 8;
        // Rows are padded to whole bytes, so 100 dots take 13 bytes. The length was checked above,
        // so `len - 10` cannot wrap below zero. Surplus data is ignored, but missing data would be
        // read past the end and is refused.
        if (w == 0 || h == 0 || row * h > len - 10) {
            sink_.Log(off, false, name + " fn 112: " + Num(w) + " x " + Num(h) + " dots do not match the data");
            return;
        }
        if (colour != 49) {
            sink_.Log(off, true, name + " fn 112: colour " + Num(colour) + " graphics not drawn (one colour paper)");
            return;
        }
        // Only about as much as fits the paper's width and the longest receipt is kept, measured
        // in source dots before any doubling.
        const int shown_w = std::min(w, paper_width_ / bx + 8);
        const int shown_h = std::min(h, printer_.settings.max_receipt_rows / by + 1);
        Bitmap g(shown_w, shown_h);
        for (int y = 0; y < shown_h; ++y)
            for (int x = 0; x < shown_w; ++x)
                if (f[10 + static_cast<std::size_t>(y) * row + x / 8] & (0x80 >> (x % 8))) g.Set(x, y, true);
        printer_.memory.buffer_graphics = g.Scaled(bx, by);
        printer_.memory.has_buffer_graphics = true;
        sink_.Log(off, true, name + " fn 112: store graphics " + Num(w) + " x " + Num(h) + " dots");
        return;
    }
    if (fn == 50 || fn == 2) {
        if (!printer_.memory.has_buffer_graphics) {
            sink_.Log(off, false, name + " fn 50: no stored graphics to print");
            return;
        }
        // Printing uses the picture up. It is moved out and the flag is cleared, so another fn 50
        // finds nothing until new graphics are stored.
        const Bitmap g = std::move(printer_.memory.buffer_graphics);
        printer_.memory.has_buffer_graphics = false;
        printer_.memory.buffer_graphics = Bitmap();
        Block(g.Cropped(0, 0, std::min(g.Width(), paper_width_), g.Height()), off);
        sink_.Log(off, true,
                  name + " fn 50: print stored graphics " + Num(g.Width()) + " x " + Num(g.Height()) + " dots");
        return;
    }
    sink_.Log(off, false, name + " fn " + Num(fn) + ": not carried out");
}

// Hands over what is left when the job ends without a cut. A pending line is printed first, and no
// cut mark is drawn. When nothing was printed since the last cut, no page is emitted.
void EscPos::Finish(std::size_t offset) {
    if (!line_.empty()) {
        PrintLine(true);
        sink_.Log(offset, true, "end of job: the unterminated line is printed");
    }
    if (printed_) {
        Page page;
        page.kind = Page::Kind::Receipt;
        page.image = std::move(paper_);
        paper_ = Bitmap(paper_width_, 0);
        sink_.Emit(std::move(page));
    }
}

}  // namespace velmora::sim

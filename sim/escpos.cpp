#include "escpos.h"

#include <zint.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "escpos_internal.h"
#include "symbols.h"

namespace velmora::sim {

using namespace escpos;

namespace {
// A pending line of more pieces than this is flattened into one picture,
// so a line that never wraps (positions set back again and again) stays
// the size of one line.
constexpr std::size_t kMaxLineItems = 256;
// A run of stray control bytes is logged in pieces of at most this many.
constexpr std::size_t kMaxStrayRun = 4096;

std::string DoubleByteName(const std::string &table) { return table.empty() ? "GBK" : table; }

// Italic: the rows above the middle of the cell moved right, those below
// moved left, one dot per five rows, in a cell of the same width.
Bitmap Slanted(const Bitmap &cell) {
    const int h = cell.Height(), w = cell.Width();
    Bitmap out(w, h);
    for (int y = 0; y < h; ++y) {
        const int shift = ((h - 1) / 2 - y) / 5;
        for (int x = 0; x < w; ++x)
            if (cell.Get(x, y) && x + shift >= 0 && x + shift < w) out.Set(x + shift, y, true);
    }
    return out;
}
}  // namespace

EscPos::EscPos(Printer &printer, Sink &sink)
    : printer_(printer),
      sink_(sink),
      common_(printer.settings.profile == Profile::Common),
      gbk_(std::make_unique<Charset>(DoubleByteName(printer.settings.double_byte))),
      dbcs_name_(DoubleByteName(printer.settings.double_byte)),
      paper_width_(std::clamp(printer.settings.receipt_width, 8, 4096)),
      paper_(paper_width_, 0) {
    Reset();
}

void EscPos::Reset() {
    emphasized_ = double_height_ = double_width_ = italic_ = false;
    symbol2d_ = 0;
    hmag_ = vmag_ = 1;
    underline_ = overline_ = 0;
    highlight_ = upside_down_ = false;
    rotation_ = script_ = align_ = 0;
    left_indent_ = right_indent_ = 0;
    line_gap_ = kDefaultGap;
    char_space_ = 0;
    tabs_.clear();
    for (int c = 8; c <= 64; c += 8) tabs_.push_back(c);
    cjk_mode_ = !common_ || printer_.settings.double_byte_on;
    if (codepage_ != 0) {
        LoadReceiptCodePage(0, high_, page_name_);
        codepage_ = 0;
    }
    intl_ = 0;
    font_b_ = false;
    pitch_ = -1;
    area_left_ = area_width_ = -1;
    qr_ecc_ = 1;
    qr_size_ = 3;
    qr_data_.clear();
    pdf_cols_ = pdf_rows_ = 0;
    pdf_w_ = pdf_h_ = 3;
    pdf_ecc_ = -1;
    pdf_data_.clear();
    dm_size_ = 3;
    dm_data_.clear();
    bar_height_ = 162;
    bar_width_ = 3;
    hri_ = 0;
    qr_cell_ = 3;
}

int EscPos::AreaLeft() const {
    if (common_ && (area_left_ >= 0 || area_width_ >= 0)) return std::min(std::max(area_left_, 0), paper_width_ - 8);
    const int left = left_indent_ * kCellW, right = paper_width_ - right_indent_ * kCellW;
    return right - left >= kCellW ? left : 0;
}

int EscPos::AreaWidth() const {
    if (common_ && (area_left_ >= 0 || area_width_ >= 0)) {
        const int left = AreaLeft();
        const int w = area_width_ >= 0 ? area_width_ : paper_width_;
        return std::clamp(w, 8, paper_width_ - left);
    }
    const int left = left_indent_ * kCellW, right = paper_width_ - right_indent_ * kCellW;
    return right - left >= kCellW ? right - left : paper_width_;
}

int EscPos::WidthFactor() const { return std::min(8, hmag_ * (double_width_ ? 2 : 1)); }
int EscPos::HeightFactor() const { return std::min(8, vmag_ * (double_height_ ? 2 : 1)); }

std::size_t EscPos::Parse(const std::uint8_t *p, std::size_t n, std::size_t offset, bool end) {
    std::size_t i = 0;
    while (i < n) {
        const bool after_cr = cr_printed_;
        std::size_t used = Step(p + i, n - i, offset + i, end);
        if (used == 0) {
            cr_printed_ = after_cr;
            break;
        }
        i += used;  // beyond n for a command dropped for its size
        if (sink_.Halted()) break;
    }
    return i;
}

std::size_t EscPos::Oversized(std::size_t off, const std::string &name, std::size_t size) {
    sink_.Log(off, false,
              name + ": " + std::to_string(size) + " bytes, more than the printer takes (" +
                  std::to_string(printer_.settings.max_command_bytes) + "): skipped");
    return size;
}

std::size_t EscPos::Short(const std::uint8_t *p, std::size_t n, std::size_t off, bool end) {
    if (!end) return 0;
    sink_.Log(off, false, "incomplete command at the end of the job: " + Hex(p, n));
    return n;
}

std::size_t EscPos::Stray(const std::uint8_t *p, std::size_t n, std::size_t off, bool end) {
    auto stray = [](std::uint8_t b) {
        return (b < 0x20 && b != 0x0A && b != 0x0D && b != 0x09 && b != 0x0C && b != ESC && b != GS && b != FS &&
                b != DC2 && b != DLE) ||
               b == 0x7F;
    };
    std::size_t i = 1;
    while (i < n && i < kMaxStrayRun && stray(p[i])) ++i;
    if (i == n && i < kMaxStrayRun && !end) return 0;  // the run may go on: one log line for all of it
    sink_.Log(off, false, "stray control bytes " + Hex(p, i));
    return i;
}

std::size_t EscPos::Text(const std::uint8_t *p, std::size_t n, std::size_t off, bool end) {
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t b = p[i];
        if (b >= 0x20 && b < 0x7F) {
            AddChar(intl_ ? InternationalCharacter(intl_, b) : b, false);
            ++i;
        } else if (b >= 0x80) {
            if (cjk_mode_ && IsDoubleByteLead(b)) {
                if (i + 1 >= n && !end) break;  // wait for the second byte
                if (dbcs_name_ == "GB18030" && i + 1 < n && p[i + 1] >= 0x30 && p[i + 1] <= 0x39) {
                    // A four-byte character.
                    if (i + 3 >= n && !end) break;
                    if (i + 3 < n) {
                        AddChar(gbk_->DecodeOne(p + i, 4), true);
                        i += 4;
                        continue;
                    }
                }
                if (i + 1 < n && IsDoubleByteTrail(p[i + 1])) {
                    AddChar(gbk_->DecodeOne(p + i, 2), true);
                    i += 2;
                    continue;
                }
            }
            AddChar(high_[p[i] - 0x80], false);
            ++i;
        } else {
            break;
        }
    }
    if (i > 0) sink_.Log(off, true, "text \"" + Printable(p, i) + "\"");
    return i;
}

void EscPos::AddChar(char32_t cp, bool wide) {
    const int cw = wide ? kWideW : CellW();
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
        Bitmap bold = cell;
        bold.Draw(cell, 1, 0);
        cell = bold;
    }
    if (italic_) cell = Slanted(cell);
    if (rotation_ != 0) cell = cell.Rotated(rotation_);
    if (WidthFactor() != 1 || HeightFactor() != 1) cell = cell.Scaled(WidthFactor(), HeightFactor());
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
    if (highlight_) item.Invert(0, 0, item.Width(), item.Height());
    AddItem(std::move(item));
}

void EscPos::AddItem(Bitmap dots) {
    if (pen_ > 0 && pen_ + dots.Width() > AreaWidth()) PrintLine(true);  // wrap
    const int w = dots.Width();
    line_.push_back({std::move(dots), pen_});
    pen_ += w;
    if (line_.size() > kMaxLineItems) FlattenLine();
}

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

bool EscPos::PrintLine(bool gap) {
    if (line_.empty()) {
        pen_ = 0;
        return false;
    }
    int h = 0, extent = 0;
    for (const Item &it : line_) {
        h = std::max(h, it.dots.Height());
        extent = std::max(extent, it.x + it.dots.Width());
    }
    const int area = AreaWidth();
    int shift = align_ == 1 ? (area - extent) / 2 : align_ == 2 ? area - extent : 0;
    shift = std::max(shift, 0);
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
    Feed(gap && pitch_ >= 0 ? std::max(h, pitch_) : h + (gap ? line_gap_ : 0));
    return true;
}

void EscPos::NextLabel() {
    PrintLine(true);
    Feed(0);
    y_ = (y_ / std::max(1, printer_.settings.label_pitch) + 1) * std::max(1, printer_.settings.label_pitch);
    Feed(0);
}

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

void EscPos::Put(const Bitmap &dots, int x, int dy) {
    printed_ = true;
    inked_ = true;
    const long long cap = printer_.settings.max_receipt_rows;
    paper_.GrowHeight(static_cast<int>(std::min(y_ + dy + dots.Height(), cap)));
    if (y_ + dy < cap) paper_.Draw(dots, x, static_cast<int>(y_ + dy));
}

void EscPos::Block(const Bitmap &dots, std::size_t /*off*/) {
    PrintLine(true);
    const int area = AreaWidth();
    int x = align_ == 1 ? (area - dots.Width()) / 2 : align_ == 2 ? area - dots.Width() : 0;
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

Bitmap EscPos::TextLine(const std::string &text) {
    Bitmap line(static_cast<int>(text.size()) * kCellW, kCellH);
    for (std::size_t i = 0; i < text.size(); ++i)
        line.Draw(printer_.fonts.Glyph(Typeface::Latin, static_cast<unsigned char>(text[i]), kCellW, kCellH),
                  static_cast<int>(i) * kCellW, 0);
    return line;
}

void EscPos::PrintBarcode(int m, const std::string &data, std::size_t off) {
    const int kind = m >= 65 ? m - 65 : m;  // 0..8
    static const char *const kNames[] = {"UPC-A", "UPC-E",   "EAN-13", "EAN-8",  "CODE39",
                                         "ITF",   "CODABAR", "CODE93", "CODE128"};
    std::string text = data;
    int symbology = 0;
    bool two_widths = false;
    switch (kind) {
    case 0: symbology = BARCODE_UPCA; break;
    case 1: symbology = BARCODE_UPCE; break;
    case 2: symbology = data.size() == 13 ? BARCODE_EANX_CHK : BARCODE_EANX; break;
    case 3: symbology = data.size() == 8 ? BARCODE_EANX_CHK : BARCODE_EANX; break;
    case 4:
        symbology = BARCODE_CODE39;
        two_widths = true;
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
    const int narrow = bar_width_, wide = bar_width_ * 5 / 2;
    Bitmap bars = RenderBars(symbol, narrow, wide, two_widths, bar_height_);
    if (bars.Width() > AreaWidth()) {
        sink_.Log(off, false, name + ": barcode of " + Num(bars.Width()) + " dots does not fit the print area");
        return;
    }
    Bitmap hri = hri_ ? TextLine(symbol.text.empty() ? text : symbol.text) : Bitmap();
    if (hri.Width() > AreaWidth()) hri = hri.Cropped(0, 0, AreaWidth(), hri.Height());
    const int width = std::max(bars.Width(), hri.Width());
    const int above = (hri_ & 1) ? hri.Height() + 2 : 0, below = (hri_ & 2) ? hri.Height() + 2 : 0;
    Bitmap block(width, above + bars.Height() + below);
    if (above) block.Draw(hri, (width - hri.Width()) / 2, 0);
    block.Draw(bars, (width - bars.Width()) / 2, above);
    if (below) block.Draw(hri, (width - hri.Width()) / 2, above + bars.Height() + 2);
    Block(block, off);
    sink_.Log(off, true, name + ": barcode " + Num(bars.Width()) + " x " + Num(bars.Height()) + " dots");
}

void EscPos::PrintQr(int version, int level, int cell, const std::string &data, std::size_t off,
                     const std::string &name) {
    // Level 1..4 = L, M, Q, H, also given as the letter (or its digit).
    int ecc = 0;
    switch (level) {
    case 1:
    case '1':
    case 'L':
    case 'l': ecc = 1; break;
    case 2:
    case '2':
    case 'M':
    case 'm': ecc = 2; break;
    case 3:
    case '3':
    case 'Q':
    case 'q': ecc = 3; break;
    case 4:
    case '4':
    case 'H':
    case 'h': ecc = 4; break;
    default: break;
    }
    const std::string assumed = ecc == 0 ? " (level " + Num(level) + " unknown: M assumed)" : "";
    if (ecc == 0) ecc = 2;
    const std::string shown = name + " QR code version " + Num(version) + " level " + "LMQH"[ecc - 1] + assumed +
                              " \"" + Printable(data) + "\"";
    PrintMatrix(EncodeQr(data, ecc, version >= 0 && version <= 40 ? version : 0), cell, off, shown);
}

void EscPos::PrintDataMatrix(int cell, const std::string &data, std::size_t off, const std::string &name) {
    PrintMatrix(EncodeDataMatrix(data), cell, off, name + " \"" + Printable(data) + "\" (size chosen by the encoder)");
}

void EscPos::PrintMatrix(const MatrixSymbol &symbol, int cell, std::size_t off, const std::string &name) {
    if (!symbol.ok) {
        sink_.Log(off, false, name + ": " + symbol.error);
        return;
    }
    Bitmap dots = RenderMatrix(symbol, cell);
    if (dots.Width() > AreaWidth()) {
        sink_.Log(off, false, name + ": " + Num(dots.Width()) + " dots do not fit the print area");
        return;
    }
    Block(dots, off);
    sink_.Log(off, true, name + ": " + Num(symbol.size) + " modules of " + Num(cell) + " dots");
}

void EscPos::PrintPdf417(int columns, int level, int module, int rowHeight, const std::string &data, std::size_t off,
                         const std::string &name) {
    LinearSymbol symbol = EncodePdf417(data, columns, level);
    if (!symbol.ok) {
        sink_.Log(off, false, name + ": " + symbol.error);
        return;
    }
    const int rows = static_cast<int>(symbol.rows.size());
    Bitmap bars = RenderBars(symbol, module, module, false, rows * module * rowHeight);
    if (bars.Width() > AreaWidth()) {
        sink_.Log(off, false, name + ": PDF417 of " + Num(bars.Width()) + " dots does not fit the print area");
        return;
    }
    Block(bars, off);
    sink_.Log(off, true, name + " PDF417 \"" + Printable(data) + "\", " + Num(rows) + " rows");
}

void EscPos::Cut(std::size_t off, const std::string &what) {
    PrintLine(true);
    if (!printed_ || (cut_ && !inked_)) {
        // Paper fed since the last cut with nothing on it is not a receipt.
        paper_ = Bitmap(paper_width_, 0);
        y_ = 0;
        printed_ = false;
        sink_.Log(off, true, what + " (nothing printed to cut)");
        return;
    }
    // A dashed line across the paper where the knife went.
    Feed(4);
    Bitmap mark(paper_width_, 2);
    for (int x = 0; x < paper_width_; x += 12) mark.Fill(x, 0, std::min(6, paper_width_ - x), 2, true);
    Put(mark, 0);
    Feed(2);
    Page page;
    page.kind = Page::Kind::Receipt;
    page.image = std::move(paper_);
    paper_ = Bitmap(paper_width_, 0);
    y_ = 0;
    printed_ = false;
    inked_ = false;
    cut_ = true;
    capped_ = false;
    sink_.Emit(std::move(page));
    sink_.Log(off, true, what + ": the receipt ends here, the next one starts a new picture");
}

void EscPos::SelectCodePage(int n, std::size_t off, const std::string &name) {
    if (n == codepage_) {
        sink_.Log(off, true, name + ": code page " + page_name_);
    } else if (LoadReceiptCodePage(n, high_, page_name_)) {
        codepage_ = n;
        sink_.Log(off, true, name + ": code page " + page_name_);
    } else {
        sink_.Log(off, false, name + ": code page not drawn (" + page_name_ + " kept)");
    }
}

void EscPos::Symbol2d(const std::uint8_t *f, std::size_t len, std::size_t off) {
    // cn fn [parameters]: cn 49 QR code, 48 PDF417.
    if (len < 2) {
        sink_.Log(off, false, "GS ( k: too short");
        return;
    }
    const int cn = f[0], fn = f[1];
    const int arg = len >= 3 ? f[2] : -1;
    const std::string name = "GS ( k " +
                             std::string(cn == 49   ? "QR"
                                         : cn == 48 ? "PDF417"
                                         : cn == 54 ? "Data Matrix"
                                                    : "cn " + Num(cn)) +
                             " fn " + Num(fn);
    // fn 80: the data after cn fn m.
    auto store = [&](std::string &data) {
        const std::size_t from = std::min<std::size_t>(3, len);
        data.assign(reinterpret_cast<const char *>(f) + from, len - from);
        sink_.Log(off, true, name + ": store " + Num(static_cast<int>(data.size())) + " bytes");
    };
    if (cn == 49) {
        switch (fn) {
        case 65: sink_.Log(off, true, name + ": model (drawn as model 2)"); return;
        case 67:
            if (arg >= 1 && arg <= 16) qr_size_ = arg;
            sink_.Log(off, arg >= 1 && arg <= 16, name + ": module size " + Num(qr_size_) + " dots");
            return;
        case 69:
            if (arg >= 48 && arg <= 51) qr_ecc_ = arg - 48 + 1;
            sink_.Log(off, arg >= 48 && arg <= 51, name + ": error correction " + std::string(1, "LMQH"[qr_ecc_ - 1]));
            return;
        case 80: store(qr_data_); return;
        case 81: PrintQr(0, qr_ecc_, qr_size_, qr_data_, off, name + ": print"); return;
        default: sink_.Log(off, false, name + ": not carried out"); return;
        }
    }
    if (cn == 48) {
        switch (fn) {
        case 65:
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
            if (len >= 4 && f[2] == 48 && f[3] >= 48 && f[3] <= 56) pdf_ecc_ = f[3] - 48;
            sink_.Log(off, true,
                      name + ": error correction " + (pdf_ecc_ >= 0 ? "level " + Num(pdf_ecc_) : "by ratio"));
            return;
        case 70: sink_.Log(off, true, name + ": standard symbol"); return;
        case 80: store(pdf_data_); return;
        case 81: PrintPdf417(pdf_cols_, pdf_ecc_, pdf_w_, pdf_h_, pdf_data_, off, name + ": print"); return;
        default: sink_.Log(off, false, name + ": not carried out"); return;
        }
    }
    if (cn == 54) {
        // Data Matrix: fn 66 type (ECC 200 square drawn), 67 module size,
        // 80 store, 81 print.
        switch (fn) {
        case 66: sink_.Log(off, true, name + ": type (drawn as ECC 200, size chosen by the encoder)"); return;
        case 67:
            if (arg >= 1 && arg <= 16) dm_size_ = arg;
            sink_.Log(off, arg >= 1 && arg <= 16, name + ": module size " + Num(dm_size_) + " dots");
            return;
        case 80: store(dm_data_); return;
        case 81: PrintDataMatrix(dm_size_, dm_data_, off, name + ": print Data Matrix"); return;
        default: sink_.Log(off, false, name + ": not carried out"); return;
        }
    }
    sink_.Log(off, false, name + ": symbol not carried out");
}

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
        if (w == 0 || h == 0 || row * h > len - 10) {
            sink_.Log(off, false, name + " fn 112: " + Num(w) + " x " + Num(h) + " dots do not match the data");
            return;
        }
        if (colour != 49) {
            sink_.Log(off, true, name + " fn 112: colour " + Num(colour) + " graphics not drawn (one colour paper)");
            return;
        }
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

void EscPos::Finish(std::size_t offset) {
    if (!line_.empty()) {
        PrintLine(true);
        sink_.Log(offset, true, "end of job: the unterminated line is printed");
    }
    if (printed_ && (inked_ || !cut_)) {
        Page page;
        page.kind = Page::Kind::Receipt;
        page.image = std::move(paper_);
        paper_ = Bitmap(paper_width_, 0);
        sink_.Emit(std::move(page));
    } else if (printed_) {
        sink_.Log(offset, true, "end of job: paper fed after the last cut with nothing on it (no picture)");
    }
}

}  // namespace velmora::sim

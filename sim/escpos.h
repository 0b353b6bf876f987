// The receipt printer: the ESC/POS dialect this kit's library sends, plus
// plain text.  It lays text and images out line by line on paper of a
// fixed width that grows downwards, like a roll.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bitmap.h"
#include "charset.h"
#include "interpreter.h"
#include "printer.h"

namespace velmora::sim {

class EscPos : public Interpreter {
public:
    EscPos(Printer &printer, Sink &sink);
    std::size_t Parse(const std::uint8_t *data, std::size_t n, std::size_t offset, bool end) override;
    void Finish(std::size_t offset) override;

private:
    struct Item {
        Bitmap dots;
        int x;
    };

    std::size_t Step(const std::uint8_t *p, std::size_t n, std::size_t off, bool end);
    std::size_t Text(const std::uint8_t *p, std::size_t n, std::size_t off, bool end);
    void NextLabel();  // prints the pending line and feeds to the start of the next label
    std::size_t Stray(const std::uint8_t *p, std::size_t n, std::size_t off, bool end);
    std::size_t Esc(const std::uint8_t *p, std::size_t n, std::size_t off, bool end);
    std::size_t Gs(const std::uint8_t *p, std::size_t n, std::size_t off, bool end);
    std::size_t Fs(const std::uint8_t *p, std::size_t n, std::size_t off, bool end);
    std::size_t BitImage(const std::uint8_t *p, std::size_t n, std::size_t off, bool end);
    std::size_t Raster(const std::uint8_t *p, std::size_t n, std::size_t off, bool end);
    std::size_t Logo(const std::uint8_t *p, std::size_t n, std::size_t off, bool end);
    std::size_t BarcodeCommand(const std::uint8_t *p, std::size_t n, std::size_t off, bool end);
    // GS ( x and GS 8 x: functions with a declared length.
    std::size_t Function(const std::uint8_t *p, std::size_t n, std::size_t off, bool end);
    void Symbol2d(const std::uint8_t *f, std::size_t len, std::size_t off);
    void Graphics(const std::uint8_t *f, std::size_t len, std::size_t off, const std::string &name);
    // A command of the common set this printer does not carry out, passed
    // over by its length; 0 when its length cannot be told.
    std::size_t SkipKnown(const std::uint8_t *p, std::size_t n, std::size_t off, bool end);
    // Ends the receipt picture at a cut: a dashed line, then a new picture.
    void Cut(std::size_t off, const std::string &what);
    void SelectCodePage(int n, std::size_t off, const std::string &name);
    char32_t International(std::uint8_t b) const;
    // An incomplete command: 0 (wait) unless `end`, then logged and dropped.
    std::size_t Short(const std::uint8_t *p, std::size_t n, std::size_t off, bool end);
    // A three-byte command (two command bytes, one parameter): hands the
    // parameter to `apply` and takes 3 bytes, or waits like Short.
    template <class Apply>
    std::size_t OneParameter(const std::uint8_t *p, std::size_t n, std::size_t off, bool end, Apply &&apply) {
        if (n < 3) return Short(p, n, off, end);
        apply(p[2]);
        return 3;
    }

    void Reset();
    void AddChar(char32_t cp, bool wide);
    void AddItem(Bitmap dots);
    // Turns the pending line into one piece that prints the same dots.
    void FlattenLine();
    // A command whose data is larger than the printer takes: logged, and
    // its `size` bytes (also those still to come) are passed over.
    std::size_t Oversized(std::size_t off, const std::string &name, std::size_t size);
    // Prints the pending line, if any; `gap` adds the line spacing below it.
    bool PrintLine(bool gap);
    void Feed(long long dots);
    // Prints a picture (raster, logo, barcode) on its own, aligned.
    void Block(const Bitmap &dots, std::size_t off);
    // Draws onto the paper at (x, current line + dy), growing the paper.
    void Put(const Bitmap &dots, int x, int dy = 0);
    void PrintBarcode(int m, const std::string &data, std::size_t off);
    void PrintQr(int version, int level, const std::string &data, std::size_t off);
    Bitmap TextLine(const std::string &text);

    int AreaLeft() const;
    int AreaWidth() const;
    int WidthFactor() const;
    int HeightFactor() const;

    int CellW() const { return font_b_ ? 9 : 12; }
    int CellH() const { return font_b_ ? 17 : 24; }

    Printer &printer_;
    Sink &sink_;
    const bool common_;
    std::unique_ptr<Charset> gbk_;    // the double-byte table
    std::unique_ptr<Charset> cp437_;  // the code page of bytes 80..FF
    std::string dbcs_name_;
    int codepage_ = 0;
    int intl_ = 0;
    bool font_b_ = false;
    int pitch_ = -1;                        // ESC 3: dots from line to line (-1: 24 + 6)
    int area_left_ = -1, area_width_ = -1;  // GS L, GS W of the common set
    int qr_ecc_ = 1, qr_size_ = 3;
    std::string qr_data_;
    int pdf_cols_ = 0, pdf_rows_ = 0, pdf_w_ = 3, pdf_h_ = 3, pdf_ecc_ = -1;
    std::string pdf_data_;
    const int paper_width_;

    Bitmap paper_;
    long long y_ = 0;
    bool printed_ = false;  // anything reached the paper (or moved it)
    bool capped_ = false;
    std::size_t offset_ = 0;  // of the command being carried out

    std::vector<Item> line_;
    int pen_ = 0;
    bool cr_printed_ = false;

    // Print modes.
    bool emphasized_, double_height_, double_width_;
    int hmag_, vmag_;
    int underline_, overline_;
    bool highlight_, upside_down_;
    int rotation_, script_, align_;
    int left_indent_, right_indent_;
    int line_gap_, char_space_;
    std::vector<int> tabs_;
    bool cjk_mode_;
    int bar_height_, bar_width_, hri_;
    int qr_cell_;
};

}  // namespace velmora::sim

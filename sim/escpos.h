// The receipt printer: the ESC/POS dialect this kit's library sends (the
// own command set) or the one widely used clients send (the common set),
// plus plain text.  It lays text and images out line by line on paper of
// a fixed width that grows downwards, like a roll.
//
// Every command is a row of one table (escpos_commands.cpp): the bytes
// that introduce it, the command sets that have it, how its length is
// known, and the member function that carries it out once all of its
// bytes are in.  Adding a command is a row and a function.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bitmap.h"
#include "charset.h"
#include "codepage.h"
#include "commandlist.h"
#include "interpreter.h"
#include "printer.h"
#include "symbols.h"

namespace velmora::sim {

class EscPos : public Interpreter {
public:
    EscPos(Printer &printer, Sink &sink);
    std::size_t Parse(const std::uint8_t *data, std::size_t n, std::size_t offset, bool end) override;
    void Finish(std::size_t offset) override;

    // The command table, one entry per row, for the command list of the
    // documentation.
    static std::vector<CommandListing> Listing();

private:
    // How the length of a command is known: fixed, declared by a 16-bit
    // or 32-bit little-endian count in its last introducing bytes, or
    // measured by a function of the row.
    enum class Length { Fixed, Declared16, Declared32, Measured };
    struct Row;
    // Carries out a whole command: p[0, size) (job offset `off`).
    using Handler = void (EscPos::*)(const std::uint8_t *p, std::size_t size, std::size_t off);
    // Tells the whole length of a command from its first n bytes; 0 (or
    // more than n) while more bytes are needed to tell or to complete it.
    using Measure = std::size_t (EscPos::*)(const std::uint8_t *p, std::size_t n, bool end) const;
    static const std::vector<Row> &Table();
    // The rows of one command set, by their first byte, longest
    // introduction first.
    static const std::vector<const Row *> &Rows(bool common, std::uint8_t lead);

    struct Item {
        Bitmap dots;
        int x;
    };

    // "ESC !", "GS ( k", "DLE EOT": the name of the command at p.
    static std::string CommandName(const std::uint8_t *p, std::size_t n);
    std::size_t Step(const std::uint8_t *p, std::size_t n, std::size_t off, bool end);
    std::size_t Text(const std::uint8_t *p, std::size_t n, std::size_t off, bool end);
    void NextLabel();  // prints the pending line and feeds to the start of the next label
    std::size_t Stray(const std::uint8_t *p, std::size_t n, std::size_t off, bool end);
    // An incomplete command: 0 (wait) unless `end`, then logged and dropped.
    std::size_t Short(const std::uint8_t *p, std::size_t n, std::size_t off, bool end);
    // A command whose data is larger than the printer takes: logged, and
    // its `size` bytes (also those still to come) are passed over.
    std::size_t Oversized(std::size_t off, const std::string &name, std::size_t size);

    // Measures (escpos_commands.cpp).
    std::size_t TabStopsSize(const std::uint8_t *p, std::size_t n, bool end) const;
    std::size_t BitImageSize(const std::uint8_t *p, std::size_t n, bool end) const;
    std::size_t RasterSize(const std::uint8_t *p, std::size_t n, bool end) const;
    std::size_t LogoSize(const std::uint8_t *p, std::size_t n, bool end) const;
    std::size_t BarcodeSize(const std::uint8_t *p, std::size_t n, bool end) const;
    std::size_t CutSize(const std::uint8_t *p, std::size_t n, bool end) const;
    std::size_t DrawerPulseSize(const std::uint8_t *p, std::size_t n, bool end) const;
    std::size_t Symbol2dSize(const std::uint8_t *p, std::size_t n, bool end) const;

    // Handlers (escpos_commands.cpp).
    void LineFeed(const std::uint8_t *p, std::size_t size, std::size_t off);
    void CarriageReturn(const std::uint8_t *p, std::size_t size, std::size_t off);
    void Tab(const std::uint8_t *p, std::size_t size, std::size_t off);
    void ToNextLabel(const std::uint8_t *p, std::size_t size, std::size_t off);
    void BackFeed(const std::uint8_t *p, std::size_t size, std::size_t off);
    void RealtimeStatus(const std::uint8_t *p, std::size_t size, std::size_t off);
    void RealtimeRequest(const std::uint8_t *p, std::size_t size, std::size_t off);
    void DrawerPulse(const std::uint8_t *p, std::size_t size, std::size_t off);
    void Initialise(const std::uint8_t *p, std::size_t size, std::size_t off);
    void FeedDots(const std::uint8_t *p, std::size_t size, std::size_t off);
    void FeedLines(const std::uint8_t *p, std::size_t size, std::size_t off);
    void UpsideDown(const std::uint8_t *p, std::size_t size, std::size_t off);
    void UnderOverline(const std::uint8_t *p, std::size_t size, std::size_t off);
    void Underline(const std::uint8_t *p, std::size_t size, std::size_t off);
    void AbsolutePosition(const std::uint8_t *p, std::size_t size, std::size_t off);
    void RelativePosition(const std::uint8_t *p, std::size_t size, std::size_t off);
    void Indent(const std::uint8_t *p, std::size_t size, std::size_t off);
    void LineGap(const std::uint8_t *p, std::size_t size, std::size_t off);
    void DefaultLineGap(const std::uint8_t *p, std::size_t size, std::size_t off);
    void DefaultPitch(const std::uint8_t *p, std::size_t size, std::size_t off);
    void LinePitch(const std::uint8_t *p, std::size_t size, std::size_t off);
    void CharacterSpacing(const std::uint8_t *p, std::size_t size, std::size_t off);
    void Alignment(const std::uint8_t *p, std::size_t size, std::size_t off);
    void Magnification(const std::uint8_t *p, std::size_t size, std::size_t off);
    void MagnificationBoth(const std::uint8_t *p, std::size_t size, std::size_t off);
    void Rotation90(const std::uint8_t *p, std::size_t size, std::size_t off);
    void CharacterFormat(const std::uint8_t *p, std::size_t size, std::size_t off);
    void PrintMode(const std::uint8_t *p, std::size_t size, std::size_t off);
    void Emphasized(const std::uint8_t *p, std::size_t size, std::size_t off);
    void DoubleStrike(const std::uint8_t *p, std::size_t size, std::size_t off);
    void Italic(const std::uint8_t *p, std::size_t size, std::size_t off);
    void Font(const std::uint8_t *p, std::size_t size, std::size_t off);
    void TabStops(const std::uint8_t *p, std::size_t size, std::size_t off);
    void BitImage(const std::uint8_t *p, std::size_t size, std::size_t off);
    void CutCommand(const std::uint8_t *p, std::size_t size, std::size_t off);
    void StatusRequest(const std::uint8_t *p, std::size_t size, std::size_t off);
    void DrawerKick(const std::uint8_t *p, std::size_t size, std::size_t off);
    void PageMode(const std::uint8_t *p, std::size_t size, std::size_t off);
    void CodePageCommand(const std::uint8_t *p, std::size_t size, std::size_t off);
    void InternationalSet(const std::uint8_t *p, std::size_t size, std::size_t off);
    void Raster(const std::uint8_t *p, std::size_t size, std::size_t off);
    void DownloadLogo(const std::uint8_t *p, std::size_t size, std::size_t off);
    void PrintLogo(const std::uint8_t *p, std::size_t size, std::size_t off);
    void BarcodeCommand(const std::uint8_t *p, std::size_t size, std::size_t off);
    void Highlight(const std::uint8_t *p, std::size_t size, std::size_t off);
    void BarcodeHeight(const std::uint8_t *p, std::size_t size, std::size_t off);
    void BarcodeWidth(const std::uint8_t *p, std::size_t size, std::size_t off);
    void BarcodeText(const std::uint8_t *p, std::size_t size, std::size_t off);
    void BarcodeFont(const std::uint8_t *p, std::size_t size, std::size_t off);
    void QrModuleSize(const std::uint8_t *p, std::size_t size, std::size_t off);
    void CharacterSize(const std::uint8_t *p, std::size_t size, std::size_t off);
    void PrintArea(const std::uint8_t *p, std::size_t size, std::size_t off);
    void StatusCommand(const std::uint8_t *p, std::size_t size, std::size_t off);
    void AutomaticStatus(const std::uint8_t *p, std::size_t size, std::size_t off);
    void Symbol2dFunction(const std::uint8_t *p, std::size_t size, std::size_t off);
    void GraphicsFunction(const std::uint8_t *p, std::size_t size, std::size_t off);
    void Select2dType(const std::uint8_t *p, std::size_t size, std::size_t off);
    void Print2d(const std::uint8_t *p, std::size_t size, std::size_t off);
    void CharacterRotation(const std::uint8_t *p, std::size_t size, std::size_t off);
    void Script(const std::uint8_t *p, std::size_t size, std::size_t off);
    void DoubleByteOn(const std::uint8_t *p, std::size_t size, std::size_t off);
    void DoubleByteOff(const std::uint8_t *p, std::size_t size, std::size_t off);
    void DoubleByteSystem(const std::uint8_t *p, std::size_t size, std::size_t off);
    void DoubleByteFunction(const std::uint8_t *p, std::size_t size, std::size_t off);
    // Known commands this printer does not carry out: logged with their
    // bytes and passed over whole.
    void PassOver(const std::uint8_t *p, std::size_t size, std::size_t off);
    // Commands of the other command set: logged as not part of this one.
    void NotInSet(const std::uint8_t *p, std::size_t size, std::size_t off);
    // Functions with a declared length that are not carried out.
    void FunctionPassOver(const std::uint8_t *p, std::size_t size, std::size_t off);

    void Symbol2d(const std::uint8_t *f, std::size_t len, std::size_t off);
    void Graphics(const std::uint8_t *f, std::size_t len, std::size_t off, const std::string &name);
    // Ends the receipt picture at a cut: a dashed line, then a new picture.
    void Cut(std::size_t off, const std::string &what);
    void SelectCodePage(int n, std::size_t off, const std::string &name);

    void Reset();
    void AddChar(char32_t cp, bool wide);
    void AddItem(Bitmap dots);
    // Turns the pending line into one piece that prints the same dots.
    void FlattenLine();
    // Prints the pending line, if any; `gap` adds the line spacing below it.
    bool PrintLine(bool gap);
    void Feed(long long dots);
    // Prints a picture (raster, logo, barcode) on its own, aligned.
    void Block(const Bitmap &dots, std::size_t off);
    // Draws onto the paper at (x, current line + dy), growing the paper.
    void Put(const Bitmap &dots, int x, int dy = 0);
    void PrintBarcode(int m, const std::string &data, std::size_t off);
    // QR code: version 0 the smallest that fits, level 1..4 or L, M, Q, H
    // (others: M, told in the log), modules of `cell` dots.
    void PrintQr(int version, int level, int cell, const std::string &data, std::size_t off, const std::string &name);
    // An encoded 2D symbol as a block of `cell`-dot modules, or the log
    // says why not.
    void PrintMatrix(const MatrixSymbol &symbol, int cell, std::size_t off, const std::string &name);
    void PrintDataMatrix(int cell, const std::string &data, std::size_t off, const std::string &name);
    void PrintPdf417(int columns, int level, int module, int rowHeight, const std::string &data, std::size_t off,
                     const std::string &name);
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
    std::unique_ptr<Charset> gbk_;  // the double-byte table
    HighHalf high_{};               // the characters of bytes 80..FF (ESC t)
    std::string page_name_;
    std::string dbcs_name_;
    int codepage_ = -1;
    int intl_ = 0;
    bool font_b_ = false;
    int pitch_ = -1;                        // ESC 3: dots from line to line (-1: 24 + 6)
    int area_left_ = -1, area_width_ = -1;  // GS L, GS W of the common set
    int qr_ecc_ = 1, qr_size_ = 3;
    std::string qr_data_;
    int pdf_cols_ = 0, pdf_rows_ = 0, pdf_w_ = 3, pdf_h_ = 3, pdf_ecc_ = -1;
    std::string pdf_data_;
    int dm_size_ = 3;  // GS ( k Data Matrix module size
    std::string dm_data_;
    int symbol2d_ = 0;  // GS Z: 0 PDF417, 1 Data Matrix, 2 QR code
    const int paper_width_;

    Bitmap paper_;
    long long y_ = 0;
    bool printed_ = false;  // anything reached the paper (or moved it)
    bool inked_ = false;    // anything was drawn on the paper since the last cut
    bool cut_ = false;      // a cut ended a receipt of this job
    bool capped_ = false;
    std::size_t offset_ = 0;  // of the command being carried out

    std::vector<Item> line_;
    int pen_ = 0;
    bool cr_printed_ = false;  // the last command was a CR that printed a line
    bool after_cr_ = false;    // so for the command being carried out

    // Print modes.
    bool emphasized_, double_height_, double_width_, italic_;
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

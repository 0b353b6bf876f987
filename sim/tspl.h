// The label printer: the TSPL command lines this kit's library sends.
// Commands draw into the label image of the size set by SIZE; PRINT hands
// out a copy of the image for every label printed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "bitmap.h"
#include "commandlist.h"
#include "interpreter.h"
#include "printer.h"

namespace velmora::sim {

// One parameter of a command line: its text and whether it stood between
// double quotes.
struct TsplArg {
    std::string text;
    bool quoted = false;
};

// Splits the parameters of a command line at the commas outside quotes.
// A double quote ends a quoted text only when a comma or the end of the
// line follows it (after blanks), so quotes inside a content survive;
// \["] inside quotes stands for a double quote.
std::vector<TsplArg> SplitTsplArgs(const std::string &text);

class Tspl : public Interpreter {
public:
    Tspl(Printer &printer, Sink &sink);
    std::size_t Parse(const std::uint8_t *data, std::size_t n, std::size_t offset, bool end) override;
    void Finish(std::size_t offset) override;

    // The label image as drawn so far (for tests).
    const Bitmap &Label() const { return label_; }

    // The command table, for the command list of the documentation.
    static std::vector<CommandListing> Listing();

private:
    // Carries out one command line: its parameters, the line as logged.
    using Handler = void (Tspl::*)(const std::vector<TsplArg> &args, const std::string &shown, std::size_t off);
    // One command word and its handler (every command line ends at its
    // line end; BITMAP and DOWNLOAD, whose data follows, are read by Step).
    struct Row;
    static const std::vector<Row> &Table();
    void Ok(std::size_t off, const std::string &shown, const std::string &note = std::string());
    void Bad(std::size_t off, const std::string &shown, const std::string &why);

    std::size_t Step(const std::uint8_t *p, std::size_t n, std::size_t off, bool end);
    std::size_t BitmapCommand(const std::uint8_t *p, std::size_t n, std::size_t off, bool end);
    std::size_t DownloadCommand(const std::uint8_t *p, std::size_t n, std::size_t off, bool end);
    std::size_t BadLine(const std::uint8_t *p, std::size_t n, std::size_t off, bool end, const std::string &why);
    void Execute(const std::string &line, std::size_t off);
    // Length of the command line at p (job offset `off`) without its
    // terminator; npos while it is not complete, kTooLong when it has no
    // end within the longest line taken.
    std::size_t LineEnd(const std::uint8_t *p, std::size_t n, std::size_t off, bool end);
    // An over-long line: logged, and skipped up to its end as it comes.
    std::size_t TooLong(std::size_t off);
    // Stores the program of a DOWNLOAD ... EOP in the printer's memory.
    void StoreProgram(std::size_t off, bool complete);

    void Size(const std::vector<TsplArg> &args, const std::string &line, std::size_t off);
    void Clear(const std::vector<TsplArg> &args, const std::string &line, std::size_t off);
    void Area(const std::vector<TsplArg> &args, const std::string &line, std::size_t off);
    void Box(const std::vector<TsplArg> &args, const std::string &line, std::size_t off);
    void Reference(const std::vector<TsplArg> &args, const std::string &line, std::size_t off);
    void Shift(const std::vector<TsplArg> &args, const std::string &line, std::size_t off);
    void Direction(const std::vector<TsplArg> &args, const std::string &line, std::size_t off);
    void Gap(const std::vector<TsplArg> &args, const std::string &line, std::size_t off);
    void Codepage(const std::vector<TsplArg> &args, const std::string &line, std::size_t off);
    void Setting(const std::vector<TsplArg> &args, const std::string &line, std::size_t off);
    void Consumed(const std::vector<TsplArg> &args, const std::string &line, std::size_t off);
    void NotDrawn(const std::vector<TsplArg> &args, const std::string &line, std::size_t off);
    void Kill(const std::vector<TsplArg> &args, const std::string &line, std::size_t off);
    void Ellipse(const std::vector<TsplArg> &args, const std::string &line, std::size_t off);
    void DataMatrix(const std::vector<TsplArg> &args, const std::string &line, std::size_t off);
    void Pdf417(const std::vector<TsplArg> &args, const std::string &line, std::size_t off);
    void Text(const std::vector<TsplArg> &args, const std::string &line, std::size_t off);
    void Barcode(const std::vector<TsplArg> &args, const std::string &line, std::size_t off);
    void Qrcode(const std::vector<TsplArg> &args, const std::string &line, std::size_t off);
    void PutBmp(const std::vector<TsplArg> &args, const std::string &line, std::size_t off);
    void Print(const std::vector<TsplArg> &args, const std::string &line, std::size_t off);

    // A line of text in its font's cells, before anything is drawn.
    struct TextLayout {
        struct Cell {
            int x, w;
            char32_t c;
            bool wide;
        };
        int ch = 0;             // cell height
        bool scalable = false;  // the multiplications were the size
        int width = 0;          // dots, at most 1 << 15
        std::vector<Cell> cells;
    };
    // False for an unknown font.
    bool LayoutText(const std::string &font, const std::string &content, int ym, TextLayout &out);
    void Block(const std::vector<TsplArg> &args, const std::string &shown, std::size_t off);
    void DrawEllipse(long long x, long long y, long long w, long long h, long long thickness);
    // Columns [from, to) of the laid-out line.
    Bitmap DrawText(const TextLayout &layout, int from, int to);

    // The top-left corner on the label of a w x h picture turned by
    // `quarter` clockwise turns about the anchor (x, y).
    static void Corner(long long w, long long h, long long x, long long y, int quarter, long long &left,
                       long long &top);
    // Draws `dots` turned by `quarter` clockwise turns about the anchor
    // (x, y), which is the top-left corner of the unturned picture.
    void Place(const Bitmap &dots, long long x, long long y, int quarter);
    // The anchor of a picture placed with PlaceAligned.
    void Anchor(long long x, long long y, long long align, int quarter, long long alignWidth, long long &ax,
                long long &ay) const;
    // Place, with (x, y) taken from the reference point and meaning, for
    // alignment 2 and 3, the centre or the right end of the first
    // `alignWidth` dots of the picture (the text, or the bars of a barcode).
    void PlaceAligned(const Bitmap &dots, long long x, long long y, long long align, int quarter, long long alignWidth);
    // A whole line of text, magnified xm x ym (fixed fonts).
    Bitmap TextStrip(const std::string &font, const std::string &content, int xm, int ym, bool &known);
    // The pieces of a w x h picture, each at its place in it, turned and
    // placed as PlaceAligned places the whole picture, without putting the
    // picture together first.
    struct Piece {
        const Bitmap *dots;
        int x, y;
    };
    void PlacePieces(std::initializer_list<Piece> pieces, long long w, long long h, long long x, long long y,
                     long long align, int quarter, long long alignWidth);
    // TEXT: the line magnified fx x fy, turned and placed as PlaceAligned
    // would, drawing only what lands on the label.
    void PlaceText(const TextLayout &layout, int fx, int fy, long long x, long long y, long long align, int quarter);
    void NewLabel();

    Printer &printer_;
    Sink &sink_;
    LabelSetup &setup_;
    const char *word_ = "";  // the command word being carried out
    Bitmap label_;
    bool unprinted_ = false;   // drawn since the last PRINT
    bool in_program_ = false;  // storing lines of a DOWNLOAD until EOP
    bool program_too_big_ = false;
    std::string program_name_, program_;
    bool skipping_line_ = false;  // passing over the rest of an over-long line
    // Where LineEnd stopped on a line still waiting for its end.
    struct LineScan {
        std::size_t off = std::string::npos;  // job offset of the line
        std::size_t at = 0;                   // bytes scanned
        bool quoted = false;
        std::size_t first_break = std::string::npos;
    } scan_;
};

}  // namespace velmora::sim

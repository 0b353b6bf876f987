// The label printer: the TSPL command lines this kit's library sends.
// Commands draw into the label image of the size set by SIZE; PRINT hands
// out a copy of the image for every label printed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bitmap.h"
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
std::vector<TsplArg> SplitTsplArgs(const std::string& text);

class Tspl : public Interpreter {
public:
    Tspl(Printer& printer, Sink& sink);
    std::size_t Parse(const std::uint8_t* data, std::size_t n, std::size_t offset, bool end) override;
    void Finish(std::size_t offset) override;

    // The label image as drawn so far (for tests).
    const Bitmap& Label() const { return label_; }

private:
    std::size_t Step(const std::uint8_t* p, std::size_t n, std::size_t off, bool end);
    std::size_t BitmapCommand(const std::uint8_t* p, std::size_t n, std::size_t off, bool end);
    std::size_t DownloadCommand(const std::uint8_t* p, std::size_t n, std::size_t off, bool end);
    std::size_t BadLine(const std::uint8_t* p, std::size_t n, std::size_t off, bool end, const std::string& why);
    void Execute(const std::string& line, std::size_t off);

    void Size(const std::vector<TsplArg>& args, const std::string& line, std::size_t off);
    void Text(const std::vector<TsplArg>& args, const std::string& line, std::size_t off);
    void Barcode(const std::vector<TsplArg>& args, const std::string& line, std::size_t off);
    void Qrcode(const std::vector<TsplArg>& args, const std::string& line, std::size_t off);
    void PutBmp(const std::vector<TsplArg>& args, const std::string& line, std::size_t off);
    void Print(const std::vector<TsplArg>& args, const std::string& line, std::size_t off);

    // Draws `dots` turned by `quarter` clockwise turns about the anchor
    // (x, y), which is the top-left corner of the unturned picture.
    void Place(const Bitmap& dots, long long x, long long y, int quarter);
    // Place, with (x, y) taken from the reference point and meaning, for
    // alignment 2 and 3, the centre or the right end of the first
    // `alignWidth` dots of the picture (the text, or the bars of a barcode).
    void PlaceAligned(const Bitmap& dots, long long x, long long y, long long align, int quarter, long long alignWidth);
    Bitmap TextStrip(const std::string& font, const std::string& content, int xm, int ym, bool& known);
    void NewLabel();

    Printer& printer_;
    Sink& sink_;
    LabelSetup& setup_;
    Bitmap label_;
    bool unprinted_ = false;   // drawn since the last PRINT
    bool in_program_ = false;  // storing lines of a DOWNLOAD until EOP
    std::string program_name_, program_;
};

}  // namespace velmora::sim

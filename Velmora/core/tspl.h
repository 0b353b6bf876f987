// TSPL label commands as text: one composer of command lines that every
// label command goes through, and the commands themselves.  Pure functions:
// they take the caller's arguments and return the finished bytes, or the
// error code that refused them, and never touch a port.
//
// A command line is the keyword, one blank, the parameters separated by
// commas, and the terminator LF CR ("\n\r").  Numbers go as signed decimal
// text.  A caller's string either stands between double quotes, where a
// double quote inside it is sent as the escape \["], or bare (an option
// word such as a QR error level), where it may hold no comma, double quote
// or blank.  No string parameter may hold CR or LF: a line break would end
// the command early and let the rest of the string run as a command of its
// own.  Every text is sized from what it holds, so nothing is ever cut.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "errors.h"

namespace velmora::tspl {

// The finished bytes of a command (result kDone), or the error code
// (kBadArgument, kNoMemory) that refused it; a refused command holds no
// bytes.
struct Command {
    int result = kDone;
    std::string bytes;

    bool ok() const noexcept { return result == kDone; }
};

// One parameter of a command line.
struct Param {
    enum class Kind {
        Number,  // decimal text of `number`, then `text` as its unit ("mm")
        Text,    // caller's string between double quotes, quotes escaped
        Option,  // caller's string bare: no comma, double quote or blank
        Data,    // caller's bytes between double quotes, sent unchanged
        Fixed,   // the library's own text, sent bare as it stands
    };
    Kind kind = Kind::Fixed;
    int number = 0;
    std::string_view text;
    bool null = false;  // a string kind given a null pointer

    static Param Num(int value, std::string_view unit = {}) noexcept { return {Kind::Number, value, unit, false}; }
    static Param Str(Kind kind, const char *s) noexcept {
        return s ? Param{kind, 0, std::string_view(s), false} : Param{kind, 0, {}, true};
    }
    static Param Quoted(const char *s) noexcept { return Str(Kind::Text, s); }
    static Param Bare(const char *s) noexcept { return Str(Kind::Option, s); }
    static Param Raw(const char *s) noexcept { return Str(Kind::Data, s); }
    static Param Literal(std::string_view s) noexcept { return {Kind::Fixed, 0, s, false}; }
};

// The line terminator: LF then CR.
inline constexpr std::string_view kTerminator = "\n\r";

// One command line: its keyword and its parameters.
struct LineDef {
    std::string_view keyword;
    std::initializer_list<Param> params;
};

// "KEYWORD p1,p2,...\n\r"; with no parameters "KEYWORD\n\r".  Refuses with
// kBadArgument a null string, a CR or LF in any string, and a comma,
// double quote or blank in an option word; kNoMemory when the text cannot
// be allocated.
Command Line(std::string_view keyword, std::initializer_list<Param> params) noexcept;

// Several lines composed into one text, each with its own terminator; the
// first refused parameter refuses the whole.
Command Lines(std::initializer_list<LineDef> lines) noexcept;

// The text of Line without the terminator.
Command Fields(std::string_view keyword, std::initializer_list<Param> params) noexcept;

// "BITMAP x,y,widthBytes,height,mode," - the head of a BITMAP command, after
// which the image bytes follow directly, with no terminator.  At most 67
// characters; throws std::bad_alloc only when those cannot be allocated.
std::string BitmapHead(int x, int y, int widthBytes, int height, int mode);

// ---- Job setup ---------------------------------------------------------

// SIZE and GAP lines: kBadArgument for a gap outside 0..25, then for a gap offset
// greater than the height.
Command PageSize(int widthMm, int heightMm, int gapMm, int gapOffsetMm) noexcept;
// SPEED (code 1..4 -> 1.5, 2.0, 3.0, 4.0), DENSITY (0..15) and DIRECTION
// (0..1) lines, tested in that order.
Command PrintParam(int speedCode, int density, int direction) noexcept;
Command Clear() noexcept;
Command Reference(int x, int y) noexcept;
Command PrintShift(int shift) noexcept;  // -203..203
Command CodePage(int codePage) noexcept;
Command Home() noexcept;
Command Print(int sets, int copies) noexcept;     // each 1..65535
Command Sound(int level, int interval) noexcept;  // level 1..10
Command SelfTest() noexcept;

// ---- Drawing -------------------------------------------------------------

Command Bar(int x, int y, int width, int height) noexcept;
Command Box(int xStart, int yStart, int xEnd, int yEnd, int thickness) noexcept;
Command Erase(int x, int y, int width, int height) noexcept;
Command Reverse(int x, int y, int width, int height) noexcept;
Command Text(int x, int y, const char *font, int rotation, int xMultiplication, int yMultiplication,
             const char *content) noexcept;
Command Barcode(int x, int y, const char *codeType, int height, int humanReadable, int rotation, int narrow, int wide,
                const char *content) noexcept;
Command QrCode(int x, int y, const char *eccLevel, int cellWidth, const char *mode, int rotation, const char *model,
               const char *mask, const char *content) noexcept;

// ---- Bitmaps and stored files -------------------------------------------

// BitmapHead followed by widthBytes * height bytes of `data`, unchanged.
// kBadArgument for a negative width or height, a product beyond the int
// range, or a null `data` with a nonzero size; kNoMemory when the text
// cannot be allocated.
Command Bitmap(int x, int y, int widthBytes, int height, int mode, const void *data) noexcept;
// PUTBMP when the name contains ".BMP", else PUTPCX when it contains ".PCX"
// (case-sensitive); kBadArgument for a name with neither.
Command PicFile(int x, int y, const char *fileName) noexcept;
// DOWNLOAD "name" when size <= 0; else DOWNLOAD "name",size,"data" where
// `data` goes unchanged up to its NUL (it is file content, not text).  The
// printer takes exactly `size` bytes after the opening quote as the file
// and reads whatever follows as commands, so `size` must equal the length
// of `data` (kBadArgument otherwise, and for a null `data`).
Command Download(const char *name, int size, const char *data) noexcept;

// The status query <ESC>!? (1B 21 3F, no line end): the printer answers at
// once with one byte, whatever it is doing.
inline constexpr std::string_view kStatusQuery = "\x1B!?";
// The VELMORA_STATUS_* flags (velmora.h) of that byte: bit 0 HEAD_OPEN,
// 1 PAPER_JAM, 2 PAPER_OUT, 3 RIBBON_OUT, 4 PAUSED, 5 PRINTING, 6
// COVER_OPEN, 7 OTHER_ERROR.
unsigned DecodeStatus(std::uint8_t byte) noexcept;

}  // namespace velmora::tspl

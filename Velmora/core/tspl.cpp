// TSPL label commands: the line composer and the commands built on it.
#include "tspl.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <utility>

#include "errors.h"

namespace velmora::tspl {

namespace {

using Kind = Param::Kind;

// The escape TSPL reads as one double quote inside a quoted string.
constexpr std::string_view kQuoteEscape = "\\[\"]";

// Decimal text of a signed 32-bit int: at most 11 characters.
struct NumberText {
    // The buffer holds the longest value, -2147483648, so to_chars cannot run out of room. It
    // writes no NUL, which is why the length is kept.
    explicit NumberText(int value) noexcept {
        length = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
    }
    // The view points into this object and must not outlive it. Append uses it on a temporary,
    // which lasts until the end of that statement.
    std::string_view view() const noexcept { return {digits, length}; }
    char digits[11];
    std::size_t length;
};

bool HasLineBreak(std::string_view s) noexcept { return s.find_first_of("\r\n") != std::string_view::npos; }

// Whether a parameter may go into a command line as it is.
bool Acceptable(const Param &p) noexcept {
    // Data passes with line breaks and quotes in it, because Download announces its byte count;
    // Text and Option carry no count and are checked.
    switch (p.kind) {
    case Kind::Number:
    case Kind::Fixed: return true;
    case Kind::Text: return !p.null && !HasLineBreak(p.text);
    case Kind::Option: return !p.null && p.text.find_first_of(",\" \r\n") == std::string_view::npos;
    case Kind::Data: return !p.null;
    }
    // Reached only for a value outside the enumeration, which is refused.
    return false;
}

// Characters a parameter takes in the text.
std::size_t Length(const Param &p) noexcept {
    // Must agree byte for byte with what Append writes, since Compose reserves its memory from
    // this sum. A change to one needs the same change in the other.
    switch (p.kind) {
    case Kind::Number: return NumberText(p.number).length + p.text.size();
    case Kind::Text: {
        std::size_t quotes = 0;
        for (char c : p.text) quotes += c == '"';
        // Each quote grows from one character to the four of the escape, and the enclosing pair
        // adds 2: a"b takes 3 + 3 + 2 = 8.
        return p.text.size() + quotes * (kQuoteEscape.size() - 1) + 2;
    }
    case Kind::Data: return p.text.size() + 2;
    case Kind::Option:
    case Kind::Fixed: return p.text.size();
    }
    return 0;
}

void Append(std::string &out, const Param &p) {
    switch (p.kind) {
    case Kind::Number:
        out += NumberText(p.number).view();
        out += p.text;
        return;
    case Kind::Text:
        out += '"';
        for (std::size_t start = 0;;) {
            std::size_t quote = p.text.find('"', start);
            // When no quote is left, quote - start is larger than the rest and substr stops at the
            // end of the text, so the last stretch is copied before the loop breaks. For a"b this
            // copies a, writes the escape, then copies b.
            out += p.text.substr(start, quote - start);
            if (quote == std::string_view::npos) break;
            out += kQuoteEscape;
            start = quote + 1;
        }
        out += '"';
        return;
    case Kind::Data:
        out += '"';
        out += p.text;
        out += '"';
        return;
    case Kind::Option:
    case Kind::Fixed: out += p.text; return;
    }
}

// Adds `n` to `total`; false when the sum would not fit a size_t.
bool Add(std::size_t &total, std::size_t n) noexcept {
    // Compares with the room left instead of adding first, so the test itself cannot wrap.
    if (n > SIZE_MAX - total) return false;
    total += n;
    return true;
}

Command Refuse(int code) noexcept { return Command{code, {}}; }

// The one composer: the lines in order, each with or without its
// terminator, in a text allocated once for its exact length plus `spare`
// bytes that the caller appends after it.
Command Compose(std::initializer_list<LineDef> lines, bool terminate, std::size_t spare) noexcept {
    // First pass: check each parameter and add up the exact size before anything is allocated. A
    // refusal therefore leaves no partial text.
    std::size_t total = 0;
    bool fits = Add(total, spare);
    for (const LineDef &line : lines) {
        fits = fits && Add(total, line.keyword.size() + (terminate ? kTerminator.size() : 0));
        // one blank after the keyword, then a comma between parameters
        if (line.params.size() > 0) fits = fits && Add(total, line.params.size());
        for (const Param &p : line.params) {
            if (!Acceptable(p)) return Refuse(kBadArgument);
            // Once the sum has overflowed nothing more is added, but the loop goes on, so a bad
            // parameter later in the list still yields kBadArgument rather than kNoMemory.
            fits = fits && Add(total, Length(p));
        }
    }
    if (!fits) return Refuse(kNoMemory);
    // The function is noexcept, so an exception leaving it would end the program; both failures
    // reserve can raise become kNoMemory.
    try {
        Command c;
        c.bytes.reserve(total);
        for (const LineDef &line : lines) {
            c.bytes += line.keyword;
            // Starts afresh for each line: the blank goes before the first parameter and commas
            // before the others. A line without parameters gets neither.
            char separator = ' ';
            for (const Param &p : line.params) {
                c.bytes += separator;
                separator = ',';
                Append(c.bytes, p);
            }
            if (terminate) c.bytes += kTerminator;
        }
        return c;
    } catch (const std::bad_alloc &) {
        return Refuse(kNoMemory);
    } catch (const std::length_error &) {
        return Refuse(kNoMemory);
    }
}

Command BitmapText(int x, int y, int widthBytes, int height, int mode, std::size_t dataSize) noexcept {
    // The spare room is one byte for the comma that closes the head, plus the image bytes that
    // Bitmap appends. No terminator is written, because the printer would take it as image data.
    Command c = Compose(
        {{"BITMAP", {Param::Num(x), Param::Num(y), Param::Num(widthBytes), Param::Num(height), Param::Num(mode)}}},
        false, 1 + dataSize);
    if (c.ok()) c.bytes += ',';  // within the reserved length: cannot throw
    return c;
}

}  // namespace

Command Line(std::string_view keyword, std::initializer_list<Param> params) noexcept {
    return Compose({{keyword, params}}, true, 0);
}

Command Lines(std::initializer_list<LineDef> lines) noexcept { return Compose(lines, true, 0); }

Command Fields(std::string_view keyword, std::initializer_list<Param> params) noexcept {
    return Compose({{keyword, params}}, false, 0);
}

// All five parameters are numbers, which Compose never refuses, so a failure here can only be one
// of memory.
std::string BitmapHead(int x, int y, int widthBytes, int height, int mode) {
    Command c = BitmapText(x, y, widthBytes, height, mode, 0);
    if (!c.ok()) throw std::bad_alloc();
    return std::move(c.bytes);
}

// ---- Job setup ---------------------------------------------------------

Command PageSize(int widthMm, int heightMm, int gapMm, int gapOffsetMm) noexcept {
    // The width, the height and a negative gap offset are not tested and go out as given.
    // PageSize(40, 30, 2, 0) yields SIZE 40mm,30mm and GAP 2mm,0mm, each with its terminator.
    if (gapMm < 0 || gapMm > 25) return Refuse(kBadArgument);
    if (gapOffsetMm > heightMm) return Refuse(kBadArgument);
    return Lines({{"SIZE", {Param::Num(widthMm, "mm"), Param::Num(heightMm, "mm")}},
                  {"GAP", {Param::Num(gapMm, "mm"), Param::Num(gapOffsetMm, "mm")}}});
}

Command PrintParam(int speedCode, int density, int direction) noexcept {
    static constexpr std::string_view kSpeeds[] = {"1.5", "2.0", "3.0", "4.0"};
    // This test also keeps the index speedCode - 1 inside the table: code 1 picks "1.5", code 4
    // picks "4.0".
    if (speedCode < 1 || speedCode > 4) return Refuse(kBadArgument);
    if (density < 0 || density > 15) return Refuse(kBadArgument);
    if (direction < 0 || direction > 1) return Refuse(kBadArgument);
    return Lines({{"SPEED", {Param::Literal(kSpeeds[speedCode - 1])}},
                  {"DENSITY", {Param::Num(density)}},
                  {"DIRECTION", {Param::Num(direction)}}});
}

Command Clear() noexcept { return Line("CLS", {}); }

Command Reference(int x, int y) noexcept { return Line("REFERENCE", {Param::Num(x), Param::Num(y)}); }

Command PrintShift(int shift) noexcept {
    if (shift < -203 || shift > 203) return Refuse(kBadArgument);
    return Line("SHIFT", {Param::Num(shift)});
}

// The number goes out in digits without a lookup in text::Find, so it is not limited to the pages
// listed there.
Command CodePage(int codePage) noexcept { return Line("CODEPAGE", {Param::Num(codePage)}); }

Command Home() noexcept { return Line("HOME", {}); }

// Both counts start at 1, so a zero is refused instead of being sent as an empty job.
Command Print(int sets, int copies) noexcept {
    if (sets < 1 || sets > 65535) return Refuse(kBadArgument);
    if (copies < 1 || copies > 65535) return Refuse(kBadArgument);
    return Line("PRINT", {Param::Num(sets), Param::Num(copies)});
}

Command Sound(int level, int interval) noexcept {
    if (level < 1 || level > 10) return Refuse(kBadArgument);
    return Line("SOUND", {Param::Num(level), Param::Num(interval)});
}

Command SelfTest() noexcept { return Line("SELFTEST", {}); }

// ---- Drawing -------------------------------------------------------------

Command Bar(int x, int y, int width, int height) noexcept {
    return Line("BAR", {Param::Num(x), Param::Num(y), Param::Num(width), Param::Num(height)});
}

Command Box(int xStart, int yStart, int xEnd, int yEnd, int thickness) noexcept {
    return Line("BOX",
                {Param::Num(xStart), Param::Num(yStart), Param::Num(xEnd), Param::Num(yEnd), Param::Num(thickness)});
}

Command Erase(int x, int y, int width, int height) noexcept {
    return Line("ERASE", {Param::Num(x), Param::Num(y), Param::Num(width), Param::Num(height)});
}

Command Reverse(int x, int y, int width, int height) noexcept {
    return Line("REVERSE", {Param::Num(x), Param::Num(y), Param::Num(width), Param::Num(height)});
}

// Writes the same TEXT line as text::LabelText but no CODEPAGE line before it. A null font or
// content is refused by Compose.
Command Text(int x, int y, const char *font, int rotation, int xMultiplication, int yMultiplication,
             const char *content) noexcept {
    return Line("TEXT", {Param::Num(x), Param::Num(y), Param::Quoted(font), Param::Num(rotation),
                         Param::Num(xMultiplication), Param::Num(yMultiplication), Param::Quoted(content)});
}

Command Barcode(int x, int y, const char *codeType, int height, int humanReadable, int rotation, int narrow, int wide,
                const char *content) noexcept {
    return Line("BARCODE",
                {Param::Num(x), Param::Num(y), Param::Quoted(codeType), Param::Num(height), Param::Num(humanReadable),
                 Param::Num(rotation), Param::Num(narrow), Param::Num(wide), Param::Quoted(content)});
}

// The option words go bare and the content quoted, so only the content may hold commas, blanks or
// double quotes.
Command QrCode(int x, int y, const char *eccLevel, int cellWidth, const char *mode, int rotation, const char *model,
               const char *mask, const char *content) noexcept {
    return Line("QRCODE",
                {Param::Num(x), Param::Num(y), Param::Bare(eccLevel), Param::Num(cellWidth), Param::Bare(mode),
                 Param::Num(rotation), Param::Bare(model), Param::Bare(mask), Param::Quoted(content)});
}

// ---- Bitmaps and stored files -------------------------------------------

Command Bitmap(int x, int y, int widthBytes, int height, int mode, const void *data) noexcept {
    // Tested one by one, because two negative values would multiply to a positive size and pass
    // the tests below.
    if (widthBytes < 0 || height < 0) return Refuse(kBadArgument);
    // Multiplied in 64 bits, where two ints always fit: 65536 by 65536 gives 4294967296, which the
    // next line refuses, while an int product would overflow.
    const std::int64_t size = std::int64_t{widthBytes} * height;
    if (size > INT_MAX) return Refuse(kBadArgument);
    if (data == nullptr && size > 0) return Refuse(kBadArgument);
    const auto dataSize = static_cast<std::size_t>(size);
    Command c = BitmapText(x, y, widthBytes, height, mode, dataSize);
    if (c.ok() && dataSize > 0) c.bytes.append(static_cast<const char *>(data), dataSize);  // reserved: cannot throw
    return c;
}

Command PicFile(int x, int y, const char *fileName) noexcept {
    // Must come before the string_view is built, which reads through the pointer.
    if (fileName == nullptr) return Refuse(kBadArgument);
    const std::string_view name(fileName);
    std::string_view keyword;
    // The match may stand anywhere in the name and is tried first, so A.PCX.BMP becomes PUTBMP;
    // logo.bmp in lower case is refused.
    if (name.find(".BMP") != std::string_view::npos)
        keyword = "PUTBMP";
    else if (name.find(".PCX") != std::string_view::npos)
        keyword = "PUTPCX";
    else
        return Refuse(kBadArgument);
    return Line(keyword, {Param::Num(x), Param::Num(y), Param::Quoted(fileName)});
}

Command Download(const char *name, int size, const char *data) noexcept {
    // Without a positive size, `data` is not looked at and may be null.
    if (size <= 0) return Line("DOWNLOAD", {Param::Quoted(name)});
    // The length is measured up to the first NUL, so `data` must be NUL-terminated, and content
    // with a NUL inside cannot be sent whole. The cast keeps the value, since size is above 0
    // here.
    if (data == nullptr || std::string_view(data).size() != static_cast<unsigned>(size)) return Refuse(kBadArgument);
    return Line("DOWNLOAD", {Param::Quoted(name), Param::Num(size), Param::Raw(data)});
}

unsigned DecodeStatus(std::uint8_t byte) noexcept {
    // The position in the table is the bit number in the printer's byte, so the order of the
    // entries matters.
    static constexpr unsigned kBits[8] = {
        VELMORA_STATUS_HEAD_OPEN, VELMORA_STATUS_PAPER_JAM, VELMORA_STATUS_PAPER_OUT,  VELMORA_STATUS_RIBBON_OUT,
        VELMORA_STATUS_PAUSED,    VELMORA_STATUS_PRINTING,  VELMORA_STATUS_COVER_OPEN, VELMORA_STATUS_OTHER_ERROR,
    };
    unsigned flags = 0;
    // The shift binds tighter than the mask, so each round tests one bit. 0x05 has bits 0 and 2
    // set and gives HEAD_OPEN with PAPER_OUT; a zero byte gives no flags.
    for (int b = 0; b < 8; ++b)
        if ((byte >> b & 1) != 0) flags |= kBits[b];
    return flags;
}

}  // namespace velmora::tspl

// What the demonstration program reads back from the library, free of
// Windows headers and tested natively: the printer list's lines, the
// raster commands a picture print sends (decoded to dots for the preview),
// and a result code in words.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvandel {

// One line of the printer list: its kind ("queue", "usb", "serial",
// "parallel") and the fields after it.  For "usb" the first field is the
// position, then the vendor and product ids.
struct ListedPrinter {
    std::string kind;
    std::vector<std::string> fields;
};
// The list's lines in order; lines of an unknown kind or without the
// fields their kind needs are left out.
std::vector<ListedPrinter> ParsePrinterList(std::string_view list);

// Dots decoded from raster commands (1D 76 30 m xL xH yL yH, then the
// rows): the bands one under the other.  A set dot is black.
struct Dots {
    int width = 0;  // in dots: 8 x the bytes of a row
    int height = 0;
    std::vector<std::uint8_t> rows;  // (width / 8) bytes a row, leftmost dot in the top bit
    bool Black(int x, int y) const { return (rows[y * (width / 8) + x / 8] >> (7 - x % 8)) & 1; }
};
// Nothing when the bytes are not whole raster commands of one row width.
std::optional<Dots> DecodeRaster(const std::vector<std::uint8_t> &bytes);

// The first `limit` bytes as a dump for people: lines of 16 bytes, each
// its offset (4 hex digits), the bytes in hex and the printable ASCII
// ones as themselves ('.' for the others), CR LF after each line; a last
// line "... N more bytes" when some were left out.
std::string HexDump(const std::vector<std::uint8_t> &bytes, std::size_t limit);

// A command's result in English words: 1 "sent", 0 `zeroMeaning`, an
// error code by the library's message (uniErrorMessage).
std::string CommandWords(int result, const char *zeroMeaning = "nothing to do");
// An open's result: a handle is "opened", an error code its meaning.
std::string OpenWords(int result);

}  // namespace orvandel

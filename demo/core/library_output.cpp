/*
 * Turns what the library gives back into values a window can show: list text becomes printer
 * records, raster bytes become a grid of dots, and bytes and result codes become readable text.
 * The functions keep no state between calls, so they can be used in any order. Input that does not
 * fit is treated in two ways: a bad printer line is skipped and the rest kept, while one bad
 * raster command rejects the whole buffer. Error codes are worded by the library itself.
 */
#include "library_output.h"

#include "velmora.h"

namespace orvandel {
namespace {

// Even an empty line gives one (empty) part, which is why ParsePrinterList may read parts[0]
// unchecked. For the last part end is npos, and substr cuts the oversized length to what is left.
std::vector<std::string> Split(std::string_view line, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = line.find(separator, start);
        parts.emplace_back(line.substr(start, end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

std::size_t FieldsOf(std::string_view kind) {
    if (kind == "usb") return 3;
    if (kind == "queue" || kind == "serial" || kind == "parallel") return 1;
    return 0;
}

}  // namespace

std::vector<ListedPrinter> ParsePrinterList(std::string_view list) {
    std::vector<ListedPrinter> printers;
    for (const std::string &line : Split(list, '\n')) {
        std::vector<std::string> parts = Split(line, '\t');
        const std::size_t need = FieldsOf(parts[0]);
        // The kind itself takes one part, so "usb" needs 3 + 1 = 4 and "queue" 2. The empty line
        // after a final line feed has need 0 and drops out here.
        if (need == 0 || parts.size() != need + 1) continue;
        ListedPrinter p{parts[0], {parts.begin() + 1, parts.end()}};
        printers.push_back(std::move(p));
    }
    return printers;
}

std::optional<Dots> DecodeRaster(const std::vector<std::uint8_t> &bytes) {
    Dots dots;
    std::size_t at = 0;
    int rowBytes = -1;
    while (at < bytes.size()) {
        if (bytes.size() - at < 8 || bytes[at] != 0x1D || bytes[at + 1] != 0x76 || bytes[at + 2] != 0x30)
            return std::nullopt;
        // Low byte first: 30 00 gives 48 bytes a row, which is 384 dots.
        const int x = bytes[at + 4] | bytes[at + 5] << 8;
        const int y = bytes[at + 6] | bytes[at + 7] << 8;
        at += 8;
        if (rowBytes >= 0 && x != rowBytes) return std::nullopt;
        rowBytes = x;
        const std::size_t size = static_cast<std::size_t>(x) * static_cast<std::size_t>(y);
        if (bytes.size() - at < size) return std::nullopt;
        dots.rows.insert(dots.rows.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                         bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
        dots.height += y;
        at += size;
    }
    // Empty input ends here too, since rowBytes is still -1.
    if (rowBytes <= 0 || dots.height == 0) return std::nullopt;
    dots.width = rowBytes * 8;
    return dots;
}

std::string HexDump(const std::vector<std::uint8_t> &bytes, std::size_t limit) {
    static const char kHex[] = "0123456789ABCDEF";
    const std::size_t shown = bytes.size() < limit ? bytes.size() : limit;
    std::string out;
    for (std::size_t line = 0; line < shown; line += 16) {
        for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(line >> shift) & 0xF];
        std::string ascii;
        // Runs to 16 even on a short last line: three blanks for each absent byte keep the text
        // column aligned.
        for (std::size_t i = line; i < line + 16; ++i) {
            if (i < shown) {
                out += ' ';
                out += kHex[bytes[i] >> 4];
                out += kHex[bytes[i] & 0xF];
                ascii += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '.';
            } else {
                out += "   ";
            }
        }
        out += "  " + ascii + "\r\n";
    }
    if (shown < bytes.size()) out += "... " + std::to_string(bytes.size() - shown) + " more bytes\r\n";
    return out;
}

namespace {

// An error code in the library's own English words.
std::string ErrorWords(int code) { return uniErrorMessage(code); }

}  // namespace

std::string CommandWords(int result, const char *zeroMeaning) {
    if (result == 1) return "sent";
    if (result == 0) return zeroMeaning;
    return result < 0 ? ErrorWords(result) : "unexpected result";
}

std::string OpenWords(int result) { return result >= 0 ? "opened" : ErrorWords(result); }

}  // namespace orvandel

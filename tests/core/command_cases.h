// Commands that carry caller data: the bytes they send, or their refusal
// (-4, nothing sent) where the data could otherwise run on the printer as
// commands of its own.  Shared by the native tests of the composers and the
// Windows tests, which send every case through the real DLL.
#pragma once
#include <string_view>

namespace cases {

using namespace std::string_view_literals;

// PrintBarCode(counted, symbology, length, data): the bytes sent, or
// refused.  The printer reads uncounted data up to a 00 and counted data by
// its count byte; what follows runs as commands.
struct BarcodeCase {
    const char *what;
    int counted, symbology, length;
    const char *data;
    bool refused;
    std::string_view sent;
};

inline constexpr BarcodeCase kBarcodes[] = {
    {"uncounted, every printable byte end", 0, 4, 0, " 0Z~", false, "\x1D\x6B\x04 0Z~\x00"sv},
    {"uncounted m 0", 0, 0, 0, "12345678901", false,
     "\x1D\x6B\x00"
     "12345678901\x00"sv},
    {"uncounted m 6", 0, 6, 0, "A12B", false,
     "\x1D\x6B\x06"
     "A12B\x00"sv},
    {"uncounted m 0x106 (low byte 6)", 0, 0x106, 0, "A1B", false,
     "\x1D\x6B\x06"
     "A1B\x00"sv},
    {"uncounted reset in data", 0, 4, 0, "12\x1B@34", true, {}},
    {"uncounted cut in data", 0, 4, 0, "12\x1DV\x01", true, {}},
    {"uncounted drawer kick in data", 0, 4, 0, "12\x1Bp0\x19\xFA", true, {}},
    {"uncounted LF", 0, 2, 0, "123\n", true, {}},
    {"uncounted 1F", 0, 2, 0, "\x1F", true, {}},
    {"uncounted 7F", 0, 2, 0, "12\x7F", true, {}},
    {"uncounted 80", 0, 2, 0, "\x80", true, {}},
    {"uncounted FF", 0, 2, 0, "1\xFF", true, {}},
    {"uncounted control byte, other symbology", 0, 74, 0, "1\x1B@", true, {}},
    {"uncounted m 65", 0, 65, 0, "123", true, {}},
    {"uncounted m 73", 0, 73, 0, "123", true, {}},
    {"uncounted m 0x149 (low byte 73)", 0, 0x149, 0, "123", true, {}},
    {"uncounted flag 0x100 is uncounted", 0x100, 73, 3, "123", true, {}},
    {"counted m 0", 1, 0, 3, "123", true, {}},
    {"counted m 6", 1, 6, 3, "123", true, {}},
    {"counted m 0x100 (low byte 0)", 1, 0x100, 3, "123", true, {}},
    {"counted m 65", 1, 65, 3, "123", false,
     "\x1D\x6B\x41\x03"
     "123"sv},
    {"counted m 72", 1, 72, 2, "\x7F\x80", false, "\x1D\x6B\x48\x02\x7F\x80"sv},
    {"counted data may hold any byte", 1, 73, 4, "{A\x1B@", false, "\x1D\x6B\x49\x04{A\x1B@"sv},
    {"other symbology uncounted", 0, 7, 0, "AB", false,
     "\x1D\x6B\x07"
     "AB\x00"sv},
    {"other symbology counted", 1, 64, 2, "AB", false,
     "\x1D\x6B\x40\x02"
     "AB"sv},
    {"other symbology 74 counted", 1, 74, 1, "\x01", false, "\x1D\x6B\x4A\x01\x01"sv},
    {"other symbology 255 uncounted", 0, 255, 0, "~", false, "\x1D\x6B\xFF~\x00"sv},
};

// TSPL_DOWNLOAD(name, size, data): the text sent, or refused.  The printer
// takes exactly `size` bytes as the file and reads the rest as commands.
struct DownloadCase {
    const char *what;
    const char *name;
    int size;
    const char *data;
    bool refused;
    std::string_view sent;
};

inline constexpr DownloadCase kDownloads[] = {
    {"size equals the data", "A.TXT", 5, "ABCDE", false, "DOWNLOAD \"A.TXT\",5,\"ABCDE\"\n\r"sv},
    {"one byte", "B", 1, "\"", false, "DOWNLOAD \"B\",1,\"\"\"\n\r"sv},
    {"size 1, commands after it", "A", 1, "X\r\nPRINT 3\r\n", true, {}},
    {"size short of the data", "A", 4, "ABCDE", true, {}},
    {"size beyond the data", "A.TXT", 99, "AB", true, {}},
    {"size beyond, NUL inside", "A", 5, "AB\0CD", true, {}},
    {"size INT_MAX", "A", 0x7FFFFFFF, "ABC", true, {}},
    {"size 3, empty data", "A", 3, "", true, {}},
    {"size 0 ignores the data", "A", 0, "X\r\nPRINT 3\r\n", false, "DOWNLOAD \"A\"\n\r"sv},
};

}  // namespace cases

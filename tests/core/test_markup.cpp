// The receipt markup natively: each construct and the bytes it composes
// (the ESC/POS frames as the command tables give them), the faults with
// their line and column, and hostile input refused whole.
#include <gtest/gtest.h>

#include <string>

#include "codepage.h"
#include "errors.h"
#include "markup.h"
#include "picture_decode.h"

namespace {

using namespace velmora;
using namespace std::string_literals;

// Composes with the library's own encoder and picture reader, not stubs, so the expected bytes
// below depend on the code page tables too. The lambdas capture nothing, so the returned services
// can outlive this call.
markup::Services RealServices() {
    markup::Services s;
    s.encode = [](int codePage, std::string_view utf8, std::string &out) {
        return transport::EncodeText(codePage, utf8, out);
    };
    s.picture = [](const char *path, int width) {
        picture::Job job;
        job.width = width;
        return picture::FromFile(path, job);
    };
    return s;
}

const PrinterProfile k384{CommandSet::kNative, 384};
const PrinterProfile k576{CommandSet::kNative, 576};
const PrinterProfile kCommon384{CommandSet::kCommon, 384};
const PrinterProfile kCommon576{CommandSet::kCommon, 576};
// The s suffix matters wherever a literal here holds a zero byte: without it the string would end
// at that byte.
const std::string k437 = "\x1C\x2E\x1B\x74\x00"s;  // FS . ESC t 0
const std::string kGbk = "\x1C\x26"s;              // FS &
std::string Sp(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
// Expected bytes of a rule: one raster of thickness * 3 rows, the middle third black. Black rows
// are filled by whole bytes, which is exact just for widths divisible by 8, as 384 and 576 are;
// the row count must fit one byte.
std::string Rule(int dots, int thickness) {
    const int rowBytes = (dots + 7) / 8, rows = thickness * 3;
    std::string out = "\x1D\x76\x30\x00"s + char(rowBytes & 0xFF) + char(rowBytes >> 8) + char(rows) + '\0';
    for (int r = 0; r < rows; ++r) out += std::string(rowBytes, r >= thickness && r < 2 * thickness ? '\xFF' : '\0');
    return out;
}

// The code page is chosen once, before the first text that needs it: markup without text gives no
// such bytes, and naming the page already in force sends nothing again. Style is sent with the
// lines it covers and undone after them, so bold switched on and back to normal before any text
// leaves no trace.
TEST(Markup, EachConstructAndItsBytes) {
    struct Case {
        std::string markup;
        PrinterProfile profile;
        std::string bytes;
    };
    // Two equal columns share 32 - 1 = 31 cells as 16 and 15, so a is followed by 15 blanks of
    // padding and one between. Size 2 halves the line to 16 cells, breaking 20 letters into 16 and
    // 4 within one pair of size commands. A rule needs the line to itself; -- and --- x print as
    // text. The native QR length goes low byte first, so 14 characters, a blank included, are 0E
    // 00. In the common set size 2x3 is (2 - 1) * 16 + (3 - 1) = 18, hex 12.
    const Case cases[] = {
        {"Hello", k384, k437 + "Hello\n"},
        {"Hello\r\nWorld\n", k384, k437 + "Hello\nWorld\n"},
        {"", k384, ""},
        {"\n", k384, "\n"},
        {"// a comment\n", k384, ""},
        {"\\@home | not a row", k384, k437 + "@home | not a row\n"},
        {"@align centre\nHi", k384, k437 + "\x1B\x61\x01Hi\n\x1B\x61\x00"s},
        {"@align right\nHi", k384, k437 + "\x1B\x61\x02Hi\n\x1B\x61\x00"s},
        {"@bold on\nHi\n@bold off\nHo", k384, k437 + "\x1B\x21\x08Hi\n\x1B\x21\x00Ho\n"s},
        {"@underline on\nHi", k384, k437 + "\x1B\x2E\x01Hi\n\x1B\x2E\x00"s},
        {"@size 2x3\nHi", k384, k437 + "\x1B\x58\x02\x03Hi\n\x1B\x58\x01\x01"s},
        {"@size 2\n" + std::string(20, 'A'), k384,
         k437 + "\x1B\x58\x02\x02"s + std::string(16, 'A') + "\n" + "AAAA\n" + "\x1B\x58\x01\x01"s},
        {"@bold on\n@normal\nHi", k384, k437 + "Hi\n"},
        {"@codepage 936\n苹果汁", k384, kGbk + "\xC6\xBB\xB9\xFB\xD6\xAD\n"},
        {"@codepage 1252\ncafé", k384,
         "\x1C\x2E\x1B\x74\x10"
         "caf\xE9\n"s},
        {std::string(40, 'w'), k576, k437 + std::string(40, 'w') + "\n"},
        {std::string(40, 'w'), k384, k437 + std::string(32, 'w') + "\n" + std::string(8, 'w') + "\n"},
        {"| a | b", k384, k437 + "a" + Sp(16) + "b\n"},
        {"| a \\| b | c |", k384, k437 + "a | b" + Sp(12) + "c\n"},
        {"@columns <*, >4\n| a | 1", k384, k437 + "a" + Sp(26) + Sp(1) + "   1\n"},
        {"@columns <*,>4,>8\n@codepage 936\n| 苹果 | 2 | 3.00", k576,
         kGbk + "\xC6\xBB\xB9\xFB" + Sp(30) + Sp(1) + "   2" + Sp(1) + "    3.00\n"},
        {"@columns <*,>4\n@columns\n| a | b", k384, k437 + "a" + Sp(16) + "b\n"},
        {"@lr Total | 1.00", k384, k437 + "Total" + Sp(23) + "1.00\n"},
        {"@size 2x1\n@lr Total | 1.00", k384,
         k437 + "\x1B\x58\x02\x01"s + "Total" + Sp(7) + "1.00\n" + "\x1B\x58\x01\x01"s},
        {"---", k384, Rule(384, 2)},
        {"=====", k576, Rule(576, 4)},
        {"@rule", k384, Rule(384, 2)},
        {"@rule thick", k384, Rule(384, 4)},
        {"--", k384, k437 + "--\n"},
        {"--- x", k384, k437 + "--- x\n"},
        {"@feed 30", k384, "\x1B\x4A\x1E"},
        {"@barcode CODE128 ABC", k384, "\x1D\x6B\x49\x05{BABC"},
        {"@barcode code128 {A12", k384, "\x1D\x6B\x49\x04{A12"},
        {"@align center\n@barcode EAN13 400638133393", k384,
         "\x1B\x61\x01\x1D\x6B\x43\x0C"
         "400638133393\x1B\x61\x00"s},
        {"@barcode CODE39 AB 12", k384,
         "\x1D\x6B\x45\x05"
         "AB 12"},
        {"@barcode-height 80\n@barcode-width 2\n@barcode-text below", k384, "\x1D\x68\x50\x1D\x77\x02\x1D\x48\x02"},
        {"@barcode-text none", k384, "\x1D\x48\x00"s},
        {"@qr hello", k384, "\x1D\x57\x03\x1D\x6B\x61\x00\x02\x05\x00hello"s},
        {"@qr-size 6\n@qr-ecc H\n@qr https://a.b/ c", k384, "\x1D\x57\x06\x1D\x6B\x61\x00\x04\x0E\x00https://a.b/ c"s},
        {"@cut", k384, "\x1D\x56\x00"s},
        {"@cut partial", k384, "\x1D\x56\x01"s},
        {"@cut 10", k384, "\x1D\x56\x41\x0A"s},
        {"@cut partial 10", k384, "\x1D\x56\x42\x0A"s},
        {"@drawer", k384, "\x1B\x70\x00\x19\xFA"s},
        {"@drawer 5", k384, "\x1B\x70\x01\x19\xFA"s},
        {"A\n@codepage 437\nB", k384, k437 + "A\nB\n"},
        {"苹果", k384, k437 + "??\n"},  // what code page 437 lacks prints as one '?' each
        // The common command set: the same layout, its own commands.
        {"@underline on\nHi", kCommon384, k437 + "\x1B\x2D\x01Hi\n\x1B\x2D\x00"s},
        {"@size 2x3\nHi", kCommon384, k437 + "\x1D\x21\x12Hi\n\x1D\x21\x00"s},
        {"@size 2x1\n@lr Total | 1.00", kCommon384,
         k437 + "\x1D\x21\x10"s + "Total" + Sp(7) + "1.00\n" + "\x1D\x21\x00"s},
        {"@columns <*,>4,>8\n@codepage 936\n| 苹果 | 2 | 3.00", kCommon576,
         kGbk + "\xC6\xBB\xB9\xFB" + Sp(30) + Sp(1) + "   2" + Sp(1) + "    3.00\n"},
        {"@qr hello", kCommon384,
         "\x1D\x28\x6B\x03\x00\x31\x43\x03"       // module size 3
         "\x1D\x28\x6B\x04\x00\x31\x41\x32\x00"   // model 2
         "\x1D\x28\x6B\x03\x00\x31\x45\x31"       // error correction M
         "\x1D\x28\x6B\x08\x00\x31\x50\x30hello"  // store
         "\x1D\x28\x6B\x03\x00\x31\x51\x30"s},    // print
        {"@align right\n@barcode CODE128 ABC", kCommon384, "\x1B\x61\x02\x1D\x6B\x49\x05{BABC\x1B\x61\x00"s},
        {"@cut partial 10\n@drawer", kCommon384, "\x1D\x56\x42\x0A\x1B\x70\x00\x19\xFA"s},
        {"---", kCommon384, Rule(384, 2)},
    };
    const markup::Services services = RealServices();
    for (const Case &c : cases) {
        const markup::Result r = markup::Compose(c.markup, c.profile, services);
        EXPECT_EQ(r.result, kDone) << c.markup << ": " << markup::Describe(r.fault);
        EXPECT_EQ(r.bytes, c.bytes) << c.markup;
    }
}

TEST(Markup, PicturesByPath) {
    const std::string dir = VELMORA_TEST_DATA "/pictures/";
    const markup::Services services = RealServices();
    // A picture narrower than the paper as it is.
    const markup::Result r = markup::Compose("@picture " + dir + "bmp_24.bmp", k384, services);
    // Stops here on failure, since the checks below look into the raster's 8-byte header.
    ASSERT_EQ(r.result, kDone) << markup::Describe(r.fault);
    ASSERT_GE(r.bytes.size(), 8u);
    EXPECT_EQ(r.bytes.substr(0, 4), "\x1D\x76\x30\x00"s);
    // width= scales it; the raster's row bytes follow.
    const markup::Result w = markup::Compose("@picture width=16 " + dir + "bmp_24.bmp", k384, services);
    ASSERT_EQ(w.result, kDone) << markup::Describe(w.fault);
    // 16 dots are 2 bytes a row, written low byte first after the four command bytes.
    EXPECT_EQ(w.bytes.substr(0, 6), "\x1D\x76\x30\x00\x02\x00"s);
}

TEST(Markup, FaultsNameLineAndColumn) {
    struct Case {
        std::string markup;
        // Both count from 1, and a column counts characters, not bytes: after h, a two-byte é, l,
        // l and o the control character is at 6. A missing argument is reported one past the end
        // of the line, so @bold gives 6.
        int line, column;
        const char *message;
    };
    // One byte over the limit. The size is refused as a whole, so the fault has no position and
    // both numbers are 0.
    const std::string longText(markup::kMaxBytes + 1, 'a');
    // A value out of range points at the number, even inside 2x0, where the second one is at
    // column 9. Inside a column list the offset adds up: the list starts at column 10 and its zero
    // is 4 further, at 14. A broken UTF-8 sequence is reported where it starts.
    const Case cases[] = {
        {"@bogus", 1, 2, "unknown directive"},
        {"Hi\n@size 9", 2, 7, "the number must be 1..8"},
        {"@size 2x0", 1, 9, "the number must be 1..8"},
        {"@size 2y2", 1, 7, "a number is expected"},
        {"@align middle", 1, 8, "expected one of: left, centre, center, right"},
        {"@bold", 1, 6, "expected on or off"},
        {"@bold on off", 1, 10, "expected on or off"},
        {"A\nB\n@feed 99999999999999999999999", 3, 7, "the number must be 0..255"},
        {"@feed -1", 1, 7, "a number is expected"},
        {"ok\n\xFF", 2, 1, "not UTF-8"},
        {"ab\xE4\xB8", 1, 3, "not UTF-8"},
        {"ab\xED\xA0\x80", 1, 3, "not UTF-8"},  // a surrogate
        {"ab\xC0\xAF", 1, 3, "not UTF-8"},      // an overlong form
        {"h\xC3\xA9llo\x01", 1, 6, "control character"},
        {"苹果\x1B@", 1, 3, "control character"},
        {"@columns <*,>0", 1, 14, "not a column list"},
        {"@columns *\n| a | b", 2, 6, "more cells than @columns gives"},
        {"@columns 40,*", 1, 1, ""},  // accepted here; the row below cannot fit
        {"@barcode CODE128 h\xC3\xA9", 1, 18, "barcode data must be printable ASCII"},
        {"@barcode FOO 1", 1, 10, "unknown barcode type"},
        {"@barcode EAN13", 1, 15, "expected a barcode type and its data"},
        {"@codepage 1251", 1, 11, "no receipt code page"},
        {"@codepage 65001", 1, 11, "no receipt code page"},
        {"@picture /nonexistent/x.png", 1, 10, "cannot be opened"},
        {"@picture width=0 x.png", 1, 16, "the number must be 1..384"},
        {"@cut 256", 1, 6, "the number must be 0..255"},
        {"@cut whole", 1, 6, "a number is expected"},
        {"@drawer 3", 1, 9, "expected one of: 2, 5"},
        {"@lr no bar", 1, 11, "expected left text | right text"},
        {"@qr", 1, 4, "expected the QR code's data"},
        {"@qr-ecc X", 1, 9, "expected one of: l, m, q, h"},
        {"@normal now", 1, 9, "unexpected text"},
        {longText, 0, 0, "the markup is longer than 1 MiB"},
    };
    const markup::Services services = RealServices();
    for (const Case &c : cases) {
        const markup::Result r = markup::Compose(c.markup, k384, services);
        if (c.line == 1 && c.column == 1 && std::string(c.message).empty()) {
            EXPECT_EQ(r.result, kDone) << c.markup;
            EXPECT_EQ(markup::Compose(c.markup + "\n| a | b", k384, services).fault.line, 2) << c.markup;
            continue;
        }
        // The markup is cut to 40 bytes in messages, as one case is over 1 MiB long.
        EXPECT_EQ(r.result, kMarkup) << c.markup.substr(0, 40);
        EXPECT_TRUE(r.bytes.empty()) << c.markup.substr(0, 40);
        EXPECT_EQ(r.fault.line, c.line) << c.markup.substr(0, 40);
        EXPECT_EQ(r.fault.column, c.column) << c.markup.substr(0, 40);
        EXPECT_NE(r.fault.message.find(c.message), std::string::npos)
            << c.markup.substr(0, 40) << ": " << r.fault.message;
    }
    // A fault after good lines sends none of them.
    const markup::Result r = markup::Compose("Good\n@cut\n@size 0", k384, services);
    EXPECT_EQ(r.result, kMarkup);
    EXPECT_TRUE(r.bytes.empty());
    EXPECT_EQ(markup::Describe(r.fault), "line 3, column 7: the number must be 1..8");
    // Without a paper width nothing can be laid out.
    EXPECT_EQ(markup::Compose("Hi", PrinterProfile{}, services).result, kBadArgument);
}

TEST(Markup, HostileInputIsRefusedWhole) {
    const markup::Services services = RealServices();
    struct Case {
        const char *what;
        std::string markup;
        bool ok;
    };
    // Seventeen cells, one more than the sixteen columns a list may have.
    std::string manyCells = "|";
    for (int i = 0; i < 17; ++i) manyCells += "a|";
    std::string deep;
    // 900,000 bytes, under the size limit, and settings without text, so the load is in the number
    // of lines.
    for (int i = 0; i < 100000; ++i) deep += "@bold on\n";
    // kMaxBytes itself is still allowed; one byte more is not. A number of a million digits must
    // be refused, not wrap round into the range. The s suffix keeps what follows the NUL. In the
    // last case fifteen columns of one cell and their 15 blanks leave 2 of 32 cells to the star,
    // and the long text stands in the first column, so it becomes 100,000 lines of one letter.
    const Case cases[] = {
        {"17 cells", manyCells, false},
        {"a number of a million digits", "@feed " + std::string(1000000, '9'), false},
        {"a hundred thousand settings", deep, true},
        {"1 MiB of one line", std::string(markup::kMaxBytes, 'x'), true},
        {"1 MiB of bars", std::string(markup::kMaxBytes, '|'), false},
        {"a NUL inside", "ab\0cd"s, false},
        {"a row that wraps into single cells", "@columns 1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,*\n|" + std::string(100000, 'x'),
         true},
    };
    for (const Case &c : cases) {
        const markup::Result r = markup::Compose(c.markup, k384, services);
        // Compares the outcome alone; which fault is given is checked in the test above.
        EXPECT_EQ(r.result == kDone, c.ok) << c.what << ": " << markup::Describe(r.fault);
        // Holds for refused markup too: a small input may grow, as one letter a line does, but not
        // without bound.
        EXPECT_LE(r.bytes.size(), markup::kMaxOutput) << c.what;
    }
}

}  // namespace

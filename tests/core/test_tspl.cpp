// TSPL label commands as text: the exact bytes of every command, the range
// and string tests that refuse arguments, escaping, and long parameters
// that must come out whole.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "command_cases.h"
#include "errors.h"
#include "tspl.h"

using namespace velmora;
using tspl::Command;
using tspl::Param;

namespace {

// A literal with any embedded NUL bytes kept.
template <std::size_t N>
std::string S(const char (&literal)[N]) {
    // N counts the closing NUL the compiler adds, so N - 1 is the length as written. "AB\0CD" has
    // N = 6 and gives 5 bytes, where building the string from the pointer alone would stop after
    // "AB".
    return std::string(literal, N - 1);
}

// Makes bytes visible for failure messages: 0x20 to 0x7E stand as they are, every other byte
// becomes its two hex digits in angle brackets, so the line end "\n\r" reads <0A><0D>. The result
// is for comparing and showing only, since the text "<0A>" and the byte 0x0A come out the same.
std::string Printable(const std::string &s) {
    std::string out;
    // The bytes are taken as unsigned: where plain char is signed, 0xB2 would be negative and c >>
    // 4 would index before the start of the hex table.
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            static const char hex[] = "0123456789ABCDEF";
            out += "<";
            // The high half goes first, so 0x1B gives 1 and then B.
            out += hex[c >> 4];
            out += hex[c & 15];
            out += ">";
        }
    }
    return out;
}

// One row of a table of commands that must succeed. The command is composed while the table is
// being built, so all rows have run before the first one is checked.
struct Composed {
    const char *what;
    Command command;
    std::string expected;
};

// Checks that every row succeeded and has exactly the expected bytes. The function has to return
// void because ASSERT_TRUE leaves it with a plain return.
void ExpectAll(const std::vector<Composed> &cases) {
    for (const auto &c : cases) {
        // A failed row ends this table, as its bytes would mean nothing. Only this helper is left:
        // the test that called it goes on with its next statement.
        ASSERT_TRUE(c.command.ok()) << c.what << ": error " << c.command.result;
        EXPECT_EQ(Printable(c.command.bytes), Printable(c.expected)) << c.what;
        // The lengths are compared on the raw bytes, because Printable can show two different
        // strings alike: the single byte 0x0A and the four characters "<0A>" differ here as 1 and
        // 4.
        EXPECT_EQ(c.command.bytes.size(), c.expected.size()) << c.what;
    }
}

// One row of a table of commands that must be refused; expected is the error code, not text.
struct Refused {
    const char *what;
    Command command;
    int expected;
};

// Uses only EXPECT checks, so one wrong row does not hide the rows after it.
void ExpectRefused(const std::vector<Refused> &cases) {
    for (const auto &c : cases) {
        EXPECT_EQ(c.command.result, c.expected) << c.what;
        // A refusal must also leave no bytes, so that nothing half composed is there to be sent.
        EXPECT_TRUE(c.command.bytes.empty()) << c.what;
    }
}

}  // namespace

// Covers the plain form of each setup command and the last accepted value of most ranges. Every
// line ends in LF and then CR, in that order. The speed argument is a code and not a number to
// print: 1 goes out as 1.5, while 2, 3 and 4 go out as 2.0, 3.0 and 4.0.
TEST(TsplSetup, ComposesEachCommand) {
    // Several arguments are passed on without a range test, and these rows pin that down: negative
    // page sizes, any code page down to INT_MIN, and any second argument of Sound.
    ExpectAll({
        {"page 40x30 gap 2,0", tspl::PageSize(40, 30, 2, 0), "SIZE 40mm,30mm\n\rGAP 2mm,0mm\n\r"},
        {"gap 25, offset = height", tspl::PageSize(100, 150, 25, 150), "SIZE 100mm,150mm\n\rGAP 25mm,150mm\n\r"},
        {"negatives keep their sign", tspl::PageSize(-1, -2, 0, -3), "SIZE -1mm,-2mm\n\rGAP 0mm,-3mm\n\r"},
        {"speed 1", tspl::PrintParam(1, 0, 0), "SPEED 1.5\n\rDENSITY 0\n\rDIRECTION 0\n\r"},
        {"speed 2", tspl::PrintParam(2, 7, 1), "SPEED 2.0\n\rDENSITY 7\n\rDIRECTION 1\n\r"},
        {"speed 3", tspl::PrintParam(3, 15, 0), "SPEED 3.0\n\rDENSITY 15\n\rDIRECTION 0\n\r"},
        {"speed 4", tspl::PrintParam(4, 1, 1), "SPEED 4.0\n\rDENSITY 1\n\rDIRECTION 1\n\r"},
        {"CLS", tspl::Clear(), "CLS\n\r"},
        {"HOME", tspl::Home(), "HOME\n\r"},
        {"SELFTEST", tspl::SelfTest(), "SELFTEST\n\r"},
        {"reference", tspl::Reference(-8, 0), "REFERENCE -8,0\n\r"},
        {"shift -203", tspl::PrintShift(-203), "SHIFT -203\n\r"},
        {"shift 203", tspl::PrintShift(203), "SHIFT 203\n\r"},
        {"code page", tspl::CodePage(437), "CODEPAGE 437\n\r"},
        {"code page untested", tspl::CodePage(INT_MIN), "CODEPAGE -2147483648\n\r"},
        {"print 1,1", tspl::Print(1, 1), "PRINT 1,1\n\r"},
        {"print max", tspl::Print(65535, 65535), "PRINT 65535,65535\n\r"},
        {"sound", tspl::Sound(1, -5), "SOUND 1,-5\n\r"},
        {"sound 10", tspl::Sound(10, INT_MAX), "SOUND 10,2147483647\n\r"},
    });
    EXPECT_EQ(tspl::PageSize(40, 30, 2, 0).bytes.size(), 29u);
    EXPECT_EQ(tspl::PrintParam(1, 0, 0).bytes.size(), 35u);
    EXPECT_EQ(tspl::Print(1, 1).bytes.size(), 11u);
    // The bytes are spelled in hex and compared raw, which fixes the line end as 0A 0D without
    // going through Printable.
    EXPECT_EQ(tspl::Clear().bytes, S("\x43\x4c\x53\x0a\x0d"));
}

// Each row has one argument just outside its range. Accepted are gap 0 to 25, speed 1 to 4,
// density 0 to 15, direction 0 or 1, shift -203 to 203, sets and copies 1 to 65535, and a first
// sound argument of 1 to 10.
TEST(TsplSetup, RangeTestsInOrder) {
    // The offset is bounded by the height as a signed number, with no special case for negatives:
    // height -5 refuses offset -4, because -4 is the greater.
    ExpectRefused({
        {"gap 26", tspl::PageSize(40, 30, 26, 0), kBadArgument},
        {"gap -1", tspl::PageSize(40, 30, -1, 0), kBadArgument},
        {"offset height+1", tspl::PageSize(40, 30, 2, 31), kBadArgument},
        {"offset above a negative height", tspl::PageSize(40, -5, 2, -4), kBadArgument},
        {"speed 0", tspl::PrintParam(0, 0, 0), kBadArgument},
        {"speed 5", tspl::PrintParam(5, 0, 0), kBadArgument},
        {"density -1", tspl::PrintParam(1, -1, 0), kBadArgument},
        {"density 16", tspl::PrintParam(1, 16, 0), kBadArgument},
        {"direction -1", tspl::PrintParam(1, 0, -1), kBadArgument},
        {"direction 2", tspl::PrintParam(1, 0, 2), kBadArgument},
        {"shift -204", tspl::PrintShift(-204), kBadArgument},
        {"shift 204", tspl::PrintShift(204), kBadArgument},
        {"sets 0", tspl::Print(0, 1), kBadArgument},
        {"sets 65536", tspl::Print(65536, 1), kBadArgument},
        {"copies 0", tspl::Print(1, 0), kBadArgument},
        {"copies 65536", tspl::Print(1, 65536), kBadArgument},
        {"sound 0", tspl::Sound(0, 1), kBadArgument},
        {"sound 11", tspl::Sound(11, 1), kBadArgument},
    });
}

// Numbers of any length are composed whole: no command has a size limit.
TEST(TsplSetup, LongNumbersAreComposedWhole) {
    // The values that have a range still keep to it here: the gaps are 25 and 0, and 54321 stays
    // below the height 67890. The offset has no lower bound, so INT_MIN passes. INT_MIN is the
    // longest int in text, 11 characters with its sign.
    ExpectAll({
        {"five digits", tspl::PageSize(12345, 67890, 25, 54321), "SIZE 12345mm,67890mm\n\rGAP 25mm,54321mm\n\r"},
        {"extremes", tspl::PageSize(INT_MIN, INT_MAX, 0, INT_MIN),
         "SIZE -2147483648mm,2147483647mm\n\rGAP 0mm,-2147483648mm\n\r"},
        {"reference extremes", tspl::Reference(INT_MIN, INT_MIN), "REFERENCE -2147483648,-2147483648\n\r"},
        {"bar extremes", tspl::Bar(INT_MIN, INT_MAX, INT_MIN, INT_MAX),
         "BAR -2147483648,2147483647,-2147483648,2147483647\n\r"},
        {"erase extremes", tspl::Erase(INT_MIN, INT_MIN, INT_MIN, INT_MIN),
         "ERASE -2147483648,-2147483648,-2147483648,-2147483648\n\r"},
        {"reverse extremes", tspl::Reverse(INT_MIN, -1, 99999, INT_MIN),
         "REVERSE -2147483648,-1,99999,-2147483648\n\r"},
    });
}

// Fixes which parameters are quoted. Text, font, code type and QR content stand in quotes, while
// the four QR options stand bare. An empty quoted string therefore still shows as "", but an empty
// option leaves nothing between its commas, and the commas must stay for the later parameters to
// keep their places.
TEST(TsplDrawing, ComposesEachCommand) {
    ExpectAll({
        {"bar", tspl::Bar(0, 130, 320, 5), "BAR 0,130,320,5\n\r"},
        {"bar negative", tspl::Bar(-5, 0, 10, 10), "BAR -5,0,10,10\n\r"},
        {"box", tspl::Box(170, 0, 320, 50, 5), "BOX 170,0,320,50,5\n\r"},
        {"erase", tspl::Erase(1, 2, 3, 4), "ERASE 1,2,3,4\n\r"},
        {"reverse", tspl::Reverse(1, 2, 3, 4), "REVERSE 1,2,3,4\n\r"},
        {"text", tspl::Text(180, 10, "1", 0, 3, 3, "54321"), "TEXT 180,10,\"1\",0,3,3,\"54321\"\n\r"},
        {"text empty", tspl::Text(0, 0, "", 90, 1, 1, ""), "TEXT 0,0,\"\",90,1,1,\"\"\n\r"},
        {"barcode", tspl::Barcode(50, 140, "EAN13", 60, 1, 0, 2, 4, "123456789012"),
         "BARCODE 50,140,\"EAN13\",60,1,0,2,4,\"123456789012\"\n\r"},
        {"qrcode", tspl::QrCode(10, 0, "L", 6, "A", 0, "M1", "S0", "123456789"),
         "QRCODE 10,0,L,6,A,0,M1,S0,\"123456789\"\n\r"},
        {"qrcode empty options", tspl::QrCode(1, 2, "", 3, "", 4, "", "", ""), "QRCODE 1,2,,3,,4,,,\"\"\n\r"},
        // 8-bit text goes unchanged: no conversion of the caller's code page.
        {"text 8-bit", tspl::Text(1, 1, "TSS24.BF2", 0, 1, 1, "\xb2\xe2\xca\xd4\x1b\t"),
         "TEXT 1,1,\"TSS24.BF2\",0,1,1,\"\xb2\xe2\xca\xd4\x1b\t\"\n\r"},
    });
    // 15 characters and the 2 of the line end.
    EXPECT_EQ(tspl::Bar(0, 130, 320, 5).bytes.size(), 17u);
    EXPECT_EQ(tspl::Box(170, 0, 320, 50, 5).bytes.size(), 20u);
    EXPECT_EQ(tspl::Text(180, 10, "1", 0, 3, 3, "54321").bytes.size(), 31u);
    EXPECT_EQ(tspl::Barcode(50, 140, "EAN13", 60, 1, 0, 2, 4, "123456789012").bytes.size(), 50u);
    EXPECT_EQ(tspl::QrCode(10, 0, "L", 6, "A", 0, "M1", "S0", "123456789").bytes.size(), 39u);
}

// A double quote inside a quoted parameter goes as TSPL's escape \["], so
// the string can never close its parameter early.
TEST(TsplDrawing, QuotesInsideStringsAreEscaped) {
    // In these C++ literals \\[\"] is the four bytes \["], so the content a"b is sent as a\["]b.
    // Only the quote is rewritten: a backslash passes as it is, even directly before the closing
    // quote.
    ExpectAll({
        {"content quote", tspl::Text(0, 0, "1", 0, 1, 1, "a\"b"), "TEXT 0,0,\"1\",0,1,1,\"a\\[\"]b\"\n\r"},
        {"only quotes", tspl::Text(0, 0, "1", 0, 1, 1, "\"\""), "TEXT 0,0,\"1\",0,1,1,\"\\[\"]\\[\"]\"\n\r"},
        {"font quote", tspl::Text(0, 0, "\"", 0, 1, 1, "x"), "TEXT 0,0,\"\\[\"]\",0,1,1,\"x\"\n\r"},
        {"injection stays inside", tspl::Text(0, 0, "1", 0, 1, 1, "x\",0,1,1,\"y"),
         "TEXT 0,0,\"1\",0,1,1,\"x\\[\"],0,1,1,\\[\"]y\"\n\r"},
        {"code type quote", tspl::Barcode(0, 0, "12\"8", 1, 1, 0, 1, 1, "q\""),
         "BARCODE 0,0,\"12\\[\"]8\",1,1,0,1,1,\"q\\[\"]\"\n\r"},
        {"qr content quote", tspl::QrCode(0, 0, "H", 1, "M", 0, "M2", "S7", "\"end"),
         "QRCODE 0,0,H,1,M,0,M2,S7,\"\\[\"]end\"\n\r"},
        {"file name quote", tspl::PicFile(0, 0, "A\".BMP"), "PUTBMP 0,0,\"A\\[\"].BMP\"\n\r"},
        {"download name quote", tspl::Download("\"A", 0, nullptr), "DOWNLOAD \"\\[\"]A\"\n\r"},
        {"backslash alone untouched", tspl::Text(0, 0, "1", 0, 1, 1, "C:\\"), "TEXT 0,0,\"1\",0,1,1,\"C:\\\"\n\r"},
    });
}

// CR and LF end a command line, so a string holding either is refused wherever it stands, not
// escaped as a quote is. Other control bytes pass: the 8-bit text row above sends 0x1B and a tab.
TEST(TsplDrawing, StringsThatCouldBreakOutAreRefused) {
    const char *nul = nullptr;
    // A null string is refused, while an empty one is composed as "". Download checks its name
    // even when the size is 0 and no data follows, but null data counts as an error only when the
    // size is above 0.
    ExpectRefused({
        {"content LF", tspl::Text(0, 0, "1", 0, 1, 1, "a\nCLS"), kBadArgument},
        {"content CR", tspl::Text(0, 0, "1", 0, 1, 1, "a\rb"), kBadArgument},
        {"content CR LF", tspl::Text(0, 0, "1", 0, 1, 1, "\n\r"), kBadArgument},
        {"font LF", tspl::Text(0, 0, "1\n", 0, 1, 1, "a"), kBadArgument},
        {"text null font", tspl::Text(0, 0, nul, 0, 1, 1, "a"), kBadArgument},
        {"text null content", tspl::Text(0, 0, "1", 0, 1, 1, nul), kBadArgument},
        {"barcode null type", tspl::Barcode(0, 0, nul, 1, 1, 0, 1, 1, "1"), kBadArgument},
        {"barcode null content", tspl::Barcode(0, 0, "128", 1, 1, 0, 1, 1, nul), kBadArgument},
        {"barcode type CR", tspl::Barcode(0, 0, "128\r", 1, 1, 0, 1, 1, "1"), kBadArgument},
        {"barcode content LF", tspl::Barcode(0, 0, "128", 1, 1, 0, 1, 1, "1\n"), kBadArgument},
        {"qr content LF", tspl::QrCode(0, 0, "L", 1, "A", 0, "M1", "S0", "\n"), kBadArgument},
        {"qr null content", tspl::QrCode(0, 0, "L", 1, "A", 0, "M1", "S0", nul), kBadArgument},
        {"pic file LF", tspl::PicFile(0, 0, "A.BMP\nCLS"), kBadArgument},
        {"pic file null", tspl::PicFile(0, 0, nul), kBadArgument},
        {"download name CR", tspl::Download("A\r", 0, nullptr), kBadArgument},
        {"download name null", tspl::Download(nul, 0, nullptr), kBadArgument},
        {"download name null with data", tspl::Download(nul, 3, "abc"), kBadArgument},
        {"download null data", tspl::Download("A", 3, nul), kBadArgument},
    });
}

// The bare QR options stand between commas: any of , " blank CR LF in one
// of them (or a null) would shift or end the parameters.
TEST(TsplDrawing, QrOptionsAreSingleWords) {
    // Each bad word is tried in each of the four option places with the other three valid, so a
    // check absent from one place cannot be covered by another. The empty string is not in the
    // list, because an empty option is accepted.
    const char *bad[] = {",", "L,", "\"", "M 1", " ", "S0\r", "\nS0", nullptr};
    for (const char *b : bad) {
        // The null entry is given a name first, since making a std::string from a null pointer is
        // undefined.
        const std::string what = b ? Printable(b) : "null";
        EXPECT_EQ(tspl::QrCode(0, 0, b, 1, "A", 0, "M1", "S0", "x").result, kBadArgument) << "level " << what;
        EXPECT_EQ(tspl::QrCode(0, 0, "L", 1, b, 0, "M1", "S0", "x").result, kBadArgument) << "mode " << what;
        EXPECT_EQ(tspl::QrCode(0, 0, "L", 1, "A", 0, b, "S0", "x").result, kBadArgument) << "model " << what;
        EXPECT_EQ(tspl::QrCode(0, 0, "L", 1, "A", 0, "M1", b, "x").result, kBadArgument) << "mask " << what;
    }
    // Everything else in an option word is the printer's affair.
    EXPECT_EQ(tspl::QrCode(0, 0, "Q\t", 1, "A", 0, "M1", "S8", "x").bytes, "QRCODE 0,0,Q\t,1,A,0,M1,S8,\"x\"\n\r");
}

// Strings of any length come out whole, far beyond any fixed buffer.
TEST(TsplDrawing, LongStringsAreComposedWhole) {
    // The long strings are locals of the test, so the pointers from c_str() stay valid until
    // ExpectAll has returned.
    const std::string text400(400, 'T');
    const std::string qr2000(2000, 'Q');
    const std::string bar300(300, '7');
    // The ending is needed because PicFile takes its keyword from the name: without .PCX or .BMP
    // it would be refused whatever its length.
    const std::string name6000 = std::string(6000, 'N') + ".PCX";
    // The length has to equal the 6000 passed to Download below, which refuses a size that differs
    // from the data's length.
    const std::string data6000(6000, 'D');
    ExpectAll({
        {"text 400", tspl::Text(1, 2, "3", 0, 1, 1, text400.c_str()), "TEXT 1,2,\"3\",0,1,1,\"" + text400 + "\"\n\r"},
        {"qr 2000", tspl::QrCode(1, 2, "M", 4, "A", 0, "M2", "S3", qr2000.c_str()),
         "QRCODE 1,2,M,4,A,0,M2,S3,\"" + qr2000 + "\"\n\r"},
        {"barcode 300", tspl::Barcode(50, 140, "EAN13", 60, 1, 0, 2, 4, bar300.c_str()),
         "BARCODE 50,140,\"EAN13\",60,1,0,2,4,\"" + bar300 + "\"\n\r"},
        {"font 400", tspl::Text(0, 0, text400.c_str(), 0, 1, 1, "x"), "TEXT 0,0,\"" + text400 + "\",0,1,1,\"x\"\n\r"},
        {"code type 300", tspl::Barcode(0, 0, bar300.c_str(), 1, 1, 0, 1, 1, "x"),
         "BARCODE 0,0,\"" + bar300 + "\",1,1,0,1,1,\"x\"\n\r"},
        {"pic file 6000", tspl::PicFile(INT_MIN, INT_MAX, name6000.c_str()),
         "PUTPCX -2147483648,2147483647,\"" + name6000 + "\"\n\r"},
        {"download name 6000", tspl::Download(name6000.c_str(), 0, nullptr), "DOWNLOAD \"" + name6000 + "\"\n\r"},
        {"download data 6000", tspl::Download("F", 6000, data6000.c_str()),
         "DOWNLOAD \"F\",6000,\"" + data6000 + "\"\n\r"},
    });
    // A long content made only of quotes grows fourfold when escaped.
    const std::string quotes(1000, '"');
    // The expected text is put together by hand, 1000 times the four-byte escape, so it does not
    // depend on the code under test.
    std::string escaped;
    for (int i = 0; i < 1000; ++i) escaped += "\\[\"]";
    EXPECT_EQ(tspl::Text(0, 0, "1", 0, 1, 1, quotes.c_str()).bytes, "TEXT 0,0,\"1\",0,1,1,\"" + escaped + "\"\n\r");
}

TEST(TsplFiles, PictureKeywordFollowsTheName) {
    ExpectAll({
        {"LOGO.BMP", tspl::PicFile(10, 10, "LOGO.BMP"), "PUTBMP 10,10,\"LOGO.BMP\"\n\r"},
        {"LOGO.PCX", tspl::PicFile(10, 10, "LOGO.PCX"), "PUTPCX 10,10,\"LOGO.PCX\"\n\r"},
        {"A.PCX.BMP", tspl::PicFile(0, 0, "A.PCX.BMP"), "PUTBMP 0,0,\"A.PCX.BMP\"\n\r"},
        {"A.BMP.PCX", tspl::PicFile(0, 0, "A.BMP.PCX"), "PUTBMP 0,0,\"A.BMP.PCX\"\n\r"},
        {"anywhere", tspl::PicFile(-1, -2, ".PCXZ"), "PUTPCX -1,-2,\".PCXZ\"\n\r"},
    });
    EXPECT_EQ(tspl::PicFile(10, 10, "LOGO.BMP").bytes.size(), 25u);
    // With neither extension there is no keyword to send, so the name is refused. The match needs
    // the dot and capital letters.
    ExpectRefused({
        {"lower case", tspl::PicFile(0, 0, "logo.bmp"), kBadArgument},
        {"lower case pcx", tspl::PicFile(0, 0, "LOGO.pcx"), kBadArgument},
        {"no extension", tspl::PicFile(0, 0, "LOGO"), kBadArgument},
        {"BMP without dot", tspl::PicFile(0, 0, "LOGOBMP"), kBadArgument},
        {"empty", tspl::PicFile(0, 0, ""), kBadArgument},
    });
}

// DOWNLOAD data is file content counted by the caller: it goes unchanged,
// quotes and line breaks included, up to its NUL.
TEST(TsplFiles, DownloadFramesTheData) {
    // A size of 0 or less leaves out the size and the data together and does not look at the data
    // pointer. With data, the size goes out as a number before it, so quotes inside must not be
    // escaped: each escape would add three bytes and make the count wrong. The P.BAS row counts 9
    // bytes with its two quotes, LF, CR and 0xFF.
    ExpectAll({
        {"size 0", tspl::Download("A.TXT", 0, "ignored"), "DOWNLOAD \"A.TXT\"\n\r"},
        {"size 0 null data", tspl::Download("A.TXT", 0, nullptr), "DOWNLOAD \"A.TXT\"\n\r"},
        {"negative size", tspl::Download("A.TXT", -5, "ABCDE"), "DOWNLOAD \"A.TXT\"\n\r"},
        {"size 5", tspl::Download("A.TXT", 5, "ABCDE"), "DOWNLOAD \"A.TXT\",5,\"ABCDE\"\n\r"},
        {"data unchanged", tspl::Download("P.BAS", 9, "CLS\n\r\"x\"\xff"),
         "DOWNLOAD \"P.BAS\",9,\"CLS\n\r\"x\"\xff\"\n\r"},
        {"up to its NUL", tspl::Download("A", 2, S("AB\0CD").c_str()), "DOWNLOAD \"A\",2,\"AB\"\n\r"},
    });
    EXPECT_EQ(tspl::Download("A.TXT", 0, nullptr).bytes.size(), 18u);
    // The name alone takes 18 bytes with its line end; ,5, adds three and the quoted data seven,
    // which makes 28.
    EXPECT_EQ(tspl::Download("A.TXT", 5, "ABCDE").bytes.size(), 28u);
    // The printer reads exactly `size` bytes as the file and the rest as
    // commands: a size that is not the data's length is refused.
    for (const auto &c : cases::kDownloads) {
        // The row is composed once, and both its result and its bytes are checked, so a refused
        // row is compared with its sent text too.
        const Command command = tspl::Download(c.name, c.size, c.data);
        EXPECT_EQ(command.result, c.refused ? kBadArgument : velmora::kDone) << c.what;
        EXPECT_EQ(Printable(command.bytes), Printable(std::string(c.sent))) << c.what;
    }
}

// The head ends in a comma with no line end, because the image bytes follow it directly. Nothing
// is added after the image either.
TEST(TsplBitmap, HeadAndImageBytes) {
    EXPECT_EQ(tspl::BitmapHead(10, 20, 2, 1, 0), "BITMAP 10,20,2,1,0,");
    // The longest head possible: 7 characters of keyword and blank, five numbers of 11 characters
    // and five commas, 7 + 55 + 5 = 67.
    EXPECT_EQ(tspl::BitmapHead(INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN).size(), 67u);
    const unsigned char ffzero[] = {0xFF, 0x00};
    // 256 bytes fill the 16 x 16 image below, since width times height is the number of image
    // bytes. The values include NUL, LF, CR and the quote, none of which may be changed or end the
    // data.
    std::vector<unsigned char> every(256);
    for (int i = 0; i < 256; ++i) every[i] = static_cast<unsigned char>(i);
    std::string everyText(every.begin(), every.end());
    // When width or height is 0 there are no image bytes, so a null pointer is accepted and only
    // the head is sent. S is needed in the first row to keep the NUL at the end of the expected
    // bytes.
    ExpectAll({
        {"FF 00", tspl::Bitmap(10, 20, 2, 1, 0, ffzero), S("BITMAP 10,20,2,1,0,\xff\x00")},
        {"width 0", tspl::Bitmap(1, 2, 0, 5, 3, nullptr), "BITMAP 1,2,0,5,3,"},
        {"height 0", tspl::Bitmap(1, 2, 5, 0, 3, ffzero), "BITMAP 1,2,5,0,3,"},
        {"every byte value unchanged", tspl::Bitmap(-1, -2, 16, 16, -3, every.data()),
         "BITMAP -1,-2,16,16,-3," + everyText},
    });
    EXPECT_EQ(tspl::Bitmap(10, 20, 2, 1, 0, ffzero).bytes.size(), 21u);
}

// The signs have to be tested apart from the product, as -2 x -2 gives a harmless-looking 4. The
// product must be formed in a type wider than int: 65536 x 32768 and 2 x 1073741824 are both
// 2147483648, one more than INT_MAX.
TEST(TsplBitmap, RefusesSizesItCannotSend) {
    // Only one byte stands behind the large sizes below, so the refusal has to come before any
    // image data is read.
    const unsigned char byte = 0;
    ExpectRefused({
        {"negative width", tspl::Bitmap(0, 0, -1, 1, 0, &byte), kBadArgument},
        {"negative height", tspl::Bitmap(0, 0, 1, -1, 0, &byte), kBadArgument},
        {"both negative (positive product)", tspl::Bitmap(0, 0, -2, -2, 0, &byte), kBadArgument},
        {"product beyond int", tspl::Bitmap(0, 0, 65536, 32768, 0, &byte), kBadArgument},
        {"product INT_MAX+1", tspl::Bitmap(0, 0, 2, 1073741824, 0, &byte), kBadArgument},
        {"INT_MAX squared", tspl::Bitmap(0, 0, INT_MAX, INT_MAX, 0, &byte), kBadArgument},
        {"null data", tspl::Bitmap(0, 0, 1, 1, 0, nullptr), kBadArgument},
    });
}

// The composer itself: blank after the keyword only when parameters follow,
// commas between them, one terminator per line.
TEST(TsplComposer, LinesAndFields) {
    // Line ends its command with LF CR even without parameters, while Fields leaves the end open,
    // as a bitmap head needs.
    EXPECT_EQ(tspl::Line("KW", {}).bytes, "KW\n\r");
    EXPECT_EQ(tspl::Fields("KW", {Param::Num(-1), Param::Literal("x"), Param::Quoted("q\"")}).bytes,
              "KW -1,x,\"q\\[\"]\"");
    // Raw puts its text between quotes without escaping, so a single quote comes out as three in a
    // row; Quoted would give "\["]" instead. The unit given to Num follows its number with no
    // blank.
    EXPECT_EQ(tspl::Lines({{"A", {Param::Num(1, "mm")}}, {"B", {}}, {"C", {Param::Bare("w"), Param::Raw("\"")}}}).bytes,
              "A 1mm\n\rB\n\rC w,\"\"\"\n\r");
    // One refused parameter anywhere refuses every line.
    auto refused = tspl::Lines({{"A", {Param::Num(1)}}, {"B", {Param::Bare("a b")}}});
    EXPECT_EQ(refused.result, kBadArgument);
    // The line A is valid by itself, yet its bytes are dropped too, so a group of lines is
    // composed whole or not at all.
    EXPECT_TRUE(refused.bytes.empty());
}

// The label (TSPL) exports through the real DLL: the bytes that reach a
// mapped LPT port or a loopback network printer, the arguments refused
// before the handle is looked at, and long parameters sent whole.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "../core/command_cases.h"
#include "rig.h"

using rig::B;
using rig::Bytes;
using rig::OnLpt;
using rig::Sent;

namespace {

using Call = int (*)(int printer);

template <std::size_t N>
Bytes S(const char (&literal)[N]) {
    return Bytes(literal, literal + N - 1);
}

struct Case {
    const char *what;
    Call call;
    Bytes expected;
};

void ExpectSent(const Case *begin, const Case *end) {
    for (const Case *c = begin; c != end; ++c) {
        Sent s = OnLpt(c->call);
        EXPECT_EQ(s.result, 1) << c->what;
        EXPECT_EQ(s.bytes, c->expected) << c->what;
    }
}

const Case kSetup[] = {
    {"page 40x30 (29 bytes)", [](int h) { return TSPL_SetPageSize(h, 40, 30, 2, 0); },
     B("SIZE 40mm,30mm\n\rGAP 2mm,0mm\n\r")},
    {"gap 25, offset = height, negative", [](int h) { return TSPL_SetPageSize(h, -1, 30, 25, 30); },
     B("SIZE -1mm,30mm\n\rGAP 25mm,30mm\n\r")},
    {"negative offset", [](int h) { return TSPL_SetPageSize(h, 100, 150, 2, -1); },
     B("SIZE 100mm,150mm\n\rGAP 2mm,-1mm\n\r")},
    {"five-digit page", [](int h) { return TSPL_SetPageSize(h, 12345, 67890, 10, 54321); },
     B("SIZE 12345mm,67890mm\n\rGAP 10mm,54321mm\n\r")},
    {"print params (35 bytes)", [](int h) { return TSPL_SetPrintParam(h, 1, 0, 0); },
     B("SPEED 1.5\n\rDENSITY 0\n\rDIRECTION 0\n\r")},
    {"print params 4,15,1", [](int h) { return TSPL_SetPrintParam(h, 4, 15, 1); },
     B("SPEED 4.0\n\rDENSITY 15\n\rDIRECTION 1\n\r")},
    {"CLS", [](int h) { return TSPL_Clear(h); }, B({0x43, 0x4C, 0x53, 0x0A, 0x0D})},
    {"HOME", [](int h) { return TSPL_HOME(h); }, B("HOME\n\r")},
    {"SELFTEST", [](int h) { return TSPL_SELFTEST(h); }, B("SELFTEST\n\r")},
    {"reference", [](int h) { return TSPL_SetReference(h, 10, -20); }, B("REFERENCE 10,-20\n\r")},
    {"reference extremes", [](int h) { return TSPL_SetReference(h, INT_MIN, INT_MAX); },
     B("REFERENCE -2147483648,2147483647\n\r")},
    {"shift -203", [](int h) { return TSPL_SetPrintShift(h, -203); }, B("SHIFT -203\n\r")},
    {"shift 203", [](int h) { return TSPL_SetPrintShift(h, 203); }, B("SHIFT 203\n\r")},
    {"code page", [](int h) { return TSPL_SetCodePage(h, 850); }, B("CODEPAGE 850\n\r")},
    {"print 1,1 (11 bytes)", [](int h) { return TSPL_PRINT(h, 1, 1); }, B("PRINT 1,1\n\r")},
    {"print 65535", [](int h) { return TSPL_PRINT(h, 65535, 2); }, B("PRINT 65535,2\n\r")},
    {"sound", [](int h) { return TSPL_SOUND(h, 10, -5); }, B("SOUND 10,-5\n\r")},
};

const Case kDrawing[] = {
    {"bar (17 bytes)", [](int h) { return TSPL_DrawLine(h, 0, 130, 320, 5); }, B("BAR 0,130,320,5\n\r")},
    {"bar negative", [](int h) { return TSPL_DrawLine(h, -5, 0, 10, 10); }, B("BAR -5,0,10,10\n\r")},
    {"bar long numbers", [](int h) { return TSPL_DrawLine(h, INT_MIN, INT_MIN, INT_MIN, INT_MIN); },
     B("BAR -2147483648,-2147483648,-2147483648,-2147483648\n\r")},
    {"box (20 bytes)", [](int h) { return TSPL_DrawRectangle(h, 170, 0, 320, 50, 5); }, B("BOX 170,0,320,50,5\n\r")},
    {"erase long numbers", [](int h) { return TSPL_ERASE(h, INT_MIN, 123456, INT_MAX, -99999); },
     B("ERASE -2147483648,123456,2147483647,-99999\n\r")},
    {"reverse long numbers", [](int h) { return TSPL_REVERSE(h, 99999, 99999, INT_MIN, INT_MIN); },
     B("REVERSE 99999,99999,-2147483648,-2147483648\n\r")},
    {"text (31 bytes)", [](int h) { return TSPL_DrawText(h, 180, 10, "1", 0, 3, 3, "54321"); },
     B("TEXT 180,10,\"1\",0,3,3,\"54321\"\n\r")},
    {"text empty content", [](int h) { return TSPL_DrawText(h, 0, 0, "2", 90, 1, 1, ""); },
     B("TEXT 0,0,\"2\",90,1,1,\"\"\n\r")},
    {"text quote escaped", [](int h) { return TSPL_DrawText(h, 0, 0, "1", 0, 1, 1, "5\"x\",0,1,1,\"y"); },
     B("TEXT 0,0,\"1\",0,1,1,\"5\\[\"]x\\[\"],0,1,1,\\[\"]y\"\n\r")},
    {"barcode (50 bytes)",
     [](int h) { return TSPL_DrawBarCode(h, 50, 140, "EAN13", 60, 1, 0, 2, 4, "123456789012"); },
     B("BARCODE 50,140,\"EAN13\",60,1,0,2,4,\"123456789012\"\n\r")},
    {"barcode quotes escaped", [](int h) { return TSPL_DrawBarCode(h, 0, 0, "\"", 1, 0, 0, 1, 1, "\""); },
     B("BARCODE 0,0,\"\\[\"]\",1,0,0,1,1,\"\\[\"]\"\n\r")},
    {"qrcode (39 bytes)", [](int h) { return TSPL_DrawQRcode(h, 10, 0, "L", 6, "A", 0, "M1", "S0", "123456789"); },
     B("QRCODE 10,0,L,6,A,0,M1,S0,\"123456789\"\n\r")},
    {"qrcode content quote", [](int h) { return TSPL_DrawQRcode(h, 1, 2, "H", 8, "M", 90, "M2", "S8", "a\"b"); },
     B("QRCODE 1,2,H,8,M,90,M2,S8,\"a\\[\"]b\"\n\r")},
};

const unsigned char kFfZero[] = {0xFF, 0x00};

const Case kFiles[] = {
    {"bitmap (21 bytes)", [](int h) { return TSPL_DrawBitmap(h, 10, 20, 2, 1, 0, kFfZero); },
     S("BITMAP 10,20,2,1,0,\xff\x00")},
    {"bitmap width 0", [](int h) { return TSPL_DrawBitmap(h, 1, 2, 0, 7, 1, nullptr); }, B("BITMAP 1,2,0,7,1,")},
    {"bitmap height 0", [](int h) { return TSPL_DrawBitmap(h, 1, 2, 7, 0, 1, kFfZero); }, B("BITMAP 1,2,7,0,1,")},
    {"PUTBMP (25 bytes)", [](int h) { return TSPL_DrawPicFile(h, 10, 10, "LOGO.BMP"); },
     B("PUTBMP 10,10,\"LOGO.BMP\"\n\r")},
    {"PUTPCX", [](int h) { return TSPL_DrawPicFile(h, 10, 10, "LOGO.PCX"); }, B("PUTPCX 10,10,\"LOGO.PCX\"\n\r")},
    {"BMP first", [](int h) { return TSPL_DrawPicFile(h, 0, -1, "A.PCX.BMP"); }, B("PUTBMP 0,-1,\"A.PCX.BMP\"\n\r")},
    {"pic name quote", [](int h) { return TSPL_DrawPicFile(h, 0, 0, "\".PCX"); }, B("PUTPCX 0,0,\"\\[\"].PCX\"\n\r")},
    {"download size 0 (18 bytes)", [](int h) { return TSPL_DOWNLOAD(h, "A.TXT", 0, "ABCDE"); },
     B("DOWNLOAD \"A.TXT\"\n\r")},
    {"download negative size", [](int h) { return TSPL_DOWNLOAD(h, "A.TXT", -5, nullptr); },
     B("DOWNLOAD \"A.TXT\"\n\r")},
    {"download size 5 (28 bytes)", [](int h) { return TSPL_DOWNLOAD(h, "A.TXT", 5, "ABCDE"); },
     B("DOWNLOAD \"A.TXT\",5,\"ABCDE\"\n\r")},
    {"download data unchanged", [](int h) { return TSPL_DOWNLOAD(h, "P.BAS", 8, "CLS\n\r\"q\""); },
     B("DOWNLOAD \"P.BAS\",8,\"CLS\n\r\"q\"\"\n\r")},
};

// Every call here is refused with -4 whatever the handle.
const Call kRefused[] = {
    [](int h) { return TSPL_SetPageSize(h, 40, 30, 26, 0); },
    [](int h) { return TSPL_SetPageSize(h, 40, 30, -1, 0); },
    [](int h) { return TSPL_SetPageSize(h, 40, 30, 2, 31); },
    [](int h) { return TSPL_SetPrintParam(h, 0, 0, 0); },
    [](int h) { return TSPL_SetPrintParam(h, 5, 0, 0); },
    [](int h) { return TSPL_SetPrintParam(h, 1, -1, 0); },
    [](int h) { return TSPL_SetPrintParam(h, 1, 16, 0); },
    [](int h) { return TSPL_SetPrintParam(h, 1, 0, -1); },
    [](int h) { return TSPL_SetPrintParam(h, 1, 0, 2); },
    [](int h) { return TSPL_SetPrintShift(h, -204); },
    [](int h) { return TSPL_SetPrintShift(h, 204); },
    [](int h) { return TSPL_PRINT(h, 0, 1); },
    [](int h) { return TSPL_PRINT(h, 65536, 1); },
    [](int h) { return TSPL_PRINT(h, 1, 0); },
    [](int h) { return TSPL_PRINT(h, 1, 65536); },
    [](int h) { return TSPL_SOUND(h, 0, 1); },
    [](int h) { return TSPL_SOUND(h, 11, 1); },
    [](int h) { return TSPL_DrawText(h, 0, 0, "1", 0, 1, 1, "line\nCLS"); },
    [](int h) { return TSPL_DrawText(h, 0, 0, "1", 0, 1, 1, "a\rb"); },
    [](int h) { return TSPL_DrawText(h, 0, 0, "1\n", 0, 1, 1, "a"); },
    [](int h) { return TSPL_DrawText(h, 0, 0, nullptr, 0, 1, 1, "a"); },
    [](int h) { return TSPL_DrawText(h, 0, 0, "1", 0, 1, 1, nullptr); },
    [](int h) { return TSPL_DrawBarCode(h, 0, 0, "128", 1, 1, 0, 1, 1, "1\n\rPRINT 1"); },
    [](int h) { return TSPL_DrawBarCode(h, 0, 0, nullptr, 1, 1, 0, 1, 1, "1"); },
    [](int h) { return TSPL_DrawQRcode(h, 0, 0, "L", 1, "A", 0, "M1", "S0", "x\n"); },
    [](int h) { return TSPL_DrawQRcode(h, 0, 0, "L,", 1, "A", 0, "M1", "S0", "x"); },
    [](int h) { return TSPL_DrawQRcode(h, 0, 0, "L", 1, "A \"", 0, "M1", "S0", "x"); },
    [](int h) { return TSPL_DrawQRcode(h, 0, 0, "L", 1, "A", 0, "M 1", "S0", "x"); },
    [](int h) { return TSPL_DrawQRcode(h, 0, 0, "L", 1, "A", 0, "M1", "S0\r", "x"); },
    [](int h) { return TSPL_DrawQRcode(h, 0, 0, "L", 1, "A", 0, "M1", nullptr, "x"); },
    [](int h) { return TSPL_DrawBitmap(h, 0, 0, -1, 1, 0, kFfZero); },
    [](int h) { return TSPL_DrawBitmap(h, 0, 0, 1, -1, 0, kFfZero); },
    [](int h) { return TSPL_DrawBitmap(h, 0, 0, -2, -1, 0, kFfZero); },
    [](int h) { return TSPL_DrawBitmap(h, 0, 0, 65536, 32768, 0, kFfZero); },
    [](int h) { return TSPL_DrawBitmap(h, 0, 0, 2, 1, 0, nullptr); },
    [](int h) { return TSPL_DrawPicFile(h, 0, 0, "LOGO.bmp"); },
    [](int h) { return TSPL_DrawPicFile(h, 0, 0, "LOGO"); },
    [](int h) { return TSPL_DrawPicFile(h, 0, 0, nullptr); },
    [](int h) { return TSPL_DrawPicFile(h, 0, 0, "A.BMP\n\rCLS"); },
    [](int h) { return TSPL_DOWNLOAD(h, nullptr, 0, nullptr); },
    [](int h) { return TSPL_DOWNLOAD(h, "A\n", 0, nullptr); },
    [](int h) { return TSPL_DOWNLOAD(h, "A", 5, nullptr); },
};

}  // namespace

TEST(Label, SetupCommandsReachThePort) { ExpectSent(std::begin(kSetup), std::end(kSetup)); }

TEST(Label, DrawingCommandsReachThePort) { ExpectSent(std::begin(kDrawing), std::end(kDrawing)); }

TEST(Label, BitmapAndFileCommandsReachThePort) { ExpectSent(std::begin(kFiles), std::end(kFiles)); }

TEST(Label, RefusedArgumentsComeBeforeTheHandleAndSendNothing) {
    for (std::size_t i = 0; i < std::size(kRefused); ++i) {
        EXPECT_EQ(kRefused[i](-1), -4) << "case " << i;
        Sent s = OnLpt(kRefused[i]);
        EXPECT_EQ(s.result, -4) << "case " << i;
        EXPECT_TRUE(s.bytes.empty()) << "case " << i;
    }
}

TEST(Label, ValidArgumentsOnANegativeHandleGiveMinusOne) {
    auto check = [](const auto &table) {
        for (const Case &c : table) EXPECT_EQ(c.call(-1), -1) << c.what;
    };
    check(kSetup);
    check(kDrawing);
    check(kFiles);
}

// DOWNLOAD sends the file's size and the file; a size that is not the
// data's length would make the printer run the rest of the data as
// commands: refused, nothing sent.
TEST(Label, DownloadDataNeverBecomesCommands) {
    for (const auto &c : cases::kDownloads) {
        const Sent s = OnLpt([&](int h) { return TSPL_DOWNLOAD(h, c.name, c.size, c.data); });
        EXPECT_EQ(s.result, c.refused ? -4 : 1) << c.what;
        EXPECT_EQ(s.bytes, Bytes(c.sent.begin(), c.sent.end())) << c.what;
        EXPECT_EQ(TSPL_DOWNLOAD(-1, c.name, c.size, c.data), c.refused ? -4 : -1) << c.what;
    }
}

// Long parameters go whole in one write, well past any fixed-size buffer.
TEST(Label, LongParametersAreSentWhole) {
    const std::string content(400, 'C');
    const std::string qr(2000, 'Q');
    const std::string name = std::string(6000, 'N') + ".BMP";
    rig::NetPrinter p;
    ASSERT_GE(p.handle, 0);

    const Bytes text = B("TEXT 5,6,\"TSS24.BF2\",0,1,1,\"" + content + "\"\n\r");
    EXPECT_GT(TSPL_DrawText(p.handle, 5, 6, "TSS24.BF2", 0, 1, 1, content.c_str()), 0);
    EXPECT_EQ(p.peer.Receive(text.size()), text);

    const Bytes qrLine = B("QRCODE 10,10,M,4,A,0,M2,S7,\"" + qr + "\"\n\r");
    EXPECT_GT(TSPL_DrawQRcode(p.handle, 10, 10, "M", 4, "A", 0, "M2", "S7", qr.c_str()), 0);
    EXPECT_EQ(p.peer.Receive(qrLine.size()), qrLine);

    const Bytes barcode = B("BARCODE 1,2,\"128\",60,1,0,2,4,\"" + content + "\"\n\r");
    EXPECT_GT(TSPL_DrawBarCode(p.handle, 1, 2, "128", 60, 1, 0, 2, 4, content.c_str()), 0);
    EXPECT_EQ(p.peer.Receive(barcode.size()), barcode);

    const Bytes put = B("PUTBMP 0,0,\"" + name + "\"\n\r");
    EXPECT_GT(TSPL_DrawPicFile(p.handle, 0, 0, name.c_str()), 0);
    EXPECT_EQ(p.peer.Receive(put.size()), put);

    const Bytes download = B("DOWNLOAD \"F\",6000,\"" + std::string(6000, 'D') + "\"\n\r");
    EXPECT_GT(TSPL_DOWNLOAD(p.handle, "F", 6000, std::string(6000, 'D').c_str()), 0);
    EXPECT_EQ(p.peer.Receive(download.size()), download);

    // A large bitmap: text and image in one piece.
    Bytes image(300 * 400);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7);
    Bytes bitmap = B("BITMAP 0,0,300,400,0,");
    bitmap.insert(bitmap.end(), image.begin(), image.end());
    EXPECT_GT(TSPL_DrawBitmap(p.handle, 0, 0, 300, 400, 0, image.data()), 0);
    EXPECT_EQ(p.peer.Receive(bitmap.size()), bitmap);
}

// A whole label on one connection arrives in the order of the calls.
TEST(Label, AJobArrivesInOrder) {
    rig::NetPrinter p;
    ASSERT_GE(p.handle, 0);
    EXPECT_GT(TSPL_SetPageSize(p.handle, 40, 30, 2, 0), 0);
    EXPECT_GT(TSPL_Clear(p.handle), 0);
    EXPECT_GT(TSPL_DrawText(p.handle, 180, 10, "1", 0, 3, 3, "54321"), 0);
    EXPECT_GT(TSPL_PRINT(p.handle, 1, 1), 0);
    const Bytes job = B("SIZE 40mm,30mm\n\rGAP 2mm,0mm\n\rCLS\n\rTEXT 180,10,\"1\",0,3,3,\"54321\"\n\rPRINT 1,1\n\r");
    EXPECT_EQ(p.peer.Receive(job.size()), job);
}

// The label (TSPL) command exports: the exact text each sends, or its
// refusal (before the handle is looked at, nothing sent).
#pragma once
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "common.h"

namespace cases {

inline constexpr unsigned char kFfZero[] = {0xFF, 0x00};

inline const std::vector<Command> &LabelSetup() {
    static const std::vector<Command> commands = {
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
    return commands;
}

inline const std::vector<Command> &LabelDrawing() {
    static const std::vector<Command> commands = {
        {"bar (17 bytes)", [](int h) { return TSPL_DrawLine(h, 0, 130, 320, 5); }, B("BAR 0,130,320,5\n\r")},
        {"bar negative", [](int h) { return TSPL_DrawLine(h, -5, 0, 10, 10); }, B("BAR -5,0,10,10\n\r")},
        {"bar long numbers", [](int h) { return TSPL_DrawLine(h, INT_MIN, INT_MIN, INT_MIN, INT_MIN); },
         B("BAR -2147483648,-2147483648,-2147483648,-2147483648\n\r")},
        {"box (20 bytes)", [](int h) { return TSPL_DrawRectangle(h, 170, 0, 320, 50, 5); },
         B("BOX 170,0,320,50,5\n\r")},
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
    return commands;
}

inline const std::vector<Command> &LabelFiles() {
    static const std::vector<Command> commands = {
        {"bitmap (21 bytes)", [](int h) { return TSPL_DrawBitmap(h, 10, 20, 2, 1, 0, kFfZero); },
         Literal("BITMAP 10,20,2,1,0,\xff\x00")},
        {"bitmap width 0", [](int h) { return TSPL_DrawBitmap(h, 1, 2, 0, 7, 1, nullptr); }, B("BITMAP 1,2,0,7,1,")},
        {"bitmap height 0", [](int h) { return TSPL_DrawBitmap(h, 1, 2, 7, 0, 1, kFfZero); }, B("BITMAP 1,2,7,0,1,")},
        {"PUTBMP (25 bytes)", [](int h) { return TSPL_DrawPicFile(h, 10, 10, "LOGO.BMP"); },
         B("PUTBMP 10,10,\"LOGO.BMP\"\n\r")},
        {"PUTPCX", [](int h) { return TSPL_DrawPicFile(h, 10, 10, "LOGO.PCX"); }, B("PUTPCX 10,10,\"LOGO.PCX\"\n\r")},
        {"BMP first", [](int h) { return TSPL_DrawPicFile(h, 0, -1, "A.PCX.BMP"); },
         B("PUTBMP 0,-1,\"A.PCX.BMP\"\n\r")},
        {"pic name quote", [](int h) { return TSPL_DrawPicFile(h, 0, 0, "\".PCX"); },
         B("PUTPCX 0,0,\"\\[\"].PCX\"\n\r")},
        {"download size 0 (18 bytes)", [](int h) { return TSPL_DOWNLOAD(h, "A.TXT", 0, "ABCDE"); },
         B("DOWNLOAD \"A.TXT\"\n\r")},
        {"download negative size", [](int h) { return TSPL_DOWNLOAD(h, "A.TXT", -5, nullptr); },
         B("DOWNLOAD \"A.TXT\"\n\r")},
        {"download size 5 (28 bytes)", [](int h) { return TSPL_DOWNLOAD(h, "A.TXT", 5, "ABCDE"); },
         B("DOWNLOAD \"A.TXT\",5,\"ABCDE\"\n\r")},
        {"download data unchanged", [](int h) { return TSPL_DOWNLOAD(h, "P.BAS", 8, "CLS\n\r\"q\""); },
         B("DOWNLOAD \"P.BAS\",8,\"CLS\n\r\"q\"\"\n\r")},
    };
    return commands;
}

// Every call here is refused with VELMORA_ERR_ARGUMENT whatever the handle.
inline const std::vector<Command> &LabelRefused() {
    constexpr int kBad = VELMORA_ERR_ARGUMENT;
    static const std::vector<Command> commands = {
        {"gap 26", [](int h) { return TSPL_SetPageSize(h, 40, 30, 26, 0); }, {}, kBad},
        {"gap -1", [](int h) { return TSPL_SetPageSize(h, 40, 30, -1, 0); }, {}, kBad},
        {"gap offset beyond the height", [](int h) { return TSPL_SetPageSize(h, 40, 30, 2, 31); }, {}, kBad},
        {"speed 0", [](int h) { return TSPL_SetPrintParam(h, 0, 0, 0); }, {}, kBad},
        {"speed 5", [](int h) { return TSPL_SetPrintParam(h, 5, 0, 0); }, {}, kBad},
        {"density -1", [](int h) { return TSPL_SetPrintParam(h, 1, -1, 0); }, {}, kBad},
        {"density 16", [](int h) { return TSPL_SetPrintParam(h, 1, 16, 0); }, {}, kBad},
        {"direction -1", [](int h) { return TSPL_SetPrintParam(h, 1, 0, -1); }, {}, kBad},
        {"direction 2", [](int h) { return TSPL_SetPrintParam(h, 1, 0, 2); }, {}, kBad},
        {"shift -204", [](int h) { return TSPL_SetPrintShift(h, -204); }, {}, kBad},
        {"shift 204", [](int h) { return TSPL_SetPrintShift(h, 204); }, {}, kBad},
        {"sets 0", [](int h) { return TSPL_PRINT(h, 0, 1); }, {}, kBad},
        {"sets 65536", [](int h) { return TSPL_PRINT(h, 65536, 1); }, {}, kBad},
        {"copies 0", [](int h) { return TSPL_PRINT(h, 1, 0); }, {}, kBad},
        {"copies 65536", [](int h) { return TSPL_PRINT(h, 1, 65536); }, {}, kBad},
        {"sound 0", [](int h) { return TSPL_SOUND(h, 0, 1); }, {}, kBad},
        {"sound 11", [](int h) { return TSPL_SOUND(h, 11, 1); }, {}, kBad},
        {"text content LF", [](int h) { return TSPL_DrawText(h, 0, 0, "1", 0, 1, 1, "line\nCLS"); }, {}, kBad},
        {"text content CR", [](int h) { return TSPL_DrawText(h, 0, 0, "1", 0, 1, 1, "a\rb"); }, {}, kBad},
        {"text font LF", [](int h) { return TSPL_DrawText(h, 0, 0, "1\n", 0, 1, 1, "a"); }, {}, kBad},
        {"text null font", [](int h) { return TSPL_DrawText(h, 0, 0, nullptr, 0, 1, 1, "a"); }, {}, kBad},
        {"text null content", [](int h) { return TSPL_DrawText(h, 0, 0, "1", 0, 1, 1, nullptr); }, {}, kBad},
        {"barcode content with a command",
         [](int h) { return TSPL_DrawBarCode(h, 0, 0, "128", 1, 1, 0, 1, 1, "1\n\rPRINT 1"); },
         {},
         kBad},
        {"barcode null type", [](int h) { return TSPL_DrawBarCode(h, 0, 0, nullptr, 1, 1, 0, 1, 1, "1"); }, {}, kBad},
        {"qrcode content LF",
         [](int h) { return TSPL_DrawQRcode(h, 0, 0, "L", 1, "A", 0, "M1", "S0", "x\n"); },
         {},
         kBad},
        {"qrcode level comma",
         [](int h) { return TSPL_DrawQRcode(h, 0, 0, "L,", 1, "A", 0, "M1", "S0", "x"); },
         {},
         kBad},
        {"qrcode mode quote",
         [](int h) { return TSPL_DrawQRcode(h, 0, 0, "L", 1, "A \"", 0, "M1", "S0", "x"); },
         {},
         kBad},
        {"qrcode model blank",
         [](int h) { return TSPL_DrawQRcode(h, 0, 0, "L", 1, "A", 0, "M 1", "S0", "x"); },
         {},
         kBad},
        {"qrcode mask CR", [](int h) { return TSPL_DrawQRcode(h, 0, 0, "L", 1, "A", 0, "M1", "S0\r", "x"); }, {}, kBad},
        {"qrcode null mask",
         [](int h) { return TSPL_DrawQRcode(h, 0, 0, "L", 1, "A", 0, "M1", nullptr, "x"); },
         {},
         kBad},
        {"bitmap width -1", [](int h) { return TSPL_DrawBitmap(h, 0, 0, -1, 1, 0, kFfZero); }, {}, kBad},
        {"bitmap height -1", [](int h) { return TSPL_DrawBitmap(h, 0, 0, 1, -1, 0, kFfZero); }, {}, kBad},
        {"bitmap both negative", [](int h) { return TSPL_DrawBitmap(h, 0, 0, -2, -1, 0, kFfZero); }, {}, kBad},
        {"bitmap beyond int", [](int h) { return TSPL_DrawBitmap(h, 0, 0, 65536, 32768, 0, kFfZero); }, {}, kBad},
        {"bitmap null data", [](int h) { return TSPL_DrawBitmap(h, 0, 0, 2, 1, 0, nullptr); }, {}, kBad},
        {"pic file lower case", [](int h) { return TSPL_DrawPicFile(h, 0, 0, "LOGO.bmp"); }, {}, kBad},
        {"pic file no extension", [](int h) { return TSPL_DrawPicFile(h, 0, 0, "LOGO"); }, {}, kBad},
        {"pic file null", [](int h) { return TSPL_DrawPicFile(h, 0, 0, nullptr); }, {}, kBad},
        {"pic file with a command", [](int h) { return TSPL_DrawPicFile(h, 0, 0, "A.BMP\n\rCLS"); }, {}, kBad},
        {"download null name", [](int h) { return TSPL_DOWNLOAD(h, nullptr, 0, nullptr); }, {}, kBad},
        {"download name LF", [](int h) { return TSPL_DOWNLOAD(h, "A\n", 0, nullptr); }, {}, kBad},
        {"download null data", [](int h) { return TSPL_DOWNLOAD(h, "A", 5, nullptr); }, {}, kBad},
    };
    return commands;
}

// Long parameters go whole in one write, well past any fixed-size buffer.
inline const std::string kLong400(400, 'C');
inline const std::string kLong2000(2000, 'Q');
inline const std::string kLongName = std::string(6000, 'N') + ".BMP";
inline const std::string kLongData(6000, 'D');
inline const Bytes kLongImage = [] {
    Bytes image(300 * 400);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7);
    return image;
}();

inline const std::vector<Command> &LabelLong() {
    static const std::vector<Command> commands = {
        {"text of 400", [](int h) { return TSPL_DrawText(h, 5, 6, "TSS24.BF2", 0, 1, 1, kLong400.c_str()); },
         B("TEXT 5,6,\"TSS24.BF2\",0,1,1,\"" + kLong400 + "\"\n\r")},
        {"qrcode of 2000",
         [](int h) { return TSPL_DrawQRcode(h, 10, 10, "M", 4, "A", 0, "M2", "S7", kLong2000.c_str()); },
         B("QRCODE 10,10,M,4,A,0,M2,S7,\"" + kLong2000 + "\"\n\r")},
        {"barcode of 400", [](int h) { return TSPL_DrawBarCode(h, 1, 2, "128", 60, 1, 0, 2, 4, kLong400.c_str()); },
         B("BARCODE 1,2,\"128\",60,1,0,2,4,\"" + kLong400 + "\"\n\r")},
        {"picture name of 6004", [](int h) { return TSPL_DrawPicFile(h, 0, 0, kLongName.c_str()); },
         B("PUTBMP 0,0,\"" + kLongName + "\"\n\r")},
        {"download of 6000", [](int h) { return TSPL_DOWNLOAD(h, "F", 6000, kLongData.c_str()); },
         B("DOWNLOAD \"F\",6000,\"" + kLongData + "\"\n\r")},
        {"bitmap of 300 x 400 bytes", [](int h) { return TSPL_DrawBitmap(h, 0, 0, 300, 400, 0, kLongImage.data()); },
         Concat({B("BITMAP 0,0,300,400,0,"), kLongImage})},
    };
    return commands;
}

// A whole label, call after call on one handle: it arrives in this order.
inline const std::vector<Command> &LabelJob() {
    static const std::vector<Command> commands = {
        {"page", [](int h) { return TSPL_SetPageSize(h, 40, 30, 2, 0); }, B("SIZE 40mm,30mm\n\rGAP 2mm,0mm\n\r")},
        {"clear", [](int h) { return TSPL_Clear(h); }, B("CLS\n\r")},
        {"text", [](int h) { return TSPL_DrawText(h, 180, 10, "1", 0, 3, 3, "54321"); },
         B("TEXT 180,10,\"1\",0,3,3,\"54321\"\n\r")},
        {"print", [](int h) { return TSPL_PRINT(h, 1, 1); }, B("PRINT 1,1\n\r")},
    };
    return commands;
}

}  // namespace cases

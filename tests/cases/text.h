// The UTF-8 text exports: the bytes each sends for every code page, for
// characters a code page cannot show, malformed and cut-off UTF-8, control
// characters, the double-byte modes and the label's CODEPAGE line, or the
// code that refused the call (nothing sent).
#pragma once
#include <string>
#include <vector>

#include "common.h"

namespace cases {

// FS . ESC t n, and FS &.
inline Bytes Table(int n) { return B({0x1C, 0x2E, 0x1B, 0x74, n}); }
inline Bytes Chinese() { return B({0x1C, 0x26}); }

// 3000 times U+4E2D in UTF-8, and in GBK.
inline const std::string &LongChinese() {
    static const std::string s = [] {
        std::string t;
        for (int i = 0; i < 3000; ++i) t += "\xE4\xB8\xAD";
        return t;
    }();
    return s;
}
inline Bytes LongChineseGbk() {
    Bytes b;
    for (int i = 0; i < 3000; ++i) b.insert(b.end(), {0xD6, 0xD0});
    return b;
}

// A text far longer than the pieces the library converts it in: a unit of
// 15 bytes (characters of one to four bytes, a stray continuation byte, a
// control, a cut-off character) repeated, so that characters and malformed
// parts straddle every place a piece could end.  Its GBK bytes are the
// unit's, repeated.
constexpr int kPieceUnits = 20000;
inline const std::string &PieceText() {
    static const std::string s = [] {
        std::string t;
        for (int i = 0; i < kPieceUnits; ++i)
            t += "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\x80\x1B\xE4\xB8"
                 "b";
        return t;
    }();
    return s;
}
inline Bytes PieceTextGbk() {
    Bytes b;
    for (int i = 0; i < kPieceUnits; ++i) b.insert(b.end(), {'a', 0xA8, 0xA6, 0xD6, 0xD0, '?', '?', '?', '?', 'b'});
    return b;
}
// 200000 stray continuation bytes: no character at all, one '?' each.
inline const std::string &Continuations() {
    static const std::string s(200000, '\x80');
    return s;
}

// Cases whose code page a system may lack (Wine 8 converts neither 858
// nor 54936; Windows and iconv convert both): where the system lacks it,
// the call is refused with VELMORA_ERR_ARGUMENT and sends nothing.
struct SystemCodePage {
    const char *what;
    int codePage;
};
inline constexpr SystemCodePage kSystemCodePages[] = {{"858 has the euro", 858}, {"54936", 54936}};

inline const std::vector<Command> &TextCommands() {
    constexpr int kBad = VELMORA_ERR_ARGUMENT;
    static const std::vector<Command> commands = {
        // Each code page: its usual table and characters of its own; the
        // euro sign where the page has none becomes '?'.
        {"437", [](int h) { return PrintTextUtf8(h, 437, -1, "Ça coûte 5€ ½", -1); },
         Concat({Table(0), B({0x80, 'a', ' ', 'c', 'o', 0x96, 't', 'e', ' ', '5', '?', ' ', 0xAB})})},
        {"850", [](int h) { return PrintTextUtf8(h, 850, -1, "Ça coûte 5€ ø", -1); },
         Concat({Table(2), B({0x80, 'a', ' ', 'c', 'o', 0x96, 't', 'e', ' ', '5', '?', ' ', 0x9B})})},
        {"858 has the euro", [](int h) { return PrintTextUtf8(h, 858, -1, "Ça 5€ ø", -1); },
         Concat({Table(19), B({0x80, 'a', ' ', '5', 0xD5, ' ', 0x9B})})},
        {"852", [](int h) { return PrintTextUtf8(h, 852, -1, "Łódź Ř", -1); },
         Concat({Table(18), B({0x9D, 0xA2, 'd', 0xAB, ' ', 0xFC})})},
        {"860", [](int h) { return PrintTextUtf8(h, 860, -1, "ã ç Õ", -1); },
         Concat({Table(3), B({0x84, ' ', 0x87, ' ', 0x99})})},
        {"863", [](int h) { return PrintTextUtf8(h, 863, -1, "è Ê «", -1); },
         Concat({Table(4), B({0x8A, ' ', 0x92, ' ', 0xAE})})},
        {"865", [](int h) { return PrintTextUtf8(h, 865, -1, "æøå Ø ¤", -1); },
         Concat({Table(5), B({0x91, 0x9B, 0x86, ' ', 0x9D, ' ', 0xAF})})},
        {"866", [](int h) { return PrintTextUtf8(h, 866, -1, "Привет", -1); },
         Concat({Table(17), B({0x8F, 0xE0, 0xA8, 0xA2, 0xA5, 0xE2})})},
        // 1252: no best fit (A with macron is no A), one '?' for a
        // character beyond U+FFFF.
        {"1252", [](int h) { return PrintTextUtf8(h, 1252, -1, "€ café ß Āœ 😀\n", -1); },
         Concat({Table(16), B({0x80, ' ', 'c', 'a', 'f', 0xE9, ' ', 0xDF, ' ', '?', 0x9C, ' ', '?', 0x0A})})},
        {"437 no best fit", [](int h) { return PrintTextUtf8(h, 437, -1, "éěĀ", -1); },
         Concat({Table(0), B({0x82, '?', '?'})})},
        {"437 Chinese", [](int h) { return PrintTextUtf8(h, 437, -1, "a中b", -1); }, Concat({Table(0), B("a?b")})},
        // The double-byte modes.
        {"936", [](int h) { return PrintTextUtf8(h, 936, -1, "中文abc", -1); },
         Concat({Chinese(), B({0xD6, 0xD0, 0xCE, 0xC4, 'a', 'b', 'c'})})},
        {"936 emoji", [](int h) { return PrintTextUtf8(h, 936, -1, "中😀", -1); },
         Concat({Chinese(), B({0xD6, 0xD0, '?'})})},
        {"54936", [](int h) { return PrintTextUtf8(h, 54936, -1, "中文😀", -1); },
         Concat({Chinese(), B({0xD6, 0xD0, 0xCE, 0xC4, 0x94, 0x39, 0xFC, 0x36})})},
        {"950", [](int h) { return PrintTextUtf8(h, 950, -1, "中文", -1); },
         Concat({Chinese(), B({0xA4, 0xA4, 0xA4, 0xE5})})},
        {"950 simplified only", [](int h) { return PrintTextUtf8(h, 950, -1, "这", -1); },
         Concat({Chinese(), B("?")})},
        {"936 long", [](int h) { return PrintTextUtf8(h, 936, -1, LongChinese().c_str(), -1); },
         Concat({Chinese(), LongChineseGbk()})},
        {"936 in many pieces", [](int h) { return PrintTextUtf8(h, 936, -1, PieceText().c_str(), -1); },
         Concat({Chinese(), PieceTextGbk()})},
        {"continuation bytes only", [](int h) {
             return PrintTextUtf8(h, 437, -1, Continuations().data(), static_cast<int>(Continuations().size()));
         },
         Concat({Table(0), Bytes(Continuations().size(), '?')})},
        {"label in many pieces", [](int h) { return TSPL_DrawTextUtf8(h, 0, 0, "1", 0, 1, 1, 936, PieceText().c_str()); },
         Concat({B("CODEPAGE 936\n\rTEXT 0,0,\"1\",0,1,1,\""), PieceTextGbk(), B("\"\n\r")})},
        // A character cut off by the end of the caller's buffer: one '?',
        // never part of a character.
        {"cut after 2 of 3 bytes", [](int h) { return PrintTextUtf8(h, 936, -1, "ab中", 4); },
         Concat({Chinese(), B("ab?")})},
        {"cut after 1 of 3 bytes", [](int h) { return PrintTextUtf8(h, 1252, -1, "ab中", 3); },
         Concat({Table(16), B("ab?")})},
        {"cut after 3 of 4 bytes", [](int h) { return PrintTextUtf8(h, 936, -1, "x😀", 4); },
         Concat({Chinese(), B("x?")})},
        {"cut after 1 of 2 bytes", [](int h) { return PrintTextUtf8(h, 850, -1, "é", 1); }, Concat({Table(2), B("?")})},
        {"length shorter than the text", [](int h) { return PrintTextUtf8(h, 936, -1, "中文", 3); },
         Concat({Chinese(), B({0xD6, 0xD0})})},
        // Malformed UTF-8: one '?' per maximal part.
        {"malformed", [](int h) { return PrintTextUtf8(h, 1252, -1, "a\xC0\xAF" "b\xED\xA0\x80" "c\xE4\xB8" "d\xFF", -1); },
         Concat({Table(16), B("a??b???c?d?")})},
        // Controls but HT, LF and CR become '?': no text runs as a command.
        {"controls", [](int h) { return PrintTextUtf8(h, 437, -1, "a\x1B@\x1D" "V\x7F\t\r\n\xC2\x85z", -1); },
         Concat({Table(0), B("a?@?V?\t\r\n?z")})},
        {"NUL inside a counted text", [](int h) { return PrintTextUtf8(h, 437, -1, "a\0b", 3); },
         Concat({Table(0), B("a?b")})},
        // Table numbers of the caller's printer.
        {"table number override", [](int h) { return PrintTextUtf8(h, 1252, 32, "é", -1); },
         Concat({Table(32), B({0xE9})})},
        {"table number 255", [](int h) { return PrintTextUtf8(h, 866, 255, "", -1); }, Table(255)},
        {"empty text", [](int h) { return PrintTextUtf8(h, 437, -1, nullptr, 0); }, Table(0)},
        // Refusals.
        {"unknown code page", [](int h) { return PrintTextUtf8(h, 1250, -1, "a", -1); }, {}, kBad},
        {"UTF-8 is no receipt table", [](int h) { return PrintTextUtf8(h, 65001, -1, "a", -1); }, {}, kBad},
        {"table number 256", [](int h) { return PrintTextUtf8(h, 437, 256, "a", -1); }, {}, kBad},
        {"table number -2", [](int h) { return PrintTextUtf8(h, 437, -2, "a", -1); }, {}, kBad},
        {"table number for a double-byte page", [](int h) { return PrintTextUtf8(h, 936, 0, "a", -1); }, {}, kBad},
        {"null text", [](int h) { return PrintTextUtf8(h, 437, -1, nullptr, 3); }, {}, kBad},
        {"null text, length -1", [](int h) { return PrintTextUtf8(h, 437, -1, nullptr, -1); }, {}, kBad},
        {"length -2", [](int h) { return PrintTextUtf8(h, 437, -1, "a", -2); }, {}, kBad},

        // Labels: the CODEPAGE line, then the command, in one write.
        {"label 1252", [](int h) { return TSPL_DrawTextUtf8(h, 10, 20, "3", 0, 1, 1, 1252, "Café €"); },
         Concat({B("CODEPAGE 1252\n\rTEXT 10,20,\"3\",0,1,1,\"Caf"), B({0xE9, ' ', 0x80}), B("\"\n\r")})},
        {"label 850", [](int h) { return TSPL_DrawTextUtf8(h, 0, 0, "2", 90, 2, 2, 850, "ø€"); },
         Concat({B("CODEPAGE 850\n\rTEXT 0,0,\"2\",90,2,2,\""), B({0x9B, '?'}), B("\"\n\r")})},
        {"label UTF-8", [](int h) { return TSPL_DrawTextUtf8(h, 5, 6, "0", 0, 1, 1, 65001, "Grüße 中€"); },
         B("CODEPAGE UTF-8\n\rTEXT 5,6,\"0\",0,1,1,\"Grüße 中€\"\n\r")},
        {"label UTF-8 cleaned", [](int h) { return TSPL_DrawTextUtf8(h, 5, 6, "0", 0, 1, 1, 65001, "a\xE4\xB8\x1B" "b"); },
         B("CODEPAGE UTF-8\n\rTEXT 5,6,\"0\",0,1,1,\"a??b\"\n\r")},
        {"label GBK font", [](int h) { return TSPL_DrawTextUtf8(h, 1, 2, "TSS24.BF2", 0, 1, 1, 936, "中文"); },
         Concat({B("CODEPAGE 936\n\rTEXT 1,2,\"TSS24.BF2\",0,1,1,\""), B({0xD6, 0xD0, 0xCE, 0xC4}), B("\"\n\r")})},
        {"label Big5 font", [](int h) { return TSPL_DrawTextUtf8(h, 1, 2, "TST24.BF2", 0, 1, 1, 950, "中文"); },
         Concat({B("CODEPAGE 950\n\rTEXT 1,2,\"TST24.BF2\",0,1,1,\""), B({0xA4, 0xA4, 0xA4, 0xE5}), B("\"\n\r")})},
        {"label quote", [](int h) { return TSPL_DrawTextUtf8(h, 0, 0, "1", 0, 1, 1, 437, "5\" é"); },
         Concat({B("CODEPAGE 437\n\rTEXT 0,0,\"1\",0,1,1,\"5\\[\"] "), B({0x82}), B("\"\n\r")})},
        {"label barcode", [](int h) { return TSPL_DrawBarCodeUtf8(h, 50, 140, "128", 60, 1, 0, 2, 4, 437, "AB-12é"); },
         Concat({B("CODEPAGE 437\n\rBARCODE 50,140,\"128\",60,1,0,2,4,\"AB-12"), B({0x82}), B("\"\n\r")})},
        {"label QR code UTF-8", [](int h) { return TSPL_DrawQRcodeUtf8(h, 10, 0, "L", 6, "A", 0, "M2", "S7", 65001, "中é"); },
         B("CODEPAGE UTF-8\n\rQRCODE 10,0,L,6,A,0,M2,S7,\"中é\"\n\r")},
        {"label QR code GBK", [](int h) { return TSPL_DrawQRcodeUtf8(h, 10, 0, "M", 4, "B", 0, "M2", "S7", 936, "中"); },
         Concat({B("CODEPAGE 936\n\rQRCODE 10,0,M,4,B,0,M2,S7,\""), B({0xD6, 0xD0}), B("\"\n\r")})},
        {"label GB18030 not offered", [](int h) { return TSPL_DrawTextUtf8(h, 0, 0, "1", 0, 1, 1, 54936, "a"); }, {}, kBad},
        {"label unknown code page", [](int h) { return TSPL_DrawTextUtf8(h, 0, 0, "1", 0, 1, 1, 1, "a"); }, {}, kBad},
        {"label line break", [](int h) { return TSPL_DrawTextUtf8(h, 0, 0, "1", 0, 1, 1, 437, "a\nPRINT 1"); }, {}, kBad},
        {"label null text", [](int h) { return TSPL_DrawTextUtf8(h, 0, 0, "1", 0, 1, 1, 437, nullptr); }, {}, kBad},
        {"label null font", [](int h) { return TSPL_DrawTextUtf8(h, 0, 0, nullptr, 0, 1, 1, 437, "a"); }, {}, kBad},
        {"label barcode null type", [](int h) { return TSPL_DrawBarCodeUtf8(h, 0, 0, nullptr, 1, 1, 0, 1, 1, 437, "a"); }, {}, kBad},
        {"label QR bad option", [](int h) { return TSPL_DrawQRcodeUtf8(h, 0, 0, "L,", 4, "A", 0, "M2", "S7", 437, "a"); }, {}, kBad},
    };
    return commands;
}

}  // namespace cases

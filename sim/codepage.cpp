#include "codepage.h"

#include <iterator>

#include "charset.h"

namespace velmora::sim {

namespace {

// Where the page comes from: an iconv converter, with some bytes
// overridden, or a table of its own.
struct PageSource {
    int number;
    const char *name;
    const char *iconv;  // null: Katakana or a user-defined page
};

// The printers' numbering of ESC t n.  Pages without a converter on this
// system (PC853, PC720, PC1098, PC1118, PC1119, the Thai and Vietnamese
// pages, Hiragana and the one-pass Kanji pages) are not drawn.
constexpr PageSource kPages[] = {
    {0, "PC437", "CP437"},
    {1, "Katakana", nullptr},
    {2, "PC850", "CP850"},
    {3, "PC860", "CP860"},
    {4, "PC863", "CP863"},
    {5, "PC865", "CP865"},
    {11, "PC851", "CP851"},
    {13, "PC857", "CP857"},
    {14, "PC737", "CP737"},
    {15, "ISO8859-7", "ISO-8859-7"},
    {16, "WPC1252", "CP1252"},
    {17, "PC866", "CP866"},
    {18, "PC852", "CP852"},
    {19, "PC858", "CP858"},
    {33, "WPC775", "CP775"},
    {34, "PC855", "CP855"},
    {35, "PC861", "CP861"},
    {36, "PC862", "CP862"},
    {37, "PC864", "CP864"},
    {38, "PC869", "CP869"},
    {39, "ISO8859-2", "ISO-8859-2"},
    {40, "ISO8859-15", "ISO-8859-15"},
    {44, "PC1125", "CP1125"},
    {45, "WPC1250", "CP1250"},
    {46, "WPC1251", "CP1251"},
    {47, "WPC1253", "CP1253"},
    {48, "WPC1254", "CP1254"},
    {49, "WPC1255", "CP1255"},
    {50, "WPC1256", "CP1256"},
    {51, "WPC1257", "CP1257"},
    {52, "WPC1258", "CP1258"},
    {53, "KZ-1048", "RK1048"},
    {254, "user-defined page", nullptr},
    {255, "user-defined page", nullptr},
};

// Bytes the printers' pages give where the converter has nothing or an
// older character: PC857 carries the euro sign at D5 (its revision with
// the euro).
struct Override {
    int number;
    unsigned char byte;
    char32_t c;
};
constexpr Override kOverrides[] = {{13, 0xD5, U'\u20AC'}};

// The Katakana page: block and line-drawing characters at 80..9F and
// E0..FF, the half-width katakana of JIS X 0201 at A1..DF.
constexpr char32_t kKatakanaGraphics[64] = {
    // 80..8F
    U'\u2581', U'\u2582', U'\u2583', U'\u2584', U'\u2585', U'\u2586', U'\u2587', U'\u2588', U'\u258F', U'\u258E',
    U'\u258D', U'\u258C', U'\u258B', U'\u258A', U'\u2589', U'\u253C',
    // 90..9F
    U'\u2534', U'\u252C', U'\u2524', U'\u251C', U'\u2594', U'\u2500', U'\u2502', U'\u2595', U'\u250C', U'\u2510',
    U'\u2514', U'\u2518', U'\u256D', U'\u256E', U'\u2570', U'\u256F',
    // E0..EF
    U'\u2550', U'\u255E', U'\u256A', U'\u2561', U'\u25E2', U'\u25E3', U'\u25E5', U'\u25E4', U'\u2660', U'\u2665',
    U'\u2666', U'\u2663', U'\u25CF', U'\u25CB', U'\u2571', U'\u2572',
    // F0..FF
    U'\u2573', U'\u5186', U'\u5E74', U'\u6708', U'\u65E5', U'\u6642', U'\u5206', U'\u79D2', U'\u3012', U'\u5E02',
    U'\u533A', U'\u753A', U'\u6751', U'\u4EBA', U'\u2593', U' '};

void Katakana(HighHalf &out) {
    for (int b = 0x80; b <= 0x9F; ++b) out[b - 0x80] = kKatakanaGraphics[b - 0x80];
    out[0xA0 - 0x80] = U' ';
    for (int b = 0xA1; b <= 0xDF; ++b) out[b - 0x80] = U'\uFF61' + static_cast<char32_t>(b - 0xA1);
    for (int b = 0xE0; b <= 0xFF; ++b) out[b - 0x80] = kKatakanaGraphics[32 + b - 0xE0];
}

// International character sets: the characters at 23 24 40 5B 5C 5D 5E
// 60 7B 7C 7D 7E.
constexpr unsigned char kIntlBytes[12] = {0x23, 0x24, 0x40, 0x5B, 0x5C, 0x5D, 0x5E, 0x60, 0x7B, 0x7C, 0x7D, 0x7E};
struct IntlSet {
    const char *name;
    const char32_t *chars;
};
const IntlSet kIntlSets[] = {
    {"USA", U"#$@[\\]^`{|}~"},
    {"France", U"#$\u00E0\u00B0\u00E7\u00A7^`\u00E9\u00F9\u00E8\u00A8"},
    {"Germany", U"#$\u00A7\u00C4\u00D6\u00DC^`\u00E4\u00F6\u00FC\u00DF"},
    {"UK", U"\u00A3$@[\\]^`{|}~"},
    {"Denmark I", U"#$@\u00C6\u00D8\u00C5^`\u00E6\u00F8\u00E5~"},
    {"Sweden", U"#\u00A4\u00C9\u00C4\u00D6\u00C5\u00DC\u00E9\u00E4\u00F6\u00E5\u00FC"},
    {"Italy", U"#$@\u00B0\\\u00E9^\u00F9\u00E0\u00F2\u00E8\u00EC"},
    {"Spain I", U"\u20A7$@\u00A1\u00D1\u00BF^`\u00A8\u00F1}~"},
    {"Japan", U"#$@[\u00A5]^`{|}~"},
    {"Norway", U"#\u00A4\u00C9\u00C6\u00D8\u00C5\u00DC\u00E9\u00E6\u00F8\u00E5\u00FC"},
    {"Denmark II", U"#$\u00C9\u00C6\u00D8\u00C5\u00DC\u00E9\u00E6\u00F8\u00E5\u00FC"},
    {"Spain II", U"#$\u00E1\u00A1\u00D1\u00BF\u00E9`\u00ED\u00F1\u00F3\u00FA"},
    {"Latin America", U"#$\u00E1\u00A1\u00D1\u00BF\u00E9\u00FC\u00ED\u00F1\u00F3\u00FA"},
    {"Korea", U"#$@[\u20A9]^`{|}~"},
    {"Slovenia/Croatia", U"#$\u017D\u0160\u0110\u0106\u010C\u017E\u0161\u0111\u0107\u010D"},
    {"China", U"#\u00A5@[\\]^`{|}~"},
    {"Vietnam", U"#\u20AB@[\\]^`{|}~"},
};
}  // namespace

const char *InternationalSetName(int n) {
    return n >= 0 && n < static_cast<int>(std::size(kIntlSets)) ? kIntlSets[n].name : nullptr;
}

char32_t InternationalCharacter(int n, unsigned char b) {
    if (!InternationalSetName(n)) return b;
    for (int i = 0; i < 12; ++i)
        if (kIntlBytes[i] == b) return kIntlSets[n].chars[i];
    return b;
}

const std::vector<ReceiptCodePage> &ReceiptCodePages() {
    static const std::vector<ReceiptCodePage> pages = [] {
        std::vector<ReceiptCodePage> v;
        for (const PageSource &p : kPages) v.push_back({p.number, p.name});
        return v;
    }();
    return pages;
}

bool LoadReceiptCodePage(int number, HighHalf &out, std::string &name) {
    for (const PageSource &p : kPages) {
        if (p.number != number) continue;
        HighHalf page;
        if (p.number == 1) {
            Katakana(page);
        } else if (!p.iconv) {
            // Characters of a user-defined page are downloaded by the host;
            // none are, so its bytes print as blanks.
            page.fill(U' ');
        } else {
            Charset charset(p.iconv);
            for (int b = 0x80; b <= 0xFF; ++b) {
                const unsigned char byte = static_cast<unsigned char>(b);
                page[b - 0x80] = charset.DecodeOne(&byte, 1);
            }
        }
        for (const Override &o : kOverrides)
            if (o.number == number) page[o.byte - 0x80] = o.c;
        out = page;
        name = p.name;
        return true;
    }
    return false;
}

}  // namespace velmora::sim

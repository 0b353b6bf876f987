// Documents, layout and the receipt markup through the public API: what
// each call writes into a document (read back with uniDocRead), or its
// refusal (nothing written).  The native tests (recording transport), the
// Windows tests (the real DLLs under Wine) and the POSIX tests
// (libvelmora.so) run the same table and the same life-cycle checks.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common.h"

namespace cases {

struct DocumentCase {
    const char *what;
    int paperDots;
    int (*fill)(int document);  // the calls; returns the last one's result
    int result;
    Bytes bytes;  // what the document holds afterwards
    int commandSet = VELMORA_COMMANDS_NATIVE;
};

inline Bytes Spaces(int n) { return Bytes(static_cast<std::size_t>(n), ' '); }
inline const Bytes kCp437 = B({0x1C, 0x2E, 0x1B, 0x74, 0x00});  // FS . ESC t 0
inline const Bytes kGbkOn = B({0x1C, 0x26});                    // FS &
// A rule: GS v 0 of the paper's width, thickness x 3 rows, the middle third black.
inline Bytes RuleBytes(int dots, int thickness) {
    const int rowBytes = (dots + 7) / 8, rows = thickness * 3;
    Bytes b = B({0x1D, 0x76, 0x30, 0x00, rowBytes & 0xFF, rowBytes >> 8, rows, 0});
    for (int r = 0; r < rows; ++r)
        b.insert(b.end(), static_cast<std::size_t>(rowBytes), r >= thickness && r < 2 * thickness ? 0xFF : 0x00);
    return b;
}

inline const std::vector<DocumentCase> &DocumentCases() {
    static const std::vector<DocumentCase> all = {
        {"the command exports write into a document", 384,
         [](int d) {
             PrintWithLF(d);
             SetAlignment(d, 1);
             uniWrite(d, "raw", 3);
             PrintTextUtf8(d, 437, -1, "Hi\n", -1);
             return CutPaper(d, 0, 0);
         },
         kSent, Concat({B({0x0A, 0x1B, 0x61, 0x01}), B("raw"), kCp437, B("Hi\n"), B({0x1D, 0x56, 0x00})})},
        {"a status request goes into the document and gets no answer", 384,
         [](int d) {
             unsigned char status = 0;
             return uniReadRealTimeStatus(d, 1, &status, nullptr);
         },
         0, B({0x10, 0x04, 0x01})},
        {"text wrapped at 32 cells", 384,
         [](int d) { return uniLayoutText(d, 437, 0, 0, "the quick brown fox jumps over the lazy dog"); }, kSent,
         Concat({kCp437, B("the quick brown fox jumps over\nthe lazy dog\n")})},
        {"text wrapped at 48 cells, bold and centred", 576,
         [](int d) {
             return uniLayoutText(d, 437, VELMORA_STYLE_BOLD, 1,
                                  "the quick brown fox jumps over the lazy dog, twice over");
         },
         kSent,
         Concat({kCp437, B({0x1B, 0x21, 0x08, 0x1B, 0x61, 0x01}),
                 B("the quick brown fox jumps over the lazy dog,\ntwice over\n"),
                 B({0x1B, 0x61, 0x00, 0x1B, 0x21, 0x00})})},
        {"double width halves the cells", 384,
         [](int d) { return uniLayoutText(d, 437, VELMORA_STYLE_SIZE(2, 2), 0, "abcdefghijklmnopqrstuvwxyz"); }, kSent,
         Concat(
             {kCp437, B({0x1B, 0x58, 0x02, 0x02}), B("abcdefghijklmnop\nqrstuvwxyz\n"), B({0x1B, 0x58, 0x01, 0x01})})},
        {"Chinese in a table row at 48 cells", 576,
         [](int d) { return uniLayoutRow(d, 936, 0, "<*,>4,>8", "苹果汁\t2\t36.00"); }, kSent,
         Concat({kGbkOn, B({0xC6, 0xBB, 0xB9, 0xFB, 0xD6, 0xAD}), Spaces(28), Spaces(1), B("   2"), Spaces(1),
                 B("   36.00\n")})},
        {"a row wraps in its column", 384,
         [](int d) { return uniLayoutRow(d, 437, VELMORA_STYLE_UNDERLINE, "<10,>*", "Fresh orange juice\t9.50"); },
         kSent,
         Concat({kCp437, B({0x1B, 0x2E, 0x01}), B("Fresh"), Spaces(5 + 1 + 21 - 4), B("9.50\norange\njuice\n"),
                 B({0x1B, 0x2E, 0x00})})},
        {"equal columns without a list", 384, [](int d) { return uniLayoutRow(d, 437, 0, nullptr, "a\tb"); }, kSent,
         Concat({kCp437, B("a"), Spaces(16), B("b\n")})},
        {"left and right", 384, [](int d) { return uniLayoutLeftRight(d, 437, 0, "Total", "12.40"); }, kSent,
         Concat({kCp437, B("Total"), Spaces(22), B("12.40\n")})},
        {"left and right, double width", 384,
         [](int d) { return uniLayoutLeftRight(d, 437, VELMORA_STYLE_SIZE(2, 1), "Total", "1.00"); }, kSent,
         Concat(
             {kCp437, B({0x1B, 0x58, 0x02, 0x01}), B("Total"), Spaces(7), B("1.00\n"), B({0x1B, 0x58, 0x01, 0x01})})},
        {"a rule across 384 dots", 384, [](int d) { return uniLayoutRule(d, 2); }, kSent, RuleBytes(384, 2)},
        {"a rule across 576 dots", 576, [](int d) { return uniLayoutRule(d, 3); }, kSent, RuleBytes(576, 3)},
        {"markup", 384, [](int d) { return uniPrintMarkup(d, "@bold on\nHi\n@cut", nullptr, 0); }, kSent,
         Concat({kCp437, B({0x1B, 0x21, 0x08}), B("Hi\n"), B({0x1B, 0x21, 0x00, 0x1D, 0x56, 0x00})})},
        {"markup with a fault writes nothing",
         384,
         [](int d) { return uniPrintMarkup(d, "Fine\n@size 9", nullptr, 0); },
         VELMORA_ERR_MARKUP,
         {}},
        {"an unknown style bit",
         384,
         [](int d) { return uniLayoutText(d, 437, 0x10000, 0, "x"); },
         VELMORA_ERR_ARGUMENT,
         {}},
        {"a size of 9",
         384,
         [](int d) { return uniLayoutText(d, 437, VELMORA_STYLE_SIZE(9, 1), 0, "x"); },
         VELMORA_ERR_ARGUMENT,
         {}},
        {"alignment 3", 384, [](int d) { return uniLayoutText(d, 437, 0, 3, "x"); }, VELMORA_ERR_ARGUMENT, {}},
        {"no code page of that number",
         384,
         [](int d) { return uniLayoutText(d, 1251, 0, 0, "x"); },
         VELMORA_ERR_ARGUMENT,
         {}},
        {"NULL text", 384, [](int d) { return uniLayoutText(d, 437, 0, 0, nullptr); }, VELMORA_ERR_ARGUMENT, {}},
        {"more cells than columns",
         384,
         [](int d) { return uniLayoutRow(d, 437, 0, "<*", "a\tb"); },
         VELMORA_ERR_ARGUMENT,
         {}},
        {"columns wider than the paper",
         384,
         [](int d) { return uniLayoutRow(d, 437, 0, "30,*,*", "a"); },
         VELMORA_ERR_ARGUMENT,
         {}},
        {"no column list", 384, [](int d) { return uniLayoutRow(d, 437, 0, "wide", "a"); }, VELMORA_ERR_ARGUMENT, {}},
        {"NULL right text",
         384,
         [](int d) { return uniLayoutLeftRight(d, 437, 0, "a", nullptr); },
         VELMORA_ERR_ARGUMENT,
         {}},
        {"a rule 25 dots thick", 384, [](int d) { return uniLayoutRule(d, 25); }, VELMORA_ERR_ARGUMENT, {}},
        // The common command set: the same layout in its commands (ESC -
        // underline, GS ! size, GS ( k QR code).
        {"common: the command exports compose their common commands", 576,
         [](int d) {
             SetUnderline(d, 1);
             return Setmagnification(d, 2, 2);
         },
         kSent, B({0x1B, 0x2D, 0x01, 0x1D, 0x21, 0x11}), VELMORA_COMMANDS_COMMON},
        {"common: a row, underlined", 384,
         [](int d) { return uniLayoutRow(d, 437, VELMORA_STYLE_UNDERLINE, "<10,>*", "Fresh orange juice\t9.50"); },
         kSent,
         Concat({kCp437, B({0x1B, 0x2D, 0x01}), B("Fresh"), Spaces(5 + 1 + 21 - 4), B("9.50\norange\njuice\n"),
                 B({0x1B, 0x2D, 0x00})}),
         VELMORA_COMMANDS_COMMON},
        {"common: left and right, double width", 384,
         [](int d) { return uniLayoutLeftRight(d, 437, VELMORA_STYLE_SIZE(2, 1), "Total", "1.00"); }, kSent,
         Concat({kCp437, B({0x1D, 0x21, 0x10}), B("Total"), Spaces(7), B("1.00\n"), B({0x1D, 0x21, 0x00})}),
         VELMORA_COMMANDS_COMMON},
        {"common: markup QR code", 384, [](int d) { return uniPrintMarkup(d, "@qr-size 4\n@qr AB", nullptr, 0); },
         kSent, B({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x43, 0x04, 0x1D, 0x28, 0x6B, 0x04, 0x00, 0x31, 0x41,
                   0x32, 0x00, 0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x45, 0x31, 0x1D, 0x28, 0x6B, 0x05, 0x00,
                   0x31, 0x50, 0x30, 'A',  'B',  0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x51, 0x30}),
         VELMORA_COMMANDS_COMMON},
        {"common: a rule is the same raster line", 384, [](int d) { return uniLayoutRule(d, 2); }, kSent,
         RuleBytes(384, 2), VELMORA_COMMANDS_COMMON},
    };
    return all;
}

// Every case on a fresh document: its result and what the document holds.
inline void ExpectDocumentCases() {
    for (const DocumentCase &c : DocumentCases()) {
        const int doc = uniDocCreate(c.commandSet, c.paperDots);
        ASSERT_GE(doc, 0) << c.what;
        EXPECT_EQ(c.fill(doc), c.result) << c.what;
        const int size = uniDocRead(doc, nullptr, 0);
        ASSERT_EQ(size, static_cast<int>(c.bytes.size())) << c.what;
        Bytes got(static_cast<std::size_t>(size) + 1, 0xEE);
        EXPECT_EQ(uniDocRead(doc, got.data(), size), size) << c.what;
        got.resize(static_cast<std::size_t>(size));
        EXPECT_EQ(got, c.bytes) << c.what;
        EXPECT_EQ(uniDocFree(doc), kSent) << c.what;
    }
}

// Making, reading, clearing and freeing documents, and the refusals.
inline void ExpectDocumentLifeCycle() {
    EXPECT_EQ(uniDocCreate(2, 384), VELMORA_ERR_ARGUMENT);
    EXPECT_EQ(uniDocCreate(-1, 384), VELMORA_ERR_ARGUMENT);
    EXPECT_EQ(uniDocCreate(VELMORA_COMMANDS_NATIVE, 95), VELMORA_ERR_ARGUMENT);
    EXPECT_EQ(uniDocCreate(VELMORA_COMMANDS_NATIVE, 2401), VELMORA_ERR_ARGUMENT);
    EXPECT_EQ(uniDocCreate(VELMORA_COMMANDS_NATIVE, 0), VELMORA_ERR_ARGUMENT);

    // A document's profile is read, and changed, as a printer's.
    const int common = uniDocCreate(VELMORA_COMMANDS_COMMON, 384);
    int set = -1, dots = -1;
    EXPECT_EQ(uniGetPrinterProfile(common, &set, &dots), kSent);
    EXPECT_EQ(set, VELMORA_COMMANDS_COMMON);
    EXPECT_EQ(dots, 384);
    EXPECT_EQ(uniSetPrinterProfile(common, VELMORA_COMMANDS_NATIVE, 576), kSent);
    EXPECT_EQ(uniLayoutLeftRight(common, 437, VELMORA_STYLE_SIZE(2, 1), "a", "b"), kSent);
    Bytes native(64, 0);
    const int size = uniDocRead(common, native.data(), 64);
    ASSERT_GT(size, 0);
    native.resize(static_cast<std::size_t>(size));
    EXPECT_EQ(native,
              Concat({kCp437, B({0x1B, 0x58, 0x02, 0x01}), B("a"), Spaces(22), B("b\n"), B({0x1B, 0x58, 0x01, 0x01})}));
    EXPECT_EQ(uniSetPrinterProfile(common, VELMORA_COMMANDS_NATIVE, 0), kSent);
    EXPECT_EQ(uniLayoutText(common, 437, 0, 0, "x"), VELMORA_ERR_ARGUMENT);  // no width to lay out in
    EXPECT_EQ(uniDocFree(common), kSent);
    EXPECT_EQ(uniGetPrinterProfile(common, &set, &dots), VELMORA_ERR_NOT_CONNECTED);

    const int doc = uniDocCreate(VELMORA_COMMANDS_NATIVE, 384);
    const int other = uniDocCreate(VELMORA_COMMANDS_NATIVE, 576);
    ASSERT_GE(doc, 0);
    ASSERT_GE(other, 0);
    EXPECT_NE(doc, other);
    EXPECT_EQ(uniDocRead(doc, nullptr, 0), 0);
    EXPECT_EQ(uniWrite(doc, "abcdef", 6), kSent);
    // Too small a buffer: the size, and nothing copied.
    char small[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(uniDocRead(doc, small, 4), 6);
    EXPECT_EQ(std::string(small, 4), "xxxx");
    EXPECT_EQ(uniDocRead(doc, nullptr, 4), VELMORA_ERR_ARGUMENT);
    EXPECT_EQ(uniDocRead(doc, small, -1), VELMORA_ERR_ARGUMENT);
    // Printed into another document: a copy; the first keeps its bytes.
    EXPECT_EQ(uniDocPrint(doc, other), kSent);
    EXPECT_EQ(uniDocPrint(doc, other), kSent);
    EXPECT_EQ(uniDocRead(other, nullptr, 0), 12);
    EXPECT_EQ(uniDocRead(doc, nullptr, 0), 6);
    EXPECT_EQ(uniDocPrint(doc, doc), VELMORA_ERR_ARGUMENT);
    EXPECT_EQ(uniDocPrint(doc, -1), VELMORA_ERR_NOT_CONNECTED);
    // A read succeeds with nothing read, as on a print queue; the markup's
    // fault is told in English.
    char answer[2] = {'q', 'q'};
    EXPECT_EQ(uniRead(doc, answer, sizeof answer), 1);
    EXPECT_EQ(std::string(answer, 2), "qq");
    char why[64];
    EXPECT_EQ(uniPrintMarkup(doc, "ok\n@align middle", why, sizeof why), VELMORA_ERR_MARKUP);
    EXPECT_STREQ(why, "line 2, column 8: expected one of: left, centre, center, right");
    char cut[12];
    EXPECT_EQ(uniPrintMarkup(doc, "@bogus", cut, sizeof cut), VELMORA_ERR_MARKUP);
    EXPECT_STREQ(cut, "line 1, col");
    EXPECT_EQ(uniPrintMarkup(doc, "@cut", why, sizeof why), kSent);
    EXPECT_STREQ(why, "");
    EXPECT_EQ(uniPrintMarkup(doc, "@cut", nullptr, 5), VELMORA_ERR_ARGUMENT);
    EXPECT_EQ(uniPrintMarkup(doc, nullptr, why, sizeof why), VELMORA_ERR_ARGUMENT);
    EXPECT_EQ(uniPrintMarkup(-1, "@cut", why, sizeof why), VELMORA_ERR_NOT_CONNECTED);
    EXPECT_EQ(uniLayoutText(-1, 437, 0, 0, "x"), VELMORA_ERR_NOT_CONNECTED);
    EXPECT_EQ(uniLayoutRule(-1, 2), VELMORA_ERR_NOT_CONNECTED);
    // Cleared: empty, and still open.
    EXPECT_EQ(uniDocClear(doc), kSent);
    EXPECT_EQ(uniDocRead(doc, nullptr, 0), 0);
    EXPECT_EQ(uniWrite(doc, "z", 1), kSent);
    EXPECT_EQ(uniDocRead(doc, nullptr, 0), 1);
    // Freed (uniClose frees as well): every call on it fails.
    EXPECT_EQ(uniDocFree(doc), kSent);
    EXPECT_EQ(uniClose(other), 1);
    for (const int gone : {doc, other}) {
        EXPECT_EQ(uniDocFree(gone), VELMORA_ERR_NOT_CONNECTED);
        EXPECT_EQ(uniDocClear(gone), VELMORA_ERR_NOT_CONNECTED);
        EXPECT_EQ(uniDocRead(gone, nullptr, 0), VELMORA_ERR_NOT_CONNECTED);
        EXPECT_EQ(uniDocPrint(gone, -1), VELMORA_ERR_NOT_CONNECTED);
        EXPECT_EQ(uniWrite(gone, "z", 1), VELMORA_ERR_NOT_CONNECTED);
        EXPECT_EQ(PrintWithLF(gone), VELMORA_ERR_NOT_CONNECTED);
        EXPECT_EQ(uniClose(gone), 0);
    }
    // A value that is no document is refused, and no printer is closed by it.
    EXPECT_EQ(uniDocFree(-1), VELMORA_ERR_NOT_CONNECTED);
    EXPECT_EQ(uniDocClear(12345), VELMORA_ERR_NOT_CONNECTED);
}

}  // namespace cases

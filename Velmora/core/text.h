// Text as callers hand it (UTF-8) for the printers' character tables:
// which code pages the library offers, the commands that select them, and
// the cleaning that makes a caller's bytes safe for the platform's
// converter (transport/codepage.h).  Pure: no conversion table of its own,
// no I/O, no state.
//
// Code pages go by their Windows numbers.  The receipt printers' tables
// and the numbers ESC t n usually gives them:
//
//   437 -> 0    850 -> 2    860 -> 3    863 -> 4    865 -> 5
//   1252 -> 16  866 -> 17   852 -> 18   858 -> 19
//
// and the double-byte Chinese mode (FS &) for 936 (GBK), 54936 (GB18030)
// and 950 (Big5), whose table the printer's own setting decides.  Labels
// name their code page in TSPL's CODEPAGE line: the single-byte pages and
// 936 and 950 by their numbers, and 65001 as "UTF-8" for printers that
// take UTF-8 directly.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "tspl.h"

namespace velmora::text {

constexpr int kUtf8 = 65001;

struct CodePage {
    int number;        // the Windows number
    int table;         // ESC t n usually sent; -1: the double-byte mode (FS &)
    bool receipt;      // offered for receipt text
    const char *tspl;  // the CODEPAGE parameter for labels, or null
};

// The code page of that number, or null when the library offers none.
const CodePage *Find(int codePage);

// The caller's text: `length` bytes, or up to its NUL when `length` is -1.
// nullopt for a null text (unless `length` is 0) or a length below -1.
std::optional<std::string_view> Span(const char *text, int length);

// The UTF-8 character that starts at byte `i` (< size): its length in
// bytes, or, when the bytes there are not well-formed (a byte no character
// starts with, a sequence cut short or broken, an overlong form, a
// surrogate, past U+10FFFF), minus the length of the part that could have
// begun a character (at least 1).
int SequenceAt(std::string_view utf8, std::size_t i);

// The text made safe for a converter: each malformed UTF-8 sequence (each
// maximal part of one that cannot be completed, a sequence cut off at the
// end included), encoded surrogate and overlong form becomes one '?', and
// so does each control character but HT, LF and CR (C0, DEL and C1), so
// that no caller's text can run as a printer command.
std::string Clean(std::string_view utf8);
// The same, appended to `out`.
void CleanInto(std::string_view utf8, std::string &out);

// Long texts are cleaned and converted in pieces of about this many bytes,
// so no copy of the whole text is made on the way to the printer.
constexpr std::size_t kPieceBytes = 64 * 1024;

// Where the piece of `text` that begins at `from` ends: at most `most`
// bytes on (at least 4 are taken), never inside a character or inside a
// malformed part that Clean replaces as one, so cleaning the pieces one by
// one gives exactly the cleaning of the whole text.  text.size() when the
// rest fits.
std::size_t PieceEnd(std::string_view text, std::size_t from, std::size_t most = kPieceBytes) noexcept;

// The receipt printer's table selection for `codePage`: FS . (leave the
// double-byte mode) and ESC t n for a single-byte page, n = `tableNumber`
// or the usual number when it is -1; FS & for a double-byte page, whose
// `tableNumber` must be -1.  nullopt for a code page not offered for
// receipts or a table number outside -1..255.
std::optional<std::string> SelectTable(int codePage, int tableNumber);

// The label's CODEPAGE line before one command line, both in one text.
// kBadArgument for a code page not offered for labels, else as
// tspl::Lines.  `content` is the converted text (NUL-terminated).
tspl::Command LabelText(int codePage, int x, int y, const char *font, int rotation, int xMultiplication,
                        int yMultiplication, const char *content) noexcept;
tspl::Command LabelBarcode(int codePage, int x, int y, const char *codeType, int height, int humanReadable,
                           int rotation, int narrow, int wide, const char *content) noexcept;
tspl::Command LabelQrCode(int codePage, int x, int y, const char *eccLevel, int cellWidth, const char *mode,
                          int rotation, const char *model, const char *mask, const char *content) noexcept;

}  // namespace velmora::text

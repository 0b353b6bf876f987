// Code pages, table selection and the cleaning of caller text.
#include "text.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "errors.h"

namespace velmora::text {

namespace {

// A table of -1 sends SelectTable down its FS & branch, and a null label name makes the Label
// functions refuse the page, so 54936 serves receipts only and 65001 labels only. The rows have
// static storage, so a pointer returned by Find stays valid.
constexpr CodePage kCodePages[] = {
    {437, 0, true, "437"},       {850, 2, true, "850"},  {852, 18, true, "852"}, {858, 19, true, "858"},
    {860, 3, true, "860"},       {863, 4, true, "863"},  {865, 5, true, "865"},  {866, 17, true, "866"},
    {1252, 16, true, "1252"},    {936, -1, true, "936"}, {950, -1, true, "950"}, {54936, -1, true, nullptr},
    {kUtf8, -1, false, "UTF-8"},
};

constexpr char kReplacement = '?';

// Continuation bytes have the form 10xxxxxx, so only the top two bits count: 0x82 passes, while
// the lead byte 0xE2 and ASCII do not.
bool Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

tspl::Command Refused() { return tspl::Command{kBadArgument, {}}; }

}  // namespace

const CodePage *Find(int codePage) {
    for (const CodePage &c : kCodePages)
        if (c.number == codePage) return &c;
    return nullptr;
}

std::optional<std::string_view> Span(const char *text, int length) {
    if (length < -1) return std::nullopt;
    // Tested before the null check, so a null pointer with length 0 is an empty text and not a
    // refusal.
    if (length == 0) return std::string_view();
    if (!text) return std::nullopt;
    // An explicit length does not stop at a NUL; one inside the text stays in the view, and Clean
    // later turns it into '?'.
    if (length > 0) return std::string_view(text, static_cast<std::size_t>(length));
    const std::size_t n = std::strlen(text);
    // Keeps the measured length within what an explicit int length could have stated.
    if (n > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    return std::string_view(text, n);
}

std::size_t PieceEnd(std::string_view text, std::size_t from, std::size_t most) noexcept {
    constexpr std::size_t kLongestSequence = 4;
    // With at least 4 bytes, stepping back by up to 3 still ends past `from`, so a loop over the
    // pieces always advances.
    if (most < kLongestSequence) most = kLongestSequence;
    // The first test keeps the subtraction from wrapping. Past this line `end` lies below
    // text.size(), so text[end] can be read.
    if (from >= text.size() || text.size() - from <= most) return text.size();
    // A character or malformed part never reaches past a byte that is no
    // continuation byte, nor past the third continuation byte after its
    // lead: the end goes back to the first such place.
    const std::size_t end = from + most;
    // For E2 82 AC with its lead at end - 1, text[end] is 82, a continuation byte, and the next
    // step back finds E2. The piece then ends before the lead, and the whole character goes to the
    // next piece.
    for (std::size_t back = 0; back < kLongestSequence; ++back)
        if (!Continuation(static_cast<unsigned char>(text[end - back]))) return end - back;
    return end;  // three continuation bytes before it end whatever came earlier
}

int SequenceAt(std::string_view s, std::size_t i) {
    const std::size_t n = s.size();
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return 1;
    // The lead byte decides how many bytes follow and what the first of
    // them may be (no overlong form, no surrogate, nothing past U+10FFFF).
    int follow = 0;
    // These bounds apply to the first following byte only; later ones may be any continuation
    // byte.
    unsigned char lo = 0x80, hi = 0xBF;
    // C0 and C1 are left out and fall to the last branch, since they could only spell values below
    // 0x80.
    if (c >= 0xC2 && c <= 0xDF) {
        follow = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
        follow = 2;
        // E0 followed by 80..9F would spell a value below U+0800, which two bytes already hold.
        if (c == 0xE0) lo = 0xA0;
        // ED followed by A0..BF would spell a surrogate, U+D800..U+DFFF.
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        follow = 3;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return -1;  // a byte no character begins with
    }
    std::size_t j = i + 1;
    for (int k = 0; k < follow; ++k, ++j) {
        // The text ends inside the sequence: j - i counts the lead and the bytes accepted so far,
        // so a final E2 82 gives -2.
        if (j >= n) return -static_cast<int>(j - i);
        const auto b = static_cast<unsigned char>(s[j]);
        const bool fits = k == 0 ? (b >= lo && b <= hi) : Continuation(b);
        // The byte that does not fit is not counted: E2 41 gives -1, and the caller reads 41 again
        // as a character of its own.
        if (!fits) return -static_cast<int>(j - i);
    }
    return static_cast<int>(j - i);
}

std::string Clean(std::string_view s) {
    std::string out;
    // Each replacement is one byte for at least one byte read, so the result never outgrows the
    // input.
    out.reserve(s.size());
    CleanInto(s, out);
    return out;
}

void CleanInto(std::string_view s, std::string &out) {
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            const bool control = (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F;
            out += control ? kReplacement : static_cast<char>(c);
            ++i;
            continue;
        }
        const int length = SequenceAt(s, i);
        if (length < 0) {
            // The maximal part that could have begun a character: one '?',
            // and the byte that broke it is read afresh.
            out += kReplacement;
            i += static_cast<std::size_t>(-length);
            continue;
        }
        // The second byte is there to read because SequenceAt accepted the sequence. C2 85 becomes
        // one '?', while C2 A9 is copied.
        const bool c1 = c == 0xC2 && static_cast<unsigned char>(s[i + 1]) < 0xA0;  // U+0080..U+009F
        if (c1)
            out += kReplacement;
        else
            out.append(s.data() + i, static_cast<std::size_t>(length));
        i += static_cast<std::size_t>(length);
    }
}

std::optional<std::string> SelectTable(int codePage, int tableNumber) {
    const CodePage *cp = Find(codePage);
    if (!cp || !cp->receipt || tableNumber < -1 || tableNumber > 255) return std::nullopt;
    if (cp->table < 0) {
        if (tableNumber != -1) return std::nullopt;
        return std::string("\x1C\x26", 2);  // FS &
    }
    const int n = tableNumber == -1 ? cp->table : tableNumber;
    // The number follows as one raw byte, so 1252 with -1 gives 1C 2E 1B 74 10. Table 0 ends the
    // string in a NUL, so it must be sent by its size.
    std::string s("\x1C\x2E\x1B\x74", 4);  // FS . ESC t
    s += static_cast<char>(n);
    return s;
}

namespace {

// Null both for an unknown number and for a page without a label name, so the callers need a
// single test.
const char *LabelPage(int codePage) {
    const CodePage *cp = Find(codePage);
    return cp ? cp->tspl : nullptr;
}

}  // namespace

using tspl::Param;

// `content` must already be in the bytes of the chosen page, as nothing is converted here. Page
// 1252 gives CODEPAGE 1252, then the TEXT line; a refused parameter in the second line drops the
// first as well.
tspl::Command LabelText(int codePage, int x, int y, const char *font, int rotation, int xMultiplication,
                        int yMultiplication, const char *content) noexcept {
    const char *page = LabelPage(codePage);
    if (!page) return Refused();
    return tspl::Lines({{"CODEPAGE", {Param::Literal(page)}},
                        {"TEXT",
                         {Param::Num(x), Param::Num(y), Param::Quoted(font), Param::Num(rotation),
                          Param::Num(xMultiplication), Param::Num(yMultiplication), Param::Quoted(content)}}});
}

tspl::Command LabelBarcode(int codePage, int x, int y, const char *codeType, int height, int humanReadable,
                           int rotation, int narrow, int wide, const char *content) noexcept {
    const char *page = LabelPage(codePage);
    if (!page) return Refused();
    return tspl::Lines(
        {{"CODEPAGE", {Param::Literal(page)}},
         {"BARCODE",
          {Param::Num(x), Param::Num(y), Param::Quoted(codeType), Param::Num(height), Param::Num(humanReadable),
           Param::Num(rotation), Param::Num(narrow), Param::Num(wide), Param::Quoted(content)}}});
}

// The error level, mode, model and mask go bare, so a comma in one would shift the fields after
// it; Lines refuses such a word.
tspl::Command LabelQrCode(int codePage, int x, int y, const char *eccLevel, int cellWidth, const char *mode,
                          int rotation, const char *model, const char *mask, const char *content) noexcept {
    const char *page = LabelPage(codePage);
    if (!page) return Refused();
    return tspl::Lines({{"CODEPAGE", {Param::Literal(page)}},
                        {"QRCODE",
                         {Param::Num(x), Param::Num(y), Param::Bare(eccLevel), Param::Num(cellWidth), Param::Bare(mode),
                          Param::Num(rotation), Param::Bare(model), Param::Bare(mask), Param::Quoted(content)}}});
}

}  // namespace velmora::text

// Documents, layout and the receipt markup.  A document is a handle whose
// writes collect in memory (transport/document.h), so every command export
// writes into one as into a printer; these exports make, read, print and
// free documents, and lay text out on the paper of a handle's profile
// (core/layout.h, core/blocks.h, core/markup.h): argument tests, the
// handle's profile, composition, one write.
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "blocks.h"
#include "boundary.h"
#include "codepage.h"
#include "document.h"
#include "errors.h"
#include "layout.h"
#include "markup.h"
#include "picture_decode.h"
#include "text.h"
#include "transport.h"
#include "velmora.h"

namespace {

namespace transport = velmora::transport;
namespace layout = velmora::layout;
namespace blocks = velmora::blocks;
using velmora::GuardCode;
using velmora::kBadArgument;
using velmora::kDone;
using velmora::kNotConnected;

// uniDocCreate casts the caller's number straight to CommandSet, so the header's constants and the
// enum must keep equal values; a drift stops the build here.
static_assert(VELMORA_COMMANDS_NATIVE == static_cast<int>(velmora::CommandSet::kNative));
static_assert(VELMORA_COMMANDS_COMMON == static_cast<int>(velmora::CommandSet::kCommon));
static_assert(VELMORA_STYLE_BOLD == 1 && VELMORA_STYLE_UNDERLINE == 2);

// The command sets a document composes for.
bool KnownSet(int commandSet) { return commandSet == VELMORA_COMMANDS_NATIVE || commandSet == VELMORA_COMMANDS_COMMON; }

// A style word of the header: flags and two magnifications (0 counts as 1).
std::optional<blocks::Style> StyleOf(int style) {
    // Bits outside the flags and the two magnification fields refuse the whole style instead of
    // being ignored. As an example, 0x2101 is bold, width 1 (bits 8 to 11) and height 2 (bits 12
    // to 15).
    constexpr int kKnown = VELMORA_STYLE_BOLD | VELMORA_STYLE_UNDERLINE | VELMORA_STYLE_SIZE(15, 15);
    if ((style & ~kKnown) != 0) return std::nullopt;
    blocks::Style s;
    s.bold = (style & VELMORA_STYLE_BOLD) != 0;
    s.underline = (style & VELMORA_STYLE_UNDERLINE) != 0;
    s.width = std::max(1, (style >> 8) & 0xF);
    s.height = std::max(1, (style >> 12) & 0xF);
    // Each four-bit field can hold up to 15, so whether a magnification can be used is decided
    // here, after the zeros have become 1.
    if (!blocks::Valid(s)) return std::nullopt;
    return s;
}

// What the layout exports need from their arguments and the handle.
struct Setting {
    // The other fields are complete only while this is kDone; callers test it before they use
    // them.
    int result = kDone;  // else the code to return
    velmora::PrinterProfile profile;
    blocks::Style style;
    std::string head;  // the code page's selection
    int codePage = 0;
    int cells = 0;
};

// The arguments first (kBadArgument), then the handle (kNotConnected for
// a negative one), then its paper width (kBadArgument when not known).
Setting Settle(int printer, int codePage, int style) {
    Setting s;
    const std::optional<blocks::Style> st = StyleOf(style);
    const std::optional<std::string> head = velmora::text::SelectTable(codePage, -1);
    if (!st || !head) {
        s.result = kBadArgument;
        return s;
    }
    // Tested before StateOf, so a negative handle is never looked up.
    if (printer < 0) {
        s.result = kNotConnected;
        return s;
    }
    s.profile = transport::StateOf(printer).profile;
    s.style = *st;
    s.head = *head;
    s.codePage = codePage;
    // The style has to be settled first, because the number of cells in a line is worked out from
    // both the profile and the style.
    s.cells = blocks::LineCells(s.profile, s.style);
    if (s.cells == 0) s.result = kBadArgument;
    return s;
}

// The caller's UTF-8 in the setting's code page (tabs as blanks), or the code.
int Encode(const Setting &s, const char *utf8, std::string &out) {
    std::string clean = velmora::text::Clean(utf8);
    // uniLayoutRow has already split its text at the tabs, so there a tab separates cells, while
    // in the other layouts it ends up as one blank.
    for (char &c : clean)
        if (c == '\t') c = ' ';
    return transport::EncodeText(s.codePage, clean, out);
}

int Send(int printer, const std::string &bytes) { return transport::Write(printer, bytes.data(), bytes.size()); }

// Supplies the markup composer with text conversion and picture decoding as callbacks. Neither
// lambda captures anything, so the returned object holds no reference to this function's locals.
velmora::markup::Services PlatformServices() {
    velmora::markup::Services services;
    services.encode = [](int codePage, std::string_view utf8, std::string &out) {
        return transport::EncodeText(codePage, utf8, out);
    };
    services.picture = [](const char *path, int width) {
        velmora::picture::Job job;
        job.layout = velmora::picture::Layout::kRaster;
        job.width = width;
        job.tone = velmora::picture::Tone::kFloydSteinberg;
        return velmora::picture::FromFile(path, job);
    };
    return services;
}

// Copies `text` into the caller's buffer of `size` bytes, cut short at a
// character's start when it does not fit, always with its NUL.
void CopyText(const std::string &text, char *buffer, int size) {
    if (buffer == nullptr || size <= 0) return;
    // One byte is kept back for the NUL. If the text is longer, the cut moves back over UTF-8
    // continuation bytes: "aé" is three bytes, so with a size of 3 the cut starts at 2, inside the
    // "é", moves to 1, and only "a" is copied.
    std::size_t n = std::min(text.size(), static_cast<std::size_t>(size) - 1);
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

}  // namespace

// On success the result is the document's handle, not kDone. The profile given here takes the
// place of a real printer's: the layout exports read the paper width and command set from it when
// they are handed this handle.
extern "C" int VELMORA_CALL uniDocCreate(int commandSet, int paperDots) {
    return GuardCode([&] {
        if (!KnownSet(commandSet) || paperDots < layout::kMinPaperDots || paperDots > layout::kMaxPaperDots)
            return static_cast<int>(kBadArgument);
        velmora::PrinterProfile profile;
        profile.commandSet = static_cast<velmora::CommandSet>(commandSet);
        profile.paperDots = paperDots;
        const int doc = transport::CreateDocument(profile);
        return doc < 0 ? static_cast<int>(kNotConnected) : doc;
    });
}

// Any result of Close other than 1 is reported as kNotConnected.
extern "C" int VELMORA_CALL uniDocFree(int document) {
    return GuardCode([&] { return transport::document::Close(document) == 1 ? kDone : kNotConnected; });
}

extern "C" int VELMORA_CALL uniDocClear(int document) {
    return GuardCode([&] {
        const auto doc = transport::DocumentOf(document);
        if (!doc) return static_cast<int>(kNotConnected);
        doc->Clear();
        return static_cast<int>(kDone);
    });
}

// Returns the document's full length whether or not it was copied, so a null buffer with size 0
// asks for the room needed. The copy is all or nothing: 100 bytes read into a buffer of 64 return
// 100 and leave the buffer untouched. No NUL is added, as the content is binary.
extern "C" int VELMORA_CALL uniDocRead(int document, void *buffer, int size) {
    if (size < 0 || (buffer == nullptr && size > 0)) return kBadArgument;
    return GuardCode([&] {
        const auto doc = transport::DocumentOf(document);
        if (!doc) return static_cast<int>(kNotConnected);
        // A local copy, so the size test, the copied bytes and the returned length all describe
        // the same content.
        const std::string bytes = doc->Bytes();
        if (bytes.size() <= static_cast<std::size_t>(size) && !bytes.empty())
            std::memcpy(buffer, bytes.data(), bytes.size());
        return static_cast<int>(bytes.size());  // at most Document::kMaxBytes
    });
}

extern "C" int VELMORA_CALL uniDocPrint(int document, int printer) {
    return GuardCode([&] {
        // A document is also a valid target for writes, so printing one into itself would append
        // its content to itself.
        if (document == printer) return static_cast<int>(kBadArgument);
        const auto doc = transport::DocumentOf(document);
        if (!doc) return static_cast<int>(kNotConnected);
        // The document is only read, not cleared, so it can be printed again or on another
        // printer.
        return Send(printer, doc->Bytes());
    });
}

// The text is encoded before it is wrapped, since Wrap measures the encoded bytes by their code
// page against the cells of the line. The alignment is limited to 0 to 2 because it is cast to
// layout::Align below.
extern "C" int VELMORA_CALL uniLayoutText(int printer, int codePage, int style, int alignment, const char *utf8) {
    return GuardCode([&] {
        if (utf8 == nullptr || alignment < 0 || alignment > 2) return static_cast<int>(kBadArgument);
        const Setting s = Settle(printer, codePage, style);
        if (s.result != kDone) return s.result;
        std::string encoded;
        const int converted = Encode(s, utf8, encoded);
        if (converted != kDone) return converted;
        const auto lines = layout::Wrap(encoded, codePage, s.cells);
        // The code page selection goes ahead of the text in the same write, so the printer reads
        // the encoded bytes with the matching table.
        return Send(printer, s.head + blocks::Lines(s.profile, s.style, static_cast<layout::Align>(alignment), lines));
    });
}

extern "C" int VELMORA_CALL uniLayoutRow(int printer, int codePage, int style, const char *columns, const char *cells) {
    return GuardCode([&] {
        if (cells == nullptr) return static_cast<int>(kBadArgument);
        std::vector<std::string> texts;
        // Empty cells are kept: "a\t\tb" gives "a", "" and "b", a trailing tab adds an empty last
        // cell, and an empty string gives one empty cell. Setting p to the tab lets the loop's ++p
        // step past it.
        for (const char *p = cells;; ++p) {
            const char *tab = std::strchr(p, '\t');
            texts.emplace_back(p, tab ? static_cast<std::size_t>(tab - p) : std::strlen(p));
            if (!tab) break;
            p = tab;
        }
        // Without a column text, each cell gets one default column, so the two counts agree.
        std::vector<layout::Column> layoutColumns(texts.size(), layout::Column{});
        if (columns != nullptr && *columns != '\0') {
            const auto parsed = layout::ParseColumns(columns);
            if (!parsed) return static_cast<int>(kBadArgument);
            layoutColumns = *parsed;
        }
        // Fewer cells than columns are accepted; a surplus cell would have no column to go into.
        if (texts.size() > layoutColumns.size()) return static_cast<int>(kBadArgument);
        const Setting s = Settle(printer, codePage, style);
        if (s.result != kDone) return s.result;
        const auto widths = layout::ColumnWidths(layoutColumns, s.cells);
        if (!widths) return static_cast<int>(kBadArgument);
        std::vector<std::string> encoded(texts.size());
        // Every cell is converted before anything is sent, so a failure in a later cell leaves no
        // partial row on the paper.
        for (std::size_t k = 0; k < texts.size(); ++k) {
            const int converted = Encode(s, texts[k].c_str(), encoded[k]);
            if (converted != kDone) return converted;
        }
        const auto lines = layout::Row(encoded, layoutColumns, *widths, codePage);
        return Send(printer, s.head + blocks::Lines(s.profile, s.style, layout::Align::kLeft, *lines));
    });
}

extern "C" int VELMORA_CALL uniLayoutLeftRight(int printer, int codePage, int style, const char *left,
                                               const char *right) {
    return GuardCode([&] {
        if (left == nullptr || right == nullptr) return static_cast<int>(kBadArgument);
        const Setting s = Settle(printer, codePage, style);
        if (s.result != kDone) return s.result;
        std::string l, r;
        int converted = Encode(s, left, l);
        // The right text is converted only after the left one succeeded; otherwise the left text's
        // error code would be overwritten.
        if (converted == kDone) converted = Encode(s, right, r);
        if (converted != kDone) return converted;
        const auto lines = layout::LeftRight(l, r, codePage, s.cells);
        return Send(printer, s.head + blocks::Lines(s.profile, s.style, layout::Align::kLeft, lines));
    });
}

// A rule has no text, so it needs neither code page nor style and does without Settle; it
// therefore makes its own test for a negative handle, after the argument test as elsewhere.
extern "C" int VELMORA_CALL uniLayoutRule(int printer, int thickness) {
    return GuardCode([&] {
        if (thickness < 1 || thickness > 24) return static_cast<int>(kBadArgument);
        if (printer < 0) return static_cast<int>(kNotConnected);
        const auto rule = blocks::Rule(transport::StateOf(printer).profile.paperDots, thickness);
        return rule ? Send(printer, *rule) : static_cast<int>(kBadArgument);
    });
}

extern "C" int VELMORA_CALL uniPrintMarkup(int printer, const char *utf8, char *errorText, int errorSize) {
    if (utf8 == nullptr || errorSize < 0 || (errorText == nullptr && errorSize > 0)) return kBadArgument;
    // Emptied before any work, so a failure that has no markup fault to describe, such as a
    // negative handle or a failed write, leaves an empty string and not stale text.
    if (errorSize > 0) errorText[0] = '\0';
    return GuardCode([&] {
        if (printer < 0) return static_cast<int>(kNotConnected);
        const velmora::PrinterProfile profile = transport::StateOf(printer).profile;
        // The whole receipt is composed before the write, so a fault in the markup prints nothing;
        // only this kind of failure fills errorText.
        const velmora::markup::Result r = velmora::markup::Compose(utf8, profile, PlatformServices());
        if (r.result != kDone) {
            CopyText(velmora::markup::Describe(r.fault), errorText, errorSize);
            return r.result;
        }
        return Send(printer, r.bytes);
    });
}

// The table of receipt intents x command sets (receipt_sets.h).  The own
// set's column is the frames of escpos.h, unchanged; the common set's
// column reuses them where the common command is the same, and composes
// the common command below where it differs.  No entry: the set has no
// command for the intent.
#include "receipt_sets.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "errors.h"

namespace velmora::receipt {

namespace {

using escpos::CheckedBytes;
using escpos::CheckedFrame;
using escpos::FlagByte;
using escpos::Frame;

Composed Done(const Frame &frame) {
    Composed c;
    c.result = kDone;
    c.frame = frame;
    return c;
}

Composed Refused(int code) {
    Composed c;
    c.result = code;
    return c;
}

Composed Of(const CheckedFrame &frame) { return frame ? Done(*frame) : Refused(kBadArgument); }

Composed Of(CheckedBytes bytes) {
    if (!bytes) return Refused(kBadArgument);
    Composed c;
    c.result = kDone;
    c.large = std::move(*bytes);
    c.isLarge = true;
    return c;
}

Frame Make(std::initializer_list<std::uint8_t> bytes) {
    Frame f;
    for (std::uint8_t b : bytes) f.bytes[f.size++] = b;
    return f;
}

std::uint8_t Low(int value) { return static_cast<std::uint8_t>(static_cast<unsigned>(value) & 0xFFu); }
std::uint8_t High(int value) { return static_cast<std::uint8_t>((static_cast<unsigned>(value) >> 8) & 0xFFu); }
bool InRange(int value, unsigned low, unsigned high) {
    const unsigned v = static_cast<unsigned>(value);
    return v >= low && v <= high;
}

// The farthest position on the paper, in dots.
int LastPosition(int paperDots) { return paperDots > 0 ? paperDots - 1 : kLastPositionUnknownPaper; }

using Composer = Composed (*)(const Args &, int paperDots);

// ---- The own set: the frames of escpos.h ---------------------------------

Composed OwnLine(const Args &, int) { return Done(escpos::PrintWithLF()); }
Composed OwnReturn(const Args &, int) { return Done(escpos::PrintWithCR()); }
Composed OwnFeed(const Args &a, int) { return Of(escpos::PrintWithFeed(a.a)); }
Composed OwnNextTab(const Args &, int) { return Done(escpos::MovetoHT()); }
Composed OwnTabStops(const Args &a, int) { return Done(escpos::SetHT(a.positions, a.count)); }
Composed OwnUpsideDown(const Args &a, int) { return Done(escpos::PrintReverse(a.a)); }
Composed OwnOverline(const Args &a, int) { return Done(escpos::SetOverline(a.a)); }
Composed OwnUnderline(const Args &a, int) { return Done(escpos::SetUnderline(a.a)); }
Composed OwnReverseColours(const Args &a, int) { return Done(escpos::SetHighlight(a.a)); }
Composed OwnSuperSubscript(const Args &a, int) { return Done(escpos::SetSuperscriptSubscript(a.a)); }
Composed OwnRotation(const Args &a, int) { return Of(escpos::SetRevolve(a.a)); }
Composed OwnAbsolute(const Args &a, int paper) { return Of(escpos::SetAbsolutePos(a.a, LastPosition(paper))); }
Composed OwnLeftIndent(const Args &a, int) { return Of(escpos::SetLeftIndent(a.a)); }
Composed OwnRightIndent(const Args &a, int) { return Of(escpos::SetRightIndent(a.a)); }
Composed OwnLineSpacing(const Args &a, int) { return Of(escpos::SetLineSpace(a.a)); }
Composed OwnCharacterSpacing(const Args &a, int) { return Of(escpos::SetFontSpace(a.a)); }
Composed OwnAlignment(const Args &a, int) { return Of(escpos::SetAlignment(a.a)); }
Composed OwnWidthFactor(const Args &a, int) { return Of(escpos::SetHmagnification(a.a)); }
Composed OwnHeightFactor(const Args &a, int) { return Of(escpos::SetVmagnification(a.a)); }
Composed OwnSize(const Args &a, int) { return Of(escpos::Setmagnification(a.a, a.b)); }
Composed OwnFormat(const Args &a, int) { return Done(escpos::SetCharacterFormat(a.a, a.b, a.c)); }
Composed OwnBarHeight(const Args &a, int) { return Of(escpos::SetBarCodeHeight(a.a)); }
Composed OwnBarWidth(const Args &a, int) { return Of(escpos::SetBarCodeWidth(a.a)); }
Composed OwnBarText(const Args &a, int) { return Of(escpos::SetBarCodeText(a.a)); }
Composed OwnBarcode(const Args &a, int) { return Of(escpos::PrintBarCode(a.a, a.b, a.c, a.text)); }
Composed OwnQrSize(const Args &a, int) { return Of(escpos::SetQRcodeMagnification(a.a)); }
Composed OwnQrCode(const Args &a, int) { return Of(escpos::PrintQRcode(a.a, a.b, a.c, a.d, a.text)); }
Composed OwnStatus(const Args &, int) { return Done(escpos::ReadStatusRequest()); }
Composed OwnInitialise(const Args &, int) { return Done(escpos::FactoryReset()); }
Composed OwnNextLabel(const Args &, int) { return Done(escpos::NextLabel()); }
Composed OwnBackFeed(const Args &a, int) { return Done(escpos::LabelBackFeed(a.a)); }
Composed OwnCut(const Args &a, int) { return Of(escpos::CutPaper(a.a, a.b)); }
Composed OwnDrawer(const Args &a, int) { return Of(escpos::OpenCashDrawer(a.a, a.b, a.c)); }

// ---- The common set, where its command differs ---------------------------

// ESC D n1 ... nk NUL: the caller's positions up to their first 00 (at most
// `count`), then the NUL; nothing after it.
Composed CommonTabStops(const Args &a, int) {
    const std::size_t room = escpos::Frame::kCapacity - 3;
    Frame f = Make({0x1B, 0x44});
    const std::size_t most = std::min(a.count, room);
    for (std::size_t i = 0; a.positions != nullptr && i < most && a.positions[i] != 0; ++i)
        f.bytes[f.size++] = a.positions[i];
    f.bytes[f.size++] = 0x00;
    return Done(f);
}

Composed CommonUpsideDown(const Args &a, int) { return Done(Make({0x1B, 0x7B, FlagByte(a.a)})); }  // ESC { n
Composed CommonUnderline(const Args &a, int) { return Done(Make({0x1B, 0x2D, FlagByte(a.a)})); }   // ESC - n

// ESC V n: 90 degrees clockwise (1) or none (0); the common set turns no
// further.
Composed CommonRotation(const Args &a, int) {
    if (!InRange(a.a, 0, 3)) return Refused(kBadArgument);
    if (a.a > 1) return Refused(kUnsupported);
    return Done(Make({0x1B, 0x56, Low(a.a)}));
}

// ESC \ nL nH: a signed move, at most as far as the farthest position.
Composed CommonRelative(const Args &a, int paper) {
    if (std::abs(static_cast<long long>(a.a)) > LastPosition(paper)) return Refused(kBadArgument);
    return Done(Make({0x1B, 0x5C, Low(a.a), High(a.a)}));
}

// GS L nL nH: the left margin, the indent's characters as 12-dot cells.
Composed CommonLeftIndent(const Args &a, int) {
    if (!InRange(a.a, 0, 32)) return Refused(kBadArgument);
    const int dots = a.a * kCharacterDots;
    return Done(Make({0x1D, 0x4C, Low(dots), High(dots)}));
}

// GS L nL nH, GS W nL nH: left margin 0..65535, width 1..65535, within the
// paper when its width is known.
Composed CommonPrintArea(const Args &a, int paper) {
    if (!InRange(a.a, 0, 0xFFFF) || !InRange(a.b, 1, 0xFFFF)) return Refused(kBadArgument);
    if (paper > 0 && static_cast<long long>(a.a) + a.b > paper) return Refused(kBadArgument);
    return Done(Make({0x1D, 0x4C, Low(a.a), High(a.a), 0x1D, 0x57, Low(a.b), High(a.b)}));
}

// ESC 3 n: the common set gives the whole line pitch; the own set's
// spacing is the gap below a 24-dot character line.
constexpr int kLineHeight = 24;
Composed CommonLineSpacing(const Args &a, int) {
    if (!InRange(a.a, 0, 255)) return Refused(kBadArgument);
    return Done(Make({0x1B, 0x33, Low(std::min(a.a + kLineHeight, 255))}));
}

// GS ! n: width factor - 1 in the high nibble, height factor - 1 in the
// low one (a factor 0 counts as 1, as in the own set).
Composed CommonSize(const Args &a, int) {
    if (!InRange(a.a, 0, 8) || !InRange(a.b, 0, 8)) return Refused(kBadArgument);
    const int w = std::max(a.a, 1) - 1, h = std::max(a.b, 1) - 1;
    return Done(Make({0x1D, 0x21, static_cast<std::uint8_t>(w << 4 | h)}));
}

// GS ( k, cn 49 (QR code): the function's frame with its parameter bytes.
constexpr std::uint8_t kQrFrame[] = {0x1D, 0x28, 0x6B};
constexpr std::uint8_t kQrSymbol = 0x31;

Composed CommonQrSize(const Args &a, int) {  // fn 67: module size
    if (!InRange(a.a, 1, 8)) return Refused(kBadArgument);
    return Done(Make({0x1D, 0x28, 0x6B, 0x03, 0x00, kQrSymbol, 0x43, Low(a.a)}));
}

// The error correction level fn 69 takes (48 L, 49 M, 50 Q, 51 H) for the
// own set's q: 1..4 or the level's letter; -1 for anything else.
int QrLevel(int q) {
    switch (Low(q)) {
    case 1:
    case 'L': return 48;
    case 2:
    case 'M': return 49;
    case 3:
    case 'Q': return 50;
    case 4:
    case 'H': return 51;
    default: return -1;
    }
}

// Model 2 (fn 65), the error correction (fn 69), the data stored (fn 80)
// and printed (fn 81), in one command.  The version (p) is the printer's
// choice in the common set.  Counted data must be exactly `length` bytes;
// the store frame counts the data in 16 bits with its three parameter bytes.
constexpr std::size_t kMaxCommonQrData = 0xFFFF - 3;
Composed CommonQrCode(const Args &a, int) {
    if (a.text == nullptr) return Refused(kBadArgument);
    const std::size_t n = std::strlen(a.text);
    if (FlagByte(a.a) != 0 && (n > escpos::kMaxCountedQRcode || a.d != static_cast<int>(n)))
        return Refused(kBadArgument);
    const int level = QrLevel(a.c);
    if (level < 0 || n > kMaxCommonQrData) return Refused(kBadArgument);
    const int store = static_cast<int>(n) + 3;
    Composed c;
    c.result = kDone;
    c.isLarge = true;
    std::vector<std::uint8_t> &out = c.large;
    out.reserve(n + 33);
    const auto function = [&](std::initializer_list<std::uint8_t> bytes) {
        out.insert(out.end(), std::begin(kQrFrame), std::end(kQrFrame));
        out.insert(out.end(), bytes);
    };
    function({0x04, 0x00, kQrSymbol, 0x41, 0x32, 0x00});
    function({0x03, 0x00, kQrSymbol, 0x45, static_cast<std::uint8_t>(level)});
    function({Low(store), High(store), kQrSymbol, 0x50, 0x30});
    out.insert(out.end(), a.text, a.text + n);
    function({0x03, 0x00, kQrSymbol, 0x51, 0x30});
    return c;
}

Composed CommonStatus(const Args &, int) { return Done(Make({0x1D, 0x72, 0x01})); }  // GS r 1: paper sensor
Composed CommonNextLabel(const Args &, int) { return Done(Make({0x1D, 0x0C})); }     // GS FF

struct Row {
    Intent intent;
    Composer own;
    Composer common;
};

// THE table: one row per intent, in the order of Intent.
constexpr Row kTable[] = {
    {Intent::kPrintLine, OwnLine, OwnLine},
    {Intent::kPrintReturn, OwnReturn, OwnReturn},
    {Intent::kFeedDots, OwnFeed, OwnFeed},
    {Intent::kNextTab, OwnNextTab, OwnNextTab},
    {Intent::kTabStops, OwnTabStops, CommonTabStops},
    {Intent::kUpsideDown, OwnUpsideDown, CommonUpsideDown},
    {Intent::kOverline, OwnOverline, nullptr},
    {Intent::kUnderline, OwnUnderline, CommonUnderline},
    {Intent::kReverseColours, OwnReverseColours, OwnReverseColours},
    {Intent::kSuperSubscript, OwnSuperSubscript, nullptr},
    {Intent::kRotation, OwnRotation, CommonRotation},
    {Intent::kAbsolutePosition, OwnAbsolute, OwnAbsolute},
    {Intent::kRelativePosition, nullptr, CommonRelative},
    {Intent::kLeftIndent, OwnLeftIndent, CommonLeftIndent},
    {Intent::kRightIndent, OwnRightIndent, nullptr},
    {Intent::kPrintArea, nullptr, CommonPrintArea},
    {Intent::kLineSpacing, OwnLineSpacing, CommonLineSpacing},
    {Intent::kCharacterSpacing, OwnCharacterSpacing, OwnCharacterSpacing},
    {Intent::kAlignment, OwnAlignment, OwnAlignment},
    {Intent::kWidthFactor, OwnWidthFactor, nullptr},
    {Intent::kHeightFactor, OwnHeightFactor, nullptr},
    {Intent::kCharacterSize, OwnSize, CommonSize},
    {Intent::kCharacterFormat, OwnFormat, OwnFormat},
    {Intent::kBarcodeHeight, OwnBarHeight, OwnBarHeight},
    {Intent::kBarcodeWidth, OwnBarWidth, OwnBarWidth},
    {Intent::kBarcodeText, OwnBarText, OwnBarText},
    {Intent::kBarcode, OwnBarcode, OwnBarcode},
    {Intent::kQrModuleSize, OwnQrSize, CommonQrSize},
    {Intent::kQrCode, OwnQrCode, CommonQrCode},
    {Intent::kStatusRequest, OwnStatus, CommonStatus},
    {Intent::kInitialise, OwnInitialise, OwnInitialise},
    {Intent::kNextLabel, OwnNextLabel, CommonNextLabel},
    {Intent::kLabelBackFeed, OwnBackFeed, nullptr},
    {Intent::kCut, OwnCut, OwnCut},
    {Intent::kCashDrawer, OwnDrawer, OwnDrawer},
};

constexpr bool InIntentOrder() {
    for (std::size_t i = 0; i < std::size(kTable); ++i)
        if (static_cast<std::size_t>(kTable[i].intent) != i) return false;
    return std::size(kTable) == static_cast<std::size_t>(Intent::kCount);
}
static_assert(InIntentOrder(), "one row per intent, in the order of Intent");

Composer Find(Intent intent, CommandSet set) {
    const auto i = static_cast<std::size_t>(intent);
    if (i >= std::size(kTable)) return nullptr;
    return set == CommandSet::kCommon ? kTable[i].common : kTable[i].own;
}

}  // namespace

bool HasCommand(Intent intent, CommandSet set) { return Find(intent, set) != nullptr; }

Composed Compose(Intent intent, const PrinterProfile &profile, const Args &args) {
    const Composer composer = Find(intent, profile.commandSet);
    return composer != nullptr ? composer(args, profile.paperDots) : Refused(kUnsupported);
}

}  // namespace velmora::receipt

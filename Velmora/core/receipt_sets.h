// The receipt exports' intents and the one table that composes each of them
// in a printer's command set (profile.h): the library's own frames
// (escpos.h) or the common ESC/POS set.  An export names its intent and
// hands over its arguments; Compose picks the composer of the handle's
// command set from the table and returns the finished command, its refusal
// (kBadArgument), or kUnsupported when the set has no command for the
// intent.  Pure: arguments in, bytes out.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "escpos.h"
#include "profile.h"

namespace velmora::receipt {

// What a receipt export asks the printer to do.  The arguments each takes
// (Args) are given beside it.
enum class Intent : int {
    kPrintLine,         // LF
    kPrintReturn,       // CR
    kFeedDots,          // a: dots
    kNextTab,           // HT
    kTabStops,          // positions, count (the most the caller's list may give)
    kUpsideDown,        // a: flag (the own set's "reverse printing", 1B 63)
    kOverline,          // a: flag
    kUnderline,         // a: flag
    kReverseColours,    // a: flag (white on black, the own set's highlight)
    kSuperSubscript,    // a: flag
    kRotation,          // a: quarter turns 0..3
    kAbsolutePosition,  // a: dots from the left of the print area
    kRelativePosition,  // a: dots from the current position (signed)
    kLeftIndent,        // a: characters
    kRightIndent,       // a: characters
    kPrintArea,         // a: left margin, b: width, in dots
    kLineSpacing,       // a: dots between lines
    kCharacterSpacing,  // a: dots
    kAlignment,         // a: 0 left, 1 centre, 2 right
    kWidthFactor,       // a: 0..8
    kHeightFactor,      // a: 0..8
    kCharacterSize,     // a: width factor, b: height factor, 0..8
    kCharacterFormat,   // a: emphasized, b: double height, c: double width (flags)
    kBarcodeHeight,     // a: dots
    kBarcodeWidth,      // a: module width
    kBarcodeText,       // a: text position
    kBarcode,           // a: counted, b: symbology, c: length, text: data
    kQrModuleSize,      // a: dots
    kQrCode,            // a: counted, b: p, c: q, d: length, text: data
    kStatusRequest,     // the one-byte status of ReadPrintState
    kInitialise,        // ESC @
    kNextLabel,         // feed to the next label
    kLabelBackFeed,     // a: distance
    kCut,               // a: partial, b: feed
    kCashDrawer,        // a: connector, b: on time, c: off time
    kCount
};

struct Args {
    int a = 0, b = 0, c = 0, d = 0;
    const char *text = nullptr;               // caller data (barcodes, QR codes)
    const std::uint8_t *positions = nullptr;  // tab stops
    std::size_t count = 0;                    // how many tab positions may be read
};

// A finished command (result kDone), or the code that refused it (then
// without bytes).  Short commands are kept in a frame, commands carrying
// caller data in `large`.
struct Composed {
    int result = 0;
    escpos::Frame frame;
    std::vector<std::uint8_t> large;
    bool isLarge = false;

    const std::uint8_t *data() const { return isLarge ? large.data() : frame.data(); }
    std::size_t size() const { return isLarge ? large.size() : frame.size; }
};

// The command for `intent` in the profile's command set.  The paper width
// bounds positions and print areas where it is known (paperDots > 0).
// Throws std::bad_alloc when memory for a large command runs out.
Composed Compose(Intent intent, const PrinterProfile &profile, const Args &args);

// Whether the command set has a command for the intent at all (some
// intents are supported for part of their values only, e.g. rotation).
bool HasCommand(Intent intent, CommandSet set);

// Without a known paper width, the farthest absolute position (and the
// largest relative move) taken: the own set's 0..383.
constexpr int kLastPositionUnknownPaper = 383;
// The widest paper a profile may name, in dots (GS W and ESC $ carry 16 bits).
constexpr int kMaxPaperDots = 65535;
// The character cell the indents count in: 12 dots (font A).
constexpr int kCharacterDots = 12;

}  // namespace velmora::receipt

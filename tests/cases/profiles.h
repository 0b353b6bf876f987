// Printer profiles: every receipt export under the common ESC/POS command
// set, with the bytes its reference gives for the same request, or its
// refusal (VELMORA_ERR_UNSUPPORTED where the common set has no such
// command; nothing is sent); the paper width where it bounds positions and
// fits pictures; and the settings uniSetPrinterProfile takes or refuses.
// Each case runs on a fresh handle whose profile was set first.  The own
// set's bytes are the table of receipt.h, run again under an explicitly
// set own profile.
#pragma once
#include <cstdint>
#include <vector>

#include "common.h"
#include "receipt.h"

namespace cases {

// Pairs printer calls with a command set and a paper width, and states the exact bytes or the
// refusal code that each pairing must give. An entry carries its own profile, so it depends on no
// entry before it. The QR and raster helpers build the longer expected sequences from a level,
// data or a size, which keeps hand-computed length bytes out of the table. Tab lists and long data
// are shared with receipt.h. A second, separate table holds arguments for uniSetPrinterProfile
// itself with the result expected for each.
constexpr int kNative = VELMORA_COMMANDS_NATIVE;
constexpr int kCommon = VELMORA_COMMANDS_COMMON;
// Kept apart from the argument error: SetRevolve 2 under the common set gives this code because
// the value is valid but has no equivalent there, while SetRevolve 4 gives VELMORA_ERR_ARGUMENT
// because it is out of range in either set.
constexpr int kUnsupported = VELMORA_ERR_UNSUPPORTED;

// Filled by position in the tables, so the order of the fields matters: swapping the two integers
// would still compile and would run cases under the wrong profile.
struct ProfileCommand {
    int commandSet;
    // Width in dots, where 0 means unknown. With 0 the last valid position is 383; with a width it
    // is the width minus one, so 576 allows 575 and 200 allows 199, under either command set.
    int paperDots;
    // Holds the label, the call, the expected bytes and, for refusals, a result code. Entries that
    // expect bytes leave the code to its default; refusals give empty bytes together with the
    // code, so a call that fails but still sends something does not match.
    Command command;
};

// GS ( k cn 49 (QR code) functions.
inline Bytes QrModel2() { return B({0x1D, 0x28, 0x6B, 0x04, 0x00, 0x31, 0x41, 0x32, 0x00}); }
// The 03 00 after the 6B is the low-first count of the bytes that follow it: 31, 45 and the level.
// The level is already the printer's code, not the export's argument: the cases map 1 to 0x30, 2
// and 'M' to 0x31, 3 to 0x32 and 'H' to 0x33.
inline Bytes QrLevel(int e) { return B({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x45, e}); }
// Puts the data behind a head whose length field covers more than the data itself. The field has
// two bytes, so the data can be at most 65532 bytes long for the count to fit.
inline Bytes QrStore(const Bytes &data) {
    // The 3 stands for the bytes 31 50 30, which the printer counts as part of the block. "AB"
    // therefore gives 5, sent as 05 00, and 1000 bytes give 1003, or 0x3EB, sent as EB 03.
    const std::size_t s = data.size() + 3;
    return Concat(
        {B({0x1D, 0x28, 0x6B, static_cast<int>(s & 0xFF), static_cast<int>(s >> 8), 0x31, 0x50, 0x30}), data});
}
// Prints whatever the store function last put into the printer's symbol memory, so it has to
// follow QrStore.
inline Bytes QrPrint() { return B({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x51, 0x30}); }
// Gives the full expected output of one PrintQRcode call. The model and the level come before the
// data, and the print request comes last, since it acts on what was set and stored. Module size is
// not part of it: SetQRcodeMagnification sends that as a command of its own. The counted and plain
// forms of the export share this sequence, as the data length is always in the store head.
inline Bytes QrSymbol(int level, const Bytes &data) {
    return Concat({QrModel2(), QrLevel(level), QrStore(data), QrPrint()});
}

// Pixels for the paper-width cases: black rows of 16 and of 8 pixels.
inline const std::uint8_t kBlack16x2[32] = {};
// One byte per pixel, so 16 bytes make two rows of 8. Grey 0 is black and becomes a set bit, which
// is why a row is expected as FF. On 16-dot paper this picture stays one byte wide: a narrower
// picture is not enlarged.
inline const std::uint8_t kBlack8x2[16] = {};

// Raster image head: 1D 76 30 00 xL xH yL yH.
inline Bytes RasterHead(int rowBytes, int rows) {
    // The width is counted in bytes of eight pixels and the height in rows, both low byte first. A
    // 16 by 2 picture gives 02 00 02 00. On 8-dot paper at width 0 it is halved both ways to 8 by
    // 1, giving 01 00 01 00, whereas an explicit width of 16 keeps its full size.
    return B({0x1D, 0x76, 0x30, 0x00, rowBytes & 0xFF, rowBytes >> 8, rows & 0xFF, rows >> 8});
}

// Returns one shared list, grouped by kind of command. Several expected values are computed from
// the argument. A left indent counts 12 dots per step, so 2 gives 24 (18 00) and 32 gives 384 (80
// 01). Line space adds 24 and stops at 255, so 6 gives 30, 230 gives 254, and 255 stays 255.
// Setmagnification puts width minus one in the high half and height minus one in the low half,
// with 0 treated as 1: 2,2 gives 0x11, 0,8 gives 0x07 and 8,1 gives 0x70.
inline const std::vector<ProfileCommand> &ProfileCommands() {
    // Hides the constant of the same name that receipt.h puts in this namespace. Both hold
    // VELMORA_ERR_ARGUMENT, so an entry means the same in either table, but a change to one would
    // not reach the other.
    constexpr int kBad = VELMORA_ERR_ARGUMENT;
    // Built on the first call rather than at program start, so a call from a running test finds
    // kData1000 already filled. Negative relative moves are expected as 16-bit two's complement,
    // low byte first: -24 is 0xFFE8, sent as E8 FF, and -575 is 0xFDC1, sent as C1 FD. A print
    // area is checked as a sum: on 576 dots, 48 plus 480 is 528 and passes, while 100 plus 500 is
    // 600 and is refused.
    static const std::vector<ProfileCommand> commands = {
        // Line and print control: the same bytes.
        {kCommon, 0, {"common PrintWithLF", [](int h) { return PrintWithLF(h); }, B({0x0A})}},
        {kCommon, 0, {"common PrintWithCR", [](int h) { return PrintWithCR(h); }, B({0x0D})}},
        {kCommon, 0, {"common PrintWithFeed 255", [](int h) { return PrintWithFeed(h, 255); }, B({0x1B, 0x4A, 0xFF})}},
        {kCommon, 0, {"common PrintWithFeed 256", [](int h) { return PrintWithFeed(h, 256); }, {}, kBad}},
        {kCommon, 0, {"common MovetoHT", [](int h) { return MovetoHT(h); }, B({0x09})}},
        // ESC D n1..nk NUL, nothing after the NUL.
        {kCommon, 0, {"common SetHT two", [](int h) { return SetHT(h, kTwoTabs); }, B({0x1B, 0x44, 8, 16, 0x00})}},
        {kCommon, 0, {"common SetHT null", [](int h) { return SetHT(h, nullptr); }, B({0x1B, 0x44, 0x00})}},
        {kCommon,
         0,
         {"common SetHT twelve", [](int h) { return SetHT(h, kTwelveTabs); },
          Concat({B({0x1B, 0x44}), Bytes(kTwelveTabs, kTwelveTabs + kTabPositions), B({0x00})})}},
        // Print modes.
        {kCommon, 0, {"common PrintReverse 1", [](int h) { return PrintReverse(h, 1); }, B({0x1B, 0x7B, 0x01})}},
        {kCommon, 0, {"common PrintReverse 256", [](int h) { return PrintReverse(h, 256); }, B({0x1B, 0x7B, 0x00})}},
        {kCommon, 0, {"common SetOverline 1", [](int h) { return SetOverline(h, 1); }, {}, kUnsupported}},
        {kCommon, 0, {"common SetOverline 0", [](int h) { return SetOverline(h, 0); }, {}, kUnsupported}},
        {kCommon, 0, {"common SetUnderline 1", [](int h) { return SetUnderline(h, 1); }, B({0x1B, 0x2D, 0x01})}},
        {kCommon, 0, {"common SetUnderline 256", [](int h) { return SetUnderline(h, 256); }, B({0x1B, 0x2D, 0x00})}},
        {kCommon,
         0,
         {"common SetHighlight 0x101", [](int h) { return SetHighlight(h, 0x101); }, B({0x1D, 0x42, 0x01})}},
        {kCommon,
         0,
         {"common SetSuperscriptSubscript 1", [](int h) { return SetSuperscriptSubscript(h, 1); }, {}, kUnsupported}},
        {kCommon, 0, {"common SetRevolve 0", [](int h) { return SetRevolve(h, 0); }, B({0x1B, 0x56, 0x00})}},
        {kCommon, 0, {"common SetRevolve 1", [](int h) { return SetRevolve(h, 1); }, B({0x1B, 0x56, 0x01})}},
        {kCommon, 0, {"common SetRevolve 2", [](int h) { return SetRevolve(h, 2); }, {}, kUnsupported}},
        {kCommon, 0, {"common SetRevolve 3", [](int h) { return SetRevolve(h, 3); }, {}, kUnsupported}},
        {kCommon, 0, {"common SetRevolve 4", [](int h) { return SetRevolve(h, 4); }, {}, kBad}},
        // Positions: up to 383 without a paper width, up to the paper's last dot with one.
        {kCommon,
         0,
         {"common SetAbsolutePos 383", [](int h) { return SetAbsolutePos(h, 383); }, B({0x1B, 0x24, 0x7F, 0x01})}},
        {kCommon, 0, {"common SetAbsolutePos 384", [](int h) { return SetAbsolutePos(h, 384); }, {}, kBad}},
        {kCommon,
         576,
         {"common 80 mm SetAbsolutePos 480", [](int h) { return SetAbsolutePos(h, 480); },
          B({0x1B, 0x24, 0xE0, 0x01})}},
        {kCommon,
         576,
         {"common 80 mm SetAbsolutePos 575", [](int h) { return SetAbsolutePos(h, 575); },
          B({0x1B, 0x24, 0x3F, 0x02})}},
        {kCommon, 576, {"common 80 mm SetAbsolutePos 576", [](int h) { return SetAbsolutePos(h, 576); }, {}, kBad}},
        {kCommon, 576, {"common 80 mm SetAbsolutePos -1", [](int h) { return SetAbsolutePos(h, -1); }, {}, kBad}},
        {kNative,
         576,
         {"own 80 mm SetAbsolutePos 575", [](int h) { return SetAbsolutePos(h, 575); }, B({0x1B, 0x24, 0x3F, 0x02})}},
        {kNative, 576, {"own 80 mm SetAbsolutePos 576", [](int h) { return SetAbsolutePos(h, 576); }, {}, kBad}},
        {kNative,
         200,
         {"own 200 dots SetAbsolutePos 199", [](int h) { return SetAbsolutePos(h, 199); },
          B({0x1B, 0x24, 0xC7, 0x00})}},
        {kNative, 200, {"own 200 dots SetAbsolutePos 200", [](int h) { return SetAbsolutePos(h, 200); }, {}, kBad}},
        {kNative, 0, {"own SetRelativePos 24", [](int h) { return SetRelativePos(h, 24); }, {}, kUnsupported}},
        {kCommon,
         0,
         {"common SetRelativePos 24", [](int h) { return SetRelativePos(h, 24); }, B({0x1B, 0x5C, 0x18, 0x00})}},
        {kCommon,
         0,
         {"common SetRelativePos -24", [](int h) { return SetRelativePos(h, -24); }, B({0x1B, 0x5C, 0xE8, 0xFF})}},
        {kCommon,
         0,
         {"common SetRelativePos 383", [](int h) { return SetRelativePos(h, 383); }, B({0x1B, 0x5C, 0x7F, 0x01})}},
        {kCommon, 0, {"common SetRelativePos 384", [](int h) { return SetRelativePos(h, 384); }, {}, kBad}},
        {kCommon,
         576,
         {"common 80 mm SetRelativePos -575", [](int h) { return SetRelativePos(h, -575); },
          B({0x1B, 0x5C, 0xC1, 0xFD})}},
        {kCommon, 576, {"common 80 mm SetRelativePos 576", [](int h) { return SetRelativePos(h, 576); }, {}, kBad}},
        {kCommon,
         0,
         {"common SetRelativePos INT_MIN", [](int h) { return SetRelativePos(h, -2147483647 - 1); }, {}, kBad}},
        // Margins and the print area: GS L, GS W in dots.
        {kCommon,
         0,
         {"common SetLeftIndent 2", [](int h) { return SetLeftIndent(h, 2); }, B({0x1D, 0x4C, 0x18, 0x00})}},
        {kCommon,
         0,
         {"common SetLeftIndent 32", [](int h) { return SetLeftIndent(h, 32); }, B({0x1D, 0x4C, 0x80, 0x01})}},
        {kCommon, 0, {"common SetLeftIndent 33", [](int h) { return SetLeftIndent(h, 33); }, {}, kBad}},
        {kCommon, 0, {"common SetRightIndent 2", [](int h) { return SetRightIndent(h, 2); }, {}, kUnsupported}},
        {kNative, 576, {"own SetPrintArea", [](int h) { return SetPrintArea(h, 0, 576); }, {}, kUnsupported}},
        {kCommon,
         576,
         {"common 80 mm SetPrintArea 0,576", [](int h) { return SetPrintArea(h, 0, 576); },
          B({0x1D, 0x4C, 0x00, 0x00, 0x1D, 0x57, 0x40, 0x02})}},
        {kCommon,
         576,
         {"common 80 mm SetPrintArea 48,480", [](int h) { return SetPrintArea(h, 48, 480); },
          B({0x1D, 0x4C, 0x30, 0x00, 0x1D, 0x57, 0xE0, 0x01})}},
        {kCommon,
         576,
         {"common 80 mm SetPrintArea 100,500", [](int h) { return SetPrintArea(h, 100, 500); }, {}, kBad}},
        {kCommon,
         0,
         {"common SetPrintArea 0,65535", [](int h) { return SetPrintArea(h, 0, 65535); },
          B({0x1D, 0x4C, 0x00, 0x00, 0x1D, 0x57, 0xFF, 0xFF})}},
        {kCommon, 0, {"common SetPrintArea 0,0", [](int h) { return SetPrintArea(h, 0, 0); }, {}, kBad}},
        {kCommon, 0, {"common SetPrintArea -1,10", [](int h) { return SetPrintArea(h, -1, 10); }, {}, kBad}},
        {kCommon, 0, {"common SetPrintArea 65536,1", [](int h) { return SetPrintArea(h, 65536, 1); }, {}, kBad}},
        // Line spacing: ESC 3 gives the whole pitch, 24-dot characters plus the gap.
        {kCommon, 0, {"common SetLineSpace 6", [](int h) { return SetLineSpace(h, 6); }, B({0x1B, 0x33, 30})}},
        {kCommon, 0, {"common SetLineSpace 0", [](int h) { return SetLineSpace(h, 0); }, B({0x1B, 0x33, 24})}},
        {kCommon, 0, {"common SetLineSpace 230", [](int h) { return SetLineSpace(h, 230); }, B({0x1B, 0x33, 254})}},
        {kCommon, 0, {"common SetLineSpace 255", [](int h) { return SetLineSpace(h, 255); }, B({0x1B, 0x33, 255})}},
        {kCommon, 0, {"common SetLineSpace -1", [](int h) { return SetLineSpace(h, -1); }, {}, kBad}},
        {kCommon, 0, {"common SetFontSpace 3", [](int h) { return SetFontSpace(h, 3); }, B({0x1B, 0x20, 0x03})}},
        {kCommon, 0, {"common SetAlignment 2", [](int h) { return SetAlignment(h, 2); }, B({0x1B, 0x61, 0x02})}},
        {kCommon, 0, {"common SetAlignment 3", [](int h) { return SetAlignment(h, 3); }, {}, kBad}},
        // Character size: GS ! sets width and height together.
        {kCommon, 0, {"common SetHmagnification 2", [](int h) { return SetHmagnification(h, 2); }, {}, kUnsupported}},
        {kCommon, 0, {"common SetVmagnification 1", [](int h) { return SetVmagnification(h, 1); }, {}, kUnsupported}},
        {kCommon,
         0,
         {"common Setmagnification 2,2", [](int h) { return Setmagnification(h, 2, 2); }, B({0x1D, 0x21, 0x11})}},
        {kCommon,
         0,
         {"common Setmagnification 0,8", [](int h) { return Setmagnification(h, 0, 8); }, B({0x1D, 0x21, 0x07})}},
        {kCommon,
         0,
         {"common Setmagnification 8,1", [](int h) { return Setmagnification(h, 8, 1); }, B({0x1D, 0x21, 0x70})}},
        {kCommon, 0, {"common Setmagnification 8,9", [](int h) { return Setmagnification(h, 8, 9); }, {}, kBad}},
        {kCommon,
         0,
         {"common SetCharacterFormat on", [](int h) { return SetCharacterFormat(h, 1, 1, 1); }, B({0x1B, 0x21, 0x38})}},
        // Barcodes: the same GS h, GS w, GS H, GS k.
        {kCommon,
         0,
         {"common SetBarCodeHeight 80", [](int h) { return SetBarCodeHeight(h, 80); }, B({0x1D, 0x68, 0x50})}},
        {kCommon, 0, {"common SetBarCodeWidth 2", [](int h) { return SetBarCodeWidth(h, 2); }, B({0x1D, 0x77, 0x02})}},
        {kCommon, 0, {"common SetBarCodeText 2", [](int h) { return SetBarCodeText(h, 2); }, B({0x1D, 0x48, 0x02})}},
        {kCommon, 0, {"common SetBarCodeHposition 0", [](int h) { return SetBarCodeHposition(h, 0); }, {}, kBad}},
        {kCommon,
         0,
         {"common PrintBarCode plain", [](int h) { return PrintBarCode(h, 0, 2, 0, "123"); },
          B({0x1D, 0x6B, 0x02, 0x31, 0x32, 0x33, 0x00})}},
        {kCommon,
         0,
         {"common PrintBarCode counted", [](int h) { return PrintBarCode(h, 1, 73, 3, "123"); },
          B({0x1D, 0x6B, 0x49, 0x03, 0x31, 0x32, 0x33})}},
        // QR codes: GS ( k, model 2, the level, store and print.
        {kCommon,
         0,
         {"common SetQRcodeMagnification 6", [](int h) { return SetQRcodeMagnification(h, 6); },
          B({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x43, 0x06})}},
        {kCommon, 0, {"common SetQRcodeMagnification 9", [](int h) { return SetQRcodeMagnification(h, 9); }, {}, kBad}},
        {kCommon, 0, {"common SetQRcodeMagnification 0", [](int h) { return SetQRcodeMagnification(h, 0); }, {}, kBad}},
        {kCommon,
         0,
         {"common PrintQRcode plain L", [](int h) { return PrintQRcode(h, 0, 0, 1, 0, "AB"); },
          QrSymbol(0x30, B("AB"))}},
        {kCommon,
         0,
         {"common PrintQRcode counted H", [](int h) { return PrintQRcode(h, 1, 3, 'H', 2, "AB"); },
          QrSymbol(0x33, B("AB"))}},
        {kCommon,
         0,
         {"common PrintQRcode plain Q", [](int h) { return PrintQRcode(h, 0, 0, 3, 0, "AB"); },
          QrSymbol(0x32, B("AB"))}},
        {kCommon,
         0,
         {"common PrintQRcode plain M letter", [](int h) { return PrintQRcode(h, 0, 0, 'M', 0, "AB"); },
          QrSymbol(0x31, B("AB"))}},
        {kCommon, 0, {"common PrintQRcode level 5", [](int h) { return PrintQRcode(h, 0, 0, 5, 0, "AB"); }, {}, kBad}},
        {kCommon,
         0,
         {"common PrintQRcode wrong length", [](int h) { return PrintQRcode(h, 1, 3, 2, 5, "AB"); }, {}, kBad}},
        {kCommon, 0, {"common PrintQRcode null", [](int h) { return PrintQRcode(h, 0, 0, 2, 0, nullptr); }, {}, kBad}},
        {kCommon,
         0,
         {"common PrintQRcode 1000 counted", [](int h) { return PrintQRcode(h, 1, 0, 2, 1000, kData1000.c_str()); },
          QrSymbol(0x31, B(kData1000))}},
        // Device commands.
        {kCommon, 0, {"common factoryReset", [](int h) { return factoryReset(h); }, B({0x1B, 0x40})}},
        {kCommon, 0, {"common NextLabel", [](int h) { return NextLabel(h); }, B({0x1D, 0x0C})}},
        {kCommon, 0, {"common Label_BackFeed 300", [](int h) { return Label_BackFeed(h, 300); }, {}, kUnsupported}},
        {kCommon,
         0,
         {"common CutPaper partial feed 24", [](int h) { return CutPaper(h, 1, 24); }, B({0x1D, 0x56, 0x42, 0x18})}},
        {kCommon, 0, {"common CutPaper full", [](int h) { return CutPaper(h, 0, 0); }, B({0x1D, 0x56, 0x00})}},
        {kCommon, 0, {"common CutPaper mode 2", [](int h) { return CutPaper(h, 2, 0); }, {}, kBad}},
        {kCommon,
         0,
         {"common OpenCashDrawer pin 2", [](int h) { return OpenCashDrawer(h, 0, 25, 250); },
          B({0x1B, 0x70, 0x00, 0x19, 0xFA})}},
        // Text and label commands do not change with the set.
        {kCommon,
         0,
         {"common PrintTextUtf8 437", [](int h) { return PrintTextUtf8(h, 437, -1, "Hi\n", -1); },
          B({0x1C, 0x2E, 0x1B, 0x74, 0x00, 'H', 'i', 0x0A})}},
        {kCommon, 0, {"common TSPL_Clear", [](int h) { return TSPL_Clear(h); }, B("CLS\n\r")}},
        // Pictures at their own width fit the paper when they are wider.
        {kNative,
         8,
         {"8-dot paper: 16-pixel picture at width 0",
          [](int h) { return uniPrintPixels(h, kBlack16x2, VELMORA_PIXELS_GREY8, 16, 2, 16, 0, 0, 0); },
          Concat({RasterHead(1, 1), B({0xFF})})}},
        {kCommon,
         8,
         {"common 8-dot paper: 16-pixel picture at width 16",
          [](int h) { return uniPrintPixels(h, kBlack16x2, VELMORA_PIXELS_GREY8, 16, 2, 16, 16, 0, 0); },
          Concat({RasterHead(2, 2), B({0xFF, 0xFF, 0xFF, 0xFF})})}},
        {kCommon,
         16,
         {"common 16-dot paper: 8-pixel picture at width 0",
          [](int h) { return uniPrintPixels(h, kBlack8x2, VELMORA_PIXELS_GREY8, 8, 2, 8, 0, 0, 0); },
          Concat({RasterHead(1, 2), B({0xFF, 0xFF})})}},
    };
    // The reference stays valid until the program ends, so callers may keep pointers to entries.
    return commands;
}

// What ReadPrintState asks under the common set: GS r 1, the paper sensor.
inline const Bytes kCommonStatusRequest = B({0x1D, 0x72, 0x01});

// uniSetPrinterProfile's arguments: taken (1) or refused, whatever the handle.
struct ProfileSetting {
    const char *what;
    int commandSet, paperDots;
    // Acceptance is 1, not 0; a refusal is the library's error code.
    int result;
};
// Each refused entry has one bad argument beside a valid one, so the refusal can be traced to it:
// set -1 comes with a usable 384 dots, and the widths -1 and 65536 come with known sets. The
// widths 0 and 65535 mark the two ends of the accepted range.
inline constexpr ProfileSetting kProfileSettings[] = {
    {"own, unknown paper", VELMORA_COMMANDS_NATIVE, 0, 1},
    {"common, 80 mm", VELMORA_COMMANDS_COMMON, 576, 1},
    {"common, widest paper", VELMORA_COMMANDS_COMMON, 65535, 1},
    {"set 2", 2, 0, VELMORA_ERR_ARGUMENT},
    {"set -1", -1, 384, VELMORA_ERR_ARGUMENT},
    {"negative paper", VELMORA_COMMANDS_COMMON, -1, VELMORA_ERR_ARGUMENT},
    {"paper 65536", VELMORA_COMMANDS_NATIVE, 65536, VELMORA_ERR_ARGUMENT},
};

}  // namespace cases

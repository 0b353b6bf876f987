// The receipt command exports: every one with the exact bytes it sends, or
// its refusal.  Argument tests come before the handle is looked at, so a
// refused call gives its code on any handle and sends nothing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common.h"

namespace cases {

// Lists receipt calls with the bytes the printer's own command set must produce, or the code with
// which a bad argument is refused. Long strings and tab lists are defined ahead of the table
// because its entries use them both as call arguments and as parts of the expected bytes. Many
// entries sit in pairs on either side of a limit, so a shifted bound changes the outcome of one of
// them. The strings, the tab lists and the tab limit also serve the profile cases, so changing
// them alters both tables.
inline const std::string kData1000 = [] {
    std::string s;
    // Position i holds the digit i % 10, so a lost or repeated byte shifts the pattern and shows
    // in a comparison. No character is NUL, so the string reads as exactly 1000 characters through
    // c_str(). As a counted QR length that is 0x3E8, sent as E8 03.
    for (int i = 0; i < 1000; ++i) s += static_cast<char>('0' + i % 10);
    return s;
}();
// One character more than a one-byte count can express. The counted barcode call passes the true
// length, 256, and is still refused, so the limit is what is tested, not a mismatch. The plain
// form ends in NUL instead of carrying a count, and there 1000 characters go through.
inline const std::string kData256(256, 'A');

// How many tab positions the library takes from the caller's list: eight
// where pointers are 64 bits wide, four where they are 32.
constexpr std::size_t kTabPositions = sizeof(void *) == 8 ? 8 : 4;

// Longer than the library's limit, to show that the list is cut and not refused. With 64-bit
// pointers positions 1 to 8 are sent, with 32-bit ones 1 to 4. The closing 0 ends the list for a
// reader that goes past the limit.
inline constexpr std::uint8_t kTwelveTabs[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0};
// The 0 ends the list after two positions. The 77s behind it must not appear in the output; with
// eight positions taken, a reader that ignored the 0 would send five of them.
inline constexpr std::uint8_t kTwoTabs[] = {8, 16, 0, 77, 77, 77, 77, 77, 77, 77};

// The 24-byte tab frame: 1B 44, the positions, then zeros.
inline Bytes TabFrame(Bytes positions) {
    // A null list is expressed by passing no positions, which leaves just the two command bytes
    // here.
    Bytes f = Concat({B({0x1B, 0x44}), positions});
    // Padding gives the frame the same length whatever the list: two positions make 4 bytes plus
    // 20 zeros, and none make 2 plus 22. The common set's cases expect a single NUL after the
    // positions instead, so this helper does not fit them.
    f.resize(24, 0x00);
    return f;
}

// Stands as the fourth value of an entry, next to empty expected bytes. Entries that expect output
// leave it out.
constexpr int kBad = VELMORA_ERR_ARGUMENT;

// Pins how each call treats values outside a byte, which differs between calls. Some keep the low
// bits: SetUnderline 256 sends 0, and Label_BackFeed 0x12345 sends 45 23. Others refuse: CutPaper
// 257 does not turn into mode 1. SetCharacterFormat combines three flags of 8, 16 and 32, so all
// on gives 0x38, and 256, 1, 256 leaves just 0x10 because the low byte of 256 is 0.
inline const std::vector<Command> &ReceiptCommands() {
    // CutPaper changes its form with the feed: at 0 the mode byte is 0 or 1 and nothing follows,
    // while a feed from 1 to 255 adds 0x41 to the mode and appends the feed, so partial with 255
    // gives 42 FF. Passing the resulting 65 as a mode is refused. For OpenCashDrawer the on time
    // must be 1 to 255, but the off time may be 0.
    static const std::vector<Command> commands = {
        {"PrintWithLF", [](int h) { return PrintWithLF(h); }, B({0x0A})},
        {"PrintWithCR", [](int h) { return PrintWithCR(h); }, B({0x0D})},
        {"MovetoHT", [](int h) { return MovetoHT(h); }, B({0x09})},
        {"PrintWithFeed 255", [](int h) { return PrintWithFeed(h, 255); }, B({0x1B, 0x4A, 0xFF})},
        {"PrintWithFeed 256", [](int h) { return PrintWithFeed(h, 256); }, {}, kBad},
        {"PrintWithFeed -1", [](int h) { return PrintWithFeed(h, -1); }, B({0x1B, 0x4A, 0xFF})},
        {"PrintReverse 1", [](int h) { return PrintReverse(h, 1); }, B({0x1B, 0x63, 0x01})},
        {"PrintReverse 256", [](int h) { return PrintReverse(h, 256); }, B({0x1B, 0x63, 0x00})},
        {"SetHT null", [](int h) { return SetHT(h, nullptr); }, TabFrame({})},
        {"SetHT twelve", [](int h) { return SetHT(h, kTwelveTabs); },
         TabFrame(Bytes(kTwelveTabs, kTwelveTabs + kTabPositions))},
        {"SetHT two", [](int h) { return SetHT(h, kTwoTabs); }, TabFrame(B({8, 16}))},
        {"SetOverline 1", [](int h) { return SetOverline(h, 1); }, B({0x1B, 0x2D, 0x01})},
        {"SetUnderline 1", [](int h) { return SetUnderline(h, 1); }, B({0x1B, 0x2E, 0x01})},
        {"SetUnderline 256", [](int h) { return SetUnderline(h, 256); }, B({0x1B, 0x2E, 0x00})},
        {"SetHighlight 0x101", [](int h) { return SetHighlight(h, 0x101); }, B({0x1D, 0x42, 0x01})},
        {"SetRevolve 3", [](int h) { return SetRevolve(h, 3); }, B({0x1C, 0x49, 0x03})},
        {"SetRevolve 4", [](int h) { return SetRevolve(h, 4); }, {}, kBad},
        {"SetRevolve -1", [](int h) { return SetRevolve(h, -1); }, {}, kBad},
        {"SetAbsolutePos 383", [](int h) { return SetAbsolutePos(h, 383); }, B({0x1B, 0x24, 0x7F, 0x01})},
        {"SetAbsolutePos 384", [](int h) { return SetAbsolutePos(h, 384); }, {}, kBad},
        {"SetAbsolutePos -1", [](int h) { return SetAbsolutePos(h, -1); }, {}, kBad},
        {"SetLeftIndent 32", [](int h) { return SetLeftIndent(h, 32); }, B({0x1B, 0x6C, 0x20})},
        {"SetLeftIndent 40", [](int h) { return SetLeftIndent(h, 40); }, {}, kBad},
        {"SetRightIndent 32", [](int h) { return SetRightIndent(h, 32); }, B({0x1B, 0x51, 0x20})},
        {"SetRightIndent 33", [](int h) { return SetRightIndent(h, 33); }, {}, kBad},
        {"SetLineSpace 255", [](int h) { return SetLineSpace(h, 255); }, B({0x1B, 0x31, 0xFF})},
        {"SetLineSpace -1", [](int h) { return SetLineSpace(h, -1); }, {}, kBad},
        {"SetFontSpace 0", [](int h) { return SetFontSpace(h, 0); }, B({0x1B, 0x20, 0x00})},
        {"SetFontSpace 256", [](int h) { return SetFontSpace(h, 256); }, {}, kBad},
        {"SetAlignment 2", [](int h) { return SetAlignment(h, 2); }, B({0x1B, 0x61, 0x02})},
        {"SetAlignment 3", [](int h) { return SetAlignment(h, 3); }, {}, kBad},
        {"SetSuperscriptSubscript 1", [](int h) { return SetSuperscriptSubscript(h, 1); }, B({0x1C, 0x72, 0x01})},
        {"SetHmagnification 8", [](int h) { return SetHmagnification(h, 8); }, B({0x1B, 0x55, 0x08})},
        {"SetHmagnification 9", [](int h) { return SetHmagnification(h, 9); }, {}, kBad},
        {"SetVmagnification 0", [](int h) { return SetVmagnification(h, 0); }, B({0x1B, 0x56, 0x00})},
        {"SetVmagnification -1", [](int h) { return SetVmagnification(h, -1); }, {}, kBad},
        {"Setmagnification 0,8", [](int h) { return Setmagnification(h, 0, 8); }, B({0x1B, 0x58, 0x00, 0x08})},
        {"Setmagnification 8,9", [](int h) { return Setmagnification(h, 8, 9); }, {}, kBad},
        {"SetCharacterFormat off", [](int h) { return SetCharacterFormat(h, 0, 0, 0); }, B({0x1B, 0x21, 0x00})},
        {"SetCharacterFormat on", [](int h) { return SetCharacterFormat(h, 1, 1, 1); }, B({0x1B, 0x21, 0x38})},
        {"SetCharacterFormat 256", [](int h) { return SetCharacterFormat(h, 256, 1, 256); }, B({0x1B, 0x21, 0x10})},
        {"SetBarCodeHeight 0", [](int h) { return SetBarCodeHeight(h, 0); }, {}, kBad},
        {"SetBarCodeHeight 127", [](int h) { return SetBarCodeHeight(h, 127); }, B({0x1D, 0x68, 0x7F})},
        {"SetBarCodeHeight 128", [](int h) { return SetBarCodeHeight(h, 128); }, {}, kBad},
        {"SetBarCodeWidth 4", [](int h) { return SetBarCodeWidth(h, 4); }, B({0x1D, 0x77, 0x04})},
        {"SetBarCodeWidth 5", [](int h) { return SetBarCodeWidth(h, 5); }, {}, kBad},
        {"SetBarCodeText 2", [](int h) { return SetBarCodeText(h, 2); }, B({0x1D, 0x48, 0x02})},
        {"SetBarCodeText 3", [](int h) { return SetBarCodeText(h, 3); }, {}, kBad},
        {"SetBarCodeHposition 0", [](int h) { return SetBarCodeHposition(h, 0); }, {}, kBad},
        {"SetQRcodeMagnification 0", [](int h) { return SetQRcodeMagnification(h, 0); }, {}, kBad},
        {"SetQRcodeMagnification 8", [](int h) { return SetQRcodeMagnification(h, 8); }, B({0x1D, 0x57, 0x08})},
        {"SetQRcodeMagnification 9", [](int h) { return SetQRcodeMagnification(h, 9); }, {}, kBad},
        {"PrintBarCode plain", [](int h) { return PrintBarCode(h, 0, 2, 0, "123"); },
         B({0x1D, 0x6B, 0x02, 0x31, 0x32, 0x33, 0x00})},
        {"PrintBarCode counted", [](int h) { return PrintBarCode(h, 1, 73, 3, "123"); },
         B({0x1D, 0x6B, 0x49, 0x03, 0x31, 0x32, 0x33})},
        {"PrintBarCode wrong count", [](int h) { return PrintBarCode(h, 1, 73, 4, "123"); }, {}, kBad},
        {"PrintBarCode empty", [](int h) { return PrintBarCode(h, 0, 6, 0, ""); }, B({0x1D, 0x6B, 0x06, 0x00})},
        {"PrintBarCode null", [](int h) { return PrintBarCode(h, 0, 65, 0, nullptr); }, {}, kBad},
        {"PrintBarCode 1000 plain", [](int h) { return PrintBarCode(h, 0, 4, 0, kData1000.c_str()); },
         Concat({B({0x1D, 0x6B, 0x04}), B(kData1000), B({0x00})})},
        {"PrintBarCode 256 counted", [](int h) { return PrintBarCode(h, 1, 73, 256, kData256.c_str()); }, {}, kBad},
        {"PrintQRcode plain", [](int h) { return PrintQRcode(h, 0, 3, 2, 0, "AB"); },
         B({0x1D, 0x6B, 0x20, 0x03, 0x02, 0x41, 0x42, 0x00})},
        {"PrintQRcode counted", [](int h) { return PrintQRcode(h, 1, 3, 2, 2, "AB"); },
         B({0x1D, 0x6B, 0x61, 0x03, 0x02, 0x02, 0x00, 0x41, 0x42})},
        {"PrintQRcode wrong length", [](int h) { return PrintQRcode(h, 1, 3, 2, 5, "AB"); }, {}, kBad},
        {"PrintQRcode null", [](int h) { return PrintQRcode(h, 1, 3, 2, 0, nullptr); }, {}, kBad},
        {"PrintQRcode 1000 counted", [](int h) { return PrintQRcode(h, 1, 3, 2, 1000, kData1000.c_str()); },
         Concat({B({0x1D, 0x6B, 0x61, 0x03, 0x02, 0xE8, 0x03}), B(kData1000)})},
        {"PrintQRcode 1000 plain", [](int h) { return PrintQRcode(h, 256, 3, 2, 0, kData1000.c_str()); },
         Concat({B({0x1D, 0x6B, 0x20, 0x03, 0x02}), B(kData1000), B({0x00})})},
        {"factoryReset", [](int h) { return factoryReset(h); }, B({0x1B, 0x40})},
        {"NextLabel", [](int h) { return NextLabel(h); }, B({0x1B, 0x69})},
        {"Label_BackFeed 300", [](int h) { return Label_BackFeed(h, 300); }, B({0x12, 0x21, 0x2C, 0x01})},
        {"Label_BackFeed -1", [](int h) { return Label_BackFeed(h, -1); }, B({0x12, 0x21, 0xFF, 0xFF})},
        {"Label_BackFeed 0x12345", [](int h) { return Label_BackFeed(h, 0x12345); }, B({0x12, 0x21, 0x45, 0x23})},
        {"CutPaper full", [](int h) { return CutPaper(h, 0, 0); }, B({0x1D, 0x56, 0x00})},
        {"CutPaper partial", [](int h) { return CutPaper(h, 1, 0); }, B({0x1D, 0x56, 0x01})},
        {"CutPaper full feed 1", [](int h) { return CutPaper(h, 0, 1); }, B({0x1D, 0x56, 0x41, 0x01})},
        {"CutPaper partial feed 255", [](int h) { return CutPaper(h, 1, 255); }, B({0x1D, 0x56, 0x42, 0xFF})},
        {"CutPaper feed 256", [](int h) { return CutPaper(h, 0, 256); }, {}, kBad},
        {"CutPaper feed -1", [](int h) { return CutPaper(h, 0, -1); }, {}, kBad},
        {"CutPaper mode 2", [](int h) { return CutPaper(h, 2, 0); }, {}, kBad},
        {"CutPaper mode 257", [](int h) { return CutPaper(h, 257, 0); }, {}, kBad},
        {"CutPaper mode 65", [](int h) { return CutPaper(h, 65, 3); }, {}, kBad},
        {"OpenCashDrawer pin 2", [](int h) { return OpenCashDrawer(h, 0, 25, 250); },
         B({0x1B, 0x70, 0x00, 0x19, 0xFA})},
        {"OpenCashDrawer pin 5", [](int h) { return OpenCashDrawer(h, 1, 255, 0); }, B({0x1B, 0x70, 0x01, 0xFF, 0x00})},
        {"OpenCashDrawer shortest", [](int h) { return OpenCashDrawer(h, 0, 1, 1); },
         B({0x1B, 0x70, 0x00, 0x01, 0x01})},
        {"OpenCashDrawer connector 2", [](int h) { return OpenCashDrawer(h, 2, 25, 250); }, {}, kBad},
        {"OpenCashDrawer connector -1", [](int h) { return OpenCashDrawer(h, -1, 25, 250); }, {}, kBad},
        {"OpenCashDrawer on 0", [](int h) { return OpenCashDrawer(h, 0, 0, 250); }, {}, kBad},
        {"OpenCashDrawer on 256", [](int h) { return OpenCashDrawer(h, 0, 256, 250); }, {}, kBad},
        {"OpenCashDrawer off 256", [](int h) { return OpenCashDrawer(h, 0, 25, 256); }, {}, kBad},
        {"OpenCashDrawer off -1", [](int h) { return OpenCashDrawer(h, 0, 25, -1); }, {}, kBad},
    };
    // Hands out the same list on each call; it is const and shared, so a test that needs a changed
    // entry has to copy it.
    return commands;
}

// The status request ReadPrintState sends.
inline const Bytes kStatusRequest = B({0x1B, 0x76});

}  // namespace cases

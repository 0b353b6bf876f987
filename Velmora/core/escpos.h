// ESC/POS receipt commands: the argument tests and the finished bytes of
// every frame, without any I/O.  Each export of the receipt command set is
// one call here followed by one write.
//
// Conventions shared by all composers:
//  - A flag argument counts only by its low 8 bits: 01 is sent when they are
//    nonzero, 00 when they are zero (so 256 is "off").
//  - Range tests compare the argument as unsigned, so negative values fail,
//    except PrintWithFeed, which compares signed.
//  - A composer that tests its arguments returns std::nullopt when a test
//    fails; the export turns that into kBadArgument.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace velmora::escpos {

// A fixed command frame, built in place without heap allocation.  The
// longest one is the 24-byte tab-stop frame.
struct Frame {
    static constexpr std::size_t kCapacity = 24;
    std::array<std::uint8_t, kCapacity> bytes{};
    std::size_t size = 0;

    const std::uint8_t *data() const { return bytes.data(); }
};

// Result of a composer that tests its arguments.
using CheckedFrame = std::optional<Frame>;
// Result of a composer whose frame carries caller data of any length.
using CheckedBytes = std::optional<std::vector<std::uint8_t>>;

// The byte a flag argument is sent as.
constexpr std::uint8_t FlagByte(int flag) { return (flag & 0xFF) != 0 ? 1 : 0; }

// Line and print control.
Frame PrintWithLF();                // 0A
Frame PrintWithCR();                // 0D
CheckedFrame PrintWithFeed(int n);  // 1B 4A n, n <= 255 signed
Frame MovetoHT();                   // 09

// Print modes (flags).
Frame PrintReverse(int on);             // 1B 63 b
Frame SetOverline(int on);              // 1B 2D b
Frame SetUnderline(int on);             // 1B 2E b
Frame SetHighlight(int on);             // 1D 42 b
Frame SetSuperscriptSubscript(int on);  // 1C 72 b
CheckedFrame SetRevolve(int rotation);  // 1C 49 n, 0..3

// Tab stops: 1B 44, then the caller's position bytes up to the first 00
// and at most `maxPositions` of them, then 00; the rest of the 24 bytes is
// zero and all 24 are sent.  A null list clears every tab stop (1B 44 00).
// No byte of the list after its first 00 is read.
constexpr std::size_t kTabFrameSize = 24;
constexpr std::size_t kTabPositionsWide = 8;    // builds with 64-bit pointers
constexpr std::size_t kTabPositionsNarrow = 4;  // builds with 32-bit pointers
Frame SetHT(const std::uint8_t *positions, std::size_t maxPositions);

// Layout.
// 1B 24 nL nH, 0..lastPosition (383 unless the paper width says otherwise).
CheckedFrame SetAbsolutePos(int position, int lastPosition = 383);
CheckedFrame SetLeftIndent(int indent);    // 1B 6C n, 0..32
CheckedFrame SetRightIndent(int indent);   // 1B 51 n, 0..32
CheckedFrame SetLineSpace(int spacing);    // 1B 31 n, 0..255
CheckedFrame SetFontSpace(int spacing);    // 1B 20 n, 0..255
CheckedFrame SetAlignment(int alignment);  // 1B 61 n, 0..2

// Magnification and character format.
CheckedFrame SetHmagnification(int factor);            // 1B 55 n, 0..8
CheckedFrame SetVmagnification(int factor);            // 1B 56 n, 0..8
CheckedFrame Setmagnification(int first, int second);  // 1B 58 a b, each 0..8, first tested first
// 1B 21 n: n = 08 emphasized | 10 double height | 20 double width.
Frame SetCharacterFormat(int emphasized, int doubleHeight, int doubleWidth);

// Barcode and QR code settings.
CheckedFrame SetBarCodeHeight(int height);            // 1D 68 n, 1..127
CheckedFrame SetBarCodeWidth(int width);              // 1D 77 n, 1..4
CheckedFrame SetBarCodeText(int position);            // 1D 48 n, 0..2
CheckedFrame SetQRcodeMagnification(int moduleSize);  // 1D 57 n, 1..8

// Barcode print, with the data's length L (bytes before its 00):
//  - not counted: 1D 6B m, data, 00 (L + 4 bytes), any L;
//  - counted: 1D 6B m n, data (L + 4 bytes); n must equal L, so L <= 255.
// The printer reads the uncounted data up to its 00 and the counted data
// by its count; what follows is read as commands again.  So that no
// caller data can become a command:
//  - uncounted data holds only the printable bytes 20..7E;
//  - the symbologies read with a count byte (m = 65..73, taken as the byte
//    sent) go only in the counted form, those read up to a 00 (m = 0..6)
//    only in the uncounted form.  Other symbology numbers are not tested.
// nullopt for null data, a count that does not hold, a wrong form for the
// symbology or unprintable uncounted data.
constexpr std::size_t kMaxCountedBarCode = 0xFF;
constexpr std::uint8_t kLastUncountedSymbology = 6;  // 0..6: read up to a 00
constexpr std::uint8_t kFirstCountedSymbology = 65;  // 65..73: read by a count byte
constexpr std::uint8_t kLastCountedSymbology = 73;
CheckedBytes PrintBarCode(int counted, int symbology, int length, const char *data);

// QR code print, with the data's length L:
//  - not counted: 1D 6B 20 p q, data, 00 (L + 6 bytes), any L;
//  - counted: 1D 6B 61 p q nL nH, data (L + 7 bytes); `length` must equal L,
//    so L <= 65535.
// nullopt for null data or a length that does not hold.
constexpr std::size_t kMaxCountedQRcode = 0xFFFF;
CheckedBytes PrintQRcode(int counted, int p, int q, int length, const char *data);

// Device commands.
Frame ReadStatusRequest();          // 1B 76
Frame FactoryReset();               // 1B 40
Frame NextLabel();                  // 1B 69
Frame LabelBackFeed(int distance);  // 12 21 nL nH, low 16 bits of any value

// The head of a raster image of `rows` rows of `rowBytes` bytes each:
// 1D 76 30 00 xL xH yL yH (the caller has checked both fit two bytes).
Frame RasterHead(std::size_t rowBytes, std::size_t rows);

// Paper cut: `partial` 0 cuts across the whole paper, 1 leaves a point
// uncut; any other value is refused.  With no feed (0) the cut is at once:
// 1D 56 m (m = 00 full, 01 partial).  A feed of 1..255 moves the paper on
// by that many motion units past the cutting position first: 1D 56 m n
// (m = 41 full, 42 partial).  Other feeds are refused.
CheckedFrame CutPaper(int partial, int feed);

// Cash-drawer kick: 1B 70 m t1 t2.  `connector` 0 pulses pin 2 of the
// drawer connector, 1 pin 5; the pulse is on for onTime and off for
// offTime, both in units of 2 ms; onTime 1..255, offTime 0..255 (the
// printer keeps the pulse off at least as long as it was on).
CheckedFrame OpenCashDrawer(int connector, int onTime, int offTime);

// Real-time status request: 10 04 n, n = 1 printer, 2 offline cause,
// 3 error cause, 4 paper sensor; other values refused.  The printer answers
// at once with one byte, even while it is offline or busy.
constexpr int kFirstRealTimeStatus = 1;
constexpr int kLastRealTimeStatus = 4;
CheckedFrame RealTimeStatusRequest(int n);

// Whether a byte has the shape of every real-time status answer: bits 0
// and 7 clear, bits 1 and 4 set.
constexpr bool IsRealTimeStatus(std::uint8_t byte) { return (byte & 0x93) == 0x12; }

// The VELMORA_STATUS_* flags (velmora.h) an answer to request n reports.
// n = 1: bit 2 DRAWER_OPEN, bit 3 OFFLINE, bit 5 WAITING_ONLINE, bit 6
// FEED_BUTTON.  n = 2: bit 2 COVER_OPEN, bit 3 PAPER_FEEDING, bit 5
// PAPER_OUT (printing stopped at the paper end), bit 6 ERROR.  n = 3: bit 2
// CUTTER_ERROR, bit 3 UNRECOVERABLE_ERROR, bit 5 RECOVERABLE_ERROR (clears
// itself, e.g. head temperature).  n = 4: bits 2-3 PAPER_NEAR_END, bits 5-6
// PAPER_OUT.  0 for a request outside 1..4.
unsigned DecodeRealTimeStatus(int n, std::uint8_t byte);

}  // namespace velmora::escpos

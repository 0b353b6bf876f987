// The receipt command exports: each one tests its arguments and composes
// its frame in the core (a refused argument is VELMORA_ERR_ARGUMENT before
// the handle is looked at), then hands the frame to the transport in one
// write.
// ReadPrintState and the other exports that also read live in status.cpp.
#include "boundary.h"
#include "errors.h"
#include "escpos.h"
#include "transport.h"
#include "velmora.h"

namespace {

namespace esc = velmora::escpos;
using velmora::GuardCode;
using velmora::transport::Write;

int Send(int printer, const esc::Frame &frame) { return Write(printer, frame.data(), frame.size); }

int Send(int printer, const esc::CheckedFrame &frame) { return frame ? Send(printer, *frame) : velmora::kBadArgument; }

// Frames carrying caller data are sized from that data (running out of
// memory for them is reported by the export's guard).
int Send(int printer, const esc::CheckedBytes &bytes) {
    return bytes ? Write(printer, bytes->data(), bytes->size()) : velmora::kBadArgument;
}

// How many tab positions the frame takes from the caller's list: eight in
// a library with 64-bit pointers, four with 32-bit ones.
constexpr std::size_t kTabPositions = sizeof(void *) >= 8 ? esc::kTabPositionsWide : esc::kTabPositionsNarrow;

}  // namespace

// Line and print control
extern "C" int VELMORA_CALL PrintWithLF(int printer) {
    return GuardCode([&] { return Send(printer, esc::PrintWithLF()); });
}
extern "C" int VELMORA_CALL PrintWithCR(int printer) {
    return GuardCode([&] { return Send(printer, esc::PrintWithCR()); });
}
extern "C" int VELMORA_CALL PrintWithFeed(int printer, int dots) {
    return GuardCode([&] { return Send(printer, esc::PrintWithFeed(dots)); });
}
extern "C" int VELMORA_CALL MovetoHT(int printer) {
    return GuardCode([&] { return Send(printer, esc::MovetoHT()); });
}
extern "C" int VELMORA_CALL SetHT(int printer, const void *tabPositions) {
    return GuardCode(
        [&] { return Send(printer, esc::SetHT(static_cast<const std::uint8_t *>(tabPositions), kTabPositions)); });
}

// Print modes
extern "C" int VELMORA_CALL PrintReverse(int printer, int on) {
    return GuardCode([&] { return Send(printer, esc::PrintReverse(on)); });
}
extern "C" int VELMORA_CALL SetOverline(int printer, int on) {
    return GuardCode([&] { return Send(printer, esc::SetOverline(on)); });
}
extern "C" int VELMORA_CALL SetUnderline(int printer, int on) {
    return GuardCode([&] { return Send(printer, esc::SetUnderline(on)); });
}
extern "C" int VELMORA_CALL SetHighlight(int printer, int on) {
    return GuardCode([&] { return Send(printer, esc::SetHighlight(on)); });
}
extern "C" int VELMORA_CALL SetSuperscriptSubscript(int printer, int on) {
    return GuardCode([&] { return Send(printer, esc::SetSuperscriptSubscript(on)); });
}
extern "C" int VELMORA_CALL SetRevolve(int printer, int rotation) {
    return GuardCode([&] { return Send(printer, esc::SetRevolve(rotation)); });
}

// Layout
extern "C" int VELMORA_CALL SetAbsolutePos(int printer, int position) {
    return GuardCode([&] { return Send(printer, esc::SetAbsolutePos(position)); });
}
extern "C" int VELMORA_CALL SetLeftIndent(int printer, int indent) {
    return GuardCode([&] { return Send(printer, esc::SetLeftIndent(indent)); });
}
extern "C" int VELMORA_CALL SetRightIndent(int printer, int indent) {
    return GuardCode([&] { return Send(printer, esc::SetRightIndent(indent)); });
}
extern "C" int VELMORA_CALL SetLineSpace(int printer, int spacing) {
    return GuardCode([&] { return Send(printer, esc::SetLineSpace(spacing)); });
}
extern "C" int VELMORA_CALL SetFontSpace(int printer, int spacing) {
    return GuardCode([&] { return Send(printer, esc::SetFontSpace(spacing)); });
}
extern "C" int VELMORA_CALL SetAlignment(int printer, int alignment) {
    return GuardCode([&] { return Send(printer, esc::SetAlignment(alignment)); });
}

// Magnification and character format
extern "C" int VELMORA_CALL SetHmagnification(int printer, int factor) {
    return GuardCode([&] { return Send(printer, esc::SetHmagnification(factor)); });
}
extern "C" int VELMORA_CALL SetVmagnification(int printer, int factor) {
    return GuardCode([&] { return Send(printer, esc::SetVmagnification(factor)); });
}
extern "C" int VELMORA_CALL Setmagnification(int printer, int first, int second) {
    return GuardCode([&] { return Send(printer, esc::Setmagnification(first, second)); });
}
extern "C" int VELMORA_CALL SetCharacterFormat(int printer, int emphasized, int doubleHeight, int doubleWidth) {
    return GuardCode([&] { return Send(printer, esc::SetCharacterFormat(emphasized, doubleHeight, doubleWidth)); });
}

// Barcodes and QR codes
extern "C" int VELMORA_CALL SetBarCodeHeight(int printer, int height) {
    return GuardCode([&] { return Send(printer, esc::SetBarCodeHeight(height)); });
}
extern "C" int VELMORA_CALL SetBarCodeWidth(int printer, int width) {
    return GuardCode([&] { return Send(printer, esc::SetBarCodeWidth(width)); });
}
extern "C" int VELMORA_CALL SetBarCodeText(int printer, int position) {
    return GuardCode([&] { return Send(printer, esc::SetBarCodeText(position)); });
}
// No horizontal barcode position is offered: every value is refused and
// nothing is sent.
extern "C" int VELMORA_CALL SetBarCodeHposition(int /*printer*/, int /*position*/) {
    return GuardCode([] { return velmora::kBadArgument; });
}
extern "C" int VELMORA_CALL PrintBarCode(int printer, int counted, int symbology, int length, const char *data) {
    return GuardCode([&] { return Send(printer, esc::PrintBarCode(counted, symbology, length, data)); });
}
extern "C" int VELMORA_CALL SetQRcodeMagnification(int printer, int moduleSize) {
    return GuardCode([&] { return Send(printer, esc::SetQRcodeMagnification(moduleSize)); });
}
extern "C" int VELMORA_CALL PrintQRcode(int printer, int counted, int p, int q, int length, const char *data) {
    return GuardCode([&] { return Send(printer, esc::PrintQRcode(counted, p, q, length, data)); });
}

// Device commands
extern "C" int VELMORA_CALL factoryReset(int printer) {
    return GuardCode([&] { return Send(printer, esc::FactoryReset()); });
}
extern "C" int VELMORA_CALL NextLabel(int printer) {
    return GuardCode([&] { return Send(printer, esc::NextLabel()); });
}
extern "C" int VELMORA_CALL Label_BackFeed(int printer, int distance) {
    return GuardCode([&] { return Send(printer, esc::LabelBackFeed(distance)); });
}

// Paper cut and cash drawer
extern "C" int VELMORA_CALL CutPaper(int printer, int partial, int feed) {
    return GuardCode([&] { return Send(printer, esc::CutPaper(partial, feed)); });
}
extern "C" int VELMORA_CALL OpenCashDrawer(int printer, int connector, int onTime, int offTime) {
    return GuardCode([&] { return Send(printer, esc::OpenCashDrawer(connector, onTime, offTime)); });
}

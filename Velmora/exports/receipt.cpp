// The receipt command exports: each one names its intent and hands its
// arguments to the core, which composes the command of the handle's
// command set (receipt_sets.h: the one table of intents x sets; the
// profile is looked up once per call) and tests the arguments (a refused
// argument is VELMORA_ERR_ARGUMENT, an intent the set has no command for
// VELMORA_ERR_UNSUPPORTED, both before anything is written); the finished
// command goes to the transport in one write.  The printer profile itself
// is set and read here too.
// ReadPrintState and the other exports that also read live in status.cpp.
#include "boundary.h"
#include "errors.h"
#include "handles.h"
#include "receipt_sets.h"
#include "transport.h"
#include "velmora.h"

namespace {

using velmora::GuardCode;
using velmora::receipt::Args;
using velmora::receipt::Intent;
namespace transport = velmora::transport;

static_assert(VELMORA_COMMANDS_NATIVE == static_cast<int>(velmora::CommandSet::kNative));
static_assert(VELMORA_COMMANDS_COMMON == static_cast<int>(velmora::CommandSet::kCommon));

// Composes the intent in the handle's command set and writes it (running
// out of memory for a command carrying caller data is reported by the
// export's guard).
int Run(int printer, Intent intent, const Args &args) {
    const velmora::receipt::Composed command =
        velmora::receipt::Compose(intent, transport::StateOf(printer).profile, args);
    if (command.result != velmora::kDone) return command.result;
    return transport::Write(printer, command.data(), command.size());
}

int Run(int printer, Intent intent, int a = 0, int b = 0, int c = 0) {
    Args args;
    args.a = a;
    args.b = b;
    args.c = c;
    return Run(printer, intent, args);
}

// How many tab positions the frame takes from the caller's list: eight in
// a library with 64-bit pointers, four with 32-bit ones.
constexpr std::size_t kTabPositions =
    sizeof(void *) >= 8 ? velmora::escpos::kTabPositionsWide : velmora::escpos::kTabPositionsNarrow;

}  // namespace

// The printer profile
extern "C" int VELMORA_CALL uniSetPrinterProfile(int printer, int commandSet, int paperDots) {
    return GuardCode([&]() -> int {
        if (commandSet != VELMORA_COMMANDS_NATIVE && commandSet != VELMORA_COMMANDS_COMMON)
            return velmora::kBadArgument;
        if (paperDots < 0 || paperDots > velmora::receipt::kMaxPaperDots) return velmora::kBadArgument;
        if (printer < 0 || !transport::IsOpen(printer) || transport::StateOf(printer).stalled)
            return velmora::kNotConnected;
        transport::SetProfile(printer, {static_cast<velmora::CommandSet>(commandSet), paperDots});
        return velmora::kDone;
    });
}
extern "C" int VELMORA_CALL uniGetPrinterProfile(int printer, int *commandSet, int *paperDots) {
    return GuardCode([&]() -> int {
        if (printer < 0 || !transport::IsOpen(printer)) return velmora::kNotConnected;
        const velmora::PrinterProfile profile = transport::StateOf(printer).profile;
        if (commandSet != nullptr) *commandSet = static_cast<int>(profile.commandSet);
        if (paperDots != nullptr) *paperDots = profile.paperDots;
        return velmora::kDone;
    });
}

// Line and print control
extern "C" int VELMORA_CALL PrintWithLF(int printer) {
    return GuardCode([&] { return Run(printer, Intent::kPrintLine); });
}
extern "C" int VELMORA_CALL PrintWithCR(int printer) {
    return GuardCode([&] { return Run(printer, Intent::kPrintReturn); });
}
extern "C" int VELMORA_CALL PrintWithFeed(int printer, int dots) {
    return GuardCode([&] { return Run(printer, Intent::kFeedDots, dots); });
}
extern "C" int VELMORA_CALL MovetoHT(int printer) {
    return GuardCode([&] { return Run(printer, Intent::kNextTab); });
}
extern "C" int VELMORA_CALL SetHT(int printer, const void *tabPositions) {
    return GuardCode([&] {
        Args args;
        args.positions = static_cast<const std::uint8_t *>(tabPositions);
        args.count = kTabPositions;
        return Run(printer, Intent::kTabStops, args);
    });
}

// Print modes
extern "C" int VELMORA_CALL PrintReverse(int printer, int on) {
    return GuardCode([&] { return Run(printer, Intent::kUpsideDown, on); });
}
extern "C" int VELMORA_CALL SetOverline(int printer, int on) {
    return GuardCode([&] { return Run(printer, Intent::kOverline, on); });
}
extern "C" int VELMORA_CALL SetUnderline(int printer, int on) {
    return GuardCode([&] { return Run(printer, Intent::kUnderline, on); });
}
extern "C" int VELMORA_CALL SetHighlight(int printer, int on) {
    return GuardCode([&] { return Run(printer, Intent::kReverseColours, on); });
}
extern "C" int VELMORA_CALL SetSuperscriptSubscript(int printer, int on) {
    return GuardCode([&] { return Run(printer, Intent::kSuperSubscript, on); });
}
extern "C" int VELMORA_CALL SetRevolve(int printer, int rotation) {
    return GuardCode([&] { return Run(printer, Intent::kRotation, rotation); });
}

// Layout
extern "C" int VELMORA_CALL SetAbsolutePos(int printer, int position) {
    return GuardCode([&] { return Run(printer, Intent::kAbsolutePosition, position); });
}
extern "C" int VELMORA_CALL SetRelativePos(int printer, int dots) {
    return GuardCode([&] { return Run(printer, Intent::kRelativePosition, dots); });
}
extern "C" int VELMORA_CALL SetLeftIndent(int printer, int indent) {
    return GuardCode([&] { return Run(printer, Intent::kLeftIndent, indent); });
}
extern "C" int VELMORA_CALL SetRightIndent(int printer, int indent) {
    return GuardCode([&] { return Run(printer, Intent::kRightIndent, indent); });
}
extern "C" int VELMORA_CALL SetPrintArea(int printer, int leftDots, int widthDots) {
    return GuardCode([&] { return Run(printer, Intent::kPrintArea, leftDots, widthDots); });
}
extern "C" int VELMORA_CALL SetLineSpace(int printer, int spacing) {
    return GuardCode([&] { return Run(printer, Intent::kLineSpacing, spacing); });
}
extern "C" int VELMORA_CALL SetFontSpace(int printer, int spacing) {
    return GuardCode([&] { return Run(printer, Intent::kCharacterSpacing, spacing); });
}
extern "C" int VELMORA_CALL SetAlignment(int printer, int alignment) {
    return GuardCode([&] { return Run(printer, Intent::kAlignment, alignment); });
}

// Magnification and character format
extern "C" int VELMORA_CALL SetHmagnification(int printer, int factor) {
    return GuardCode([&] { return Run(printer, Intent::kWidthFactor, factor); });
}
extern "C" int VELMORA_CALL SetVmagnification(int printer, int factor) {
    return GuardCode([&] { return Run(printer, Intent::kHeightFactor, factor); });
}
extern "C" int VELMORA_CALL Setmagnification(int printer, int first, int second) {
    return GuardCode([&] { return Run(printer, Intent::kCharacterSize, first, second); });
}
extern "C" int VELMORA_CALL SetCharacterFormat(int printer, int emphasized, int doubleHeight, int doubleWidth) {
    return GuardCode([&] { return Run(printer, Intent::kCharacterFormat, emphasized, doubleHeight, doubleWidth); });
}

// Barcodes and QR codes
extern "C" int VELMORA_CALL SetBarCodeHeight(int printer, int height) {
    return GuardCode([&] { return Run(printer, Intent::kBarcodeHeight, height); });
}
extern "C" int VELMORA_CALL SetBarCodeWidth(int printer, int width) {
    return GuardCode([&] { return Run(printer, Intent::kBarcodeWidth, width); });
}
extern "C" int VELMORA_CALL SetBarCodeText(int printer, int position) {
    return GuardCode([&] { return Run(printer, Intent::kBarcodeText, position); });
}
// No horizontal barcode position is offered: every value is refused and
// nothing is sent, in every command set.
extern "C" int VELMORA_CALL SetBarCodeHposition(int /*printer*/, int /*position*/) {
    return GuardCode([] { return velmora::kBadArgument; });
}
extern "C" int VELMORA_CALL PrintBarCode(int printer, int counted, int symbology, int length, const char *data) {
    return GuardCode([&] {
        Args args;
        args.a = counted;
        args.b = symbology;
        args.c = length;
        args.text = data;
        return Run(printer, Intent::kBarcode, args);
    });
}
extern "C" int VELMORA_CALL SetQRcodeMagnification(int printer, int moduleSize) {
    return GuardCode([&] { return Run(printer, Intent::kQrModuleSize, moduleSize); });
}
extern "C" int VELMORA_CALL PrintQRcode(int printer, int counted, int p, int q, int length, const char *data) {
    return GuardCode([&] {
        Args args;
        args.a = counted;
        args.b = p;
        args.c = q;
        args.d = length;
        args.text = data;
        return Run(printer, Intent::kQrCode, args);
    });
}

// Device commands
extern "C" int VELMORA_CALL factoryReset(int printer) {
    return GuardCode([&] { return Run(printer, Intent::kInitialise); });
}
extern "C" int VELMORA_CALL NextLabel(int printer) {
    return GuardCode([&] { return Run(printer, Intent::kNextLabel); });
}
extern "C" int VELMORA_CALL Label_BackFeed(int printer, int distance) {
    return GuardCode([&] { return Run(printer, Intent::kLabelBackFeed, distance); });
}

// Paper cut and cash drawer
extern "C" int VELMORA_CALL CutPaper(int printer, int partial, int feed) {
    return GuardCode([&] { return Run(printer, Intent::kCut, partial, feed); });
}
extern "C" int VELMORA_CALL OpenCashDrawer(int printer, int connector, int onTime, int offTime) {
    return GuardCode([&] { return Run(printer, Intent::kCashDrawer, connector, onTime, offTime); });
}

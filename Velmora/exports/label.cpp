// The label (TSPL) exports: each composes its command in the core and hands
// the finished text to the transport in one write.  A refused argument
// returns its code before the handle is looked at.
#include "boundary.h"
#include "transport.h"
#include "tspl.h"
#include "velmora.h"

namespace {

int Send(int printer, const velmora::tspl::Command &command) {
    if (!command.ok()) return command.result;
    // The length comes from the composed command and not from a search for a NUL, so bitmap or
    // file data with zero bytes in it goes out whole.
    return velmora::transport::Write(printer, command.bytes.data(), command.bytes.size());
}

}  // namespace

namespace tspl = velmora::tspl;
using velmora::GuardCode;

// ---- Job setup ---------------------------------------------------------

extern "C" int VELMORA_CALL TSPL_SetPageSize(int printer, int widthMm, int heightMm, int gapMm, int gapOffsetMm) {
    // The command is composed inside the guarded lambda, as in the exports below, so an exception
    // from building it, such as a failed allocation, is handled by the guard and not only one from
    // the write.
    return GuardCode([&] { return Send(printer, tspl::PageSize(widthMm, heightMm, gapMm, gapOffsetMm)); });
}

extern "C" int VELMORA_CALL TSPL_SetPrintParam(int printer, int speedCode, int density, int direction) {
    return GuardCode([&] { return Send(printer, tspl::PrintParam(speedCode, density, direction)); });
}

extern "C" int VELMORA_CALL TSPL_Clear(int printer) {
    // TSPL drawing commands collect in the printer's image buffer until a print command. Without a
    // clear between two different labels, the second is drawn over the first.
    return GuardCode([&] { return Send(printer, tspl::Clear()); });
}

extern "C" int VELMORA_CALL TSPL_SetReference(int printer, int x, int y) {
    // Moves the origin that later drawing coordinates count from, so it has to come before the
    // drawing it should affect.
    return GuardCode([&] { return Send(printer, tspl::Reference(x, y)); });
}

extern "C" int VELMORA_CALL TSPL_SetPrintShift(int printer, int shift) {
    return GuardCode([&] { return Send(printer, tspl::PrintShift(shift)); });
}

extern "C" int VELMORA_CALL TSPL_SetCodePage(int printer, int codePage) {
    return GuardCode([&] { return Send(printer, tspl::CodePage(codePage)); });
}

extern "C" int VELMORA_CALL TSPL_HOME(int printer) {
    return GuardCode([&] { return Send(printer, tspl::Home()); });
}

extern "C" int VELMORA_CALL TSPL_PRINT(int printer, int sets, int copies) {
    // The two counts multiply: 2 sets of 3 copies give 6 labels.
    return GuardCode([&] { return Send(printer, tspl::Print(sets, copies)); });
}

extern "C" int VELMORA_CALL TSPL_SOUND(int printer, int level, int interval) {
    return GuardCode([&] { return Send(printer, tspl::Sound(level, interval)); });
}

extern "C" int VELMORA_CALL TSPL_SELFTEST(int printer) {
    return GuardCode([&] { return Send(printer, tspl::SelfTest()); });
}

// ---- Drawing -------------------------------------------------------------

extern "C" int VELMORA_CALL TSPL_DrawLine(int printer, int x, int y, int width, int height) {
    // The line is a filled bar given by a corner and a size, so it can run across or down but not
    // diagonally.
    return GuardCode([&] { return Send(printer, tspl::Bar(x, y, width, height)); });
}

extern "C" int VELMORA_CALL TSPL_DrawRectangle(int printer, int xStart, int yStart, int xEnd, int yEnd, int thickness) {
    // Takes two opposite corners, unlike the line, erase and reverse exports, which take a corner
    // and a size: 100,50 to 300,150 spans 200 by 100 dots.
    return GuardCode([&] { return Send(printer, tspl::Box(xStart, yStart, xEnd, yEnd, thickness)); });
}

extern "C" int VELMORA_CALL TSPL_ERASE(int printer, int x, int y, int width, int height) {
    // Works on what the image buffer already holds, so it must follow the drawing it should
    // remove; the same order holds for TSPL_REVERSE.
    return GuardCode([&] { return Send(printer, tspl::Erase(x, y, width, height)); });
}

extern "C" int VELMORA_CALL TSPL_REVERSE(int printer, int x, int y, int width, int height) {
    return GuardCode([&] { return Send(printer, tspl::Reverse(x, y, width, height)); });
}

extern "C" int VELMORA_CALL TSPL_DrawText(int printer, int x, int y, const char *font, int rotation,
                                          int xMultiplication, int yMultiplication, const char *content) {
    return GuardCode(
        [&] { return Send(printer, tspl::Text(x, y, font, rotation, xMultiplication, yMultiplication, content)); });
}

extern "C" int VELMORA_CALL TSPL_DrawBarCode(int printer, int x, int y, const char *codeType, int height,
                                             int humanReadable, int rotation, int narrow, int wide,
                                             const char *content) {
    return GuardCode([&] {
        // Most of these arguments are plain ints, so swapping two of them still compiles; the
        // order must match tspl::Barcode exactly.
        return Send(printer, tspl::Barcode(x, y, codeType, height, humanReadable, rotation, narrow, wide, content));
    });
}

extern "C" int VELMORA_CALL TSPL_DrawQRcode(int printer, int x, int y, const char *eccLevel, int cellWidth,
                                            const char *mode, int rotation, const char *model, const char *mask,
                                            const char *content) {
    return GuardCode(
        [&] { return Send(printer, tspl::QrCode(x, y, eccLevel, cellWidth, mode, rotation, model, mask, content)); });
}

// ---- Bitmaps and stored files -------------------------------------------

extern "C" int VELMORA_CALL TSPL_DrawBitmap(int printer, int x, int y, int widthBytes, int height, int mode,
                                            const void *data) {
    // The width counts bytes of eight dots, not dots: 48 by 100 is 384 dots wide and needs 4800
    // bytes of data. No data length is passed, so the caller must hold widthBytes * height bytes.
    return GuardCode([&] { return Send(printer, tspl::Bitmap(x, y, widthBytes, height, mode, data)); });
}

extern "C" int VELMORA_CALL TSPL_DrawPicFile(int printer, int x, int y, const char *fileName) {
    // Refers to a picture by its name in the printer's own storage, where TSPL_DOWNLOAD can put
    // it; TSPL_DrawBitmapFromDisk is the export that opens a file on the host.
    return GuardCode([&] { return Send(printer, tspl::PicFile(x, y, fileName)); });
}

extern "C" int VELMORA_CALL TSPL_DOWNLOAD(int printer, const char *name, int size, const char *data) {
    // The size is passed separately because file data may contain zero bytes, which would end a C
    // string early.
    return GuardCode([&] { return Send(printer, tspl::Download(name, size, data)); });
}

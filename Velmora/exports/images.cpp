// The image exports: bitmap files and caller-held pixels turned into whole
// ESC/POS or TSPL image commands in the core, then written in one write.
// The bitmap file is closed before the write; nothing is written when the
// intake refuses the file.
#include "bmp.h"
#include "boundary.h"
#include "errors.h"
#include "images.h"
#include "transport.h"
#include "velmora.h"

namespace {

using velmora::images::Command;

Command Refused(int code) {
    Command c;
    c.result = code;
    return c;
}

// A null file name is a wrong argument; a name that does not open is a
// missing file.  The file stays open only while the command is composed.
template <class Compose>
Command FromFile(const char *path, Compose compose) {
    if (!path) return Refused(velmora::kBadArgument);
    velmora::bmp::FileSource file(path);
    if (!file.IsOpen()) return Refused(velmora::kNoFile);
    return compose(file);
}

// Only a finished command is written; anything else (nothing to send, an
// error code) is the result as it stands.
int Send(int printer, const Command &command) {
    if (command.result != velmora::kDone) return command.result;
    return velmora::transport::Write(printer, command.bytes.get(), command.size);
}

}  // namespace

namespace images = velmora::images;
using velmora::GuardCode;
using velmora::bmp::Source;

extern "C" int VELMORA_CALL uniPrintImg1d76(int printer, const char *bmpPath, int) {
    return GuardCode([&] { return Send(printer, FromFile(bmpPath, [](Source &s) { return images::Raster(s); })); });
}

extern "C" int VELMORA_CALL uniPrintImg1b2a(int printer, const char *bmpPath) {
    return GuardCode([&] { return Send(printer, FromFile(bmpPath, [](Source &s) { return images::BitImage(s); })); });
}

extern "C" int VELMORA_CALL uniPrintImgStream(int printer, int width, int height, const void *pixels) {
    return GuardCode([&] { return Send(printer, images::RasterFromLevels(width, height, pixels)); });
}

extern "C" int VELMORA_CALL uniDownLogo(int printer, const char *bmpPath) {
    return GuardCode([&] { return Send(printer, FromFile(bmpPath, [](Source &s) { return images::Logo(s); })); });
}

extern "C" int VELMORA_CALL uniprintBmpInFlash(int printer, int, int) {
    return GuardCode([&] { return velmora::transport::Write(printer, images::kPrintLogo, sizeof images::kPrintLogo); });
}

extern "C" int VELMORA_CALL TSPL_DrawBitmapFromDisk(int printer, int x, int y, int mode, const char *bmpPath) {
    return GuardCode([&] {
        return Send(printer, FromFile(bmpPath, [&](Source &s) { return images::LabelBitmap(s, x, y, mode); }));
    });
}
